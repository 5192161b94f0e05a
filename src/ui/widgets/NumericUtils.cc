/*
 * Rounds layout coordinates and steps a text position back over a line break.
 */
#include "ui/widgets/NumericUtils.h"

namespace tesvara {

float roundToInt(float x)
{
    return roundHalfAway(x);
}

Vec2 roundPoint(const Vec2& point)
{
    return Vec2(roundToInt(point.x), roundToInt(point.y));
}

const wchar_t* skipLineBreakBackward(const wchar_t* position, const wchar_t* begin)
{
    // At the start there is no character before the position to read.
    if (position == begin)
        return position;
    const wchar_t* p = position - 1;
    if (*p == L'\n') {
        // The begin test must come first, or p[-1] could lie before the text.
        if (p != begin && p[-1] == L'\r')
            return p - 1;
        return p;
    }
    if (*p == L'\r')
        return p;
    return position;
}

} // namespace tesvara
