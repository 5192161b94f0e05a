// test-labels: viewer-wall
#include "ui/viewer/WallCell.h"

#include "render/FtFont.h"
#include "support/FakeMoviePlayer.h"
#include "support/PinnedFonts.h"
#include "support/WallTesting.h"
#include "ui/viewer/ImageLoaderMediaCell.h"
#include "ui/viewer/ImageMediaCell.h"
#include "ui/viewer/SlideshowController.h"
#include "ui/viewer/VideoMediaCell.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tesvara;
using namespace tesvara::test;

namespace {

BitmapRef solid(int width, int height)
{
    return Bitmap::create(width, height);
}

class WallCellTest : public ::testing::Test {
protected:
    // The interface's pictures before the first wall fetches its pieces.
    static void SetUpTestSuite() { BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR)); }

    // The cell's shown rectangle: centre and size.
    static Rect shown(WallCell* cell)
    {
        return Rect(cell->position.x, cell->position.y, cell->bounds.width, cell->bounds.height);
    }

    ManualThreadQueue queue;
    WallHarness h{queue};
};

} // namespace

TEST_F(WallCellTest, APortraitPictureIsFittedToTheSlotHeightAndCentred)
{
    h.setItems(3);
    h.frame();
    WallCell* cell = h.wall.cells()[0];
    // The placeholder (128 x 96) fills the 131 x 98 slot as near as 4:3 goes.
    EXPECT_FLOAT_EQ(131.0f, cell->bounds.width);
    EXPECT_FLOAT_EQ(98.0f, cell->bounds.height);

    cell->setThumbnail(solid(30, 60));
    // Replacing the placeholder snaps.
    EXPECT_FALSE(cell->placement().isAnimating());
    EXPECT_FLOAT_EQ(49.0f, cell->bounds.width); // 30 x 98 / 60, rounded
    EXPECT_FLOAT_EQ(98.0f, cell->bounds.height);
    EXPECT_FLOAT_EQ(65.0f, cell->position.x);
    EXPECT_FLOAT_EQ(49.0f, cell->position.y);
}

TEST_F(WallCellTest, APictureOfOtherProportionsGrowsIntoPlaceOverHalfASecond)
{
    h.setItems(3);
    h.frame();
    WallCell* cell = h.wall.cells()[0];
    cell->setThumbnail(solid(30, 60));
    h.frame();
    cell->setThumbnail(solid(80, 40)); // 131 x 66 once fitted
    EXPECT_TRUE(cell->placement().isAnimating());
    EXPECT_FLOAT_EQ(49.0f, cell->bounds.width);
    h.frame(0.25);
    EXPECT_NEAR(90.0f, cell->bounds.width, 1.0f); // half way, eased
    EXPECT_NEAR(82.0f, cell->bounds.height, 1.0f);
    h.frame(0.25);
    EXPECT_FLOAT_EQ(131.0f, cell->bounds.width);
    EXPECT_FLOAT_EQ(66.0f, cell->bounds.height);
    EXPECT_FALSE(cell->outgoingMedia());
    EXPECT_FLOAT_EQ(1.0f, cell->mediaCell()->alpha);
}

TEST_F(WallCellTest, OnlyTheBottomRowReflectsAndTheReflectionGrowsWithTheZoom)
{
    h.setItems(6);
    for (int i = 0; i < 6; ++i)
        h.wall.cells()[i]->setThumbnail(solid(40, 30));
    h.settle();
    for (float zoom : {1.0f, 2.0f}) {
        h.wall.zoomForTesting() = h.wall.targetZoomForTesting() = zoom;
        h.window.clearCalls();
        h.window.requestRedraw();
        h.frame();
        const std::vector<DrawCall> reflections = h.window.callsOf(DrawCall::drawBitmapColored);
        ASSERT_EQ(2u, reflections.size()); // cells 2 and 5
        const DrawCall& call = reflections[0];
        WallCell* cell = h.wall.cells()[2];
        const float top = call.quad.corners[3].y;
        const float height = call.quad.corners[0].y - top;
        EXPECT_FLOAT_EQ(cell->bounds.height * (0.5f + 0.12f * zoom), height) << zoom;
        // Mirrored 6 pixels below the grid: the top edge is the cell's bottom
        // edge reflected.
        EXPECT_FLOAT_EQ(2.0f * (h.wall.contentHeight() - cell->position.y) + 12.0f, top);
        // Fading from 30 percent at the mirror line to nothing.
        EXPECT_FLOAT_EQ(0.0f, call.values[3]);
        EXPECT_FLOAT_EQ(0.3f, call.values[15]);
        // The picture upside down.
        EXPECT_FLOAT_EQ(0.0f, call.texQuad.corners[0].y);
        EXPECT_FLOAT_EQ(30.0f, call.texQuad.corners[3].y);
    }
}

