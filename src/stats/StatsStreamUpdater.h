#pragma once

#include "stats/BaseUpdater.h"

namespace tesvara {

// Uploads the activity stream to the event server: every 10 s when the
// buffer holds more events, or older ones, than the configuration allows,
// and when the viewer closes (start). One upload at a time; the reply is not
// looked at. Program's thread only.
class StatsStreamUpdater : public BaseUpdater {
public:
    static StatsStreamUpdater* instance();

    // The system uses instance(); tests make their own.
    StatsStreamUpdater();

    // The flush: uploads whatever is buffered, unless an upload is pending.
    void start() override;
    // Posts the buffer; it is emptied once the request has started, and kept
    // for the next upload otherwise. Without an event server it is emptied.
    void upload();

    // Empty when no event server is set.
    static std::wstring endpoint();

protected:
    void update() override;
    void onSuccess(const boost::shared_ptr<DomNode>&, const std::wstring&, const std::vector<char>&) override {}
    void onFailure(const std::wstring&) override {}
};

} // namespace tesvara
