/*
 * Sends the usage report when its time has come and acts on the reply. update() runs through the
 * conditions and posts what Stats has written; onSuccess() closes the period and passes on an
 * offered update.
 */
#include "stats/StatsUpdater.h"

#include "core/utils/DomNode.h"
#include "core/utils/PlatformServices.h"
#include "stats/ReportServers.h"
#include "stats/Stats.h"

namespace tesvara {

StatsUpdater* StatsUpdater::instance()
{
    static StatsUpdater* updater = new StatsUpdater;
    return updater;
}

StatsUpdater::StatsUpdater() : BaseUpdater(60) {}

std::wstring StatsUpdater::endpoint()
{
    return ReportServers::updateServer(L"/cgi-bin/v5.php");
}

void StatsUpdater::update()
{
    // No update server: nothing is sent, and nothing waits to be.
    const std::wstring url = endpoint();
    if (url.empty())
        return;
    const double now = currentTimeSeconds();
    // A day and an hour in seconds. lastTry_ starts at 0, so the first try doesn't wait.
    if (now - Stats::instance()->periodStart() < 86400 || now - lastTry_ < 3600)
        return;
    if (pendingCount() > 0 || isViewerVisible())
        return;
    // Set before posting, so a failed try also waits its hour.
    lastTry_ = now;
    std::vector<char> body;
    Stats::instance()->reportFormBody(body);
    sendPost(url, L"application/x-www-form-urlencoded", body);
}

void StatsUpdater::onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring&, const std::vector<char>&)
{
    const boost::shared_ptr<DomNode> result = root->firstChildByTag(L"result");
    if (result && result->text() == L"1")
        Stats::instance()->resetAfterReport();
    const boost::shared_ptr<DomNode> version = root->firstChildByTag(L"version");
    const boost::shared_ptr<DomNode> updateUrl = root->firstChildByTag(L"updateUrl");
    // Checked again, because the viewer may have been opened while the request was under way.
    if (version && updateUrl && !isViewerVisible()) {
        const boost::shared_ptr<DomNode> signature = root->firstChildByTag(L"dsaSignature");
        offerUpdate(version->text(), updateUrl->text(), signature ? signature->text() : std::wstring());
    }
}

} // namespace tesvara