TEST_F(WallCellTest, ALongTitleIsShortenedAndCentredUnderTheHoveredCell)
{
    usePinnedFonts();
    const std::wstring title = L"A title much too long for the width of one cell on the wall";
    h.setItems(6, [&](int, ContentItem& item) { item.setString(L"title", title); });
    h.settle();
    WallCell* cell = h.wall.cells()[0];
    EXPECT_FALSE(cell->captionBitmap());
    const Vec2 over = h.windowPointOf(cell->position.x, cell->position.y);
    h.window.mouseMove(over.x, over.y, 0);
    h.window.clearCalls();
    h.frame();
    ASSERT_TRUE(cell->hovered());
    ASSERT_TRUE(cell->captionBitmap());
    // The fitting part less three characters, then "...".
    FtFont* font = FtFont::get(0, 11, 0, FT_ENCODING_UNICODE);
    const wchar_t* fit = font->fitText(title.c_str(), title.c_str() + title.size(), 131.0f, false);
    const std::wstring expected = title.substr(0, fit - title.c_str() - 3) + L"...";
    const Vec2 size = font->textExtent(expected, Rect(0, 0, 1000, 1000), FtFont::Ellipsis);
    EXPECT_FLOAT_EQ(size.x, cell->captionSize().x);
    EXPECT_LE(cell->captionSize().x, 131.0f);
    EXPECT_FLOAT_EQ((cell->bounds.width - size.x) / 2.0f, cell->captionRect().x);
    EXPECT_FLOAT_EQ(cell->bounds.height + 3.0f, cell->captionRect().y);
    bool drawn = false;
    for (const DrawCall& call : h.window.callsOf(DrawCall::drawWholeBitmap))
        drawn = drawn || call.bitmap == cell->captionBitmap().get();
    EXPECT_TRUE(drawn);

    // Not on the focused cell.
    h.select(0);
    h.frames(2);
    h.window.clearCalls();
    h.window.requestRedraw();
    h.frame();
    for (const DrawCall& call : h.window.callsOf(DrawCall::drawWholeBitmap))
        EXPECT_NE(call.bitmap, cell->captionBitmap().get());
}

TEST_F(WallCellTest, ASlotNarrowerThanThreeCharactersShowsOnlyTheDots)
{
    usePinnedFonts();
    h.setItems(3, [&](int, ContentItem& item) { item.setString(L"title", L"WWWWWWWW"); });
    h.frame();
    WallCell* cell = h.wall.cells()[0];
    cell->setLayout(cell->layoutRect().x, cell->layoutRect().y, 12.0f, 9.0f, false);
    const Vec2 over = h.windowPointOf(cell->position.x, cell->position.y);
    h.window.mouseMove(over.x, over.y, 0);
    h.frame();
    ASSERT_TRUE(cell->captionBitmap());
    FtFont* font = FtFont::get(0, 11, 0, FT_ENCODING_UNICODE);
    EXPECT_FLOAT_EQ(font->textExtent(L"...", Rect(0, 0, 1000, 1000), FtFont::Ellipsis).x, cell->captionSize().x);
}

TEST_F(WallCellTest, AVideoFadingOutLowersItsSound)
{
    FakeMoviePlayer::Install players;
    h.setItems(3, [](int, ContentItem& item) {
        item.setInt(L"contentType", 2);
        item.setString(L"mimeType", L"video/mp4");
        item.setStringList(L"hiResContentUrls", {L"http://127.0.0.1/v.mp4"});
    });
    h.frame();
    WallCell* cell = h.wall.cells()[0];
    h.select(0);
    h.frames(10); // the focus settles: the video starts
    FakeMoviePlayer* player = players.last();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(cell->incomingMedia());
    player->open(64, 48);
    EXPECT_EQ(1, cell->mediaCell()->mediaKind());
    h.frames(20);
    player->setVolume(0.8);
    player->volumes.clear();

    UIController::instance()->clearSelection();
    h.frame();
    EXPECT_TRUE(cell->outgoingMedia());
    h.frames(20);
    EXPECT_FALSE(cell->outgoingMedia());
    EXPECT_TRUE(player->closed);
    ASSERT_GE(player->volumes.size(), 10u);
    for (size_t i = 1; i < player->volumes.size(); ++i)
        EXPECT_LT(player->volumes[i], player->volumes[i - 1]);
    EXPECT_LE(player->volumes.front(), 0.8);
}

