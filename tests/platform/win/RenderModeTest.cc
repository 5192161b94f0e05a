// test-labels: platform-window perf-budgets
#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"
#include "platform/win/OpenGLProbe.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/RenderMode.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/WindowPixoDX.h"
#include "render/SoftwareRendering.h"
#include "support/GLTesting.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/ScopedRegistry.h"
#include "support/XDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>

using namespace tesvara;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);
// "all" chooses OpenGL only where a context can be made (OpenGLProbeTest
// shows the display without one).
const ::testing::Environment* const display =
    ::testing::AddGlobalTestEnvironment(new test::GLDisplayEnvironment(64, 48));

void setEffectsMode(const wchar_t* mode)
{
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode));
}

// Threads of this process.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// Whether an OpenGL driver (a DRI module) is mapped into this process.
bool driverLoaded()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("_dri.so") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(RenderMode, TheOpenGLProbesDriverGoesWhenItsConnectionCloses)
{
    test::ScopedEnv allowed("TESVARA_SOFTWARE_RENDERING", "0");
    const int threads = threadCount();
    std::string lists[3];
    bool answers[2] = {true, true};
    for (int probe = 0; probe < 2; ++probe) {
        bool contextMade = false;
        {
            const test::GLDriverLoad load;
            lists[probe] = probeOpenGL(&answers[probe], &contextMade);
        }
        ASSERT_TRUE(contextMade) << "the test's X server offers OpenGL";
        EXPECT_TRUE(driverLoaded()) << "kept for the probes that follow";
    }
    shim::closeProbeGLConnection();
    EXPECT_FALSE(driverLoaded());
    EXPECT_EQ(threadCount(), threads);
    // A usage report's probe loads the driver afresh and closes it at once.
    {
        const test::GLDriverLoad load;
        lists[2] = openGLExtensionList();
    }
    EXPECT_FALSE(driverLoaded());
    EXPECT_EQ(threadCount(), threads);
    EXPECT_NE(lists[0], "");
    EXPECT_EQ(lists[1], lists[0]);
    EXPECT_EQ(lists[2], lists[0]);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(answers[1]);
}

// One process: the start-up probe, then launches with changing preferences.
TEST(RenderMode, StartUpAndLaunchesProbeOnlyWhenThePreferenceChanged)
{
    EXPECT_EQ(getEffectsMode(), L"auto") << "nothing stored";
    EXPECT_EQ(renderMode(), renderModeUnprobed);

    setEffectsMode(L"all");
    {
        const test::GLDriverLoad load;
        initProcessServices();
    }
    EXPECT_EQ(renderModeProbeCount(), 1);
    EXPECT_TRUE(driverLoaded()) << "the first launch probes again on it";
    // "all" qualifies OpenGL whatever the card.
    EXPECT_EQ(renderMode(), renderModeOpenGL);
    EXPECT_FALSE(isSoftwareRendering());
    initProcessServices();
    EXPECT_EQ(renderModeProbeCount(), 1) << "the services start once";

    const struct {
        const wchar_t* mode;
        int expectedMode;
        int probes; // total after the launch
    } launches[] = {
        {L"all", renderModeOpenGL, 2},     // the first launch probes again
        {L"all", renderModeOpenGL, 2},     // unchanged: no probe
        // Nothing qualifies for OpenGL on this machine; the test's X server
        // offers shared memory at 24 bits, so software frames go through
        // DirectDraw.
        {L"auto", renderModeSoftwareDirectDraw, 3},
        {L"auto", renderModeSoftwareDirectDraw, 3},
        {L"none", renderModeSoftwareDirectDraw, 4},
        {L"SOFTWARE", renderModeSoftwareDirectDraw, 5},
        {L"software", renderModeSoftwareDirectDraw, 6}, // compared exactly for the change
        {L"all", renderModeOpenGL, 7},
    };
    boost::shared_ptr<Screen> screen;
    for (const auto& launch : launches) {
        setEffectsMode(launch.mode);
        {
            const test::GLDriverLoad load;
            EXPECT_EQ(renderModeForLaunch(), launch.expectedMode);
        }
        EXPECT_EQ(renderModeProbeCount(), launch.probes);
        // No window was made: nothing of OpenGL stays.
        EXPECT_FALSE(driverLoaded()) << launch.mode;
    }
    // Once a software mode was chosen the flag stays on.
    EXPECT_TRUE(isSoftwareRendering());
    EXPECT_TRUE(probeDirectDraw());
    EXPECT_FALSE(probeDirect3D());
}

TEST(RenderMode, AHeadlessRunAllowsOnlySoftwareDrawing)
{
    setEffectsMode(L"all");
    {
        test::ScopedEnv software("TESVARA_SOFTWARE_RENDERING", "1");
        EXPECT_FALSE(probeOpenGLMode());
        chooseRenderMode(true);
        // Software frames, presented through DirectDraw where the display
        // offers it, as the test's X server does.
        EXPECT_EQ(renderMode(), renderModeSoftwareDirectDraw);
    }
    {
        test::ScopedEnv switchedOff("TESVARA_SOFTWARE_RENDERING", "0");
        const test::GLDriverLoad load;
        EXPECT_TRUE(probeOpenGLMode());
    }
}

// The test's X server split into two monitors, the primary on the left: the
// exclusive chain is made only on the primary monitor, and a viewer opened
// on the other blits its frames.
TEST(RenderMode, TheFactoryGivesTheDirectDrawWindowOnlyOnThePrimaryMonitor)
{
    const test::XDesktop desktop(std::getenv("DISPLAY"));
    ASSERT_TRUE(desktop.setMonitors({{0, 0, 32, 48}, {32, 0, 32, 48}}));
    ASSERT_EQ(shim::GetSystemMetrics(shim::SM_CMONITORS), 2);
    setEffectsMode(L"software");
    ManualThreadQueue queue;
    const struct {
        const char* monitor;
        shim::POINT inside;
        bool directDraw;
    } cases[] = {
        {"primary", {1, 1}, true},
        {"secondary", {40, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monitor);
        const shim::HMONITOR monitor = shim::MonitorFromPoint(c.inside, shim::MONITOR_DEFAULTTONULL);
        ASSERT_TRUE(monitor);
        Window* window = Window::create(boost::shared_ptr<Screen>(new ScreenWin(monitor)));
        EXPECT_EQ(renderMode(), renderModeSoftwareDirectDraw) << "the server offers DirectDraw";
        EXPECT_TRUE(dynamic_cast<WindowPixo*>(window));
        EXPECT_EQ(dynamic_cast<WindowPixoDX*>(window) != nullptr, c.directDraw);
        window->close();
        queue.runUntilIdle();
    }
    EXPECT_TRUE(isSoftwareRendering());
    EXPECT_TRUE(desktop.setMonitors({}));
    EXPECT_EQ(shim::GetSystemMetrics(shim::SM_CMONITORS), 1);
}
