#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::shim {

class ImageReader;

// An encoded image whose format and size are known from its header and
// whose pixels are decoded when it is drawn, at the size it is drawn at.
class Image {
public:
    // Null when the data starts with no known format or its header does
    // not read. The bytes are not copied: they must outlive the image.
    static std::unique_ptr<Image> fromMemory(const uint8_t* bytes, size_t size);
    // A regular file of at most maxFileSize bytes, read whole.
    static std::unique_ptr<Image> fromFile(const std::string& path);

    static const size_t maxFileSize = size_t(256) << 20;

    // How many images were read from memory in this process: the pictures a
    // program fetched or downloaded, not the files it has installed. A
    // driver of the program tells from it whether it got any picture.
    static uint64_t readFromMemoryCount();

    int width() const { return width_; }
    int height() const { return height_; }

    // Decodes and draws the whole image resampled to (width, height) at the
    // top-left of a premultiplied B, G, R, A buffer with `stride` pixels per
    // row. False, with the buffer untouched, when the pixels cannot be decoded
    // or their decode would exceed the image size cap.
    bool draw(uint32_t* target, int stride, int width, int height) const;

private:
    Image() {}

    static std::unique_ptr<Image> parse(const uint8_t* bytes, size_t size);

    const ImageReader* reader_ = nullptr;
    std::vector<uint8_t> owned_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace tesvara::shim
