// test-labels: media-video threads
#include "render/MoviePlayerAVC.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/win/AudioStreamWin.h"
#include "render/VideoFrame.h"
#include "support/PlatformTesting.h"
#include "support/TestClips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace tesvara;

namespace {

// The configuration is one instance for the whole process, so what is set here lasts until it is
// applied again; the fixture does that after each test.
void applyConfig(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

// Records what the player tells.
class Log : public MoviePlayer::Listener {
public:
    std::vector<int> states;
    int openedCount = 0;
    int endedCount = 0;
    int closedCount = 0;

    // Stores the state at the time of the call, so passing states such as starting stay in the
    // list.
    void stateChanged(MoviePlayer* player) override { states.push_back(player->state()); }
    void playbackEnded(MoviePlayer*) override { ++endedCount; }
    void opened(MoviePlayer*) override { ++openedCount; }
    void closed(MoviePlayer*) override { ++closedCount; }
};

// A player driven the way the wall drives it: the program's queue runs, the
// test clock moves on by 20 ms a turn and the due picture is taken. The clock
// moves only once the picture decoder has caught up with what has been read:
// a decoder's thread that the machine serves late would otherwise see the
// sound play to its end ahead of the pictures.
class Playback {
public:
    // The listener is set before the test runs the queue for this player, so that the counts can
    // be compared with exact numbers.
    explicit Playback(const std::wstring& url) : player(MoviePlayerAVC::create(url))
    {
        player->setListener(&log);
    }
    // A failed ASSERT leaves the test body early, and this still closes the player. The log is a
    // member and outlives the call, so closed() has somewhere to go.
    ~Playback()
    {
        if (player)
            close();
    }

    // True as soon as done() holds, false when the time runs out or the decoder does not catch up.
    // done() is asked after the queue has run but before the clock moves, so a condition that
    // holds already costs no playing time.
    bool runUntil(ManualThreadQueue& queue, test::TestClock& clock, const std::function<bool()>& done)
    {
        // The limit is in real time, because the test clock moves only when this loop steps it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            queue.runPending();
            if (done())
                return true;
            if (!test::waitUntil([this] { return decoder()->pictureDecoderIdleForTesting(); }))
                return false;
            clock.step(0.02);
            take();
            // A short real wait lets jobs from the other threads arrive before the next turn.
            queue.waitForJobs(0.002);
        }
        return false;
    }
    // currentFrame() gives null when no picture is due. Otherwise the caller holds the frame until
    // release(), so everything needed is copied out first.
    void take()
    {
        if (VideoFrame* frame = player->currentFrame()) {
            times.push_back(frame->timeStamp);
            lastPixel = frame->pixels[0];
            frame->release();
        }
    }
    MoviePlayerAVC* decoder() { return static_cast<MoviePlayerAVC*>(player); }
    // The player deletes itself after close(), so the pointer is cleared at once. That also keeps
    // the destructor from closing twice. A local copy of the pointer must not be used after this.
    void close()
    {
        player->close();
        player = nullptr;
    }

    Log log;
    MoviePlayer* player;
    std::vector<double> times;
    uint32_t lastPixel = 0;
};

class MoviePlayerAVCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAvLibraries();
        // With the null output, sound still plays, into a sink that makes no noise, so the
        // pictures have a sound clock to follow. The value none used further down gives no sound
        // output at all.
        applyConfig("<Tesvara><Sound><Output>null</Output></Sound></Tesvara>");
    }
    void TearDown() override
    {
        // Closed players go once their threads have ended.
        EXPECT_TRUE(test::runQueueUntil(queue, [] { return MoviePlayerAVC::livePlayersForTesting() == 0; }));
        // A few more short rounds let jobs that arrive late run while the queue, the clock and the
        // server still exist.
        for (int i = 0; i < 5; ++i) {
            queue.waitForJobs(0.02);
            queue.runUntilIdle();
        }
        applyConfig("<Tesvara/>");
    }

    // The cast is unchecked and rests on create() returning a MoviePlayerAVC.
    MoviePlayerAVC* avc(MoviePlayer* player) { return static_cast<MoviePlayerAVC*>(player); }

    ManualThreadQueue queue;
    test::TestClock clock;
    test::ClipServer clips;
};

// Strictly increasing, so a picture shown twice fails. Lists of none or one pass, which is why the
// tests check the count as well.
bool increasing(const std::vector<double>& times)
{
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] <= times[i - 1])
            return false;
    }
    return true;
}

} // namespace

