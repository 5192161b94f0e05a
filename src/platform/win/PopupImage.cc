/*
 * Loads a popup's picture lazily and blends premultiplied pixels. The size queries and draw go
 * through image(), which reads the file on the first call and hands back the same result
 * afterwards, null included.
 */
#include "platform/win/PopupImage.h"

#include "core/utils/TextUtils.h"
#include "platform/shim/image/Image.h"
#include "platform/shim/msg/LayeredWindow.h"
#include "ui/viewer/Plugin.h"

#include <algorithm>

namespace tesvara {

PopupImage::PopupImage(const wchar_t* name) : name_(name) {}

PopupImage::~PopupImage() {}

const shim::Image* PopupImage::image()
{
    if (!loaded_) {
        // Set before the attempt, so a missing plugin, path or file is not tried again.
        loaded_ = true;
        if (Plugin* plugin = Plugin::instance()) {
            const std::wstring path = plugin->resourcePath(name_);
            if (!path.empty())
                image_ = shim::Image::fromFile(toUtf8(path));
        }
    }
    return image_.get();
}

int PopupImage::width()
{
    return image() ? image()->width() : 0;
}

int PopupImage::height()
{
    return image() ? image()->height() : 0;
}

bool PopupImage::draw(int width, int height, std::vector<uint32_t>& pixels)
{
    if (!image() || width <= 0 || height <= 0)
        return false;
    // Starts from transparent pixels; the second argument of draw is the row stride, here the
    // target width.
    pixels.assign(static_cast<size_t>(width) * height, 0);
    return image()->draw(pixels.data(), width, width, height);
}

void blendOver(const std::vector<uint32_t>& top, int width, int height, std::vector<uint32_t>& under,
               int underWidth, int underHeight)
{
    // A 10 x 4 top over an 8 x 6 under blends 8 pixels in each of 4 rows; each buffer keeps its
    // own stride.
    const int w = std::min(width, underWidth), h = std::min(height, underHeight);
    for (int y = 0; y < h; ++y)
        shim::blendPremultipliedOver(&top[static_cast<size_t>(y) * width], &under[static_cast<size_t>(y) * underWidth],
                                     static_cast<size_t>(w));
}

} // namespace tesvara
