/*
 * Keeps a bitmap's pixels in an OpenGL texture that belongs to one window. The constructor
 * allocates power-of-two storage and uploads the image; invalidate uploads again into the same
 * storage. Both bind name_ for the upload and then have the window restore its own binding.
 * invalidate and the destructor first test the base's window pointer, because owner_ is never
 * cleared and may point to a window that is gone.
 */
#include "platform/win/BitmapTextureWinGL.h"

#include "platform/win/BitmapTexturePixo.h"
#include "platform/win/WindowWinGL.h"
#include "render/Bitmap.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace tesvara {

BitmapTextureWinGL::BitmapTextureWinGL(WindowWinGL* window_, Bitmap* bitmap_) : BitmapTexture(window_, bitmap_), owner_(window_)
{
    const int imageWidth = static_cast<int>(bitmap->width());
    const int imageHeight = static_cast<int>(bitmap->height());
    imageArea_.set(0.0f, 0.0f, static_cast<float>(imageWidth), static_cast<float>(imageHeight));
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Null data allocates the storage without content; upload then fills just the image's part.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureSide(bitmap->width()), textureSide(bitmap->height()), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    upload();
    window_->restoreBoundTexture();
}

BitmapTextureWinGL::~BitmapTextureWinGL()
{
    if (!name_ || !window)
        return;
    // The base forgets the window when that goes without releasing.
    WindowWinGL* owner = owner_;
    // GL unbinds a texture when it is deleted, so the window must stop counting this bitmap as
    // bound.
    owner->forgetBoundBitmap(bitmap);
    OpenGLContextScope scope(owner);
    if (scope.active())
        glDeleteTextures(1, &name_);
}

void BitmapTextureWinGL::invalidate()
{
    if (!name_ || !window)
        return;
    // The base forgets the window when that goes without releasing.
    WindowWinGL* owner = owner_;
    OpenGLContextScope scope(owner);
    if (!scope.active())
        return;
    glBindTexture(GL_TEXTURE_2D, name_);
    upload();
    owner->restoreBoundTexture();
}

void BitmapTextureWinGL::upload()
{
    const int imageWidth = static_cast<int>(bitmap->width());
    const int imageHeight = static_cast<int>(bitmap->height());
    if (!bitmap->pixels() || imageWidth <= 0 || imageHeight <= 0)
        return;
    // Rows lie `stride` pixels apart: buffers of the software flag are
    // wider than the image.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap->stride());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, imageWidth, imageHeight, GL_BGRA, GL_UNSIGNED_BYTE, bitmap->pixels());
    // This is context state: left set, it would skew the next upload of another width. 0 means
    // rows as wide as the image.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace tesvara