TEST_F(MoviePlayerAVCTest, AClipWithSoundPlaysToItsEndHowEverItIsDelivered)
{
    // Each way of delivery must lead to the same result, so the whole check is repeated with a new
    // player.
    for (auto delivery : {test::ClipServer::withLength, test::ClipServer::chunked, test::ClipServer::slow}) {
        SCOPED_TRACE(delivery);
        Playback playback(clips.url("av.mp4", delivery));
        MoviePlayer* player = playback.player;
        // Until the clip has opened, position and duration read as 0.
        EXPECT_EQ(0.0, player->position());
        EXPECT_EQ(0.0, player->duration());
        // Started while still opening.
        player->play();
        ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return playback.log.endedCount > 0; }));
        EXPECT_EQ(1, playback.log.openedCount);
        // Guards the begin() + 2 below, which would run past the end of a shorter list.
        ASSERT_GE(playback.log.states.size(), 2u);
        // Just the first two states are fixed here; whatever follows them is left open.
        EXPECT_EQ((std::vector<int>{MoviePlayer::starting, MoviePlayer::playing}),
                  std::vector<int>(playback.log.states.begin(), playback.log.states.begin() + 2));
        EXPECT_TRUE(avc(player)->hasSoundOutputForTesting());
        EXPECT_EQ(64.0f, player->videoSize().x);
        EXPECT_EQ(48.0f, player->videoSize().y);
        EXPECT_NEAR(1.0, player->duration(), 0.1);
        EXPECT_EQ(1.0, player->bufferProgress());
        // A lower bound, because the number of pictures taken depends on how the clock's steps
        // fall on them.
        EXPECT_GE(playback.times.size(), 5u);
        EXPECT_TRUE(increasing(playback.times));
        EXPECT_GT(player->position(), 0.5);
        // Pictures are opaque B, G, R, A.
        EXPECT_EQ(0xFF000000u, playback.lastPixel & 0xFF000000u);
        // Closed by hand and not left to the destructor, so that the closed() call can be counted.
        playback.close();
        EXPECT_EQ(1, playback.log.closedCount);
    }
}

TEST_F(MoviePlayerAVCTest, WithoutSoundOutputThePicturesFollowTheirOwnClockAndEnd)
{
    struct Case {
        const char* clip;
        const char* output;
        Vec2 size;
    };
    // Two ways to be without sound: clips run with the null output that still end up with no sound
    // output, and av.mp4, which has sound but gets no output to play it on.
    const Case cases[] = {
        {"v.mp4", "null", Vec2(64, 48)},
        {"av.mp4", "none", Vec2(64, 48)},
        {"short.mp4", "null", Vec2(64, 48)},
        // The second half's pictures are larger; they are shown at the
        // size found at open.
        {"sizes.ts", "null", Vec2(64, 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        applyConfig(std::string("<Tesvara><Sound><Output>") + c.output + "</Output></Sound></Tesvara>");
        Playback playback(clips.url(c.clip));
        playback.player->play();
        ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return playback.log.endedCount > 0; }));
        EXPECT_FALSE(avc(playback.player)->hasSoundOutputForTesting());
        EXPECT_EQ(c.size.x, playback.player->videoSize().x);
        EXPECT_EQ(c.size.y, playback.player->videoSize().y);
        // The short clip may yield a single picture; the longer ones have to show at least ten.
        EXPECT_GE(playback.times.size(), 1u);
        EXPECT_TRUE(increasing(playback.times));
        if (std::string(c.clip) != "short.mp4") {
            EXPECT_GE(playback.times.size(), 10u);
        }
        // Ended is told once.
        for (int i = 0; i < 10; ++i)
            playback.runUntil(queue, clock, [] { return true; });
        // The turns above return right after running the pending jobs, before the clock moves, so
        // a second call already waiting in the queue would be counted here.
        EXPECT_EQ(1, playback.log.endedCount);
    }
}

