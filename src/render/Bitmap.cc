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

Bitmap::Bitmap(const std::wstring& url_, int fitWidth, int fitHeight)
    : url(url_), fitWidth_(fitWidth), fitHeight_(fitHeight)
{
}

Bitmap::~Bitmap()
{
    if (request)
        request->release();
    // The texture first: a back end may still read the pixels through it.
    delete texture;
    std::free(pixels);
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
    bitmap->pixels = pixels;
    bitmap->width = static_cast<float>(width);
    bitmap->height = static_cast<float>(height);
    bitmap->stride = stride;
    // The allocator's layout in the current rendering mode.
    bitmap->bufferRows_ =
        isSoftwareRendering() && height > 0 ? static_cast<int>(nextPowerOfTwo(height)) : height;
    bitmap->state = Loaded;
    bitmap->downloadProgress = 1.0f;
    return BitmapRef(bitmap);
}

BitmapRef Bitmap::create(int width, int height)
{
    int stride = 0;
    int rows = 0;
    uint32_t* pixels = allocatePixels(width, height, true, stride, &rows);
    BitmapRef bitmap = fromPixels(pixels, width, height, stride);
    bitmap->bufferRows_ = rows;
    return bitmap;
}

void Bitmap::setMaxDecodeSize(int size)
{
    BitmapManager::instance().setMaxDecodeSize(size);
}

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
    if (!pixels || stride <= 0 || bufferRows_ <= 0)
        return 0;
    return static_cast<size_t>(stride) * static_cast<size_t>(bufferRows_) * sizeof(uint32_t);
}

void Bitmap::setPixels(const uint32_t* source, int sourceStride)
{
    const int rowPixels = static_cast<int>(width);
    const int rows = static_cast<int>(height);
    if (!pixels || !source || rowPixels <= 0 || rows <= 0)
        return;
    if (sourceStride == 0)
        sourceStride = stride;
    // The bitmap's own buffer, drawn into in place: only the upload is due.
    if (source == pixels && sourceStride == stride) {
        if (texture)
            texture->invalidate();
        return;
    }
    if (sourceStride == rowPixels && stride == rowPixels) {
        std::memcpy(pixels, source, static_cast<size_t>(rowPixels) * rows * sizeof(uint32_t));
    } else {
        for (int y = 0; y < rows; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * stride,
                        source + static_cast<size_t>(y) * sourceStride,
                        static_cast<size_t>(rowPixels) * sizeof(uint32_t));
    }
    if (texture)
        texture->invalidate();
}

void Bitmap::clearPixels()
{
    if (!pixels || !(width > 0.0f) || !(height > 0.0f))
        return;
    std::memset(pixels, 0, static_cast<size_t>(stride) * bufferRows_ * sizeof(uint32_t));
}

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
    if (url.empty())
        return BitmapRef();
    if (urlBitmap_)
        return urlBitmap_;
    BitmapRef bitmap = BitmapManager::instance().load(url, fitWidth_, fitHeight_);
    if (bitmap.get() != this)
        urlBitmap_ = bitmap;
    return bitmap;
}

void Bitmap::progress(HttpRequest* request_)
{
    const int32_t total = request_->contentLength();
    // Without an announced length the bar waits for the end of the download.
    if (total > 0)
        downloadProgress =
            std::min(1.0f, static_cast<float>(request_->bytesReceived()) / static_cast<float>(total));
}

void Bitmap::stateChanged(HttpRequest* request_)
{
    if (request_->state() != HttpRequest::Complete)
        return;
    BitmapManager::instance().downloadComplete(this, request_);
}

void Bitmap::publishDecode()
{
    if (decodedState_ == Loaded) {
        std::free(pixels);
        pixels = decodedPixels_;
        decodedPixels_ = nullptr;
        width = decodedWidth_;
        height = decodedHeight_;
        stride = decodedStride_;
        bufferRows_ = decodedBufferRows(Vec2(width, height), stride);
        state = Loaded;
    } else {
        state = Failed;
    }
}

} // namespace tesvara