TEST_F(WallCellTest, AFailedVideoShowsTheNotFoundIconOverTheThumbnail)
{
    FakeMoviePlayer::Install players;
    h.setItems(3, [](int, ContentItem& item) {
        item.setInt(L"contentType", 2);
        item.setStringList(L"hiResContentUrls", {L"http://127.0.0.1/v.mp4"});
    });
    h.frame();
    WallCell* cell = h.wall.cells()[0];
    cell->setThumbnail(solid(40, 30));
    h.select(0);
    h.frames(10);
    ASSERT_TRUE(players.last());
    h.settle();
    const BitmapSlice& icon = h.wall.notFoundIcon();
    ASSERT_GT(icon.width, 0.0f);
    // The next frame: the alpha the icon was drawn with, -1 when it was not
    // drawn, -2 when no frame was drawn.
    auto iconAlpha = [&] {
        h.window.clearCalls();
        h.frame();
        if (h.window.callsOf(DrawCall::beginFrame).empty())
            return -2.0f;
        for (const DrawCall& call : h.window.callsOf(DrawCall::drawBitmap)) {
            if (call.bitmap != icon.bitmap.get() || std::memcmp(&call.texQuad, &icon.corners, sizeof icon.corners))
                continue;
            // Half its atlas size, centred on the cell's bottom-left corner.
            const Rect r = rectOfQuad(call.quad);
            EXPECT_EQ(-icon.width / 4, r.x);
            EXPECT_EQ(cell->bounds.height - icon.height / 4, r.y);
            EXPECT_EQ(icon.width / 2, r.width);
            EXPECT_EQ(icon.height / 2, r.height);
            return call.color[3];
        }
        return -1.0f;
    };
    players.last()->fail();
    EXPECT_TRUE(cell->hasFailedMedia());
    // Fifteen frames of 1/30 s: it fades in, every frame drawn.
    float last = 0.0f;
    for (int i = 0; i < 15; ++i) {
        const float alpha = iconAlpha();
        EXPECT_GT(alpha, last) << "frame " << i;
        last = alpha;
    }
    EXPECT_FLOAT_EQ(1.0f, last);
    EXPECT_FLOAT_EQ(1.0f, cell->failIconAlpha().value());
    EXPECT_EQ(cell->thumbnail(), cell->mediaCell()->bitmap());

    // Leaving the cell fades the icon out again, drawn until it is gone.
    UIController::instance()->clearSelection();
    last = 1.0f;
    for (int i = 0; i < 14; ++i) {
        const float alpha = iconAlpha();
        EXPECT_LT(alpha, last) << "frame " << i;
        EXPECT_GT(alpha, 0.0f) << "frame " << i;
        last = alpha;
    }
    EXPECT_LT(iconAlpha(), 0.0f) << "gone once faded out";
    EXPECT_FLOAT_EQ(0.0f, cell->failIconAlpha().value());
}

TEST_F(WallCellTest, AnItemWithoutFullSizeMediaIsReadyAtOnce)
{
    h.setItems(3, [](int i, ContentItem& item) {
        if (i == 1) {
            item.setInt(L"contentType", 7);
            item.setStringList(L"hiResContentUrls", {L"http://127.0.0.1/x"});
        } else if (i == 2) {
            item.setStringList(L"hiResContentUrls", {});
        }
    });
    h.frame();
    h.select(1);
    h.frames(10);
    WallCell* cell = h.wall.cells()[1];
    EXPECT_EQ(2, cell->shownLevel());
    EXPECT_FALSE(cell->incomingMedia());
    h.key(keyEnter);
    EXPECT_EQ(&h.content.detail, h.content.display());
    // The detail view takes the media in a cross-fade; back without one.
    h.content.finishTransition();
    h.content.setDisplay(&h.content.wall, false);
    h.select(2);
    h.frames(10);
    EXPECT_EQ(2, h.wall.cells()[2]->shownLevel());
    EXPECT_FALSE(h.wall.cells()[2]->incomingMedia());
}

TEST_F(WallCellTest, AnActivationWaitsForFullSizeUrlsThatNeverArrive)
{
    h.setItems(3); // no "hiResContentUrls": the plain feed cannot load them
    h.frame();
    h.select(0);
    h.frames(10);
    WallCell* cell = h.wall.cells()[0];
    EXPECT_EQ(2, cell->requestedLevel());
    EXPECT_EQ(0, cell->shownLevel());
    h.key(keyEnter);
    h.frames(10);
    EXPECT_TRUE(h.wall.activationPending());
    EXPECT_EQ(&h.content.wall, h.content.display());
    // Until the focus moves.
    h.select(1);
    EXPECT_FALSE(h.wall.activationPending());
}