TEST_F(MoviePlayerAVCTest, PicturesOverTheSizeCapAreLeftOut)
{
    // The pictures are 64 wide, one more than this cap, while their height of 48 is within it: one
    // side too long is enough.
    applyConfig("<Tesvara><Sound><Output>null</Output></Sound><Video><MaxVideoSide>63</MaxVideoSide></Video>"
                "</Tesvara>");
    // With sound the clip plays as sound only.
    Playback withSound(clips.url("av.mp4"));
    withSound.player->play();
    ASSERT_TRUE(withSound.runUntil(queue, clock, [&] { return withSound.log.endedCount > 0; }));
    // The size stays 0, so callers must be ready for an open player that has no picture.
    EXPECT_EQ(0.0f, withSound.player->videoSize().x);
    EXPECT_TRUE(withSound.times.empty());
    // Without sound nothing is left to play.
    Playback pictures(clips.url("v.mp4"));
    pictures.player->play();
    // With the pictures left out and no sound there is nothing to open, so the player fails and
    // opened() is never called.
    ASSERT_TRUE(pictures.runUntil(queue, clock, [&] { return pictures.player->state() == MoviePlayer::failed; }));
    EXPECT_EQ(0, pictures.log.openedCount);
}

TEST_F(MoviePlayerAVCTest, BrokenInputFailsWithoutPictures)
{
    // A playlist naming a clip on this machine: nothing but the list is read.
    clips.serve("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" + test::clipFile("v.mp4")
                                 + "\n#EXT-X-ENDLIST\n");
    clips.serve("text.mp4", "<html><body>Not a video</body></html>");
    // The cases fail at different stages: nothing at the address, a clip cut short, a playlist, a
    // body that is no video, and a scheme other than HTTP.
    const std::wstring urls[] = {clips.url("missing"), clips.url("truncated.mp4"), clips.urlOf("list.m3u8"),
                                 clips.urlOf("text.mp4"), L"ftp://127.0.0.1/v.mp4"};
    for (const std::wstring& url : urls) {
        SCOPED_TRACE(toUtf8(url));
        Playback playback(url);
        playback.player->play();
        ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return playback.player->state() == MoviePlayer::failed; }));
        // play() was called, yet failed is the only state told: starting is not reported before
        // the clip has opened.
        EXPECT_EQ(std::vector<int>{MoviePlayer::failed}, playback.log.states);
        EXPECT_EQ(0, playback.log.openedCount);
        EXPECT_TRUE(playback.times.empty());
        EXPECT_EQ(0.0f, playback.player->videoSize().x);
        // A player whose thread has ended goes at close.
        MoviePlayerAVC* player = avc(playback.player);
        ASSERT_TRUE(test::runQueueUntil(queue, [&] { return player->threadEndedForTesting(); }));
        // The thread has ended by now, so close() deletes the player within the call. The count
        // must be 0 with no further turn of the queue.
        playback.close();
        EXPECT_EQ(0, MoviePlayerAVC::livePlayersForTesting());
    }
}

TEST_F(MoviePlayerAVCTest, ClosingDuringAStalledDownloadDeletesThePlayer)
{
    Playback playback(clips.url("big.mp4", test::ClipServer::stalled));
    playback.player->play();
    // The start of the clip has gone out and the server holds the rest.
    ASSERT_TRUE(test::runQueueUntil(queue, [&] { return clips.stalls() >= 1; }));
    // Any job that could still change the state has run, so opening is where the player really
    // stands.
    queue.runUntilIdle();
    EXPECT_EQ(MoviePlayer::opening, playback.player->state());
    // The server still holds the rest, so the player cannot wait for its download to finish.
    // Closing has to break it off for the count to reach 0.
    playback.close();
    EXPECT_TRUE(test::runQueueUntil(queue, [] { return MoviePlayerAVC::livePlayersForTesting() == 0; }));
    EXPECT_EQ(1, playback.log.closedCount);
}

// A clip sent in chunks, without a length, opens from what has arrived while
// the rest is still on its way.
TEST_F(MoviePlayerAVCTest, AChunkedClipOpensWhileItsDownloadStillRuns)
{
    Playback playback(clips.url("big.mp4", test::ClipServer::stalledAtHalf));
    MoviePlayer* player = playback.player;
    // Stopping on failed too makes a failure show up in the next check at once, not after the
    // whole time limit.
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] {
        return player->isOpen() || player->state() == MoviePlayer::failed;
    }));
    EXPECT_TRUE(player->isOpen());
    EXPECT_EQ(1, playback.log.openedCount);
}

