// test-labels: media-video perf-budgets threads
// The video libraries load where the first video needs them; without them a
// video fails, with the reason in words, and nothing else does.
#include "render/AVLibrary.h"

#include "render/MoviePlayerAVC.h"
#include "support/PlatformTesting.h"
#include "support/TestClips.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(AVLibraryMissingTest, AVideoFailsAndTheReasonNamesTheMissingLibrary)
{
    AVLibrary::setFileNamesForTesting({"libtesvara-no-such-video-library.so.1"});
    ManualThreadQueue queue;
    test::ClipServer clips;
    MoviePlayer* player = MoviePlayerAVC::create(clips.url("av.mp4"));
    ASSERT_NE(nullptr, player);
    ASSERT_TRUE(test::runQueueUntil(queue, [&] { return player->state() == MoviePlayer::failed; }));
    EXPECT_FALSE(player->isOpen());
    player->close();
    EXPECT_TRUE(test::runQueueUntil(queue, [] { return MoviePlayerAVC::livePlayersForTesting() == 0; }));
    EXPECT_TRUE(test::finishOutsideWork(queue));

    EXPECT_FALSE(initAvLibraries());
    EXPECT_FALSE(AVLibrary::isLoaded());
    EXPECT_EQ("the video library libtesvara-no-such-video-library.so.1 could not be loaded: "
              "libtesvara-no-such-video-library.so.1: cannot open shared object file: No such file or directory",
              AVLibrary::error());
}
