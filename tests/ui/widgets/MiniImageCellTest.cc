// test-labels: widgets-lists threads
// Thumbnail cells and the drag image with images served over loopback: the
// placeholder, the fade, images already in the cache and candidates that
// all fail.
#include "ui/widgets/DragImageLayer.h"
#include "ui/widgets/MiniImageCell.h"

#include "support/BitmapLoaderFixture.h"
#include "support/LowSpeedWindow.h"
#include "support/RecordingWindow.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

class MiniImageCellTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        // The interface atlas of the border and the shadow.
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        // 8 x 4: fitted into 40 x 40 it is (0, 10, 40, 20).
        const std::vector<uint8_t> wide = encodePng(8, 4, std::vector<Rgba>(32, Rgba{}));
        for (const char* path : {"/cached.png", "/late.png", "/drag.png", "/quiet.png"})
            server.serve(path, wide, "image/png");
        // Failures come from bodies that do not decode: a transfer refused at
        // its headers (a 404) may still report to the queue after the
        // fixture's last wait.
        for (const char* path : {"/broken.png", "/broken2.png"})
            server.serve(path, std::vector<uint8_t>{'x'}, "image/png");
        cell.setBounds(0, 0, 40, 40);
    }

    bool settled()
    {
        return runQueueUntil(queue, [&] { return cell.loader().state >= ImageLoader::Loaded; });
    }

    // What one drawing of the layer shows: the alpha of the whole image and
    // of the grey placeholder fill, -1 for what is not drawn.
    struct Drawing {
        float image = -1;
        float placeholder = -1;
        Rect imageRect;
        size_t calls = 0;
    };
    Drawing draw(Layer& layer)
    {
        window.clearCalls();
        layer.draw(&window);
        Drawing d;
        d.calls = window.calls.size();
        for (const DrawCall& call : window.callsOf(DrawCall::drawWholeBitmap)) {
            d.image = call.color[3];
            d.imageRect = rectOfQuad(call.quad);
        }
        for (const DrawCall& call : window.callsOf(DrawCall::drawQuad))
            d.placeholder = call.color[3];
        return d;
    }

    TestClock clock;
    RecordingWindow window{200, 100};
    MiniImageCell cell;
};

} // namespace

TEST_F(MiniImageCellTest, AnImageInTheCacheShowsWholeOnTheFirstDrawing)
{
    const BitmapRef cached = loadAndWait(server.url("/cached.png"));
    ASSERT_EQ(Bitmap::Loaded, cached->state());
    cell.loadImage({server.url("/broken.png"), server.url("/cached.png")});
    ASSERT_TRUE(settled());
    const Drawing d = draw(cell);
    EXPECT_EQ(1.0f, d.image);
    EXPECT_EQ(-1.0f, d.placeholder) << "no placeholder, no fade";
    EXPECT_EQ(10.0f, d.imageRect.y);
    EXPECT_EQ(40.0f, d.imageRect.width);
    EXPECT_EQ(20.0f, d.imageRect.height);

    // A bitmap made here, with no URL of its own, shows the same way.
    MiniImageCell made;
    made.setBounds(0, 0, 40, 40);
    made.setImage(Bitmap::create(4, 4));
    EXPECT_EQ(1.0f, draw(made).image);
    EXPECT_EQ(40.0f, made.fittedImageRect().width);
}

TEST_F(MiniImageCellTest, AnImageArrivingAfterTheFirstDrawingFadesInOverTheShortFade)
{
    server.hold("/late.png");
    cell.loadImage({server.url("/late.png")});
    Drawing d = draw(cell);
    EXPECT_EQ(-1.0f, d.image);
    EXPECT_FLOAT_EQ(0.1f, d.placeholder);

    server.release("/late.png");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(cell.isFading());
    clock.step(0.1);
    d = draw(cell);
    EXPECT_FLOAT_EQ(0.5f, d.image) << "half way along the ease";
    EXPECT_NEAR(0.05f, d.placeholder, 1e-6f) << "the placeholder fades out meanwhile";
    clock.step(0.1);
    d = draw(cell);
    EXPECT_EQ(1.0f, d.image);
    EXPECT_EQ(-1.0f, d.placeholder);
    EXPECT_FALSE(cell.isFading());
}

TEST_F(MiniImageCellTest, WhenEveryCandidateFailsThePlaceholderStays)
{
    cell.loadImage({server.url("/broken.png"), server.url("/broken2.png")});
    ASSERT_TRUE(settled());
    EXPECT_EQ(ImageLoader::Failed, cell.loader().state);
    clock.step(1);
    const Drawing d = draw(cell);
    EXPECT_EQ(-1.0f, d.image);
    EXPECT_FLOAT_EQ(0.1f, d.placeholder);
}

TEST_F(MiniImageCellTest, WithoutThePlaceholderNothingIsDrawnUntilTheImageArrives)
{
    cell.setPlaceholder(false);
    server.hold("/quiet.png");
    cell.loadImage({server.url("/quiet.png")});
    EXPECT_EQ(0u, draw(cell).calls);
    server.release("/quiet.png");
    ASSERT_TRUE(settled());
    clock.step(0.2);
    EXPECT_EQ(1.0f, draw(cell).image);
}

TEST_F(MiniImageCellTest, TheDragImageDrawsOnlyALoadedBitmapOverItsShadow)
{
    DragImageLayer empty{BitmapRef()};
    EXPECT_EQ(0u, draw(empty).calls);

    server.hold("/drag.png");
    DragImageLayer image(Bitmap::load(server.url("/drag.png")));
    EXPECT_EQ(0.5f, image.anchor.x);
    EXPECT_EQ(120.0f, image.bounds.width);
    EXPECT_EQ(nullptr, image.hitTest(Vec2(), Matrix4())) << "never hit";
    EXPECT_EQ(0u, draw(image).calls) << "still loading";
    server.release("/drag.png");
    ASSERT_TRUE(waitLoaded({image.bitmap()}));
    const Drawing d = draw(image);
    EXPECT_EQ(30.0f, d.imageRect.y);
    EXPECT_EQ(120.0f, d.imageRect.width);
    EXPECT_EQ(60.0f, d.imageRect.height);
    const std::vector<DrawCall> all = window.calls;
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(DrawCall::drawWholeBitmap, all.back().op) << "the shadow first, the image over it";
    EXPECT_EQ(8u, window.callsOf(DrawCall::drawBitmap).size()) << "the shadow's eight pieces";
}
