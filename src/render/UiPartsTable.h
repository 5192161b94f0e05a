#pragma once

#include <cstddef>

namespace tesvara {

// One named piece of the interface atlas "uiparts.png": its rectangle in image
// pixels (rows grow downwards). No piece is stored rotated.
struct UiPart {
    const char* name;
    int left;
    int top;
    int width;
    int height;
};

// The built-in piece table of "uiparts.png". Lookups walk it in order, so the
// first entry with a given name wins.
class UiPartsTable {
public:
    // Every piece lies inside this size; the image is at least this large.
    static constexpr int imageWidth = 1019;
    static constexpr int imageHeight = 523;

    static const UiPart* begin();
    static const UiPart* end();
    static std::size_t size();

    // The first entry whose name equals `name` exactly (case-sensitive), or
    // null when the table lacks it.
    static const UiPart* find(const char* name);
};

} // namespace tesvara