TEST_F(MoviePlayerAVCTest, PausingStopsTheSoundAndPlayingStartsAgain)
{
    Playback playback(clips.url("av.mp4"));
    MoviePlayer* player = playback.player;
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return player->isOpen(); }));
    // Without play(), an opened clip goes straight to paused.
    EXPECT_EQ(std::vector<int>{MoviePlayer::paused}, playback.log.states);
    player->play();
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return player->state() == MoviePlayer::playing; }));
    // The pointer is kept across the pause below: pausing stops this output and playing starts the
    // same one again.
    auto* output = dynamic_cast<AudioStreamWin*>(avc(player)->soundOutputForTesting());
    ASSERT_NE(nullptr, output);
    EXPECT_TRUE(output->isPlaying());
    EXPECT_TRUE(output->soundBufferForTesting()->isNullSink());

    player->pause();
    EXPECT_EQ(MoviePlayer::paused, player->state());
    EXPECT_FALSE(output->isPlaying());
    // Pictures are withheld while paused, so a caller has to keep the last one it took.
    EXPECT_EQ(nullptr, player->currentFrame());
    playback.log.states.clear();
    player->play();
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return player->state() == MoviePlayer::playing; }));
    // Resuming passes through starting again and does not jump to playing.
    EXPECT_EQ((std::vector<int>{MoviePlayer::starting, MoviePlayer::playing}), playback.log.states);
    EXPECT_TRUE(output->isPlaying());

    // A sound clock beyond a million seconds reads as 0. Paused, so that no
    // fill of the sound output stamps the clock anew meanwhile.
    player->pause();
    clock.step(2.0e6);
    EXPECT_EQ(0.0, player->position());
}

TEST_F(MoviePlayerAVCTest, OnlyTheLastOfTwoSeeksSetsTheState)
{
    Playback playback(clips.url("av.mp4"));
    MoviePlayer* player = playback.player;
    player->play();
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return player->state() == MoviePlayer::playing; }));
    playback.log.states.clear();
    // Both seeks are made before the queue runs, so the second overtakes the first, whose end must
    // not move the state on.
    player->seek(0.6);
    player->seek(0.0);
    EXPECT_EQ(MoviePlayer::seeking, player->state());
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return player->state() == MoviePlayer::playing; }));
    // Two seeks leave one seeking entry, because the second finds the player in that state
    // already.
    EXPECT_EQ((std::vector<int>{MoviePlayer::seeking, MoviePlayer::starting, MoviePlayer::playing}),
              playback.log.states);
    // Forgets the pictures from before and during the seek, so that front() below belongs to the
    // replay.
    playback.times.clear();
    ASSERT_TRUE(playback.runUntil(queue, clock, [&] { return playback.log.endedCount > 0; }));
    // Back at the start, the whole clip plays again.
    ASSERT_FALSE(playback.times.empty());
    // A first picture before 0.3 shows that the seek to 0.0 won, not the one to 0.6.
    EXPECT_LT(playback.times.front(), 0.3);
}

TEST(MoviePlayerAVCRulesTest, APictureIsDueWithinItsMargins)
{
    struct Case {
        double pictureAhead; // seconds ahead of the sound clock
        MoviePlayerAVC::Verdict verdict;
    };
    const double frame = 1.0 / 60.0;
    // judge() gets the lead plus 0.1. A picture is due once that sum falls below one frame, 1/60
    // or about 0.0167: the third case gives 0.0177 and waits, the fourth 0.0157 and is due. At
    // -0.999 it is still due, at -1.1 it is late.
    const Case cases[] = {
        {0.05, MoviePlayerAVC::notDue},
        {0.0, MoviePlayerAVC::notDue},
        {-(0.1 - frame) + 0.001, MoviePlayerAVC::notDue},
        {-(0.1 - frame) - 0.001, MoviePlayerAVC::due},
        {-0.2, MoviePlayerAVC::due},
        {-1.1 + 0.001, MoviePlayerAVC::due},
        {-1.2, MoviePlayerAVC::late},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.verdict, MoviePlayerAVC::judge(c.pictureAhead + 0.1)) << c.pictureAhead;
}

TEST(MoviePlayerAVCRulesTest, TheVolumeScalesSamplesTowardZero)
{
    // Halves are cut toward zero on both sides: 500.5 gives 500 and -500.5 gives -500, where
    // rounding down would give -501. The two extremes of the 16-bit range check that nothing
    // wraps, and 1 fades to 0.
    int16_t samples[] = {1001, -1001, 32767, -32768, 1};
    // The samples are changed in place, and the second argument is their number, not a size in
    // bytes.
    MoviePlayerAVC::scaleSamples(samples, 5, 0.5f);
    EXPECT_EQ(500, samples[0]);
    EXPECT_EQ(-500, samples[1]);
    EXPECT_EQ(16383, samples[2]);
    EXPECT_EQ(-16384, samples[3]);
    EXPECT_EQ(0, samples[4]);
}
