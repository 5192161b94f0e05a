#pragma once

// What a new user opens on a first start, run after run, and what each run
// must show: `--open` on a folder and on one picture and `--launch-feed` on
// a feed file (support/SolidPictures.h), in an installation whose product
// site opens its welcome page beside a tab the user opened.

#include "support/ScratchInstall.h"
#include "support/SolidPictures.h"
#include "support/StatsServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace tesvara::test {

struct FirstStartCase {
    const char* name;
    std::vector<std::string> arguments;
    // Whether a tab of the browser holds what the user opened, beside which
    // the welcome page opens.
    bool inATab;
};

// How one run went.
struct FirstStartRun {
    int status = -1;
    // What the host wrote on standard output, and on standard error.
    std::string output;
    std::string errors;
    // What it handed to the desktop's browser (on a display).
    std::string desktopOpened;
    // Whether its snapshot shows the user's pictures.
    ::testing::AssertionResult shown = ::testing::AssertionFailure();
    // On a display: whether the screen showed them throughout (headless
    // runs leave it so).
    ::testing::AssertionResult onScreen = ::testing::AssertionSuccess();
};

// What the runs share: a product site (whose welcome page is empty), an
// installation whose configuration names it, and the user's pictures and
// feed.
struct FirstStartSetting {
    FirstStartSetting()
    {
        std::ofstream(installation.file("config.xml")) << site.configXml();
        writeSolidPictures(pictures);
        feed = writeSolidPictureFeed(pictures);
    }

    std::vector<FirstStartCase> cases() const
    {
        return {
            {"--open FOLDER", {"--open", pictures.path()}, true},
            {"--open PICTURE", {"--open", pictures.file("picture 1.jpg")}, true},
            {"--launch-feed FEED", {"--launch-feed", feed}, false},
        };
    }

    StatsServer site;
    ScratchInstall installation;
    TempDir pictures;
    std::string feed;
};

// Completes a run once the host has ended: what it wrote on standard error
// (into the file `errors`), and what its snapshot shows.
inline void finishFirstStartRun(FirstStartRun& run, const std::string& errors, const std::string& snapshot)
{
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    run.shown = showsSolidPictures(snapshot);
}

// Runs each case of the setting `runs` times, the cases side by side
// (`start` makes what a case's runs share, on the case's own thread, and runs
// one), and expects every run to have ended well and shown the pictures, in
// its snapshot and on the screen; beside a tab to have opened the welcome
// page there, never on the desktop; and on the feed road, where no tab can
// take it, to have said of no page that it opened.
template <typename Shared>
void expectEveryFirstStartOpens(const FirstStartSetting& setting, int runs,
                                const std::function<FirstStartRun(Shared&, const FirstStartCase&)>& start)
{
    const std::vector<FirstStartCase> cases = setting.cases();
    std::vector<std::future<std::vector<FirstStartRun>>> started;
    for (const FirstStartCase& c : cases) {
        started.push_back(std::async(std::launch::async, [&start, &c, runs] {
            Shared shared;
            std::vector<FirstStartRun> each;
            for (int i = 0; i < runs; ++i)
                each.push_back(start(shared, c));
            return each;
        }));
    }
    for (size_t k = 0; k < started.size(); ++k) {
        const std::vector<FirstStartRun> each = started[k].get();
        EXPECT_EQ(each.size(), static_cast<size_t>(runs)) << cases[k].name;
        for (size_t i = 0; i < each.size(); ++i) {
            SCOPED_TRACE(std::string(cases[k].name) + ", run " + std::to_string(i + 1));
            EXPECT_EQ(each[i].status, 0) << each[i].errors;
            EXPECT_TRUE(each[i].shown);
            EXPECT_TRUE(each[i].onScreen);
            if (cases[k].inATab) {
                EXPECT_NE(each[i].output.find("opened http://" + setting.site.host() + "/welcome/?"),
                          std::string::npos)
                    << "the welcome page did not open: " << each[i].output;
            } else {
                // No tab can take the welcome page on the feed road: nothing
                // opens it, nothing says it did, and where the host says so
                // the module blames no program it never asked.
                EXPECT_EQ(each[i].output.find("opened "), std::string::npos) << each[i].output;
                EXPECT_EQ(each[i].errors.find("openUrl:"), std::string::npos) << each[i].errors;
            }
            EXPECT_EQ(each[i].desktopOpened, "");
        }
    }
}

} // namespace tesvara::test
