/*
 * Holds the pixels, size and load state of one image, and passes URL lookups and reference
 * counting on to the BitmapManager. Pixel buffers come from malloc or calloc, belong to the bitmap
 * once handed over, and go back with free. For a web image the request calls progress and
 * stateChanged, the decoder thread fills the decoded fields, and publishDecode then moves them
 * into the visible ones.
 */
#include "render/Bitmap.h"

#include "render/BitmapManager.h"
#include "render/BitmapTexture.h"
#include "render/SoftwareRendering.h"

#include <boost/thread/locks.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tesvara {

Bitmap::Bitmap(const std::wstring& url, int fitWidth, int fitHeight)
    : url_(url), fitWidth_(fitWidth), fitHeight_(fitHeight)
{
}

Bitmap::~Bitmap()
{
    if (request_)
        request_->release();
    // The texture first: a back end may still read the pixels through it.
    delete texture_;
    std::free(pixels_);
    // Non-null only when a decoded picture was never published; free ignores null.
    std::free(decodedPixels_);
}

BitmapRef Bitmap::load(const std::wstring& url)
{
    return BitmapManager::instance().load(url);
}

BitmapRef Bitmap::load(const std::wstring& url, int maxWidth, int maxHeight)
{
    return BitmapManager::instance().load(url, maxWidth, maxHeight);
}

BitmapRef Bitmap::loadBundled(const std::wstring& name)
{
    return BitmapManager::instance().loadBundled(name);
}

BitmapRef Bitmap::fromPixels(uint32_t* pixels, int width, int height, int stride)
{
    Bitmap* bitmap = new Bitmap(std::wstring());
    bitmap->pixels_ = pixels;
    bitmap->width_ = static_cast<float>(width);
    bitmap->height_ = static_cast<float>(height);
    bitmap->stride_ = stride;
    // The allocator's layout in the current rendering mode.
    bitmap->bufferRows_ =
        isSoftwareRendering() && height > 0 ? static_cast<int>(nextPowerOfTwo(height)) : height;
    bitmap->state_ = Loaded;
    bitmap->downloadProgress_ = 1.0f;
    return BitmapRef(bitmap);
}

// For an empty size allocatePixels gives null and stride 0, and the result is still a bitmap in
// the Loaded state, with null pixels.
BitmapRef Bitmap::create(int width, int height)
{
    int stride = 0;
    int rows = 0;
    uint32_t* pixels = allocatePixels(width, height, true, stride, &rows);
    BitmapRef bitmap = fromPixels(pixels, width, height, stride);
    // The rows really allocated replace those fromPixels worked out from the software flag at that
    // moment.
    bitmap->bufferRows_ = rows;
    return bitmap;
}

void Bitmap::setMaxDecodeSize(int size)
{
    BitmapManager::instance().setMaxDecodeSize(size);
}

// In software rendering a 300 by 200 request becomes 512 by 256, so outStride is 512, outRows 256
// and the buffer 524288 bytes. The outputs are zeroed first, so a null result comes with stride 0
// and 0 rows.
uint32_t* Bitmap::allocatePixels(int width, int height, bool zeroFill, int& outStride,
                                 int* outRows)
{
    outStride = 0;
    if (outRows)
        *outRows = 0;
    if (width <= 0 || height <= 0)
        return nullptr;
    int64_t bufferWidth = width;
    int64_t bufferHeight = height;
    if (isSoftwareRendering()) {
        bufferWidth = nextPowerOfTwo(width);
        bufferHeight = nextPowerOfTwo(height);
    }
    // Rounding up can pass the int range, and both sides are handed out as int below.
    if (bufferWidth > INT_MAX || bufferHeight > INT_MAX)
        return nullptr;
    const size_t count = static_cast<size_t>(bufferWidth) * static_cast<size_t>(bufferHeight);
    uint32_t* pixels = static_cast<uint32_t*>(zeroFill ? std::calloc(count, sizeof(uint32_t))
                                                       : std::malloc(count * sizeof(uint32_t)));
    if (!pixels)
        return nullptr;
    outStride = static_cast<int>(bufferWidth);
    if (outRows)
        *outRows = static_cast<int>(bufferHeight);
    return pixels;
}

// A 300 by 200 picture with stride 512 was padded, so it has 256 rows; with stride 300 it counts
// as 200 rows.
int Bitmap::decodedBufferRows(const Vec2& size, int stride)
{
    // The decoder rounds both sides up together in software rendering; a
    // width that is already a power of two leaves that unknown, and then
    // only the rows of the picture are claimed.
    const int height = static_cast<int>(size.y);
    if (stride != static_cast<int>(size.x) && height > 0)
        return static_cast<int>(nextPowerOfTwo(height));
    return height;
}

