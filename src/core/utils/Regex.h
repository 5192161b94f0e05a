#pragma once

// Compiled regular expressions over wide text.
//
// Patterns use ECMAScript syntax, case-sensitive, and are matched against the
// UTF-8 form of the text: `.`, classes and quantifiers see single bytes, and
// the named classes (\w, \d, \s, [[:alpha:]]) use the C locale's rules, so no
// byte of a non-ASCII character is a letter, digit or space for them. `.`
// also matches a line break.
//
// search and test are whole-text matches (as if anchored at both ends);
// patterns that look inside a text start and end with ".*". Only replace
// searches.
//
// A compiled Regex is only read by matching, so one expression may serve many
// threads at once. Keep expressions in function-local statics: they are
// compiled on first use, once, even when several threads get there together.

#include <boost/xpressive/basic_regex.hpp>
#include <boost/xpressive/match_results.hpp>
#include <boost/xpressive/regex_error.hpp>

#include <string>

namespace tesvara {

class Regex;

// The outcome of Regex::search. It owns the UTF-8 subject its groups point
// into, so the groups stay readable as long as the match lives.
class RegexMatch
{
public:
    RegexMatch() = default;
    RegexMatch(const RegexMatch&) = delete;
    RegexMatch& operator=(const RegexMatch&) = delete;

    // Group `number` (from 1, in the order of the opening parentheses) as wide
    // text. False with an empty output for group 0, a number beyond the
    // groups, a group that took no part in the match, or no match at all. A
    // group that cuts a multi-byte character reads with U+FFFD for the cut
    // bytes.
    bool getGroup(unsigned number, std::wstring& out) const;

private:
    friend class Regex;
    void clear();

    std::string subject_;
    boost::xpressive::smatch results_;
};

class Regex
{
public:
    // Compiles the pattern; throws boost::xpressive::regex_error when it does
    // not compile. Copies share the compiled form.
    explicit Regex(const std::wstring& pattern);

    // True when the expression matches the whole text; the match keeps the
    // groups.
    bool search(const std::wstring& text, RegexMatch& match) const;
    // The same test without keeping the groups.
    bool test(const std::wstring& text) const;
    // Group `number` of a whole-text match into `out`; false, with `out`
    // untouched, when the text does not match or the group took no part.
    bool searchGroup(const std::wstring& text, unsigned number, std::wstring& out) const;

    // Every non-overlapping match, left to right, replaced by the format:
    // $& the match, $` the text before it, $' the text after it, $$ a dollar,
    // $n group n (digits read while the number stays within the groups; a
    // group that took no part gives nothing). Any other `$x`, a final `$` and
    // backslashes are copied. A format whose back-reference reads as 0 ($0,
    // or a first digit beyond the groups) throws regex_error
    // ("invalid back-reference") once a match is formatted.
    std::wstring replace(const std::wstring& text, const std::wstring& format) const;

private:
    boost::xpressive::sregex expression_;
};

} // namespace tesvara
