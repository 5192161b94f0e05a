#include "core/utils/UntrustedRegex.h"

#include "core/utils/TextUtils.h"

#include <boost/regex.hpp>

#include <exception>
#include <locale>

namespace tesvara {

// Boost.Regex rather than the xpressive engine of Regex: its matcher counts
// the states it visits and throws once they exceed a bound that grows with
// the pattern's and the subject's lengths (about the larger of L*L*N and N*N),
// which both lengths being capped keeps well under a second; its backtracking
// memory is bounded too, and running out of it is reported the same way.
struct UntrustedRegex::Compiled {
    boost::regex expression;
};

UntrustedRegex::UntrustedRegex() {}

UntrustedRegex::~UntrustedRegex() {}

bool UntrustedRegex::compile(const std::wstring& pattern)
{
    compiled_.reset();
    if (pattern.empty() || pattern.size() > maxPatternLength)
        return false;
    boost::shared_ptr<Compiled> compiled(new Compiled);
    try {
        // The classic locale keeps \w, \d and \s to ASCII, as Regex does.
        compiled->expression.imbue(std::locale::classic());
        compiled->expression.assign(toUtf8(pattern), boost::regex::ECMAScript);
    } catch (const std::exception&) {
        return false;
    }
    compiled_ = compiled;
    return true;
}

bool UntrustedRegex::isValid() const
{
    return compiled_ != nullptr;
}

unsigned UntrustedRegex::groupCount() const
{
    return compiled_ ? static_cast<unsigned>(compiled_->expression.mark_count()) : 0;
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

    boost::smatch results;
    try {
        // Without match_not_dot_newline `.` matches a line break, as in Regex.
        if (!boost::regex_match(narrow, results, compiled_->expression, boost::match_default))
            return NotMatched;
    } catch (const std::exception&) {
        // error_complexity, error_stack, or no memory for the backtracking.
        return TooComplex;
    }
    groups.resize(groupCount() + 1);
    for (size_t i = 0; i < groups.size() && i < results.size(); ++i) {
        if (results[i].matched)
            groups[i] = fromUtf8(results[i].str());
    }
    return Matched;
}

UntrustedRegex::Outcome UntrustedRegex::search(const std::wstring& subject) const
{
    std::string narrow;
    const Outcome ready = narrowSubject(subject, narrow);
    if (ready != Matched)
        return ready;
    try {
        return boost::regex_search(narrow, compiled_->expression, boost::match_default) ? Matched : NotMatched;
    } catch (const std::exception&) {
        return TooComplex;
    }
}

} // namespace tesvara
