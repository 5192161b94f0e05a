// test-labels: viewer-core
#include "ui/viewer/ContentLayer.h"

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "render/Bitmap.h"
#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "support/PlatformTesting.h"
#include "support/FakeMoviePlayer.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "ui/viewer/DefaultMetadataCell.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MediaCell.h"
#include "ui/viewer/SlideshowController.h"
#include "ui/viewer/VideoControlsMetadataCell.h"
#include "ui/viewer/VideoMediaCell.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Registered during static initialization, so it is in place before the tests run. GoogleTest owns
// the environment and deletes it, so this pointer must not be deleted.
PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

typedef ContentDisplayLayer::FeedPtr FeedPtr;
typedef ContentDisplayLayer::ItemPtr ItemPtr;
typedef ContentDisplayLayer::MediaCellPtr MediaCellPtr;

// A start time whose doubles resolve nanoseconds.
const double kStart = 1048576.0;

// The media cell that flies: a ready image of a fixed size.
class StillCell : public MediaCell {
public:
    int mediaKind() override { return image; }
    // Ready from the start, so a cross-fade has no loading to wait for.
    int loadState() override { return ready; }
    float loadProgress() override { return 1.0f; }
    Vec2 contentSize() override { return Vec2(40.0f, 30.0f); }
    // There is no bitmap here on purpose: the image drawn in flight has to be the one the display
    // hands over.
    BitmapRef bitmap() override { return BitmapRef(); }
};

// A display that writes every call into a shared log and answers the
// transition as told. Leaving, it gives its image, quad, cell and size;
// entering, its quad.
class ProbeDisplay : public Layer, public ContentDisplayLayer {
public:
    // The log belongs to the fixture and is shared by both probes, so it also shows the order of
    // calls between them.
    ProbeDisplay(const std::string& name, ContentLayer* owner, std::vector<std::string>* log)
        : ContentDisplayLayer(owner), name_(name), log_(log)
    {
    }

    // When false, beginTransition() declines, in either direction.
    bool joins = true;
    // Matters only when leaving: the display then joins but hands over no cell.
    bool givesCell = true;
    Quad quad = Quad::fromRect(Rect(0, 0, 1, 1), 0.0f);
    BitmapRef image = Bitmap::create(4, 4);
    // This is the probe's own reference, so a use count above 1 shows that somebody else holds the
    // cell.
    MediaCellPtr cell = boost::make_shared<StillCell>();
    FeedPtr feed;
    ItemPtr selection;
    // The cell the display was handed at the end of a transition.
    MediaCellPtr endedWith;

    void setFeed(const FeedPtr& f) override
    {
        feed = f;
        note(std::string("setFeed(") + (f ? "feed" : "none") + ")");
    }
    void setSelection(const ItemPtr& item) override
    {
        selection = item;
        note("setSelection");
    }
    bool beginTransition(bool incoming, BitmapRef& image_, Quad& quad_, MediaCellPtr& cell_,
                         Vec2& size) override
    {
        // Noted before the answer is chosen, so a declined call is in the log as well.
        note(std::string("begin(") + (incoming ? "1" : "0") + ")");
        if (!joins)
            return false;
        quad_ = quad;
        // An entering display fills in only its quad and leaves the other arguments as they came,
        // so it cannot overwrite what the leaving display gave.
        if (!incoming) {
            image_ = image;
            if (givesCell)
                cell_ = cell;
            size = Vec2(40.0f, 30.0f);
        }
        return true;
    }
    void endTransition(bool incoming, BitmapRef&, Quad&, MediaCellPtr& cell_, Vec2&) override
    {
        note(std::string("end(") + (incoming ? "1" : "0") + ")");
        // Only the entering display keeps the cell; keeping it on the way out too would upset the
        // use counts.
        if (incoming)
            endedWith = cell_;
    }
    Layer* layer() override { return this; }

    bool isHidden() const { return flags & Layer::hidden; }

private:
    void note(const std::string& text) { log_->push_back(name_ + "." + text); }

    std::string name_;
    std::vector<std::string>* log_;
};

