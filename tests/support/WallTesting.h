#pragma once

// A wall shown by a content layer in a recording window, under the test
// clock and the manual program queue, on a feed the test fills.
//
//   WallHarness h(queue);                // 1024 x 768, the wall shown
//   h.setItems(30);                      // a complete feed of 30 items
//   h.frames(10);                        // ten frames of 1/30 s

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/BitmapManager.h"
#include "support/PlatformTesting.h"
#include "support/RecordingWindow.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallCell.h"
#include "ui/viewer/WallLayer.h"

#include <boost/make_shared.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::test {

// A feed whose loaded window and paging requests the test sees.
class WallTestFeed : public ContentFeed {
public:
    WallTestFeed() : ContentFeed(ContentSourceRss, L"http://127.0.0.1/wall-feed") {}

    void ensureRange(const IndexRange& range) override
    {
        ranges.push_back(range);
        wantedFirst_ = range.first;
        wantedEnd_ = range.end;
    }
    // The loaded items start at absolute index `first`.
    void setWindowFirst(int first)
    {
        windowFirst_ = first;
        windowEnd_ = first + static_cast<int>(items_.size());
    }

    // The ends of the list known so far; INT_MIN and INT_MAX for unknown.
    void setKnownEnds(int first, int end)
    {
        knownFirst_ = first;
        knownEnd_ = end;
    }

    std::vector<IndexRange> ranges;
};

// A complete feed of `count` items made by `fill` (the item's index, the
// item), each without thumbnails unless `fill` gives some.
inline boost::shared_ptr<WallTestFeed> makeWallTestFeed(int count,
                                                        const std::function<void(int, ContentItem&)>& fill = {})
{
    auto feed = boost::make_shared<WallTestFeed>();
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < count; ++i) {
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"item" + std::to_wstring(i));
        item->setInt(L"contentType", 1);
        item->setStringList(L"thumbnailUrls", {});
        if (fill)
            fill(i, *item);
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();
    return feed;
}

class WallHarness {
public:
    // The queue is the test's program queue.
    explicit WallHarness(ManualThreadQueue& queue_, int width = 1024, int height = 768)
        : queue(queue_), window(width, height), contentOwner(new ContentLayer), content(*contentOwner)
    {
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        window.setRootLayer(&content);
        content.setDisplay(&content.wall, false);
        window.renderFrame();
    }
    ~WallHarness()
    {
        UIController::instance()->clearSelection();
        UIController::instance()->setFeed(ContentFeed::Ptr());
        content.setDisplay(nullptr, false);
        window.setRootLayer(nullptr);
        // Released bitmaps are deleted by queued jobs.
        contentOwner.reset();
        queue.runUntilIdle();
    }

    // A feed of `count` items made by `fill` (the item's index, the item),
    // made current.
    void setItems(int count, const std::function<void(int, ContentItem&)>& fill = {}, int first = 0)
    {
        feed = makeWallTestFeed(count, fill);
        if (first != 0)
            feed->setWindowFirst(first);
        UIController::instance()->setFeed(feed);
    }

    // One frame `seconds` after the previous one; then the queued jobs.
    void frame(double seconds = 1.0 / 30.0)
    {
        clock.step(seconds);
        window.renderFrame();
        queue.runUntilIdle();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    // Frames until nothing asks for a redraw (at most five seconds).
    void settle()
    {
        for (int i = 0; i < 150; ++i) {
            window.clearCalls();
            frame();
            if (window.callsOf(DrawCall::beginFrame).empty())
                return;
        }
    }

    // The window point over a point of the wall's plane at zoom 1.
    Vec2 windowPointOf(float wallX, float wallY) const
    {
        return Vec2((wallX - wall.scrollX()) / wall.pixelsPerUnit(), (wallY - wall.scrollY()) / wall.pixelsPerUnit());
    }
    void click(const Vec2& point, int clickCount = 1)
    {
        window.mouseMove(point.x, point.y, 0);
        window.mouseButton(0, true, clickCount, 0);
        window.mouseButton(0, false, clickCount, 0);
    }
    void key(uint32_t code, int modifiers = 0)
    {
        window.keyEvent(code, true, modifiers);
        window.keyEvent(code, false, modifiers);
    }
    void select(int index) { UIController::instance()->selectItem(feed->items()[index], false); }
    int selectedIndex() const
    {
        int index = -1;
        ContentFeed::ItemPtr item = UIController::instance()->selectedItem();
        if (!item || !feed->indexOfItem(item, index))
            return -1;
        return index;
    }
    int busySlots() const
    {
        int busy = 0;
        for (const WallLayer::LoaderSlot& slot : wall.loaderSlots())
            busy += slot.cell ? 1 : 0;
        return busy;
    }

    TestClock clock{1.0e9};
    ManualThreadQueue& queue;
    RecordingWindow window;
    std::unique_ptr<ContentLayer> contentOwner;
    ContentLayer& content;
    WallLayer& wall = content.wall;
    boost::shared_ptr<WallTestFeed> feed;
};

} // namespace tesvara::test
