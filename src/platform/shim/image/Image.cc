/*
 * Identifies an encoded image, keeps a pointer to its bytes, and decodes them anew on each draw.
 * fromMemory and fromFile both build the image through parse, which picks the reader and takes the
 * size from the header. draw then tries to decode straight into the caller's buffer and otherwise
 * decodes to a temporary image and resamples it.
 */
#include "platform/shim/image/Image.h"

#include "platform/shim/image/AreaScaler.h"
#include "platform/shim/image/ImageReader.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara::shim {

namespace {

std::atomic<uint64_t> readFromMemory{0};

bool readRegularFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Checked on the open descriptor, so the type and size belong to the very file that is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<uint64_t>(info.st_size) <= maxSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // A read may return fewer bytes than asked, hence the loop. Reaching the end before the
        // expected size counts as failure.
        while (ok && done < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (count > 0)
                done += static_cast<size_t>(count);
            else
                ok = false;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

std::unique_ptr<Image> Image::fromMemory(const uint8_t* bytes, size_t size)
{
    std::unique_ptr<Image> image = parse(bytes, size);
    // Counted here and not in parse, so that images from files are left out.
    if (image)
        ++readFromMemory;
    return image;
}

uint64_t Image::readFromMemoryCount()
{
    return readFromMemory.load();
}

std::unique_ptr<Image> Image::parse(const uint8_t* bytes, size_t size)
{
    const ImageReader* reader = ImageReader::find(bytes, size);
    int width = 0;
    int height = 0;
    if (!reader || !reader->readSize(bytes, size, width, height) || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<Image> image(new Image());
    // Not owned: find returns readers that live as long as the process.
    image->reader_ = reader;
    image->data_ = bytes;
    image->size_ = size;
    image->width_ = width;
    image->height_ = height;
    return image;
}

std::unique_ptr<Image> Image::fromFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, maxFileSize, bytes))
        return nullptr;
    std::unique_ptr<Image> image = parse(bytes.data(), bytes.size());
    if (image) {
        // Swapping keeps the buffer where it is, so data_ stays valid.
        image->owned_.swap(bytes);
    }
    return image;
}

bool Image::draw(uint32_t* target, int stride, int width, int height) const
{
    // The stride counts pixels here and is multiplied by 4 wherever bytes are needed.
    if (!target || width <= 0 || height <= 0 || stride < width)
        return false;
    if (width == width_ && height == height_) {
        // Without the copy: a full-size picture is its own decode.
        bool supported = false;
        const bool drawn = reader_->decodeInto(data_, size_, reinterpret_cast<uint8_t*>(target),
                                               static_cast<size_t>(stride) * 4, supported);
        // Once a reader supports direct decoding its result is final; a failure is not retried
        // through the slower path.
        if (supported)
            return drawn;
    }
    DecodedImage decoded;
    // The drawing size is passed as the minimum, so a reader that can decode scaled does less work
    // before the resampling.
    if (!reader_->decode(data_, size_, width, height, decoded))
        return false;
    AreaScaler::scale(decoded.pixels.data(), decoded.width, decoded.height,
                      static_cast<size_t>(decoded.width) * 4,
                      reinterpret_cast<uint8_t*>(target), width, height,
                      static_cast<size_t>(stride) * 4);
    return true;
}

} // namespace tesvara::shim
