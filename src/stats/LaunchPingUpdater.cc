/*
 * Sends a single GET with the install query when started while armed; with no timer, start() is
 * its only trigger.
 */
#include "stats/LaunchPingUpdater.h"

#include "stats/ReportServers.h"

namespace tesvara {

LaunchPingUpdater* LaunchPingUpdater::instance()
{
    static LaunchPingUpdater* updater = new LaunchPingUpdater;
    return updater;
}

LaunchPingUpdater::LaunchPingUpdater() : BaseUpdater(0) {}

std::wstring LaunchPingUpdater::endpoint()
{
    return ReportServers::updateServer(L"/cgi-bin/launchPing.php");
}

void LaunchPingUpdater::start()
{
    if (!armed_)
        return;
    // Cleared before the checks, so a start without a type or server uses up the arming too.
    armed_ = false;
    const std::wstring url = endpoint();
    if (type_.empty() || url.empty())
        return;
    sendGet(ReportServers::withInstallQuery(url, type_), L"application/x-www-form-urlencoded");
}

} // namespace tesvara
