// test-labels: render-window
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "render/Window.h"
#include "support/PlatformTesting.h"
#include "support/RecordingWindow.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tesvara;
using tesvara::test::RecordingWindow;

namespace {

// The process-wide preference store, opened in a fresh data folder.
class PreferencesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        dataHome_.reset(new test::ScopedEnv("XDG_DATA_HOME", dir_.path().c_str()));
        registry_.reset(new test::ScopedRegistry);
        Storage::getInstance()->open();
    }

private:
    test::TempDir dir_;
    std::unique_ptr<test::ScopedEnv> dataHome_;
    std::unique_ptr<test::ScopedRegistry> registry_;
};

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

bool storedMode(std::wstring& mode)
{
    return Storage::getInstance()->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode);
}

TEST(WindowEffects, LevelFollowsTheEffectsMode)
{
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
        EXPECT_EQ(window.effectsLevel, c.level) << toUtf8(c.mode);
        std::wstring stored;
        EXPECT_TRUE(storedMode(stored));
        EXPECT_EQ(stored, c.mode) << "a stored value is left as it is";
    }
}

TEST(WindowEffects, MissingModeIsWrittenAsAuto)
{
    Storage::getInstance()->removeGroup(L"Prefs", L"LocalConfig");
    std::wstring stored;
    ASSERT_FALSE(storedMode(stored));

    RecordingWindow window;
    EXPECT_EQ(window.effectsLevel, Window::effectsUndecided);
    EXPECT_TRUE(storedMode(stored));
    EXPECT_EQ(stored, L"auto");
}

} // namespace