// Records which display was announced at each change, null included. As a has_slots it disconnects
// itself when destroyed.
struct DisplayRecorder : public sigslot::has_slots<> {
    void onChanged(const ContentDisplayLayer* display) { shown.push_back(display); }
    std::vector<const ContentDisplayLayer*> shown;
};

// Builds a feed with a single item that needs no network: the item is added by hand and the feed
// is then marked as loaded. The item refers back to its feed weakly, so the two do not keep each
// other alive.
FeedPtr feedWithItem(const std::wstring& id)
{
    FeedPtr feed = boost::make_shared<ContentFeed>(ContentSourceRss, L"http://127.0.0.1:1/feed");
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
    item->setString(L"id", id);
    feed->addItem(item, L"http://127.0.0.1:1/feed", true);
    feed->markAllLoaded();
    return feed;
}

// A content layer of its own with two probe displays in it, shown in a
// recording window under the test clock.
class ContentLayerTest : public ::testing::Test {
protected:
    // `content` and `log` are declared before the probes, so they are already constructed when the
    // probes are given their addresses.
    ContentLayerTest()
        : clock(kStart), window(200, 100), a("a", &content, &log), b("b", &content, &log)
    {
        // The controller is shared between tests, so what an earlier one left open or set as feed
        // is cleared first.
        UIController::instance()->close();
        UIController::instance()->setFeed(FeedPtr());
        // The probes start hidden, as displays that have not been chosen yet; setDisplay() is what
        // shows them.
        a.flags |= Layer::hidden;
        b.flags |= Layer::hidden;
        content.addChild(&a);
        content.addChild(&b);
        // The transition layer stays on top.
        content.transitionLayer()->bringToFront();
        window.setRootLayer(&content);
        content.displayChanged.connect(&changes, &DisplayRecorder::onChanged);
    }

    // Runs one frame at `seconds` after the start of the test. It draws only
    // when a layer asked for a redraw.
    void frameAt(double seconds)
    {
        // Sets an absolute time rather than a step, so a test can name the moments of a cross-fade
        // directly and rounding does not add up.
        clock.set(kStart + seconds);
        window.renderFrame();
    }

    // Joins the calls made since the last take with spaces and empties the log. Tests also call it
    // just to throw away what their preparation logged.
    std::string takeLog()
    {
        std::ostringstream out;
        for (size_t i = 0; i < log.size(); ++i)
            out << (i ? " " : "") << log[i];
        log.clear();
        return out.str();
    }

    // The viewer's layers post here rather than to a thread of their own;
    // what the test's layers post as they go (the bitmaps they free) runs last.
    struct DrainedQueue : ManualThreadQueue {
        // The queue is the first member and so is destroyed last, after the layers have posted
        // their jobs. They are run in this destructor, before the base class goes.
        ~DrainedQueue() override { runUntilIdle(); }
    } queue;
    TestClock clock;
    RecordingWindow window;
    std::vector<std::string> log;
    // Declared before the probes, so that they are destroyed while the layer they were added to
    // still exists.
    ContentLayer content;
    ProbeDisplay a;
    ProbeDisplay b;
    DisplayRecorder changes;
};