size_t Bitmap::pixelBytes() const
{
    if (!pixels_ || stride_ <= 0 || bufferRows_ <= 0)
        return 0;
    return static_cast<size_t>(stride_) * static_cast<size_t>(bufferRows_) * sizeof(uint32_t);
}

size_t Bitmap::byteCost() const
{
    return pixelBytes() + (texture_ ? texture_->byteSize() : 0);
}

// Takes the pointer without deleting the texture held before. The recount may push the byte total
// over its bound and so evict released bitmaps.
void Bitmap::setTexture(BitmapTexture* texture)
{
    texture_ = texture;
    // Only URL bitmaps are counted, and they exist only with the manager.
    if (!url_.empty())
        BitmapManager::instance().recount(this);
}

void Bitmap::setPixels(const uint32_t* source, int sourceStride)
{
    const int rowPixels = static_cast<int>(width_);
    const int rows = static_cast<int>(height_);
    if (!pixels_ || !source || rowPixels <= 0 || rows <= 0)
        return;
    if (sourceStride == 0)
        sourceStride = stride_;
    // The bitmap's own buffer, drawn into in place: only the upload is due.
    if (source == pixels_ && sourceStride == stride_) {
        if (texture_)
            texture_->invalidate();
        return;
    }
    if (sourceStride == rowPixels && stride_ == rowPixels) {
        std::memcpy(pixels_, source, static_cast<size_t>(rowPixels) * rows * sizeof(uint32_t));
    } else {
        // Only the picture's width is copied per row, so the padding between width and stride
        // keeps its old content.
        for (int y = 0; y < rows; ++y)
            std::memcpy(pixels_ + static_cast<size_t>(y) * stride_,
                        source + static_cast<size_t>(y) * sourceStride,
                        static_cast<size_t>(rowPixels) * sizeof(uint32_t));
    }
    if (texture_)
        texture_->invalidate();
}

void Bitmap::clearPixels()
{
    if (!pixels_ || !(width_ > 0.0f) || !(height_ > 0.0f))
        return;
    std::memset(pixels_, 0, static_cast<size_t>(stride_) * bufferRows_ * sizeof(uint32_t));
}

// The count changes under the manager's lock because load may revive a bitmap that the last
// release has just put in a released list.
void Bitmap::addRef()
{
    BitmapManager::instance().addRef(this);
}

void Bitmap::release()
{
    BitmapManager::instance().release(this);
}

BitmapRef Bitmap::urlBitmap()
{
    if (url_.empty())
        return BitmapRef();
    if (urlBitmap_)
        return urlBitmap_;
    BitmapRef bitmap = BitmapManager::instance().load(url_, fitWidth_, fitHeight_);
    if (bitmap.get() != this)
        urlBitmap_ = bitmap;
    return bitmap;
}

// With 30000 of 120000 bytes received the value is 0.25; the cap holds it at 1 when more arrives
// than was announced.
void Bitmap::progress(HttpRequest* download)
{
    const int32_t total = download->contentLength();
    // Without an announced length the bar waits for the end of the download.
    if (total > 0)
        downloadProgress_ =
            std::min(1.0f, static_cast<float>(download->bytesReceived()) / static_cast<float>(total));
}

void Bitmap::stateChanged(HttpRequest* download)
{
    // A failed download ends as "not found" whatever the server said; its
    // own answer is the cause worth naming.
    if (download->state() == HttpRequest::HeadersReceived)
        download->statusCode(answeredStatus_);
    if (download->state() != HttpRequest::Complete)
        return;
    BitmapManager::instance().downloadComplete(this, download);
}

// Ownership of the decoded buffer moves here, and clearing decodedPixels_ keeps the destructor
// from freeing the same memory twice. After a failed decode the pixels and size stay as they were.
void Bitmap::publishDecode()
{
    if (decodedState_ == Loaded) {
        std::free(pixels_);
        pixels_ = decodedPixels_;
        decodedPixels_ = nullptr;
        width_ = decodedWidth_;
        height_ = decodedHeight_;
        stride_ = decodedStride_;
        bufferRows_ = decodedBufferRows(Vec2(width_, height_), stride_);
        state_ = Loaded;
    } else {
        state_ = Failed;
    }
}

} // namespace tesvara
