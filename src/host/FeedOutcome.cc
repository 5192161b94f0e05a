/*
 * Puts what the feed log has heard into the host's own wording: construction sets the mark that
 * toldNothingToShow later asks about, while failure rewords the cause of a feed's latest try.
 */
#include "host/FeedOutcome.h"

#include "host/OneLine.h"
#include "platform/shim/net/FeedLog.h"

namespace tesvara::host {

FeedOutcome::FeedOutcome()
{
    shim::FeedLog::mark();
}

std::string FeedOutcome::failure(const std::string& feedUrl) const
{
    std::string cause;
    if (!shim::FeedLog::latestTry(feedUrl, cause) || cause.empty())
        return std::string();
    // The viewer's sentence as a clause of the host's line.
    if (cause.back() == '.')
        cause.pop_back();
    // Only an ASCII capital is lowered.
    if (!cause.empty() && cause[0] >= 'A' && cause[0] <= 'Z')
        cause[0] = static_cast<char>(cause[0] - 'A' + 'a');
    return "could not be loaded: " + oneLine(cause);
}

bool FeedOutcome::toldNothingToShow() const
{
    return shim::FeedLog::shownEmptySinceMark();
}

} // namespace tesvara::host
