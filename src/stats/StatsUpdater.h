#pragma once

#include "stats/BaseUpdater.h"

namespace tesvara {

// Posts the usage report to the update server once a statistics period has
// lasted a day, at most once an hour and only while the viewer is hidden;
// an acknowledged report starts a new period, and an update offered in the
// reply goes to the plug-in. Program's thread only.
class StatsUpdater : public BaseUpdater {
public:
    static StatsUpdater* instance();

    // The system uses instance(); tests make their own.
    StatsUpdater();

    void start() override {}

    // Empty when no update server is set: no report is sent.
    static std::wstring endpoint();

protected:
    void update() override;
    // The reply of a report.
    void onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring& text,
                   const std::vector<char>& body) override;
    void onFailure(const std::wstring&) override {}

private:
    double lastTry_ = 0;
};

} // namespace tesvara
