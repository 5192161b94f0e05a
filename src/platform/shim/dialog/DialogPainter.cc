/*
 * Paints a list of items into an opaque 32-bit pixel buffer sized once by the constructor. Each
 * paint starts again from the background and draws the items in list order, so a later item covers
 * an earlier one. Boxes are built from clipped fills, and texts go through one FreeType face that
 * the whole process shares under a lock. When that face cannot be opened the text step returns
 * early and the boxes still appear.
 */
#include "platform/shim/dialog/DialogPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

namespace tesvara::shim {

namespace {

constexpr uint32_t kBackground = 0xFFF0F0F0;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
constexpr uint32_t kButtonPressed = 0xFFCCE4F7;
constexpr uint32_t kBorder = 0xFFADADAD;
constexpr uint32_t kAccent = 0xFF0078D7;
constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kShieldGold = 0xFFF2B600;

const char* const kFaceFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};

// One face for every dialog of the process; FreeType faces are not for
// several threads at once, hence the lock around each use.
struct SharedFace {
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

SharedFace& sharedFace()
{
    // Built once, on the first call, and never deleted. If FreeType or both font files fail, face
    // stays null and is not tried again.
    static SharedFace* shared = [] {
        SharedFace* s = new SharedFace;
        if (FT_Init_FreeType(&s->library) != 0)
            return s;
        for (const char* file : kFaceFiles) {
            if (FT_New_Face(s->library, file, 0, &s->face) == 0)
                break;
            s->face = nullptr;
        }
        return s;
    }();
    return *shared;
}

// Mixes each colour channel by alpha out of 255, where adding 127 rounds to nearest. For 240
// under, 0 over and alpha 128 it gives (240 * 127 + 127) / 255 = 120.
uint32_t blend(uint32_t under, uint32_t over, unsigned alpha)
{
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

} // namespace

// The sizes are clamped before pixels_ is made from them. That relies on pixels_ being declared
// after width_ and height_ in the class.
DialogPainter::DialogPainter(int width, int height, int textPixelHeight)
    : width_(std::max(1, width)), height_(std::max(1, height)), textPixelHeight_(std::max(6, textPixelHeight)),
      pixels_(static_cast<size_t>(width_) * height_, kBackground)
{
}

void DialogPainter::paint(const std::vector<Item>& items)
{
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    for (const Item& item : items) {
        switch (item.kind) {
        case Text:
            text(item.text, item.rect, false);
            break;
        case Icon:
            fill(item.rect, kAccent);
            frame(item.rect, 1, kInk);
            break;
        case Button: {
            fill(item.rect, item.pressed ? kButtonPressed : kButtonFace);
            frame(item.rect, item.isDefault || item.focused ? 2 : 1, item.focused ? kAccent : kBorder);
            RECT label = item.rect;
            if (item.shield) {
                // The shield leaves three pixels above and below but is at most 12 wide: a
                // 23-pixel button gets 12, a 14-pixel one gets 8. The label area then starts at
                // the shield's right edge.
                const int side = std::min(12, static_cast<int>(item.rect.bottom - item.rect.top) - 6);
                const int top = (item.rect.top + item.rect.bottom - side) / 2;
                fill(RECT{item.rect.left + 6, top, item.rect.left + 6 + side, top + side}, kShieldGold);
                label.left += side + 6;
            }
            text(item.text, label, true);
            break;
        }
        }
    }
}

void DialogPainter::fill(const RECT& rect, uint32_t color)
{
    const int left = std::max<int>(0, rect.left), right = std::min<int>(width_, rect.right);
    const int top = std::max<int>(0, rect.top), bottom = std::min<int>(height_, rect.bottom);
    // The std::max gives an inverted rectangle an empty range instead of a reversed one.
    for (int y = top; y < bottom; ++y)
        std::fill(pixels_.begin() + static_cast<size_t>(y) * width_ + left,
                  pixels_.begin() + static_cast<size_t>(y) * width_ + std::max(left, right), color);
}

void DialogPainter::frame(const RECT& r, int t, uint32_t color)
{
    fill(RECT{r.left, r.top, r.right, r.top + t}, color);
    fill(RECT{r.left, r.bottom - t, r.right, r.bottom}, color);
    fill(RECT{r.left, r.top, r.left + t, r.bottom}, color);
    fill(RECT{r.right - t, r.top, r.right, r.bottom}, color);
}

void DialogPainter::text(const std::wstring& text, const RECT& rect, bool centred)
{
    SharedFace& shared = sharedFace();
    // Held to the end, because the pixel size and the glyph slot belong to the shared face and
    // another painter could change them between measuring and drawing.
    std::lock_guard<std::mutex> lock(shared.mutex);
    FT_Face face = shared.face;
    if (!face || text.empty())
        return;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(textPixelHeight_)) != 0)
        return;
    int advance = 0;
    for (wchar_t c : text) {
        // Advances are in 1/64 pixel, so 448 becomes 7. The sum is needed before drawing to centre
        // the text.
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0)
            advance += static_cast<int>(face->glyph->advance.x >> 6);
    }
    int penX = centred ? (rect.left + rect.right - advance) / 2 : rect.left;
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    // Centres the line's height, then drops by the ascender: a box from 0 to 23 with line height
    // 15 and ascender 12 puts the baseline at 16.
    const int baseline = (rect.top + rect.bottom - lineHeight) / 2 + ascender;
    for (wchar_t c : text) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= height_)
                    continue;
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int x = penX + glyph->bitmap_left + static_cast<int>(col);
                    // Text is cut at the rectangle's right edge, but on the left only at the
                    // image's edge.
                    if (x < 0 || x >= width_ || x >= rect.right)
                        continue;
                    const unsigned coverage = bitmap.buffer[static_cast<ptrdiff_t>(row) * bitmap.pitch + col];
                    uint32_t& pixel = pixels_[static_cast<size_t>(y) * width_ + x];
                    pixel = blend(pixel, kInk, coverage);
                }
            }
        }
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
}

} // namespace tesvara::shim
