// Draws the images of the three popup windows, in the interface atlas's
// style, sized for the areas the windows hit-test:
//
//   popup-images-generator OUTPUT-FOLDER REGULAR.ttf BOLD.ttf
//
// msg-notify.png, msg-notify-hover.png   228 x 78, close box (0, 0)-(15, 15)
// return-normal.png, return-hover.png    196 x 70, button (15, 17)-(180, 56),
//                                        close box (170, 12)-(186, 26)
// launch.png, launch.down.png            92 x 26
// ab.halvoran.png                        315 x 308, the advertisement panel's
//                                        picture of the service
// icon-2000.png                          24 x 24, the module's icon 2000: the
//                                        toolbar button's face

#include "../atlas/AtlasCanvas.h"
#include "../atlas/AtlasStyle.h"
#include "../atlas/AtlasText.h"

#include <cstdio>
#include <functional>
#include <string>

using namespace tesvara::atlas;
using namespace tesvara::atlas::shape;

namespace {

// An "x" in a small round plate centred on (cx, cy).
void drawCloseBox(AtlasCanvas& c, float cx, float cy, float radius, bool lit)
{
    // The caller's radius has to keep the plate inside the window's hit area: in notify, centre 8
    // and radius 6.5 span 1.5 to 14.5, within the 0 to 15 box.
    c.fill(circle(cx, cy, radius), lit ? withAlpha(kAccent, 0.95f) : black(0.45f));
    // Each arm end lies arm * 1.41 from the centre, about 0.64 of the radius, so the cross stays
    // within the plate at either size used here.
    const float arm = radius * 0.45f;
    c.fill(unite(capsule(cx - arm, cy - arm, cx + arm, cy + arm, 1.0f),
                 capsule(cx - arm, cy + arm, cx + arm, cy - arm, 1.0f)),
           kIcon);
}

// The product's mark: a tilted wall of three tiles.
void drawMark(AtlasCanvas& c, float left, float top, float size, const Rgba& colour)
{
    // Two tiles and one gap make the mark 0.92 * size wide; the lowest tile ends at 0.97 * size.
    // With size 30 that is 27.6 by 29.1 pixels, so callers can place text beside it.
    const float tile = size * 0.42f, gap = size * 0.08f;
    c.fill(box(left, top + size * 0.1f, left + tile, top + size * 0.1f + tile, 2), colour);
    c.fill(box(left + tile + gap, top, left + 2 * tile + gap, top + tile, 2), withAlpha(colour, 0.8f));
    // The lower tile runs from 0.21 to 0.71 of size, which centres it under the upper pair. The
    // extra 0.05 drop keeps it clear of the left tile, which itself sits 0.1 lower than the right
    // one.
    c.fill(box(left + tile * 0.5f, top + tile + gap + size * 0.05f, left + 1.5f * tile + gap,
               top + 2 * tile + gap + size * 0.05f, 2),
           withAlpha(colour, 0.65f));
}

// The panel follows the canvas size, but the close box, mark and text sit at fixed coordinates, so
// a new image size means revisiting them.
void notify(AtlasCanvas& c, AtlasText& text, bool hover)
{
    const Shape body = box(3, 3, c.width() - 4.0f, c.height() - 5.0f, 7);
    drawPanel(c, body, 3, c.height() - 5.0f, hover ? mix(kPanelTop, kAccentDark, 0.35f) : kPanelTop,
              hover ? mix(kPanelBottom, kAccentDark, 0.25f) : kPanelBottom, 4);
    drawCloseBox(c, 8, 8, 6.5f, hover);
    drawMark(c, 20, 24, 30, hover ? kAccentLight : kAccent);
    text.drawLeft(c, "New Halvoran messages", 13, true, 60, 30, kIcon);
    text.drawLeft(c, "Click to read them in Tesvara", 11, false, 60, 50, hover ? kIcon : kIconDim);
}

// One hover image serves the whole window: both the button and its close box light up together.
void returnButton(AtlasCanvas& c, AtlasText& text, bool hover)
{
    const Shape body = box(4, 10, c.width() - 14.0f, c.height() - 6.0f, 8);
    drawPanel(c, body, 10, c.height() - 6.0f, kPanel, kPanelBottom, 4);
    // These corners repeat the button's hit area, and the gradient below runs over the same 17 to
    // 56, so change them together.
    const Shape button = box(15, 17, 180, 56, 6);
    c.fill(button, vertical(hover ? kAccentLight : kAccent, kAccentDark, 17, 56));
    c.fill(innerBand(button, 1), white(hover ? 0.3f : 0.15f));
    drawMark(c, 24, 26, 22, kIcon);
    // 36.5 is the midpoint of the button's 17 to 56 height.
    text.drawLeft(c, "Return To Tesvara", 14, true, 54, 36.5f, kIcon);
    // Drawn last because it overlaps the button's top right corner: it covers x 171 to 185 and y
    // 12 to 26, while the button reaches x 180 and starts at y 17.
    drawCloseBox(c, 178, 19, 7, hover);
}

void launch(AtlasCanvas& c, AtlasText& text, bool down)
{
    const Shape body = box(1, 1, c.width() - 1.0f, c.height() - 2.0f, 5);
    c.fillSoft(moved(body, 0, 1), black(0.4f), 2);
    // Pressing puts the dark end of the gradient at the top instead of the bottom, so the face
    // looks pushed in.
    c.fill(body, vertical(down ? kAccentDark : kAccentLight, down ? kAccent : kAccentDark, 1, c.height() - 2.0f));
    c.fill(innerBand(body, 1), white(down ? 0.1f : 0.25f));
    c.fill(polygon({{9, 7}, {18, 12.5f}, {9, 18}}), kIcon);
    text.drawLeft(c, "Tesvara", 13, true, 25, 12.5f, kIcon);
}

void toolbarIcon(AtlasCanvas& c)
{
    const Shape body = box(1, 1, c.width() - 1.0f, c.height() - 1.0f, 4);
    c.fill(body, vertical(kAccentLight, kAccentDark, 1, c.height() - 1.0f));
    c.fill(innerBand(body, 1), white(0.2f));
    drawMark(c, 4, 4, 16, kIcon);
}

void makerPicture(AtlasCanvas& c, AtlasText& text)
{
    const Shape body = box(6, 6, c.width() - 6.0f, c.height() - 8.0f, 14);
    drawPanel(c, body, 6, c.height() - 8.0f, kPanelTop, kPanelBottom, 6);
    // The gradient limits are the disc's own top and bottom, 112 - 72 = 40 and 112 + 72 = 184;
    // 157.5 is half of the 315 pixel width.
    c.fill(circle(157.5f, 112, 72), vertical(kAccentLight, kAccentDark, 40, 184));
    c.fill(innerBand(circle(157.5f, 112, 72), 2), white(0.2f));
    drawMark(c, 115, 72, 85, kIcon);
    text.drawCentred(c, "Halvoran", 30, true, 157, 222, kIcon);
    text.drawCentred(c, "Photos and videos, shared with friends", 13, false, 157, 256, kIconDim);
}

} // namespace

