/*
 * Finds or creates the bitmap of a URL and carries it through download, decode and publication.
 * load registers the bitmap and queues it, pump starts its request, downloadComplete passes the
 * finished one to the decoder thread, and handBack publishes the results on the program's thread,
 * emits loaded and refills the free download slots. A bitmap whose last reference goes is then
 * dropped, kept in a released list or left registered, depending on its state. The one lock covers
 * this path except for the decoding itself, during which the decoder's own reference keeps the
 * bitmap alive.
 */
#include "render/BitmapManager.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/Url.h"
#include "render/ImageDecode.h"
#include "render/Screen.h"

#include <boost/bind/bind.hpp>
#include <boost/thread/locks.hpp>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <mutex>

namespace tesvara {

namespace {

// Recursive because loaded is emitted with the lock held, and its listeners may load or release
// bitmaps, which takes the lock again.
typedef boost::lock_guard<boost::recursive_mutex> Guard;

// The photo site serves its images only to requests that come from its pages.
const wchar_t kSmugMugSite[] = L"smugmug";
const wchar_t kSmugMugReferer[] = L"http://www.smugmug.com/";

BitmapManager* theManager = nullptr;
std::once_flag managerOnce;

} // namespace

BitmapManager& BitmapManager::instance()
{
    std::call_once(managerOnce, [] {
        // Never destroyed: the decoder thread runs for the life of the process.
        theManager = new BitmapManager();
        startThread(Job(boost::bind(&BitmapManager::decoderMain, theManager)));
    });
    return *theManager;
}

void startBitmapLoader()
{
    BitmapManager::instance();
}

BitmapManager::BitmapManager() : installedFolder_(getModuleFolder()) {}

void BitmapManager::setInstalledFolder(const std::wstring& folder)
{
    Guard guard(mutex_);
    installedFolder_ = folder;
}

std::wstring BitmapManager::installedFolder()
{
    Guard guard(mutex_);
    return installedFolder_;
}

size_t BitmapManager::inFlightCount()
{
    Guard guard(mutex_);
    return inFlight_.size();
}

void BitmapManager::setMaxCacheBytes(size_t bytes)
{
    Guard guard(mutex_);
    maxCacheBytes_ = bytes;
    trimToBound();
}

size_t BitmapManager::maxCacheBytes()
{
    Guard guard(mutex_);
    return maxCacheBytes_;
}

size_t BitmapManager::cacheBytes()
{
    Guard guard(mutex_);
    return cacheBytes_;
}

size_t BitmapManager::releasedCount()
{
    Guard guard(mutex_);
    return smallList_.size() + largeList_.size();
}

size_t BitmapManager::pendingCount()
{
    Guard guard(mutex_);
    return pending_.size();
}

BitmapRef BitmapManager::load(const std::wstring& url, int fitWidth, int fitHeight)
{
    // One missing side means the full size: a fit of (0, 200) becomes (0, 0) and shares the entry
    // of the unfitted bitmap.
    if (fitWidth <= 0 || fitHeight <= 0)
        fitWidth = fitHeight = 0;
    const UrlKey key(url, std::make_pair(fitWidth, fitHeight));
    Guard guard(mutex_);
    const auto found = urlMap_.find(key);
    if (found != urlMap_.end()) {
        Bitmap* bitmap = found->second;
        if (bitmap->inLru_) {
            // Which list holds it is not recorded, so it is removed from both; where it is absent
            // nothing happens. If it stayed listed, eviction could delete a bitmap in use.
            smallList_.remove(bitmap);
            largeList_.remove(bitmap);
            bitmap->inLru_ = false;
        }
        return BitmapRef(bitmap);
    }
    Bitmap* bitmap = new Bitmap(url, fitWidth, fitHeight);
    urlMap_[key] = bitmap;
    // Only the entry that makes the queue non-empty posts a pump. Later ones are reached by that
    // pump, or by those that follow when a download slot becomes free.
    if (pending_.empty())
        ThreadQueue::getInstance()->post(boost::bind(&BitmapManager::runPump, this));
    pending_.push_front(bitmap);
    return BitmapRef(bitmap);
}

BitmapRef BitmapManager::loadBundled(const std::wstring& name)
{
    Guard guard(mutex_);
    const auto found = installed_.find(name);
    if (found != installed_.end())
        return found->second;
    const Vec2 unlimited(FLT_MAX, FLT_MAX);
    Vec2 size;
    int stride = 0;
    uint32_t* pixels = decodeImageFromFile(size, installedFolder_ + L"/" + name, unlimited, stride);
    BitmapRef bitmap;
    if (pixels) {
        bitmap = Bitmap::fromPixels(pixels, static_cast<int>(size.x), static_cast<int>(size.y),
                                    stride);
        bitmap->bufferRows_ = Bitmap::decodedBufferRows(size, stride);
    }
    // A null result is stored as well, so a file that failed is not decoded again. The map's
    // reference keeps a good one from being recycled.
    installed_[name] = bitmap;
    return bitmap;
}

void BitmapManager::addRef(Bitmap* bitmap)
{
    Guard guard(mutex_);
    ++bitmap->refCount_;
}

void BitmapManager::recount(Bitmap* bitmap)
{
    Guard guard(mutex_);
    if (bitmap->url_.empty() || bitmap->state_ == Bitmap::New)
        return;
    const auto found =
        urlMap_.find(UrlKey(bitmap->url_, std::make_pair(bitmap->fitWidth_, bitmap->fitHeight_)));
    if (found == urlMap_.end() || found->second != bitmap)
        return;
    // The old share leaves before the new one goes in: with a total of 10 MB, a bitmap growing
    // from 2 MB to 4 MB gives 12 MB. The min keeps the unsigned total from wrapping below zero.
    cacheBytes_ -= std::min(cacheBytes_, bitmap->countedBytes_);
    bitmap->countedBytes_ = bitmap->byteCost();
    cacheBytes_ += bitmap->countedBytes_;
    trimToBound();
}

void BitmapManager::release(Bitmap* bitmap)
{
    Guard guard(mutex_);
    if (--bitmap->refCount_ == 0)
        recycle(bitmap);
}

void BitmapManager::runPump()
{
    Guard guard(mutex_);
    pump();
}

// Takes the oldest request from the back until six downloads are in flight or nothing waits. One
// that cannot be created or started uses no slot. Needs the lock and the program's thread, since a
// failure emits loaded from here.
void BitmapManager::pump()
{
    while (!pending_.empty() && inFlight_.size() < maxInFlight) {
        Bitmap* bitmap = pending_.back();
        pending_.pop_back();
        // The loader reads local images too (the local-folder feed); which
        // documents may name local files is decided by their readers.
        HttpRequest* request = HttpRequest::create(L"GET", bitmap->url_, true);
        if (request) {
            request->setListener(bitmap);
            // A picture is a download the user waits for: a large one on a
            // slow link may take longer than a document, and only a transfer
            // that stops moving is cut.
            request->setDeadline(0);
            if (equalsIgnoreCase(Url(bitmap->url_).getSiteName(), kSmugMugSite))
                request->addHeader(L"Referer", kSmugMugReferer);
            if (request->start()) {
                bitmap->request_ = request;
                inFlight_.insert(bitmap);
                continue;
            }
            request->release();
        }
        notePictureFailure(bitmap->url_, L"the address cannot be fetched");
        // Set before the signal, so a listener that drops the last reference leaves a failed
        // bitmap, which recycle keeps, and not a new one, which it deletes.
        bitmap->state_ = Bitmap::Failed;
        bitmap->loaded(bitmap);
    }
}

void BitmapManager::downloadComplete(Bitmap* bitmap, HttpRequest* request)
{
    Guard guard(mutex_);
    bitmap->downloadProgress_ = 1.0f;
    int32_t status = 0;
    // Statuses 200 and 0 go on to the decoder; any other, or none, is a failure.
    if (!request->statusCode(status) || (status != 200 && status != 0)) {
        const std::wstring reason = request->failureReason();
        // The request is done with; a failed bitmap never downloads again.
        bitmap->request_ = nullptr;
        request->release();
        inFlight_.erase(bitmap);
        if (!pending_.empty())
            pump();
        notePictureFailure(bitmap->url_, startsWithIgnoreCase(bitmap->url_, L"file:")
                                             ? std::wstring(L"the file cannot be read")
                                             : HttpRequest::failureCause(bitmap->answeredStatus_, reason));
        bitmap->state_ = Bitmap::Failed;
        bitmap->loaded(bitmap);
        return;
    }
    const bool wasEmpty = decodeQueue_.empty();
    // Unseen by idle waits from here until its result is on the program's
    // queue: a viewer waited for would otherwise look settled without it.
    beginHandedWork();
    // This reference keeps the bitmap, its request and the response body in place for the decoder,
    // even if every user lets go meanwhile. The bitmap also stays in inFlight_, so its slot is
    // held until handBack.
    decodeQueue_.push_front(BitmapRef(bitmap));
    if (wasEmpty)
        decoderWake_.notify_one();
}

void BitmapManager::decoderMain()
{
    boost::unique_lock<boost::recursive_mutex> guard(mutex_);
    for (;;) {
        while (decodeQueue_.empty())
            decoderWake_.wait(guard);
        BitmapRef bitmap = decodeQueue_.front();
        decodeQueue_.pop_front();
        guard.unlock();
        decode(bitmap.get());
        guard.lock();
        // An earlier hand-back still queued takes this one too.
        if (doneQueue_.empty())
            ThreadQueue::getInstance()->post(boost::bind(&BitmapManager::handBack, this));
        // The lock is held from here until the local reference is gone, so the last reference is
        // not dropped on this thread.
        doneQueue_.push_back(bitmap);
        endHandedWork();
    }
}

// Runs without the lock. The result starts as Failed, so each early return hands back a failure.
// On a 1920 by 1080 monitor with a maximum of 2048 the limit is 1920 by 1080; a fit of 200 by 150
// narrows it to 200 by 150.
void BitmapManager::decode(Bitmap* bitmap)
{
    // Only this thread touches the decode result while the bitmap is in the
    // pipeline, and nothing touches the finished request's body.
    bitmap->decodedState_ = Bitmap::Failed;
    const std::vector<char>& body =
        static_cast<const HttpRequest*>(bitmap->request_)->responseBody();
    if (body.empty())
        return;
    Vec2 limit(FLT_MAX, FLT_MAX);
    if (!bitmap->url_.empty()) {
        const Rect monitor = Screen::forPrimaryMonitor()->frame();
        const float maxSize = static_cast<float>(maxDecodeSize_.load());
        limit = Vec2(std::min(monitor.width, maxSize), std::min(monitor.height, maxSize));
        // A fitted bitmap is decoded near the size it is drawn at (JPEG
        // decodes scaled), never above the full limit.
        if (bitmap->fitWidth_ > 0)
            limit = Vec2(std::min(limit.x, static_cast<float>(bitmap->fitWidth_)),
                         std::min(limit.y, static_cast<float>(bitmap->fitHeight_)));
    }
    Vec2 size;
    int stride = 0;
    uint32_t* pixels = decodeImageFromMemory(size, reinterpret_cast<const uint8_t*>(body.data()),
                                             body.size(), limit, stride);
    if (!pixels)
        return;
    bitmap->decodedPixels_ = pixels;
    bitmap->decodedWidth_ = size.x;
    bitmap->decodedHeight_ = size.y;
    bitmap->decodedStride_ = stride;
    bitmap->decodedState_ = Bitmap::Loaded;
}

void BitmapManager::handBack()
{
    Guard guard(mutex_);
    std::vector<BitmapRef> done;
    // Taking the whole queue leaves it empty, so the decoder's next result posts a new hand-back.
    done.swap(doneQueue_);
    for (const BitmapRef& bitmap : done) {
        bitmap->publishDecode();
        // This is the bitmap's first count: recount skips New ones, so nothing is added twice.
        bitmap->countedBytes_ = bitmap->byteCost();
        cacheBytes_ += bitmap->countedBytes_;
        if (bitmap->state_ == Bitmap::Loaded || bitmap->state_ == Bitmap::Failed) {
            if (bitmap->request_) {
                bitmap->request_->release();
                bitmap->request_ = nullptr;
            }
            inFlight_.erase(bitmap.get());
            if (bitmap->state_ == Bitmap::Failed)
                notePictureFailure(bitmap->url_, L"the data is not a picture the viewer can read");
            bitmap->loaded(bitmap.get());
        }
    }
    // These may be the last references. Such bitmaps enter a released list now, where trimToBound
    // can reach them.
    done.clear();
    trimToBound();
    if (!pending_.empty())
        pump();
}

// Sorts an unreferenced bitmap by its state. One waiting for its decode does not get here, because
// the decode queue still holds a reference.
void BitmapManager::recycle(Bitmap* bitmap)
{
    switch (bitmap->state_) {
    case Bitmap::New: {
        const auto queued = std::find(pending_.begin(), pending_.end(), bitmap);
        if (queued != pending_.end())
            pending_.erase(queued);
        if (inFlight_.erase(bitmap)) {
            bitmap->request_->release();
            bitmap->request_ = nullptr;
            // Posted and not called, because release may come from another thread while pump emits
            // signals.
            ThreadQueue::getInstance()->post(boost::bind(&BitmapManager::runPump, this));
        }
        forgetUrl(bitmap);
        postDelete(bitmap);
        break;
    }
    case Bitmap::Loaded: {
        const bool small = std::max(bitmap->width_, bitmap->height_) <= smallListSide;
        std::list<Bitmap*>& list = small ? smallList_ : largeList_;
        if (list.size() >= (small ? smallListCapacity : largeListCapacity))
            evict(list);
        list.push_front(bitmap);
        bitmap->inLru_ = true;
        bitmap->releasedAt_ = ++releaseCount_;
        trimToBound();
        break;
    }
    default:
        // A failed bitmap stays registered, so its URL is never fetched again.
        break;
    }
}

// After this the URL loads as a fresh bitmap. It has to come before the deletion, or the map would
// keep a dangling pointer.
void BitmapManager::forgetUrl(Bitmap* bitmap)
{
    if (bitmap->url_.empty())
        return;
    const auto found =
        urlMap_.find(UrlKey(bitmap->url_, std::make_pair(bitmap->fitWidth_, bitmap->fitHeight_)));
    if (found != urlMap_.end() && found->second == bitmap) {
        urlMap_.erase(found);
        // Only bitmaps handed back by the decoder were counted.
        cacheBytes_ -= std::min(cacheBytes_, bitmap->countedBytes_);
        bitmap->countedBytes_ = 0;
    }
}

// The list must not be empty; its back holds the bitmap released longest ago.
void BitmapManager::evict(std::list<Bitmap*>& list)
{
    Bitmap* evicted = list.back();
    list.pop_back();
    evicted->inLru_ = false;
    forgetUrl(evicted);
    postDelete(evicted);
}

// Both lists are in release order, so comparing their backs finds the oldest: with 12 at the small
// list's back and 9 at the large one's, the large list loses its bitmap. With both lists empty the
// total may stay over the bound.
void BitmapManager::trimToBound()
{
    while (cacheBytes_ > maxCacheBytes_ && !(smallList_.empty() && largeList_.empty())) {
        if (smallList_.empty())
            evict(largeList_);
        else if (largeList_.empty())
            evict(smallList_);
        else
            evict(smallList_.back()->releasedAt_ < largeList_.back()->releasedAt_ ? smallList_
                                                                                 : largeList_);
    }
}

// Deletion waits for the program's thread: code further up the stack may still hold the pointer,
// and the destructor also deletes the texture.
void BitmapManager::postDelete(Bitmap* bitmap)
{
    ThreadQueue::getInstance()->post([bitmap] { delete bitmap; });
}

} // namespace tesvara
