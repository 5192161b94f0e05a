// test-labels: viewer-metadata
// The metadata panel's two slots under the test clock: a video's line
// fading out under an image's text line, the lines faded out but kept when
// nothing is selected, and the six pieces of the background.
#include "ui/viewer/MetadataLayout.h"

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "support/FakeMoviePlayer.h"
#include "support/WidgetHarness.h"
#include "ui/viewer/MetadataCell.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/VideoControlsMetadataCell.h"
#include "ui/widgets/SliceFrame.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// A line of a fixed height that counts what the panel asks of it.
class FixedCell : public MetadataCell {
public:
    explicit FixedCell(float height_) : MetadataCell(boost::shared_ptr<ContentItem>()), height(height_) {}
    ~FixedCell() override { ++deleted(); }

    void relayout() override { ++relayouts; }
    float preferredHeight() override { return height; }
    void detach() override { ++detaches; }

    static int& deleted()
    {
        static int count = 0;
        return count;
    }

    float height;
    int relayouts = 0;
    int detaches = 0;
};

class MetadataLayoutTest : public ::testing::Test {
protected:
    MetadataLayoutTest() : c(UIController::instance())
    {
        panel.anchor = Vec2(0.0f, 1.0f);
        panel.position = Vec3(100.0f, 300.0f, 0.0f);
        panel.setBounds(0.0f, 0.0f, 500.0f, 0.0f);
        h.root.addChild(&panel);
    }
    ~MetadataLayoutTest() override
    {
        c->clearSelection();
        panel.clear();
        h.frame(0.3);
    }

    // A frame; then the panel takes its content height, as its owner does.
    void frame(double seconds)
    {
        h.frame(seconds);
        panel.setBounds(0.0f, 0.0f, 500.0f, panel.contentHeight());
    }

    WidgetHarness h{1000, 600};
    UIController* c;
    MetadataLayout panel;
};

} // namespace

TEST_F(MetadataLayoutTest, AnImageAfterAVideoFadesTheVideoLineOutUnderTheNewTextLine)
{
    FakeMoviePlayer player(L"http://127.0.0.1:1/v.mp4");
    FakeMoviePlayer::all().clear();
    // The video: its text line above its video line, both faded in.
    auto videoText = boost::make_shared<FixedCell>(40.0f);
    auto videoLine = boost::make_shared<VideoControlsMetadataCell>(boost::shared_ptr<ContentItem>(), &player);
    panel.setUpperCell(videoText);
    panel.setLowerCell(videoLine);
    EXPECT_EQ(1, videoText->relayouts);
    EXPECT_EQ(500.0f, videoText->bounds.width) << "the panel's width before the first layout";
    EXPECT_EQ(Vec2(0.0f, 1.0f).y, videoText->anchor.y);
    // Fading in from nothing: at half time each slot is half visible.
    frame(0.1);
    EXPECT_TRUE(panel.isAnimating());
    EXPECT_NEAR(31.5f, panel.contentHeight(), 0.5f);
    EXPECT_NEAR(std::sqrt(0.5f), videoLine->alpha, 1e-5f);
    frame(0.15);
    frame(0.01);
    EXPECT_FALSE(panel.isAnimating());
    EXPECT_EQ(63.0f, panel.contentHeight());
    EXPECT_FLOAT_EQ(63.0f, videoLine->position.y) << "the lower line stands on the panel's bottom";
    EXPECT_FLOAT_EQ(40.0f, videoText->position.y);
    EXPECT_EQ(player.secondListener, videoLine.get());

    // The image: a new text line replaces the old one at once; the video
    // line lets go of its player and fades out over 0.2 s.
    const int deletedBefore = FixedCell::deleted();
    auto imageText = boost::make_shared<FixedCell>(40.0f);
    panel.setUpperCell(imageText);
    panel.setLowerCell(boost::shared_ptr<MetadataCell>());
    videoText.reset();
    EXPECT_EQ(deletedBefore + 1, FixedCell::deleted());
    EXPECT_EQ(panel.lowerCell(), videoLine);
    EXPECT_EQ(nullptr, videoLine->player());
    EXPECT_EQ(nullptr, player.secondListener);
    EXPECT_EQ(0.0f, panel.visibilityTarget(0));
    EXPECT_EQ(1.0f, panel.visibilityTarget(1));

    // Half way: the video line half visible, pushed down by a tenth of its
    // hidden half; the text line on top of what is left of it.
    frame(0.1);
    // 40 + 23 x 0.5, rounded (the eased half may fall a hair short of 0.5).
    const float bottom = panel.contentHeight();
    EXPECT_NEAR(51.5f, bottom, 0.5f);
    EXPECT_NEAR(std::sqrt(0.5f), videoLine->alpha, 1e-5f);
    EXPECT_NEAR(bottom + 11.5f * 0.1f, videoLine->position.y, 1e-4f);
    EXPECT_NEAR(bottom - 11.5f, imageText->position.y, 1e-4f);
    EXPECT_EQ(1.0f, imageText->alpha);
    EXPECT_EQ(40.0f, imageText->bounds.height);
    // At the end the video line is gone.
    const boost::weak_ptr<MetadataCell> gone = videoLine;
    videoLine.reset();
    frame(0.1);
    frame(0.01);
    EXPECT_FALSE(panel.lowerCell());
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(40.0f, panel.contentHeight());
    EXPECT_FLOAT_EQ(40.0f, imageText->position.y);
    EXPECT_EQ(panel.upperCell(), imageText);
}

