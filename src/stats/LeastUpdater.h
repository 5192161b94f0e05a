#pragma once

#include "stats/BaseUpdater.h"

namespace tesvara {

// Stands in for the reporting clients that come later: it counts the runs it
// is asked for and remembers a stop; it has no timer and sends nothing.
class LeastUpdater : public BaseUpdater {
public:
    LeastUpdater() : BaseUpdater(0) {}

    void start() override { ++startCount_; }
    void stop() override
    {
        BaseUpdater::stop();
        stopped_ = true;
    }

    int startCount() const { return startCount_; }
    bool isStopped() const { return stopped_; }

protected:
    void update() override {}
    void onSuccess(const boost::shared_ptr<DomNode>&, const std::wstring&, const std::vector<char>&) override {}
    void onFailure(const std::wstring&) override {}

private:
    int startCount_ = 0;
    bool stopped_ = false;
};

} // namespace tesvara
