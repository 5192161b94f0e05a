// test-labels: media-video threads
#include "platform/win/AudioStreamWin.h"

#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tesvara;

namespace {

// The configuration belongs to the whole process, so what is applied here stays in force until the
// next call.
void applyConfig(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

// Records each fill: where it wrote, how much, and on which thread.
class Filler : public AudioStream::Listener {
public:
    struct Fill {
        uint8_t* bytes;
        size_t count;
        std::thread::id thread;
    };

    // Called from play() on the test's thread and later from the stream's own thread, hence the
    // lock. Writing all the bytes also proves that the whole range can be written.
    void fill(AudioStream*, uint8_t* bytes, size_t count) override
    {
        std::memset(bytes, 0x11, count);
        std::lock_guard<std::mutex> lock(mutex_);
        fills_.push_back({bytes, count, std::this_thread::get_id()});
    }
    // Returns a copy, so a test can index it while the stream's thread adds more.
    std::vector<Fill> fills()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fills_;
    }
    size_t count() { return fills().size(); }

private:
    std::mutex mutex_;
    std::vector<Fill> fills_;
};

class AudioStreamWinTest : public ::testing::Test {
protected:
    void SetUp() override { applyConfig("<Tesvara><Sound><Output>null</Output></Sound></Tesvara>"); }
    // An empty configuration takes the null output away again, so later tests do not inherit it.
    void TearDown() override { applyConfig("<Tesvara/>"); }

    test::TestClock clock;
};

} // namespace

// 44,100 frames of two 16-bit samples are 176,400 bytes a second, and a tenth is 17,640. The size
// is the next multiple of four above that, 17,644, even though 17,640 is a multiple already.
TEST(AudioStreamWinSizeTest, HoldsATenthOfASecondRoundedUpToWholeWords)
{
    EXPECT_EQ(17644u, AudioStreamWin::bufferSizeFor(44100.0f, 2));
    EXPECT_EQ(4412u, AudioStreamWin::bufferSizeFor(22050.0f, 1));
    EXPECT_EQ(3204u, AudioStreamWin::bufferSizeFor(8000.0f, 2));
}

TEST_F(AudioStreamWinTest, TheSettingOrTheFormatCanLeaveNoOutput)
{
    // A first argument other than 0, a rate of zero and the "none" setting each give a null
    // pointer, so callers must check the result.
    EXPECT_EQ(nullptr, AudioStreamWin::create(1, 44100.0f, 2));
    EXPECT_EQ(nullptr, AudioStreamWin::create(0, 0.0f, 2));
    applyConfig("<Tesvara><Sound><Output>none</Output></Sound></Tesvara>");
    EXPECT_EQ(nullptr, AudioStream::create(0, 44100.0f, 2));
}

TEST_F(AudioStreamWinTest, TheCursorAtEachHalfFillsTheOtherHalf)
{
    std::unique_ptr<AudioStreamWin> stream(AudioStreamWin::create(0, 44100.0f, 2));
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->soundBufferForTesting()->isNullSink());
    ASSERT_EQ(17644u, stream->bufferSize());
    Filler filler;

    // Without a listener nothing plays and nothing is filled.
    stream->play();
    // A play() refused for want of a listener does not use up the first play, so the next one
    // still fills both halves.
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_TRUE(stream->isFirstPlay());

    stream->setListener(&filler);
    stream->play();
    ASSERT_TRUE(stream->isPlaying());
    EXPECT_FALSE(stream->isFirstPlay());
    std::vector<Filler::Fill> fills = filler.fills();
    // The first play() fills both halves before it returns, so no waiting is needed here.
    ASSERT_EQ(2u, fills.size());
    uint8_t* half0 = fills[0].bytes;
    uint8_t* half1 = fills[1].bytes;
    // Half of 17,644 is 8,822.
    EXPECT_EQ(half0 + 8822, half1);
    EXPECT_EQ(8822u, fills[0].count);
    EXPECT_EQ(8822u, fills[1].count);

    // 50 ms at 176,400 bytes a second is 8,820 bytes: short of the middle.
    clock.step(0.05);
    // The pause gives the stream's thread time to make a wrong fill; without it the check could
    // pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(2u, filler.count());
    // The middle: half 0 has been played.
    clock.step(0.001);
    // 51 ms is about 8,996 bytes, past the middle at 8,822. The fill comes from another thread, so
    // the test waits for it.
    ASSERT_TRUE(test::waitUntil([&] { return filler.count() == 3; }));
    EXPECT_EQ(half0, filler.fills()[2].bytes);
    EXPECT_NE(std::this_thread::get_id(), filler.fills()[2].thread);
    // The start again: half 1 has been played.
    clock.step(0.05);
    // 101 ms is about 17,816 bytes, past the end at 17,644, so the cursor has wrapped.
    ASSERT_TRUE(test::waitUntil([&] { return filler.count() == 4; }));
    EXPECT_EQ(half1, filler.fills()[3].bytes);
    EXPECT_EQ(8822u, filler.fills()[3].count);

    // Stopped, the cursor stands; playing again refills nothing at once.
    stream->stop();
    // Two buffer lengths pass while stopped. If the cursor moved, fills would follow.
    clock.step(0.2);
    stream->play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(4u, filler.count());
    // The cursor goes on from about 172 bytes, so 51 ms more takes it past the middle again.
    clock.step(0.051);
    ASSERT_TRUE(test::waitUntil([&] { return filler.count() == 5; }));
    EXPECT_EQ(half0, filler.fills()[4].bytes);
}

TEST_F(AudioStreamWinTest, ALostBufferIsRestoredAtTheNextNotification)
{
    std::unique_ptr<AudioStreamWin> stream(AudioStreamWin::create(0, 22050.0f, 1));
    ASSERT_TRUE(stream);
    EXPECT_EQ(4412u, stream->bufferSize());
    Filler filler;
    stream->setListener(&filler);
    stream->play();
    ASSERT_EQ(2u, filler.count());
    EXPECT_EQ(2206u, filler.fills()[0].count);

    // The cursor goes on over a lost buffer; the fill at the middle
    // restores it and fills as ever.
    stream->soundBufferForTesting()->loseForTesting();
    // At 44,100 bytes a second, 51 ms is about 2,249 bytes, just past the middle at 2,206.
    clock.step(0.051);
    ASSERT_TRUE(test::waitUntil([&] { return filler.count() == 3; }));
    // After the restore, half 0 is still at the same address.
    EXPECT_EQ(filler.fills()[0].bytes, filler.fills()[2].bytes);
    clock.step(0.05);
    ASSERT_TRUE(test::waitUntil([&] { return filler.count() == 4; }));
}