TEST_F(MetadataLayoutTest, SelectingNothingFadesBothLinesOutButKeepsThemUntilTheFadeEnds)
{
    auto feed = boost::make_shared<ContentFeed>(ContentSourceRss, L"http://127.0.0.1:1/feed");
    auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
    item->setString(L"id", L"one");
    c->selectItem(item, false);
    auto upper = boost::make_shared<FixedCell>(40.0f);
    auto lower = boost::make_shared<FixedCell>(23.0f);
    panel.setUpperCell(upper);
    panel.setLowerCell(lower);
    frame(0.3);
    frame(0.01);
    ASSERT_EQ(63.0f, panel.contentHeight());

    c->clearSelection();
    EXPECT_EQ(0.0f, panel.visibilityTarget(0));
    EXPECT_EQ(0.0f, panel.visibilityTarget(1));
    frame(0.1);
    EXPECT_EQ(panel.upperCell(), upper);
    EXPECT_EQ(panel.lowerCell(), lower);
    EXPECT_EQ(0, upper->detaches) << "the lines are kept, not detached";
    EXPECT_EQ(0, lower->detaches);
    EXPECT_NEAR(std::sqrt(0.5f), upper->alpha, 1e-5f);

    // Selecting again only relays the panel out: the fade goes on.
    c->selectItem(item, false);
    EXPECT_EQ(0.0f, panel.visibilityTarget(0));
    EXPECT_EQ(0.0f, panel.visibilityTarget(1));
    frame(0.1);
    frame(0.01);
    EXPECT_FALSE(panel.upperCell());
    EXPECT_FALSE(panel.lowerCell());
    EXPECT_EQ(0.0f, panel.contentHeight());
}

TEST_F(MetadataLayoutTest, TheBackgroundIsSixPiecesAroundTheBoundsAndTakesNoPresses)
{
    panel.setBounds(0.0f, 0.0f, 500.0f, 60.0f);
    h.window.clearCalls();
    h.window.requestRedraw();
    h.window.renderFrame();
    const auto calls = h.window.callsOf(DrawCall::drawBitmap);
    const struct {
        const char* piece;
        bool mirrored;
        Rect rect;
    } pieces[] = {
        {"md.bg.fill", false, Rect(12.0f, 11.0f, 476.0f, 49.0f)},
        {"md.bg.edge.shadow", false, Rect(488.0f, 11.0f, 20.0f, 49.0f)},
        {"md.bg.edge.shadow", true, Rect(-8.0f, 11.0f, 20.0f, 49.0f)},
        {"md.bg.top.right", true, Rect(-8.0f, -9.0f, 20.0f, 20.0f)},
        {"md.bg.top.fill", false, Rect(12.0f, -9.0f, 476.0f, 20.0f)},
        {"md.bg.top.right", false, Rect(488.0f, -9.0f, 20.0f, 20.0f)},
    };
    ASSERT_EQ(6u, calls.size());
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Rect r = rectOfQuad(calls[i].quad);
        EXPECT_FLOAT_EQ(pieces[i].rect.x, r.x);
        EXPECT_FLOAT_EQ(pieces[i].rect.y, r.y);
        EXPECT_FLOAT_EQ(pieces[i].rect.width, r.width);
        EXPECT_FLOAT_EQ(pieces[i].rect.height, r.height);
        BitmapSlice slice = getUiPart(pieces[i].piece);
        if (pieces[i].mirrored)
            slice = mirroredSlice(slice);
        EXPECT_EQ(0, std::memcmp(&slice.corners, &calls[i].texQuad, sizeof slice.corners));
    }

    // Without height nothing is drawn; presses fall through.
    panel.setBounds(0.0f, 0.0f, 500.0f, 0.0f);
    h.window.clearCalls();
    h.window.requestRedraw();
    h.window.renderFrame();
    EXPECT_TRUE(h.window.callsOf(DrawCall::drawBitmap).empty());
    LayerEvent press;
    EXPECT_FALSE(panel.mouseDown(press));
}
