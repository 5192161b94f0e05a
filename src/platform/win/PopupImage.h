#pragma once

// An image of a popup window, read from the module's folder once, on first
// use, and drawn scaled to the size asked for. An image that cannot be read
// draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tesvara {

namespace shim {
class Image;
}

class PopupImage {
public:
    // The file name beside the module (Plugin::resourcePath).
    explicit PopupImage(const wchar_t* name);
    ~PopupImage();
    PopupImage(const PopupImage&) = delete;
    PopupImage& operator=(const PopupImage&) = delete;

    // 0 x 0 when it cannot be read.
    int width();
    int height();
    // Premultiplied blue, green, red, alpha pixels, width × height; false
    // when the image cannot be read or decoded.
    bool draw(int width, int height, std::vector<uint32_t>& pixels);

private:
    const shim::Image* image();

    const std::wstring name_;
    bool loaded_ = false;
    std::unique_ptr<shim::Image> image_;
};

// Blends premultiplied `top` (width × height) over `under` (a buffer
// `underWidth` pixels wide) at its top-left corner, inside both.
void blendOver(const std::vector<uint32_t>& top, int width, int height, std::vector<uint32_t>& under,
               int underWidth, int underHeight);

} // namespace tesvara