// Space asks for the slideshow too when the detail view has to wait: for
// the focus an arrow just moved to settle, or for the focused clip to come.
TEST_F(WallCellTest, SpaceStartsTheSlideshowWhenTheDetailViewHadToWait)
{
    SlideshowController* slideshow = UIController::instance()->slideshow();
    // Outlives the cells of both cases.
    FakeMoviePlayer::Install players;
    struct Case {
        const char* name;
        bool video;
    } cases[] = {{"the focus settles", false}, {"the clip comes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.content.setDisplay(&h.content.wall, false);
        slideshow->setPlaying(false);
        UIController::instance()->clearSelection();
        h.setItems(6, [&c](int, ContentItem& item) {
            if (c.video) {
                item.setInt(L"contentType", 2);
                item.setString(L"mimeType", L"video/mp4");
                item.setStringList(L"hiResContentUrls", {L"http://127.0.0.1/v.mp4"});
            } else {
                item.setStringList(L"hiResContentUrls", {});
            }
        });
        h.frame();
        if (c.video) {
            h.select(0);
            h.frames(10); // settled; the clip is on its way
        } else {
            h.key(keyRight); // nothing selected: the first cell, not settled
        }
        h.key(' ');
        EXPECT_TRUE(h.wall.activationPending());
        EXPECT_EQ(&h.content.wall, h.content.display());
        if (c.video) {
            ASSERT_TRUE(players.last());
            players.last()->open(64, 48);
        }
        h.frames(10);
        EXPECT_EQ(&h.content.detail, h.content.display());
        EXPECT_TRUE(slideshow->isPlaying());
        slideshow->setPlaying(false);
        h.content.finishTransition();
    }
    // The clip's cells go before its players.
    h.content.setDisplay(&h.content.wall, false);
    UIController::instance()->clearSelection();
    h.frames(30);
}

TEST_F(WallCellTest, TheFocusedMediaFliesToTheDetailViewAndBack)
{
    h.setItems(6);
    h.frame();
    WallCell* cell = h.wall.cells()[4];
    cell->setThumbnail(solid(40, 30));
    h.select(4);
    h.frames(12);

    // Leaving: the focused cell hands over its picture, its window quad and
    // its media cell.
    BitmapRef image;
    Quad quad;
    boost::shared_ptr<MediaCell> media;
    Vec2 size;
    ASSERT_TRUE(h.wall.beginTransition(false, image, quad, media, size));
    EXPECT_EQ(cell->mediaCell(), media);
    EXPECT_EQ(cell->thumbnail(), image);
    EXPECT_FLOAT_EQ(40.0f, size.x);
    EXPECT_FLOAT_EQ(30.0f, size.y);
    const Quad expected = cell->windowTransform(Matrix4()).transformQuad(Quad::fromRect(cell->bounds, 0.0f));
    EXPECT_FLOAT_EQ(expected.corners[2].x, quad.corners[2].x);

    // Coming back with a media cell of other proportions: the cell of the
    // selected item takes it at level 2, placed at once, the camera at its
    // targets.
    boost::shared_ptr<MediaCell> back(new ImageMediaCell(solid(20, 40)));
    BitmapRef backImage = back->bitmap();
    Vec2 backSize(20, 40);
    h.wall.targetScrollXForTesting() += 300.0f;
    ASSERT_TRUE(h.wall.beginTransition(true, backImage, quad, back, backSize));
    EXPECT_EQ(back, cell->mediaCell());
    EXPECT_EQ(2, cell->shownLevel());
    EXPECT_EQ(cell, back->parent);
    EXPECT_FLOAT_EQ(h.wall.targetScrollX(), h.wall.scrollX());
    EXPECT_FLOAT_EQ(49.0f, cell->bounds.width); // 98 x 20 / 40
    EXPECT_FLOAT_EQ(98.0f, cell->bounds.height);
    h.wall.endTransition(true, backImage, quad, back, backSize);
    EXPECT_EQ(cell, back->listener);
    EXPECT_FLOAT_EQ(1.0f, back->alpha);

    // Without a focused cell the wall declines to hand anything over.
    UIController::instance()->clearSelection();
    h.frame();
    EXPECT_FALSE(h.wall.beginTransition(false, image, quad, media, size));
}
