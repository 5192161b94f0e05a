// test-labels: browser-road
// The toolbar strip of a tab draws a button's icon as it is while the button
// is enabled and greyed, half transparent, while it is disabled; its buttons
// stand side by side inside the strip.
#include "host/TabToolbar.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::host;

namespace {

constexpr int kStripWidth = 120;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Opaque orange, premultiplied (alpha 255 leaves it as it is).
constexpr uint32_t kOrange = 0xFFF08020u;

std::vector<uint32_t> drawn(bool enabled)
{
    const int size = 24;
    const std::vector<uint32_t> icon(static_cast<size_t>(size) * size, kOrange);
    std::vector<uint32_t> strip(static_cast<size_t>(kStripWidth) * TabToolbar::kHeight, kWhite);
    TabToolbar::drawButton(icon, size, enabled, 0, strip, kStripWidth, TabToolbar::kHeight);
    return strip;
}

uint32_t at(const std::vector<uint32_t>& strip, int x, int y)
{
    return strip[static_cast<size_t>(y) * kStripWidth + x];
}

} // namespace

TEST(TabToolbar, AnEnabledButtonShowsItsIconAndADisabledOneAGreyedCopy)
{
    const shim::RECT square = TabToolbar::buttonRect(0);
    const int cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;

    const std::vector<uint32_t> enabled = drawn(true);
    EXPECT_EQ(at(enabled, cx, cy), kOrange);
    // Outside the icon the strip is untouched.
    EXPECT_EQ(at(enabled, square.left, square.top), kWhite);
    EXPECT_EQ(at(enabled, kStripWidth - 1, cy), kWhite);

    const uint32_t greyed = at(drawn(false), cx, cy);
    const int b = greyed & 0xFF, g = (greyed >> 8) & 0xFF, r = (greyed >> 16) & 0xFF;
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    // Half of the white page shows through.
    EXPECT_GT(r, 128);
    EXPECT_LT(r, 255);
}

TEST(TabToolbar, ButtonsStandSideBySideInsideTheStrip)
{
    for (size_t i = 0; i < 3; ++i) {
        const shim::RECT square = TabToolbar::buttonRect(i);
        EXPECT_EQ(square.right - square.left, TabToolbar::kButtonSize);
        EXPECT_GE(square.top, 0);
        EXPECT_LE(square.bottom, TabToolbar::kHeight);
        if (i > 0) {
            EXPECT_GE(square.left, TabToolbar::buttonRect(i - 1).right);
        }
    }
}
