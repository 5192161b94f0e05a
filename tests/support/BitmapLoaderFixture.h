#pragma once

// The fixture of tests that load bitmaps over loopback: a manual program
// queue, an image server, and a bitmap loader that has handed everything back
// before the queue goes.

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/IdleWait.h"
#include "render/Bitmap.h"
#include "render/BitmapManager.h"
#include "support/ImageServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesvara::test {

class BitmapLoaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        startBitmapLoader();
        // The null display's single 1280x1024 monitor.
        shim::setNullDisplayMonitors({});
        Bitmap::setMaxDecodeSize(BitmapManager::defaultMaxDecodeSize);
        BitmapManager::instance().setMaxCacheBytes(BitmapManager::defaultMaxCacheBytes);
    }

    void TearDown() override
    {
        server.releaseAll();
        BitmapManager& manager = BitmapManager::instance();
        EXPECT_TRUE(runQueueUntil(queue, [&] {
            return manager.inFlightCount() == 0 && manager.pendingCount() == 0;
        }));
        // A transfer refused at its headers may still report its last bytes
        // and its end; they are handled before the queue goes.
        EXPECT_TRUE(finishOutsideWork(queue));
        // Deletions of released bitmaps are queued jobs too.
        queue.runUntilIdle();
        Bitmap::setMaxDecodeSize(BitmapManager::defaultMaxDecodeSize);
    }

    // Runs the queue until none of the bitmaps is still on its way.
    bool waitLoaded(const std::vector<BitmapRef>& bitmaps)
    {
        return runQueueUntil(queue, [&] {
            for (const BitmapRef& bitmap : bitmaps)
                if (bitmap->state() == Bitmap::New)
                    return false;
            return true;
        });
    }

    BitmapRef loadAndWait(const std::wstring& url)
    {
        BitmapRef bitmap = Bitmap::load(url);
        EXPECT_TRUE(waitLoaded({bitmap}));
        return bitmap;
    }

    ManualThreadQueue queue;
    ImageServer server;
};

} // namespace tesvara::test
