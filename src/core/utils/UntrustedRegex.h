#pragma once

// A regular expression that comes from an outside document (a quick-view
// document's image pattern). It is matched like Regex: ECMAScript syntax,
// case-sensitive, against the UTF-8 form of the whole text, `.` matching a
// line break, the C locale's classes. Unlike Regex it may have been written
// to hurt: the pattern and each subject are capped in length, and the engine
// gives up once a match costs more than a bound set by those lengths, so a
// hostile pattern ends in a refusal rather than hanging the thread.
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
    // Longer patterns are refused at compile time.
    static const size_t maxPatternLength = 256;
    // Longer subjects are not matched.
    static const size_t maxSubjectLength = 2048;

    enum Outcome {
        Matched,
        NotMatched,
        // The subject is longer than maxSubjectLength; nothing was tried.
        SubjectTooLong,
        // The match went past the engine's complexity bound (or its memory
        // bound); the pattern should not be trusted with further subjects.
        TooComplex,
    };

    UntrustedRegex();
    ~UntrustedRegex();

    // False when the pattern is empty, longer than maxPatternLength (in code
    // points) or does not compile; the expression then matches nothing.
    bool compile(const std::wstring& pattern);
    bool isValid() const;
    // The number of capture groups.
    unsigned groupCount() const;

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
