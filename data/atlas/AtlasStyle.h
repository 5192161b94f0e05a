#pragma once

// The palette and the small paints shared by the atlas and the popup images,
// so that both look alike.

#include "AtlasCanvas.h"

namespace tesvara::atlas {

const Rgba kPanelTop{0.215f, 0.220f, 0.232f, 0.96f};
const Rgba kPanel{0.158f, 0.162f, 0.172f, 0.96f};
const Rgba kPanelBottom{0.125f, 0.128f, 0.137f, 0.96f};
const Rgba kTile{0.190f, 0.195f, 0.205f, 1.0f};
const Rgba kIcon{0.930f, 0.935f, 0.945f, 1.0f};
const Rgba kIconDim{0.640f, 0.650f, 0.670f, 1.0f};
const Rgba kInk{0.130f, 0.135f, 0.145f, 1.0f};
const Rgba kAccent{0.110f, 0.560f, 0.980f, 1.0f};
const Rgba kAccentLight{0.300f, 0.680f, 1.000f, 1.0f};
const Rgba kAccentDark{0.050f, 0.400f, 0.780f, 1.0f};

inline Rgba white(float a)
{
    return {1, 1, 1, a};
}

inline Rgba black(float a)
{
    return {0, 0, 0, a};
}

// From `top` at row y0 to `bottom` at row y1.
inline Paint vertical(const Rgba& top, const Rgba& bottom, float y0, float y1)
{
    return [=](float, float y) { return mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// The band `width` wide just inside the outline of `s`.
inline Shape innerBand(const Shape& s, float width)
{
    return shape::subtract(s, shape::grown(s, -width));
}

// The band `width` wide just outside the outline of `s`.
inline Shape outerBand(const Shape& s, float width)
{
    return shape::subtract(shape::grown(s, width), s);
}

// A panel body with a soft drop shadow, a lit top and a crisp edge.
inline void drawPanel(AtlasCanvas& c, const Shape& body, float top, float bottom, const Rgba& topColour,
                      const Rgba& bottomColour, float spread)
{
    c.fillSoft(shape::moved(body, 0, 3), black(0.5f), spread);
    c.fill(body, vertical(topColour, bottomColour, top, bottom));
    c.fill(innerBand(body, 1), white(0.08f));
    c.fill(outerBand(body, 1), black(0.35f));
}

} // namespace tesvara::atlas
