#pragma once

// The message widgets in a headless window of 600 x 500 pixels under the
// test clock, with attachable items whose thumbnails come from loopback:
//   class SendPanelTest : public test::MailUiTest {};
//   root.addChild(&field); type(L"hi"); field.addContent(item());

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "render/Layer2D.h"
#include "render/ProbeLayer.h"
#include "support/BitmapLoaderFixture.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/RecordingWindow.h"
#include "support/TestClock.h"
#include "support/TestImages.h"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace tesvara::test {

class MailUiTest : public BitmapLoaderFixture {
protected:
    typedef boost::shared_ptr<ContentItem> ItemPtr;

    // Before the widgets of the test take their fonts.
    MailUiTest() { usePinnedFonts(); }

    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        server.serve("/thumb.png", encodePng(8, 4, std::vector<Rgba>(32, Rgba{})), "image/png");
        thumbnail = loadAndWait(server.url("/thumb.png"));
        coverWindowInPixels(root, 600, 500);
        window.setRootLayer(&root);
        window.renderFrame();
    }
    void TearDown() override
    {
        window.setRootLayer(nullptr);
        // Released bitmaps may free others through the queue drained next.
        thumbnail.reset();
        BitmapLoaderFixture::TearDown();
    }

    // An item whose thumbnail loads.
    ItemPtr item(const std::wstring& title = std::wstring())
    {
        ItemPtr made = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
        made->setStringList(L"thumbnailUrls", {server.url("/thumb.png")});
        if (!title.empty())
            made->setString(L"title", title);
        return made;
    }

    void moveTo(float px, float py)
    {
        const Vec2 world = window.pixelsToWorld(px, py);
        window.mouseMove(world.x, world.y, 0);
    }
    void click(float px, float py)
    {
        moveTo(px, py);
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
        window.mouseButton(0, false, 1, 0);
    }
    // A click at the middle of the layer.
    void clickOn(Layer2D& layer)
    {
        const Vec2 world = layer.localToWindow(layer.bounds.x + layer.bounds.width / 2.0f,
                                               layer.bounds.y + layer.bounds.height / 2.0f);
        const Vec2 pixel = window.worldToPixels(world.x, world.y);
        click(pixel.x, pixel.y);
    }
    void key(uint32_t code)
    {
        window.keyEvent(code, true, 0);
        window.keyEvent(code, false, 0);
    }
    void type(const std::wstring& text)
    {
        for (wchar_t c : text)
            window.charEvent(static_cast<uint32_t>(c));
    }
    // Frames of 10 ms, long enough for every fade and slide to end.
    void frames(int count = 60)
    {
        for (int i = 0; i < count; ++i) {
            clock.step(0.01);
            window.renderFrame();
        }
    }

    BitmapRef thumbnail;
    TestClock clock;
    RecordingWindow window{600, 500};
    Layer2D root;
};

} // namespace tesvara::test
