#include "core/utils/UntrustedRegex.h"

#include "core/utils/TextUtils.h"

#include <boost/make_shared.hpp>

#include <re2/re2.h>

#include <cstdint>

namespace tesvara {

namespace {

// What RE2 may hold for one expression: its compiled program and the state
// caches of its automata. A program that does not fit is refused, which
// bounds both the work of a match per subject byte (a few thousand
// instructions at most; a long real pattern compiles to a few hundred) and
// the time a compile takes. When the caches fill, RE2 flushes them or
// falls back to its simulation of the automaton, still in linear time.
const int64_t kMemoryBudget = int64_t(64) << 10;

RE2::Options untrustedOptions()
{
    RE2::Options options;
    // One byte is one character: the pattern and the subject are UTF-8
    // matched as bytes, as Regex matches them.
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_dot_nl(true);
    options.set_max_mem(kMemoryBudget);
    // A refused pattern is the caller's to report.
    options.set_log_errors(false);
    return options;
}

} // namespace

// RE2 (as of 2022-06) in Latin-1 mode loses matches in an unanchored
// search when the pattern factors out a leading literal with a byte past
// ASCII ("\xC3\xBC|\xC3\xB6"): the literal its search scans ahead for is
// written as UTF-8 and never found. An anchored match with a lazy prefix
// consuming the text before the match does no scanning ahead, and finds what
// an unanchored search should.
struct UntrustedRegex::Compiled {
    Compiled(const std::string& flags, const std::string& pattern)
        : expression(flags + pattern, untrustedOptions())
        , searcher(flags + "(?s:.)*?(?:" + pattern + ")", untrustedOptions())
    {
    }
    bool ok() const { return expression.ok() && searcher.ok(); }

    RE2 expression;
    RE2 searcher;
};

UntrustedRegex::UntrustedRegex() {}

UntrustedRegex::~UntrustedRegex() {}

bool UntrustedRegex::compile(const std::wstring& pattern)
{
    compiled_.reset();
    if (pattern.empty() || pattern.size() > maxPatternLength)
        return false;
    std::string narrow;
    if (!wideToUtf8(pattern, narrow))
        return false;
    // Multi-line mode: `^` and `$` also match next to a line break, as in
    // Regex.
    boost::shared_ptr<Compiled> compiled = boost::make_shared<Compiled>("(?m)", narrow);
    // A pattern ending in an open quotation (\Q...) would quote the group's
    // closing parenthesis in the searcher.
    if (compiled->expression.ok() && !compiled->searcher.ok())
        compiled = boost::make_shared<Compiled>("(?m)", narrow + "\\E");
    if (!compiled->ok())
        return false;
    compiled_ = compiled;
    return true;
}

bool UntrustedRegex::isValid() const
{
    return compiled_ != nullptr;
}

unsigned UntrustedRegex::groupCount() const
{
    return compiled_ ? static_cast<unsigned>(compiled_->expression.NumberOfCapturingGroups()) : 0;
}

size_t UntrustedRegex::programSize() const
{
    return compiled_ ? static_cast<size_t>(compiled_->expression.ProgramSize()) : 0;
}

UntrustedRegex::Outcome UntrustedRegex::narrowSubject(const std::wstring& subject, std::string& narrow) const
{
    if (!compiled_)
        return NotMatched;
    if (subject.size() > maxSubjectLength)
        return SubjectTooLong;
    return wideToUtf8(subject, narrow) ? Matched : NotMatched;
}

UntrustedRegex::Outcome UntrustedRegex::match(const std::wstring& subject,
                                              std::vector<std::wstring>& groups) const
{
    groups.clear();
    std::string narrow;
    const Outcome ready = narrowSubject(subject, narrow);
    if (ready != Matched)
        return ready;

    std::vector<re2::StringPiece> pieces(groupCount() + 1);
    if (!compiled_->expression.Match(narrow, 0, narrow.size(), RE2::ANCHOR_BOTH, pieces.data(),
                                     static_cast<int>(pieces.size())))
        return NotMatched;
    groups.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A group that took no part has no data.
        if (pieces[i].data())
            groups[i] = fromUtf8(std::string(pieces[i].data(), pieces[i].size()));
    }
    return Matched;
}

UntrustedRegex::Outcome UntrustedRegex::search(const std::wstring& subject) const
{
    std::string narrow;
    const Outcome ready = narrowSubject(subject, narrow);
    if (ready != Matched)
        return ready;
    return compiled_->searcher.Match(narrow, 0, narrow.size(), RE2::ANCHOR_START, nullptr, 0) ? Matched
                                                                                             : NotMatched;
}

} // namespace tesvara
