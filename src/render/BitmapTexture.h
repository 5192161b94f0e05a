#pragma once

#include <cstddef>

namespace tesvara {

class Bitmap;
class Window;

// The copy of one bitmap on one window, made by the window's back end the
// first time it draws the bitmap and owned by the bitmap. Back ends derive
// their own forms: a power-of-two texture holding the image at its top-left,
// so that a TexQuad in bitmap pixels (u, v) is used as (u / texture width,
// v / texture height).
class BitmapTexture {
public:
    // The window that made the texture; null once that window has gone (or
    // for a texture made without one).
    Window* window;
    // The bitmap it copies; not owned (the bitmap owns the texture).
    Bitmap* bitmap;

    // Enters the bitmap in the window's texture set.
    BitmapTexture(Window* window, Bitmap* bitmap);
    BitmapTexture(const BitmapTexture&) = delete;
    BitmapTexture& operator=(const BitmapTexture&) = delete;

    // Uploads the bitmap's pixels again.
    virtual void invalidate() = 0;
    // Bytes of process memory the texture holds beyond the bitmap's own
    // buffer (a padded copy); counted with the bitmap against the loader's
    // budget.
    virtual size_t byteSize() const { return 0; }
    // Takes the bitmap out of the window's texture set.
    virtual ~BitmapTexture();
};

} // namespace tesvara
