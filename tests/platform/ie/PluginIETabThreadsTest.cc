// test-labels: platform-browser threads
#include "platform/ie/PluginIE.h"

#include "support/FakeWebBrowser.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tesvara;
using tesvara::test::FakeBrowserDocument;
using tesvara::test::FakeWebBrowser;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

shim::HWND workerOf(int tab)
{
    return reinterpret_cast<shim::HWND>(static_cast<uintptr_t>(0x100 + tab));
}

} // namespace

// Tabs start and quit on their own threads while the program's thread
// activates their pages and the updater's side reads the current worker
// window.
TEST(PluginIETabThreads, WorkerWindowsAndTheFirstDocumentFlagAreSharedSafely)
{
    ManualThreadQueue queue;
    PluginIE plugin;
    const int kTabs = 4;
    const auto tab = FakeWebBrowser::make();
    const auto shown = FakeBrowserDocument::make(tab, L"http://pages.test/shown");
    std::atomic<int> started{0};
    std::atomic<bool> readerDone{false};

    std::vector<std::thread> tabs;
    for (int number = 1; number <= kTabs; ++number) {
        tabs.emplace_back([&plugin, &started, number] {
            for (int round = 0; round < 200; ++round) {
                plugin.addWorkerWindow(workerOf(number));
                EXPECT_TRUE(plugin.shouldSkipFirstDocument(static_cast<uint32_t>(number)));
                // Odd tabs stay open at the end; even ones quit.
                if (number % 2 == 0 || round + 1 < 200)
                    plugin.removeWorkerWindow(workerOf(number));
            }
            ++started;
        });
    }
    std::thread updater([&plugin, &readerDone] {
        while (!readerDone) {
            const shim::HWND current = plugin.currentWorkerWindow();
            const uintptr_t value = reinterpret_cast<uintptr_t>(current);
            EXPECT_TRUE(!current || (value > 0x100 && value <= 0x100 + kTabs));
        }
    });
    for (int round = 0; started < kTabs; ++round)
        plugin.activatePage(shown.get(), workerOf(1 + round % kTabs));
    for (std::thread& thread : tabs)
        thread.join();
    readerDone = true;
    updater.join();

    for (int number = 1; number <= kTabs; ++number) {
        plugin.activatePage(shown.get(), workerOf(number));
        EXPECT_EQ(plugin.currentWorkerWindow(), number % 2 ? workerOf(number) : nullptr) << number;
    }
}
