#pragma once

#include "render/Bitmap.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tesvara {

// The process-wide loader behind Bitmap: one bitmap per URL, at most six
// downloads at a time (counting those waiting for their decode) started in
// request order, one decoder thread that decodes the newest download first,
// hand-back of the results on the program's thread, and the most recently
// released bitmaps kept for reuse. Every member and every bitmap's refCount
// is guarded by the one recursive lock; signals are emitted only on the
// program's thread, with the lock held. What the URL bitmaps cost (buffers
// and texture copies) is counted; released bitmaps go, least recently
// released first, while the count is over its bound. Bitmaps in use are
// never dropped.
class BitmapManager {
public:
    static const size_t maxInFlight = 6;
    static const size_t smallListCapacity = 16;
    static const size_t largeListCapacity = 3;
    // Released bitmaps no larger than this on either side go to the small list.
    static const int smallListSide = 256;
    static const int defaultMaxDecodeSize = 2048;
    static const size_t defaultMaxCacheBytes = size_t(160) << 20;

    // Created with its decoder thread by the first call.
    static BitmapManager& instance();

    boost::recursive_mutex& lock() { return mutex_; }

    void setMaxDecodeSize(int size) { maxDecodeSize_.store(size); }
    int maxDecodeSize() const { return maxDecodeSize_.load(); }

    // The one budget of the URL bitmaps: their buffers, padding included,
    // and their textures' own copies, in use or released. Released bitmaps
    // go while the count is over it; bitmaps in use stay.
    void setMaxCacheBytes(size_t bytes);
    size_t maxCacheBytes();
    // What every URL bitmap the manager knows costs, in use or released.
    size_t cacheBytes();
    // Released bitmaps kept for reuse.
    size_t releasedCount();

    // The folder installed images are read from; the module's own folder
    // unless set (tests point it at the build's output folder).
    void setInstalledFolder(const std::wstring& folder);
    std::wstring installedFolder();

    // For tests: downloads started and not yet handed back, and requests
    // waiting for their download.
    size_t inFlightCount();
    size_t pendingCount();

private:
    friend class Bitmap;

    BitmapManager();
    ~BitmapManager() = delete;

    BitmapRef load(const std::wstring& url, int fitWidth = 0, int fitHeight = 0);
    BitmapRef loadBundled(const std::wstring& name);
    void addRef(Bitmap* bitmap);
    // Counts the bitmap's cost again (its texture came or went); only URL
    // bitmaps handed back by the decoder are counted.
    void recount(Bitmap* bitmap);
    void release(Bitmap* bitmap);
    void downloadComplete(Bitmap* bitmap, HttpRequest* request);

    void runPump();
    void pump();
    void decoderMain();
    void decode(Bitmap* bitmap);
    void handBack();
    void recycle(Bitmap* bitmap);
    void forgetUrl(Bitmap* bitmap);
    void evict(std::list<Bitmap*>& list);
    // Drops released bitmaps, oldest first, until the bytes are in bound.
    void trimToBound();
    static void postDelete(Bitmap* bitmap);

    boost::recursive_mutex mutex_;
    // No references held: the map forgets a bitmap before it is deleted.
    // Keyed by URL and the size the bitmap is decoded to fit.
    typedef std::pair<std::wstring, std::pair<int, int>> UrlKey;
    std::map<UrlKey, Bitmap*> urlMap_;
    std::map<std::wstring, BitmapRef> installed_;
    // Newest request at the front; no references held.
    std::deque<Bitmap*> pending_;
    std::set<Bitmap*> inFlight_;
    // Newest download at the front.
    std::deque<BitmapRef> decodeQueue_;
    boost::condition_variable_any decoderWake_;
    // In decode order.
    std::vector<BitmapRef> doneQueue_;
    // Most recently released at the front; the bitmaps have no references.
    std::list<Bitmap*> smallList_;
    std::list<Bitmap*> largeList_;
    std::atomic<int> maxDecodeSize_{defaultMaxDecodeSize};
    size_t maxCacheBytes_ = defaultMaxCacheBytes;
    size_t cacheBytes_ = 0;
    uint64_t releaseCount_ = 0;
    std::wstring installedFolder_;
};

// Creates the manager and starts its decoder thread; run once at start-up
// (later calls do nothing).
void startBitmapLoader();

} // namespace tesvara
