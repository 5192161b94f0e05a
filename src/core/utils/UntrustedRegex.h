#pragma once

// A regular expression that comes from outside: a quick-view document's image
// pattern, the event server's address filters. It is matched like Regex:
// Perl syntax, case-sensitive, against the UTF-8 form of the text, `.`
// matching a line break, `^` and `$` at line breaks too, the C locale's classes.
// Unlike Regex it may have been written to hurt, so it runs on an automaton
// engine that never backtracks: a match costs time in proportion to the
// subject's length times the size of the compiled program, and that program
// is held within a fixed memory budget. A pattern the engine cannot take
// (back-references, look-around, a program over the budget) is refused when
// it is compiled; nothing is refused halfway through a match.
//
// A compiled expression is only read by matching, so one expression may serve
// several threads at once.

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace tesvara {

class UntrustedRegex {
public:
    // Longer patterns are refused at compile time: no real one comes near,
    // and a pattern is written to logs and to cached configurations.
    static const size_t maxPatternLength = 256;
    // Longer subjects are not matched.
    static const size_t maxSubjectLength = 2048;

    enum Outcome {
        Matched,
        NotMatched,
        // The subject is longer than maxSubjectLength; nothing was tried.
        SubjectTooLong,
    };

    UntrustedRegex();
    ~UntrustedRegex();

    // False when the pattern is empty, longer than maxPatternLength (in code
    // points), not of the engine's syntax, or too large a program; the
    // expression then matches nothing.
    bool compile(const std::wstring& pattern);
    bool isValid() const;
    // The number of capture groups.
    unsigned groupCount() const;
    // The size of the compiled program (0 when none): a match does at most
    // about this much work for each byte of its subject.
    size_t programSize() const;

    // Matches the whole subject. On Matched, `groups` holds groupCount() + 1
    // texts: the whole match, then group 1, 2 ...; a group that took no part
    // is empty. Otherwise `groups` is empty.
    Outcome match(const std::wstring& subject, std::vector<std::wstring>& groups) const;
    // Whether the expression matches somewhere in the subject.
    Outcome search(const std::wstring& subject) const;

private:
    struct Compiled;
    // Matched when the subject may be tried, as UTF-8 in `narrow`; otherwise
    // the outcome to give without trying.
    Outcome narrowSubject(const std::wstring& subject, std::string& narrow) const;
    boost::shared_ptr<const Compiled> compiled_;
};

} // namespace tesvara
