// test-labels: platform-module
#include "platform/ie/PluginIE.h"

#include "platform/shim/msg/UserInput.h"
#include "platform/shim/shell/UrlOpener.h"
#include "platform/win/WinServices.h"
#include "support/DesktopOpens.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tesvara;
using tesvara::test::DesktopOpens;
using tesvara::test::TestClock;

namespace {

shim::LRESULT plainProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam, shim::LPARAM lParam)
{
    return shim::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

TEST(PluginIE, ResourcesLieInTheModulesFolder)
{
    PluginIE plugin;
    ASSERT_FALSE(getModuleFolder().empty());
    EXPECT_EQ(plugin.resourcePath(L"launch.png"), getModuleFolder() + L"/launch.png");
}

TEST(PluginIE, WithoutACurrentPageEachOpenIsRetriedThenGivenToTheDesktop)
{
    ManualThreadQueue queue;
    TestClock clock;
    DesktopOpens desktop;
    PluginIE plugin;
    ASSERT_EQ(plugin.currentPage(), nullptr);

    // Two opens before the first is due: each keeps its own URL.
    plugin.openUrl(L"http://example.com/first", true, false);
    plugin.openUrl(L"file:///home/user/feed.xml", false, true);
    EXPECT_EQ(plugin.pendingOpenCount(), 2u);
    for (int tick = 1; tick < PluginIE::kOpenRetries; ++tick) {
        clock.step(PluginIE::kOpenRetrySeconds);
        queue.runUntilIdle();
    }
    EXPECT_TRUE(desktop.urls.empty());
    EXPECT_EQ(plugin.pendingOpenCount(), 2u);

    clock.step(PluginIE::kOpenRetrySeconds);
    queue.runUntilIdle();
    EXPECT_EQ(desktop.urls, (std::vector<std::string>{"http://example.com/first", "file:///home/user/feed.xml"}));
    EXPECT_EQ(plugin.pendingOpenCount(), 0u);

    // The timer has stopped: nothing is opened again.
    clock.step(1.0);
    queue.runUntilIdle();
    EXPECT_EQ(desktop.urls.size(), 2u);
}

TEST(PluginIE, OnlyWebAndFileUrlsAreOpened)
{
    ManualThreadQueue queue;
    TestClock clock;
    DesktopOpens desktop;
    PluginIE plugin;
    const wchar_t* const refused[] = {
        L"javascript:alert(1)", L"JAVASCRIPT:alert(1)", L"data:text/html,x", L"about:blank",
        L"mailto:a@example.com", L"vbscript:x", L"http://", L"example.com/page", L"", L"-e",
    };
    for (const wchar_t* url : refused)
        plugin.openUrl(url, true, true);
    EXPECT_EQ(plugin.pendingOpenCount(), 0u);
    clock.step(PluginIE::kOpenRetrySeconds * (PluginIE::kOpenRetries + 1));
    queue.runUntilIdle();
    EXPECT_TRUE(desktop.urls.empty());
}

TEST(PluginIE, AnOpenKeepsWhetherTheUserAskedForItThroughItsRetries)
{
    ManualThreadQueue queue;
    TestClock clock;
    // The desktop is told, when the last try hands it on, whether the open
    // answered the user's input.
    std::vector<std::pair<std::string, bool>> handedOn;
    shim::setProgramStarter([&handedOn](const std::vector<std::string>& arguments) {
        handedOn.emplace_back(arguments.back(), shim::isAnsweringUserInput());
        return true;
    });
    PluginIE plugin;
    {
        const shim::UserInputScope click(true);
        plugin.openUrl(L"http://example.com/clicked", true, true);
    }
    plugin.openUrl(L"http://example.com/welcome/", true, true);
    for (int tick = 0; tick < PluginIE::kOpenRetries; ++tick) {
        clock.step(PluginIE::kOpenRetrySeconds);
        queue.runUntilIdle();
    }
    shim::setProgramStarter(shim::ProgramStarter());
    EXPECT_EQ(handedOn, (std::vector<std::pair<std::string, bool>>{{"http://example.com/clicked", true},
                                                                   {"http://example.com/welcome/", false}}));
    EXPECT_FALSE(shim::isAnsweringUserInput());
}

TEST(PluginIE, TheParentWindowIsTheTopLevelWindowOfTheBrowserWindow)
{
    shim::WNDCLASSW windowClass = {0, plainProc, nullptr, L"BrowserFrame"};
    shim::RegisterClassW(&windowClass);
    shim::HWND frame = shim::CreateWindowExW(0, L"BrowserFrame", L"", 0, 0, 0, 800, 600, nullptr, nullptr,
                                             nullptr, nullptr);
    shim::HWND tab = shim::CreateWindowExW(0, L"BrowserFrame", L"", shim::WS_CHILD, 0, 0, 800, 600, frame,
                                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame && tab);

    PluginIE plugin;
    EXPECT_EQ(plugin.parentWindow(), nullptr);
    plugin.setBrowserWindow(tab);
    EXPECT_EQ(plugin.parentWindow(), frame);
    shim::DestroyWindow(frame);
}
