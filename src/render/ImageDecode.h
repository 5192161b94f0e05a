#pragma once

// The platform's image decoder, used by the bitmap loader on its decoder
// thread; the platform defines it. Every result is a buffer from malloc (the
// caller frees it) of premultiplied 32-bit pixels, bytes B, G, R, A (the word
// 0xAARRGGBB), with the content at the top-left and the rest transparent
// black.

#include "render/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tesvara {

// Decodes an encoded image scaled by s = min(maxSize.x / width,
// maxSize.y / height, 1), never enlarged. outSize receives the content size
// (each side rounded, halves away from zero) and outWidth the buffer's row
// length in pixels; in software rendering both buffer sides are rounded up to
// powers of two. Null when the data cannot be decoded, when the content
// would be empty, or when the image exceeds the image size cap.
uint32_t* decodeImageFromMemory(Vec2& outSize, const uint8_t* bytes, size_t byteCount,
                                const Vec2& maxSize, int& outWidth);
// The same for a regular file.
uint32_t* decodeImageFromFile(Vec2& outSize, const std::wstring& path, const Vec2& maxSize,
                              int& outWidth);

// The bitmap loader tells the platform of each picture it could not get and
// why, in words; the platform keeps the first cause for whoever drives the
// program (a viewer that got none of its pictures is told apart from one
// that was given none).
void notePictureFailure(const std::wstring& url, const std::wstring& cause);

} // namespace tesvara
