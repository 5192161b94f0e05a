/*
 * Hands a queued request back to the API with onWorker set, so that handling its reply continues
 * on this worker's thread.
 */
#include "core/msg/net/TQServerApiAsync.h"

#include "core/msg/net/TQServerApi.h"
#include "core/msg/net/TQServerRequest.h"

namespace tesvara {

void TQServerApiAsync::asyncCallback(const boost::shared_ptr<TQServerRequest>& request)
{
    TQServerApi::getInstance()->handleServerResponse(request, true);
}

} // namespace tesvara