// Returns 2 for a wrong argument count, 1 when the fonts or an image fail, and 0 once every image
// is written.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER REGULAR.ttf BOLD.ttf\n", argv[0]);
        return 2;
    }
    AtlasText text(argv[2], argv[3]);
    if (!text.ok()) {
        std::fprintf(stderr, "popup-images-generator: %s\n", text.error().c_str());
        return 1;
    }
    // The painters capture text by reference, so it must outlive this table. Sizes here must agree
    // with the fixed coordinates in the painters.
    const struct {
        const char* name;
        int width, height;
        std::function<void(AtlasCanvas&)> paint;
    } images[] = {
        {"msg-notify.png", 228, 78, [&](AtlasCanvas& c) { notify(c, text, false); }},
        {"msg-notify-hover.png", 228, 78, [&](AtlasCanvas& c) { notify(c, text, true); }},
        {"return-normal.png", 196, 70, [&](AtlasCanvas& c) { returnButton(c, text, false); }},
        {"return-hover.png", 196, 70, [&](AtlasCanvas& c) { returnButton(c, text, true); }},
        {"launch.png", 92, 26, [&](AtlasCanvas& c) { launch(c, text, false); }},
        {"launch.down.png", 92, 26, [&](AtlasCanvas& c) { launch(c, text, true); }},
        {"ab.halvoran.png", 315, 308, [&](AtlasCanvas& c) { makerPicture(c, text); }},
        {"icon-2000.png", 24, 24, [&](AtlasCanvas& c) { toolbarIcon(c); }},
    };
    for (const auto& image : images) {
        AtlasCanvas canvas(image.width, image.height);
        image.paint(canvas);
        std::string error;
        // The first failed write ends the run; images written before it stay in the folder.
        if (!canvas.writePng(std::string(argv[1]) + "/" + image.name, &error)) {
            std::fprintf(stderr, "popup-images-generator: %s: %s\n", image.name, error.c_str());
            return 1;
        }
    }
    return 0;
}
