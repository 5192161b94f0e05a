/*
 * Decides on each update whether the buffered activity is due, and hands it over to the event
 * server as one XML document.
 */
#include "stats/StatsStreamUpdater.h"

#include "core/utils/Storage.h"
#include "stats/EmConfig.h"
#include "stats/ReportServers.h"
#include "stats/StatsStream.h"

namespace tesvara {

StatsStreamUpdater* StatsStreamUpdater::instance()
{
    static StatsStreamUpdater* updater = new StatsStreamUpdater;
    return updater;
}

StatsStreamUpdater::StatsStreamUpdater() : BaseUpdater(10)
{
    setAcceptsReplyWithoutDocument(true);
}

std::wstring StatsStreamUpdater::endpoint()
{
    return ReportServers::eventServer(L"/emberlin/log/" + Storage::getInstance()->getInstanceId());
}

void StatsStreamUpdater::update()
{
    StatsStream* stream = StatsStream::instance();
    const int count = stream->eventCount();
    const EmConfig* config = EmConfig::instance();
    // Both limits are exclusive: with a maximum of 50, the 51st event makes the upload due.
    if (count > 0 && (count > config->maxEvents() || stream->bufferedAge() > config->maxDelay()) &&
        pendingCount() == 0)
        upload();
}

void StatsStreamUpdater::start()
{
    if (pendingCount() == 0 && StatsStream::instance()->eventCount() > 0)
        upload();
}

void StatsStreamUpdater::upload()
{
    StatsStream* stream = StatsStream::instance();
    // No event server: the events go nowhere, and none is kept for later.
    const std::wstring url = endpoint();
    // The empty URL is tested first, so no request is tried without a server. Clearing is possible
    // right after the start, as the request was given its own serialized document.
    if (url.empty() || sendPostText(url, L"text/xml", stream->serialize()))
        stream->clear();
}

} // namespace tesvara