// Follows a cross-fade from the first call to the last: the order in which the displays are asked,
// the alphas and the flying image at four moments, and what is let go at the end.
TEST_F(ContentLayerTest, CrossFadeRunsInOrderWithEasedAlphas)
{
    const FeedPtr feed = feedWithItem(L"x");
    UIController::instance()->setFeed(feed);
    // An animated switch is asked for, but with no display to leave it is carried out at once.
    content.setDisplay(&a, true);
    EXPECT_EQ(takeLog(), "a.setFeed(feed)") << "nothing shown: no cross-fade";
    EXPECT_FALSE(a.isHidden());
    EXPECT_EQ(window.keyTarget(), &a);

    // The second quad starts at (2, 2) and is 5 by 5, so its far corner lies at (7, 7).
    b.quad = Quad::fromRect(Rect(2, 2, 5, 5), 0.0f);
    content.setDisplay(&b, true);
    // The new display gets the feed before it is asked to join, so it has its content when it has
    // to give its quad.
    EXPECT_EQ(takeLog(), "a.begin(0) b.setFeed(feed) b.begin(1)");
    EXPECT_TRUE(content.isTransitioning());
    EXPECT_TRUE(a.isTransitioning());
    EXPECT_EQ(window.keyTarget(), &b);
    EXPECT_FALSE(a.isHidden());
    EXPECT_FALSE(b.isHidden());

    // 0.5 - 0.5 cos(pi t) of 0.75 s, sampled each frame.
    const struct {
        // At 0.1875 s a quarter of the time has passed: 0.5 - 0.5 cos(pi / 4) = 0.1464466. At
        // 0.375 s it is half, which gives 0.5.
        double at;
        float eased;
    } frames[] = {{0.0, 0.0f}, {0.1875, 0.1464466f}, {0.375, 0.5f}, {0.5625, 0.8535534f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.at);
        // Cleared before each sample, so the count of one below is for this frame alone.
        window.clearCalls();
        frameAt(f.at);
        EXPECT_NEAR(b.alpha, f.eased, 1e-5f);
        EXPECT_NEAR(a.alpha, 1.0f - f.eased, 1e-5f);
        // The image flies between the two quads: (0,0)-(1,1) to (2,2)-(7,7).
        const std::vector<DrawCall> draws = window.callsOf(DrawCall::drawWholeBitmap);
        // Frames are drawn only on request, so this also shows that the running cross-fade keeps
        // asking for redraws.
        ASSERT_EQ(draws.size(), 1u) << "each frame of the cross-fade is drawn";
        EXPECT_EQ(draws[0].bitmap, a.image.get());
        EXPECT_NEAR(draws[0].quad.corners[3].x, 2.0f * f.eased, 1e-4f);
        // Corner 3 is at the near edge and moves from x = 0 to 2, corner 1 at the far edge from 1
        // to 7. Halfway they are at 1 and 4.
        EXPECT_NEAR(draws[0].quad.corners[1].x, 1.0f + 6.0f * f.eased, 1e-4f);
    }
    // Between begin and end the displays are not called; only their alphas change.
    EXPECT_EQ(takeLog(), "");

    window.clearCalls();
    // Both 1048576 and 0.75 are exact as doubles, so the end of the cross-fade is met without
    // rounding.
    frameAt(0.75);
    EXPECT_EQ(takeLog(), "a.end(0) a.setFeed(none) b.end(1)");
    EXPECT_FALSE(content.isTransitioning());
    EXPECT_TRUE(a.isHidden());
    EXPECT_FALSE(b.isHidden());
    // The display left is hidden but opaque again, so it does not come back transparent when it is
    // next chosen.
    EXPECT_EQ(a.alpha, 1.0f);
    EXPECT_EQ(b.alpha, 1.0f);
    EXPECT_EQ(b.endedWith, a.cell) << "the new display takes over the media cell";
    // The two references are the probe's own and the one in b.endedWith.
    EXPECT_EQ(a.cell.use_count(), 2) << "the content layer let go of the cell";
    EXPECT_FALSE(content.transitionLayer()->active);
    // One announcement for each of the two switches; the end of the cross-fade adds none.
    ASSERT_EQ(changes.shown.size(), 2u);
    EXPECT_EQ(changes.shown[1], &b);
}

