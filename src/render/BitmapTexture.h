#pragma once

namespace tesvara {

class Bitmap;
class Window;

// The GPU copy of one bitmap on one window, made by the window's back end on
// the bitmap's first draw and owned by the bitmap.
class BitmapTexture {
public:
    Window* window = nullptr; // not owned
    Bitmap* bitmap = nullptr; // not owned; the bitmap owns the texture

    // Uploads the bitmap's pixels again.
    virtual void invalidate() = 0;
    virtual ~BitmapTexture() {}
};

} // namespace tesvara
