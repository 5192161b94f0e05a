#pragma once

#include "core/utils/HttpRequest.h"
#include "core/utils/sigslot.h"
#include "render/Geometry.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace tesvara {

class Bitmap;
class BitmapTexture;

typedef boost::intrusive_ptr<Bitmap> BitmapRef;

// The one image type: premultiplied 32-bit pixels (bytes B, G, R, A, the word
// 0xAARRGGBB) with a size, a load state and a `loaded` signal, shared by
// reference counting. Bitmaps of web images come from Bitmap::load and arrive
// asynchronously through the BitmapManager; the program's thread sees their
// pixels, size and state change only when `loaded` is emitted.
class Bitmap : public HttpRequest::Listener {
public:
    enum State { New = 0, Loaded = 2, Failed = 3 };

    // Emitted once a download ends, loaded or failed; program's thread only.
    sigslot::signal1<Bitmap*> loaded;

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // The one bitmap of the URL: an existing one (taken out of its released
    // list when it is there, whatever its state) or a new one queued for
    // download. "file://" URLs are read from the local disk.
    static BitmapRef load(const std::wstring& url);
    // The same picture decoded to fit (maxWidth, maxHeight), never enlarged:
    // a bitmap of its own, apart from the one decoded at the full size. For
    // pictures only ever drawn that small, such as the wall's thumbnails.
    static BitmapRef load(const std::wstring& url, int maxWidth, int maxHeight);
    // An image installed beside the module, decoded once at full size and
    // kept for the process; null when it cannot be decoded, now and later.
    static BitmapRef loadBundled(const std::wstring& name);
    // A loaded bitmap that takes over a buffer from allocatePixels (or
    // malloc) with the given stride.
    static BitmapRef fromPixels(uint32_t* pixels, int width, int height, int stride);
    // A loaded bitmap with a zero-filled buffer.
    static BitmapRef create(int width, int height);
    // An opaque grey background: a vertical gradient from `top` to `bottom`
    // (fractions 0 to 1) with dithering noise spread by error-diffusion
    // weights. Null for an empty size. (ImageGenerator.cc)
    static BitmapRef createGreyGradient(float width, float height, float top, float bottom);
    // The manager's maximum decode size (the OpenGL back end passes its
    // maximum texture size).
    static void setMaxDecodeSize(int size);

    // The pixel allocator of every bitmap buffer: in software rendering both
    // sides are rounded up to powers of two. Null for an empty or oversized
    // request. The buffer is freed with std::free. outRows receives the rows
    // the buffer has.
    static uint32_t* allocatePixels(int width, int height, bool zeroFill, int& outStride,
                                    int* outRows = nullptr);

    // Copies `height` rows of `width` pixels from `source`, whose rows are
    // `sourceStride` pixels apart (0: the bitmap's own stride), then has the
    // texture upload them again.
    void setPixels(const uint32_t* source, int sourceStride);
    // Zero-fills the whole buffer.
    void clearPixels();

    void addRef();
    // The last release recycles the bitmap (see BitmapManager).
    void release();

    // The bitmap of this bitmap's URL, null without a URL. It is kept only
    // when it is another bitmap: this bitmap's own reference is never stored
    // in itself, which would keep it alive for the rest of the process.
    BitmapRef urlBitmap();

    // References held; changed only under the manager's lock.
    uint32_t refCount() const { return refCount_; }
    // Empty for bitmaps made from pixels or installed files.
    const std::wstring& url() const { return url_; }
    // Null until loaded; freed with the bitmap.
    uint32_t* pixels() const { return pixels_; }
    float width() const { return width_; }
    float height() const { return height_; }
    // Pixels per row of the buffer, at least the width.
    int stride() const { return stride_; }
    int state() const { return state_; }
    // The download while it runs and until its decode is handed back.
    HttpRequest* request() const { return request_; }
    // 0 to 1. (Named apart from the listener operation `progress`.)
    float downloadProgress() const { return downloadProgress_; }
    // The bitmap sits in one of the manager's released-bitmap lists.
    bool inLru() const { return inLru_; }
    // Its texture on the window that drew it first; owned. Set by that
    // window's back end, and cleared when the window lets its textures go.
    BitmapTexture* texture() const { return texture_; }
    void setTexture(BitmapTexture* texture);
    // A made bitmap posing as one in another load state.
    void setStateForTesting(int state) { state_ = state; }

    // Rows the pixel buffer has; with the stride, the size it was allocated
    // with, which stays when the software flag changes later.
    int bufferRows() const { return bufferRows_; }
    // Bytes of the pixel buffer (stride by rows, four bytes a pixel).
    size_t pixelBytes() const;
    // Everything the bitmap costs: its buffer and its texture's own copy.
    size_t byteCost() const;
    // The size a URL bitmap is decoded to fit; (0, 0) for the full size
    // (the monitor, at most the manager's maximum decode size).
    int fitWidth() const { return fitWidth_; }
    int fitHeight() const { return fitHeight_; }

    // HttpRequest::Listener, program's thread.
    void progress(HttpRequest* request) override;
    void stateChanged(HttpRequest* request) override;

private:
    friend class BitmapManager;

    explicit Bitmap(const std::wstring& url, int fitWidth = 0, int fitHeight = 0);
    ~Bitmap();

    // Moves the decoder's result into the bitmap (program's thread, lock held).
    void publishDecode();
    // Rows of a buffer the image decoder made for a picture of `size` with
    // `stride` pixels per row.
    static int decodedBufferRows(const Vec2& size, int stride);

    uint32_t refCount_ = 0;
    const std::wstring url_;
    uint32_t* pixels_ = nullptr;
    float width_ = 0.0f;
    float height_ = 0.0f;
    int stride_ = 0;
    int state_ = New;
    HttpRequest* request_ = nullptr;
    // The status the server answered the download with; 0 before an answer.
    int32_t answeredStatus_ = 0;
    float downloadProgress_ = 0.0f;
    bool inLru_ = false;
    BitmapTexture* texture_ = nullptr;
    BitmapRef urlBitmap_;
    const int fitWidth_;
    const int fitHeight_;
    // When the bitmap entered a released list, in the manager's count.
    uint64_t releasedAt_ = 0;
    // Rows the buffer really has: height, or more in software rendering.
    int bufferRows_ = 0;
    // The bytes the manager counts for the bitmap against its budget.
    size_t countedBytes_ = 0;

    // What the decoder thread produced, published on the program's thread
    // when the decode is handed back. Touched by the decoder only while the
    // bitmap is in the decode pipeline.
    uint32_t* decodedPixels_ = nullptr;
    float decodedWidth_ = 0.0f;
    float decodedHeight_ = 0.0f;
    int decodedStride_ = 0;
    int decodedState_ = New;
};

inline void intrusive_ptr_add_ref(Bitmap* bitmap)
{
    bitmap->addRef();
}

inline void intrusive_ptr_release(Bitmap* bitmap)
{
    bitmap->release();
}

} // namespace tesvara