// Three ways for a cross-fade to fall through after it was asked for. Each must end like a plain
// switch, with the new display shown at full alpha and the old one hidden and without its feed.
TEST_F(ContentLayerTest, DeclinedOrCelllessCrossFadeSwitchesAtOnce)
{
    const struct {
        const char* name;
        bool oldJoins;
        bool oldGivesCell;
        bool newJoins;
        // Shows how far the attempt got: the new display is asked only if the old one joined and
        // gave a cell, so b.begin(1) appears only in the last case.
        const char* log;
    } cases[] = {
        {"old declines", false, true, true, "a.begin(0) b.setFeed(none) a.setFeed(none)"},
        {"old gives no cell", true, false, true, "a.begin(0) b.setFeed(none) a.setFeed(none)"},
        {"new declines", true, true, false,
         "a.begin(0) b.setFeed(none) b.begin(1) a.setFeed(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from `a` shown and `b` hidden, without animation, whatever the case
        // before left behind.
        content.setDisplay(nullptr, false);
        content.setDisplay(&a, false);
        takeLog();
        a.joins = c.oldJoins;
        a.givesCell = c.oldGivesCell;
        b.joins = c.newJoins;
        content.setDisplay(&b, true);
        EXPECT_EQ(takeLog(), c.log);
        EXPECT_FALSE(content.isTransitioning());
        EXPECT_TRUE(a.isHidden());
        EXPECT_FALSE(b.isHidden());
        EXPECT_EQ(b.alpha, 1.0f);
        EXPECT_EQ(a.cell.use_count(), 1) << "nothing of the declined cross-fade is kept";
    }
}

TEST_F(ContentLayerTest, CellOfADeclinedCrossFadeNeverFliesLater)
{
    content.setDisplay(&a, false);
    b.joins = false;
    content.setDisplay(&b, true); // a gave its cell, b declined
    content.setDisplay(&a, false);
    a.joins = true;
    // If the cell given in the first attempt had been kept, the layer would now have one to fly
    // and would wrongly start a cross-fade.
    a.givesCell = false;
    b.joins = true;
    takeLog();
    // a joins but gives no cell this time: no cross-fade.
    content.setDisplay(&b, true);
    EXPECT_FALSE(content.isTransitioning());
    EXPECT_TRUE(a.isHidden());
}

// While one cross-fade runs, a request for another display is dropped, not queued, but a request
// to show nothing is honoured at once.
TEST_F(ContentLayerTest, DuringACrossFadeOnlyASwitchToNothingIsTaken)
{
    content.setDisplay(&a, false);
    content.setDisplay(&b, true);
    ASSERT_TRUE(content.isTransitioning());
    takeLog();

    content.setDisplay(&a, true);
    EXPECT_EQ(takeLog(), "") << "another display is ignored";
    // display() already names the new display while the old one is still fading out.
    EXPECT_EQ(content.display(), &b);

    content.setDisplay(nullptr, true);
    // Closing still asks the display being left, which lets it tidy up.
    EXPECT_EQ(takeLog(), "a.end(0) a.setFeed(none) b.end(1) b.begin(0) b.setFeed(none)");
    EXPECT_FALSE(content.isTransitioning());
    EXPECT_EQ(content.display(), nullptr);
    EXPECT_TRUE(a.isHidden());
    EXPECT_TRUE(b.isHidden());
    EXPECT_EQ(window.keyTarget(), nullptr);
    // Going to nothing is announced too, so listeners must be ready for a null display.
    EXPECT_EQ(changes.shown.back(), nullptr);
}

TEST_F(ContentLayerTest, TransitionLayerSwallowsClicksAndWheelOnlyWhileActive)
{
    const Vec2 point(0.0f, 0.0f);
    EXPECT_EQ(content.hitTest(point, window.viewMatrix()), nullptr) << "hits pass through";

    content.setDisplay(&a, false);
    content.setDisplay(&b, true);
    ASSERT_TRUE(content.isTransitioning());
    Layer* hit = content.hitTest(point, window.viewMatrix());
    EXPECT_EQ(hit, content.transitionLayer());
    LayerEvent event;
    // True means that the event was taken, so it does not go on to the displays below.
    EXPECT_TRUE(hit->mouseDown(event));
    EXPECT_TRUE(hit->scrollWheel(event));

    // The frame at the full 0.75 s ends the cross-fade, after which hits pass through again.
    frameAt(0.75);
    EXPECT_EQ(content.hitTest(point, window.viewMatrix()), nullptr);
}

// Both probes are children of the layer and share the log, so a call that also reached the hidden
// `b` would show up in the comparisons.
TEST_F(ContentLayerTest, NavigationEventsReachOnlyTheShownDisplay)
{
    content.setDisplay(&a, false);
    takeLog();
    const FeedPtr feed = feedWithItem(L"n");
    UIController* controller = UIController::instance();
    controller->setFeed(feed);
    EXPECT_EQ(a.feed, feed);
    EXPECT_EQ(takeLog(), "a.setFeed(feed)");
    controller->selectItem(feed->firstItem(), false);
    EXPECT_EQ(a.selection, feed->firstItem());
    // An updated feed reaches the display as another setFeed() with the same feed, so displays
    // must accept being given the feed they already have.
    feed->updated.emit(feed);
    EXPECT_EQ(takeLog(), "a.setSelection a.setFeed(feed)");
}

TEST_F(ContentLayerTest, SwitchStopsTheSlideshowAndSameDisplayChangesNothing)
{
    SlideshowController* slideshow = UIController::instance()->slideshow();
    content.setDisplay(&a, false);
    slideshow->setPlaying(true);
    content.setDisplay(&a, true);
    EXPECT_TRUE(slideshow->isPlaying());
    // The log was not taken after the first switch, so this one entry comes from there: choosing
    // the same display again has called nothing.
    EXPECT_EQ(takeLog(), "a.setFeed(none)");
    content.setDisplay(&b, false);
    EXPECT_FALSE(slideshow->isPlaying());
}

// Uses the layer's real wall and detail view instead of the probes, and checks for each switch the
// mode recorded in Stats, the activity sent to the stream and the handing over of the feed.
TEST_F(ContentLayerTest, SwitchesBetweenWallAndDetailRecordModeAndActivity)
{
    UIController* controller = UIController::instance();
    const FeedPtr feed = feedWithItem(L"s");
    controller->setFeed(feed);
    StatsStream* stream = StatsStream::instance();
    stream->recordCallsForTesting(true);
    Stats* stats = Stats::instance();

    const struct {
        const char* name;
        bool selected;
        ContentDisplayLayer* from;
        ContentDisplayLayer* to;
        int mode; // 0: unchanged
        // The text ends with the id of the selected item, "s". Without a selection the mode still
        // changes, but there is no item to name and nothing is recorded.
        const wchar_t* event;
    } cases[] = {
        {"wall from nothing", true, nullptr, &content.wall, 1, nullptr},
        {"detail from the wall", true, &content.wall, &content.detail, 3, L"fullScreen s"},
        {"wall from the detail view", true, &content.detail, &content.wall, 1, L"returnToWall s"},
        {"detail without a selection", false, &content.wall, &content.detail, 3, nullptr},
        {"wall without a selection", false, &content.detail, &content.wall, 1, nullptr},
        {"the wall again", true, &content.wall, &content.wall, 0, nullptr},
        {"nothing", true, &content.wall, nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the layer to the case's starting display without animation. These switches record
        // modes and activity as well, which is why both are reset below.
        content.setDisplay(nullptr, false);
        content.setDisplay(c.from, false);
        if (c.selected)
            controller->selectItem(feed->firstItem(), false);
        else
            controller->clearSelection();
        // Not running: the next mode set is taken as it is.
        stats->resetAfterReport();
        // Drops what the preparation recorded, so that only the switch under test is compared.
        stream->clearCallsForTesting();

        content.setDisplay(c.to, true);
        // The reset left the mode at ModeNotRunning, so finding it still there proves that the
        // switch set none.
        EXPECT_EQ(stats->currentMode(), c.mode ? c.mode : int(Stats::ModeNotRunning));
        std::vector<std::wstring> expected;
        if (c.event)
            expected.push_back(c.event);
        EXPECT_EQ(stream->callsForTesting(), expected);
        EXPECT_EQ(content.display(), c.to);
        if (c.to) {
            EXPECT_EQ(c.to == &content.wall ? content.wall.feed() : content.detail.feed(), feed);
        }
        // The wall and the detail view cross-fade; the display left lets go
        // at the end.
        if (content.isTransitioning())
            content.finishTransition();
        // Choosing the same display again is not leaving it, so that case is excluded here.
        if (c.from && c.from != c.to) {
            EXPECT_TRUE(c.from->layer()->flags & Layer::hidden);
            EXPECT_EQ(c.from == &content.wall ? content.wall.feed() : content.detail.feed(), FeedPtr())
                << "the display left lets go of the feed";
        }
    }
}

// The upper line is built when the item is an image or a video and there is a media cell. The
// lower line follows the type: an image empties it, a video gets controls if its cell has a
// player, and in other cases it stays as it was.
TEST_F(ContentLayerTest, MetadataCellsFollowTheItemsContentType)
{
    MetadataLayout& metadata = UIController::instance()->hudLayer()->metadata;
    // A cell without an item that serves as a marker: comparing pointers tells whether the lower
    // line was replaced.
    const auto keptLower = boost::make_shared<DefaultMetadataCell>(ItemPtr());
    FakeMoviePlayer::Install players;
    const MediaCellPtr still = boost::make_shared<StillCell>();
    const MediaCellPtr playing = boost::make_shared<VideoMediaCell>(std::vector<std::wstring>{L"http://v"});
    // Read straight after the cell that uses it was made, since last() would name a later player
    // if another one were created.
    MoviePlayer* player = players.last();
    const MediaCellPtr playerless = boost::make_shared<VideoMediaCell>(std::vector<std::wstring>());
    // Kept means untouched, emptied means still in its slot but fading out, and controls means
    // replaced by the video controls.
    enum Lower { kept, emptied, controls };
    const struct {
        const char* name;
        int contentType; // 0: no item
        MediaCellPtr cell;
        bool upperForItem;
        Lower lower;
    } cases[] = {
        {"image", 1, still, true, emptied},
        {"video with a player", 2, playing, true, controls},
        {"video cell without a player", 2, playerless, true, kept},
        {"video item in an image cell", 2, still, true, kept},
        {"image item in a video cell", 1, playing, true, emptied},
        {"other type", 5, playing, false, kept},
        {"no media cell", 2, MediaCellPtr(), false, kept},
        {"no item", 0, playing, false, kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied, the upper line stays in its slot while it fades out.
        metadata.setUpperCell(boost::shared_ptr<MetadataCell>());
        // What is in the slot now is remembered, so that a case that builds no upper line can show
        // that it left the slot alone.
        const boost::shared_ptr<MetadataCell> fadingUpper = metadata.upperCell();
        // Also brings the line's visibility target back to 1 after a case that emptied it.
        metadata.setLowerCell(keptLower);
        ItemPtr item;
        if (c.contentType) {
            item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
            item->setInt(L"contentType", c.contentType);
        }
        a.buildMetadataCells(item, c.cell);
        if (c.upperForItem) {
            ASSERT_TRUE(metadata.upperCell());
            EXPECT_EQ(metadata.upperCell()->item(), item);
            // Index 1 is the upper line and index 0 the lower one.
            EXPECT_EQ(1.0f, metadata.visibilityTarget(1));
        } else {
            EXPECT_EQ(metadata.upperCell(), fadingUpper);
            EXPECT_EQ(0.0f, metadata.visibilityTarget(1));
        }
        const boost::shared_ptr<MetadataCell> lower = metadata.lowerCell();
        switch (c.lower) {
        case kept:
            EXPECT_EQ(lower, keptLower);
            EXPECT_EQ(1.0f, metadata.visibilityTarget(0));
            break;
        case emptied:
            EXPECT_EQ(lower, keptLower) << "the line fades out before it goes";
            EXPECT_EQ(0.0f, metadata.visibilityTarget(0));
            break;
        case controls: {
            auto* cell = dynamic_cast<VideoControlsMetadataCell*>(lower.get());
            // The cast gives null for another kind of cell, so this has to stop the test before
            // the pointer is used.
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->item(), item);
            // The controls must work the same player that the media cell plays with, not one of
            // their own.
            EXPECT_EQ(cell->player(), player);
            break;
        }
        }
    }
    // The HUD layer belongs to the shared controller, so cells left in it would outlast this test
    // and its fake players.
    metadata.clear();
}

} // namespace
