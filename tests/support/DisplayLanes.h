#pragma once

// The same runs side by side on X displays a test starts, as users'
// desktops differ: lanes 1, 3, 5... with a window manager (openbox), lanes
// 2, 4, 6... without. Each run answers empty when it went well, else what
// went wrong; a display or window manager that could not start is its
// lane's one answer.
//
//   for (const LaneRun& run : runOnDisplays(2, 4, 1280, 1024, oneRun))
//       EXPECT_EQ(run.failure, "") << run.where;

#include "support/WindowManager.h"
#include "support/XvfbServer.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::test {

struct LaneRun {
    // "display 1 (openbox), run 3".
    std::string where;
    std::string failure;
};

inline std::vector<LaneRun> runOnDisplays(int lanes, int runsPerLane, int width, int height,
                                          const std::function<std::string(const XvfbServer&)>& oneRun)
{
    std::vector<std::future<std::vector<std::string>>> started;
    for (int lane = 0; lane < lanes; ++lane) {
        const bool managed = lane % 2 == 0;
        started.push_back(std::async(std::launch::async, [=, &oneRun] {
            XvfbServer display(width, height);
            if (!display.running())
                return std::vector<std::string>{display.error()};
            std::unique_ptr<WindowManager> manager;
            if (managed) {
                manager.reset(new WindowManager(display.display()));
                if (!manager->running())
                    return std::vector<std::string>{manager->error()};
            }
            std::vector<std::string> failures;
            for (int run = 0; run < runsPerLane; ++run)
                failures.push_back(oneRun(display));
            return failures;
        }));
    }
    std::vector<LaneRun> runs;
    for (int lane = 0; lane < lanes; ++lane) {
        const std::vector<std::string> failures = started[lane].get();
        for (size_t run = 0; run < failures.size(); ++run) {
            runs.push_back(LaneRun{"display " + std::to_string(lane + 1)
                                       + (lane % 2 == 0 ? " (openbox)" : " (no window manager)") + ", run "
                                       + std::to_string(run + 1),
                                   failures[run]});
        }
    }
    return runs;
}

} // namespace tesvara::test
