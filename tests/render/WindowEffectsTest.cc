// test-labels: render-window
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "render/Window.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tesvara;
using tesvara::test::RecordingWindow;

namespace {

// Checks how the stored effects mode becomes a window's effects level. Each test sets up the
// preference before it builds a RecordingWindow, because the level is read straight after
// construction, and then reads the storage back to see what the window left there. The environment
// is registered during static initialisation, so it is in place before gtest runs the tests, and
// gtest owns the object.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

bool storedMode(std::wstring& mode)
{
    return Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode);
}

TEST(WindowEffects, LevelFollowsTheEffectsMode)
{
    // Letter case does not matter, but the rest must match exactly: "all " with its trailing space
    // gives 0, not 3.
    const struct {
        const wchar_t* mode;
        int level;
    } cases[] = {
        {L"all", 3},  {L"ALL", 3},  {L"All", 3},       {L"none", 1}, {L"NONE", 1},
        {L"auto", 0}, {L"software", 0}, {L"", 0}, {L"all ", 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", c.mode));
        RecordingWindow window;
        EXPECT_EQ(window.effectsLevel(), c.level) << toUtf8(c.mode);
        std::wstring stored;
        EXPECT_TRUE(storedMode(stored));
        EXPECT_EQ(stored, c.mode) << "a stored value is left as it is";
    }
}

TEST(WindowEffects, MissingModeIsWrittenAsAuto)
{
    // Without this the mode left by an earlier test would still be found and the window would have
    // nothing to write.
    Storage::getInstance()->removeGroup(L"Prefs", L"LocalConfig");
    std::wstring stored;
    ASSERT_FALSE(storedMode(stored));

    RecordingWindow window;
    EXPECT_EQ(window.effectsLevel(), Window::effectsUndecided);
    EXPECT_TRUE(storedMode(stored));
    EXPECT_EQ(stored, L"auto");
}

} // namespace
