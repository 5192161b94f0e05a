// test-labels: first-start browser-road
// A new user's first start, every time: on a home that never started, in an
// installation whose configuration names a product site, so that the first
// start opens its welcome page in a front tab of its own while the user's
// folder loads, `--open` on a folder and on one picture and `--launch-feed`
// on a feed file open the viewer on the user's pictures and end well, ten
// runs each, headless. The runs keep the real clock, as a user's do: the
// welcome tab comes whenever it comes, before the toolbar button's press or
// after it.
#include "support/HostRun.h"
#include "support/ScratchInstallation.h"
#include "support/SolidPictures.h"
#include "support/StatsServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

using namespace tesvara::test;

namespace {

constexpr int kRuns = 10;

struct Start {
    int status = -1;
    std::string output;
    std::string errors;
    ::testing::AssertionResult shown = ::testing::AssertionFailure();
};

// One headless first start of the host with the arguments, in a fresh home.
Start firstStart(const ScratchInstallation& installation, const std::vector<std::string>& arguments)
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environment();
    environment.erase("TESVARA_TEST_CLOCK");
    environment["ERRORS"] = home.file("errors");
    const std::string snapshot = home.file("viewer.png");
    std::vector<std::string> command = {"/bin/bash", "-c", "\"$0\" \"$@\" 2>\"$ERRORS\"", installation.host(),
                                        "--headless", "--snapshot", snapshot};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Start run;
    run.status = runProgram(command, environment, &run.output);
    std::ifstream in(home.file("errors"));
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    run.shown = showsSolidPictures(snapshot);
    return run;
}

} // namespace

TEST(FirstStart, TheUsersFolderPictureAndFeedOpenEveryTime)
{
    StatsServer site;
    const ScratchInstallation installation(site.configXml());
    TempDir pictures;
    writeSolidPictures(pictures);
    const std::string feed = writeSolidPictureFeed(pictures);

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Whether a tab of the browser holds what the user opened, beside
        // which the welcome page opens.
        bool inATab;
    } cases[] = {
        {"--open FOLDER", {"--open", pictures.path()}, true},
        {"--open PICTURE", {"--open", pictures.file("picture 1.jpg")}, true},
        {"--launch-feed FEED", {"--launch-feed", feed}, false},
    };
    // The three side by side, each run after run.
    std::vector<std::future<std::vector<Start>>> runs;
    for (const auto& c : cases) {
        runs.push_back(std::async(std::launch::async, [&installation, &c] {
            std::vector<Start> each;
            for (int i = 0; i < kRuns; ++i)
                each.push_back(firstStart(installation, c.arguments));
            return each;
        }));
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        const std::vector<Start> each = runs[k].get();
        for (size_t i = 0; i < each.size(); ++i) {
            SCOPED_TRACE(std::string(cases[k].name) + ", run " + std::to_string(i + 1));
            EXPECT_EQ(each[i].status, 0) << each[i].errors;
            EXPECT_TRUE(each[i].shown);
            if (cases[k].inATab) {
                EXPECT_NE(each[i].output.find("/welcome/?"), std::string::npos)
                    << "the welcome page did not open: " << each[i].output;
            }
        }
    }
}
