// test-labels: first-start browser-road
// A new user's first start, every time: on a home that never started, in an
// installation whose configuration names a product site, so that the first
// start opens its welcome page in a front tab of its own while the user's
// folder loads, `--open` on a folder and on one picture and `--launch-feed`
// on a feed file open the viewer on the user's pictures and end well, ten
// runs each, headless. The runs keep the real clock, as a user's do: the
// welcome tab comes whenever it comes, before the toolbar button's press or
// after it.
#include "support/FirstStartRuns.h"
#include "support/HostRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara::test;

namespace {

constexpr int kRuns = 10;

// The runs of a case share nothing.
struct Nothing {};

// One headless first start of the host with the arguments, in a fresh home.
FirstStartRun firstStart(const ScratchInstall& installation, const std::vector<std::string>& arguments)
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environment();
    environment.erase("TESVARA_TEST_CLOCK");
    const std::string snapshot = home.file("viewer.png");
    std::vector<std::string> command = {installation.host(), "--headless", "--snapshot", snapshot};
    command.insert(command.end(), arguments.begin(), arguments.end());
    FirstStartRun run;
    run.status = runProgram(home.withErrorsToFile(command), environment, &run.output);
    finishFirstStartRun(run, home.file("errors"), snapshot);
    return run;
}

} // namespace

TEST(FirstStart, TheUsersFolderPictureAndFeedOpenEveryTime)
{
    const FirstStartSetting setting;
    ASSERT_TRUE(setting.installation.ready()) << setting.installation.error();
    expectEveryFirstStartOpens<Nothing>(setting, kRuns, [&setting](Nothing&, const FirstStartCase& c) {
        return firstStart(setting.installation, c.arguments);
    });
}
