#include "core/utils/Regex.h"

#include "core/utils/TextUtils.h"

#include <boost/xpressive/regex_algorithms.hpp>
#include <boost/xpressive/regex_compiler.hpp>

#include <locale>

namespace tesvara {

namespace xp = boost::xpressive;

// The conversions put U+FFFD in place of invalid code points and do not fail
// today. Should a subject ever fail to convert, it matches nothing: matching
// the empty text instead would let ".*" patterns succeed on text that was lost.

bool RegexMatch::getGroup(unsigned number, std::wstring& out) const
{
    out.clear();
    if (number == 0 || number >= results_.size() || !results_[number].matched)
        return false;
    std::wstring group;
    if (!utf8ToWide(results_[number].str(), group))
        return false;
    out.swap(group);
    return true;
}

void RegexMatch::clear()
{
    // The old results point into the old subject: drop them first.
    results_ = xp::smatch();
    subject_.clear();
}

Regex::Regex(const std::wstring& pattern)
{
    // The classic locale keeps \w, \d and \s to ASCII whatever the process's
    // global locale is.
    xp::regex_compiler<std::string::const_iterator> compiler;
    compiler.imbue(std::locale::classic());
    expression_ = compiler.compile(toUtf8(pattern));
}

bool Regex::search(const std::wstring& text, RegexMatch& match) const
{
    match.clear();
    if (!wideToUtf8(text, match.subject_))
        return false;
    const std::string& subject = match.subject_;
    return xp::regex_match(subject.begin(), subject.end(), match.results_, expression_);
}

bool Regex::searchGroup(const std::wstring& text, unsigned number, std::wstring& out) const
{
    RegexMatch match;
    std::wstring group;
    if (!search(text, match) || !match.getGroup(number, group))
        return false;
    out = group;
    return true;
}

bool Regex::test(const std::wstring& text) const
{
    std::string subject;
    if (!wideToUtf8(text, subject))
        return false;
    return xp::regex_match(subject, expression_);
}

std::wstring Regex::replace(const std::wstring& text, const std::wstring& format) const
{
    std::string subject, narrowFormat;
    if (!wideToUtf8(text, subject) || !wideToUtf8(format, narrowFormat))
        return std::wstring();
    const std::string replaced = xp::regex_replace(subject, expression_, narrowFormat);
    std::wstring out;
    if (!utf8ToWide(replaced, out))
        return std::wstring();
    return out;
}

} // namespace tesvara
