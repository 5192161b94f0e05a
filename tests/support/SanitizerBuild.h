#pragma once

// Whether this program is built with a sanitizer (the compiler says so),
// where heavy work runs several times slower: tables of large inputs try
// smaller sizes there, and their full sizes in the release tree and the
// benchmarks.

namespace tesvara::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

} // namespace tesvara::test
