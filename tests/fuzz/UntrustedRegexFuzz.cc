// A fuzz target: an untrusted pattern and a subject, from one input split at
// its first NUL byte. A subject the whole pattern matches holds a match, so
// a search of it must find one too; nothing may crash or hang. (Within other
// text it need not: anchors and word boundaries see the text around it.)
//
// Built with libFuzzer by scripts/fuzz (clang); run `scripts/fuzz
// UntrustedRegexFuzz [SECONDS]`.
#include "core/utils/TextUtils.h"
#include "core/utils/UntrustedRegex.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string::npos)
        return 0;
    const std::wstring pattern = tesvara::fromUtf8(input.substr(0, split));
    const std::wstring subject = tesvara::fromUtf8(input.substr(split + 1));

    tesvara::UntrustedRegex expression;
    if (!expression.compile(pattern))
        return 0;
    std::vector<std::wstring> groups;
    if (expression.match(subject, groups) != tesvara::UntrustedRegex::Matched)
        return 0;
    if (expression.search(subject) != tesvara::UntrustedRegex::Matched) {
        std::fprintf(stderr, "search misses what match finds: pattern \"%s\", subject \"%s\"\n",
                     tesvara::toUtf8(pattern).c_str(), tesvara::toUtf8(subject).c_str());
        std::abort();
    }
    return 0;
}
