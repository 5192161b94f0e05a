/*
 * Registers, under the name of a piece, a closure that paints the piece on a canvas of its size.
 * The constructor fills painters_ through the groups of add functions; at that time only the
 * shared frames and bars are drawn, and addCuts registers closures that later copy parts of them.
 * The generator looks a closure up with find, runs it on a blank canvas and copies the result into
 * the atlas. Closures keep shapes and numbers by value but the AtlasText by reference, so that
 * object must outlive them. A name ending in ".dn" is the pressed face of the piece without it.
 */
#include "UiPartsPainters.h"

#include "AtlasGlyphs.h"
#include "AtlasStyle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesvara::atlas {

using namespace shape;

namespace {

// Gives 1 at or inside the outline (d <= 0) and 0 from spread outwards, with a squared curve
// between that fades out gently. With d 2 and spread 8, t is 0.75 and the result 0.5625. spread
// must not be 0.
float falloff(float d, float spread)
{
    const float t = std::min(1.0f, std::max(0.0f, 1.0f - d / spread));
    return t * t;
}

// A shadow of `caster` that shows only outside `body`.
std::function<float(float, float)> shadowOutside(Shape body, Shape caster, float spread, float strength)
{
    return [=](float x, float y) {
        // Shapes are zero or negative inside. Leaving the inside empty keeps the shadow from
        // darkening a translucent body painted over it.
        if (body(x, y) <= 0)
            return 0.0f;
        const float d = caster(x, y);
        // A point under a shifted caster but outside the body gets the full strength; beyond the
        // caster it fades.
        return d <= 0 ? strength : falloff(d, spread) * strength;
    };
}

float centreX(const AtlasCanvas& c)
{
    return c.width() * 0.5f;
}

float centreY(const AtlasCanvas& c)
{
    return c.height() * 0.5f;
}

// The plate a pressed face shows behind its glyph or label.
Shape pressPlate(const AtlasCanvas& c)
{
    // Limits the plate to 28 pixels in height: a 36 pixel canvas gives an inset of 4 and a plate
    // from 4 to 32. On canvases up to 31 high the inset stays at 1.5.
    const float inset = std::max(1.5f, (c.height() - 28.0f) * 0.5f);
    return box(1.5f, inset, c.width() - 1.5f, c.height() - inset, 5);
}

// A soft elliptical highlight filling the canvas.
void drawGlow(AtlasCanvas& c)
{
    const float rx = c.width() * 0.5f, ry = c.height() * 0.5f;
    c.shade(
        [=](float x, float y) {
            const float u = (x - rx) / rx, v = (y - ry) / ry;
            // t is 1 in the middle and 0 on the ellipse that touches the canvas edges. In the
            // corners the sum would fall below 0, and a negative base with the exponent 1.5 gives
            // no real number, hence the max.
            const float t = std::max(0.0f, 1.0f - u * u - v * v);
            return std::pow(t, 1.5f) * 0.85f;
        },
        white(1));
}

// The notification and status plates: a square plate whose fill is drawn
// separately; these corners and edges add its edge and shadow. The plate's
// corner lies 9 pixels in from the left and 6 from the top of a corner piece.
std::shared_ptr<AtlasCanvas> plateFrame()
{
    auto c = std::make_shared<AtlasCanvas>(60, 60);
    // The margins hold the whole shadow. Moved down by 2 with a spread of 8, it reaches from 1 to
    // 59 across and from 0 to 58 down, so the 60 pixel canvas doesn't clip it.
    const Shape plate = box(9, 6, 51, 48);
    c->shade(shadowOutside(plate, moved(plate, 0, 2), 8, 0.5f), black(1));
    c->fill(outerBand(plate, 1), black(0.35f));
    c->fill(innerBand(plate, 1), white(0.16f));
    return c;
}

// The thumbnail shadow around an image whose corner lies 6 pixels in from the
// left and 5 from the top of a corner piece.
std::shared_ptr<AtlasCanvas> thumbShadow()
{
    auto c = std::make_shared<AtlasCanvas>(60, 60);
    // The spread of 6 fills the margin exactly, from 0 to 60. The caster starts one row below the
    // image's corner, so the shadow hangs slightly low. It isn't cut out under the image, which
    // means the pieces are dark there as well.
    const Shape caster = box(6, 6, 54, 54, 1);
    c->shade([=](float x, float y) { return falloff(caster(x, y), 6) * 0.55f; }, black(1));
    return c;
}

// The selection frame: a ring 9 pixels outside the image's edge, whose corner
// lies 9 pixels in from either side of a corner piece.
std::shared_ptr<AtlasCanvas> selectionFrame()
{
    auto c = std::make_shared<AtlasCanvas>(64, 64);
    // The outline sits 2.5 in from the canvas edge, just the spread of the glow below. The hole
    // starts at 10, which makes the ring 7.5 wide.
    const Shape outer = box(2.5f, 2.5f, 61.5f, 61.5f, 7);
    const Shape inner = box(10, 10, 54, 54, 2);
    c->shade(shadowOutside(outer, outer, 2.5f, 0.45f), kAccent);
    c->fill(subtract(outer, inner), kAccent);
    c->fill(innerBand(outer, 1), kAccentLight);
    return c;
}

// The metadata panel: its body reaches 12 pixels into the edge pieces and
// starts 9 pixels below the top of the top pieces.
std::shared_ptr<AtlasCanvas> metadataPanel()
{
    auto c = std::make_shared<AtlasCanvas>(80, 80);
    // The body runs to 200 on a canvas only 80 high, so its bottom edge and lower corners fall
    // outside. Pieces cut from the lower part therefore have plain straight sides that can be
    // stretched downwards.
    const Shape body = box(8, 9, 72, 200, 6);
    c->shade(shadowOutside(body, body, 8, 0.45f), black(1));
    c->fill(body, withAlpha(kPanel, 0.92f));
    c->fill(innerBand(body, 1), white(0.08f));
    return c;
}

// A track or bar of the height of the canvas with round ends, for cutting
// into caps and a stretchable middle.
std::shared_ptr<AtlasCanvas> capsuleBar(int width, int height, const Shape& body, const Paint& paint,
    const Rgba& edge)
{
    auto c = std::make_shared<AtlasCanvas>(width, height);
    c->fill(body, paint);
    // An edge with alpha 0 leaves the inner band out.
    if (edge.a > 0)
        c->fill(innerBand(body, 1), edge);
    return c;
}

} // namespace

UiPartsPainters::UiPartsPainters(AtlasText& text) : text_(text)
{
    addPanels();
    addFrames();
    addBars();
    addTopBar();
    addLowerBar();
    addDetail();
    addButtons();
    addIcons();
    addFeedIcons();
    addMessaging();
    addAbout();
}

const UiPartsPainters::Painter* UiPartsPainters::find(const std::string& name) const
{
    const auto it = painters_.find(name);
    // The pointer leads into painters_ and stays good as long as the entry does. Null means that
    // the name has no painter, which the generator reports as a fault.
    return it == painters_.end() ? nullptr : &it->second;
}

std::vector<std::string> UiPartsPainters::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : painters_)
        result.push_back(entry.first);
    return result;
}

void UiPartsPainters::add(const std::string& name, Painter painter)
{
    // A name added twice keeps the later painter, without notice.
    painters_[name] = std::move(painter);
}

// glyphSize is in pixels for the whole 16 unit grid, so 15 gives a scale of 0.9375. The pressed
// face keeps the glyph's size and place and changes the plate and colour. The closures copy glyph,
// because callers pass temporaries.
void UiPartsPainters::addGlyphButton(const std::string& name, const Shape& glyph, float glyphSize)
{
    add(name, [=](AtlasCanvas& c) { c.fill(placed(glyph, centreX(c), centreY(c), glyphSize / 16), kIcon); });
    add(name + ".dn", [=](AtlasCanvas& c) {
        c.fill(pressPlate(c), white(0.14f));
        c.fill(placed(glyph, centreX(c), centreY(c), glyphSize / 16), kAccentLight);
    });
}

void UiPartsPainters::addRoundButton(const std::string& name, const Shape& glyph)
{
    add(name, [=](AtlasCanvas& c) {
        // The ring follows the shorter side and keeps 3 pixels clear: 36 gives a radius of 15. The
        // glyph's scale is fixed at 1.1 and does not follow the canvas.
        const float r = std::min(c.width(), c.height()) * 0.5f - 3;
        c.fill(outline(circle(centreX(c), centreY(c), r), 2), withAlpha(kIcon, 0.9f));
        c.fill(placed(glyph, centreX(c), centreY(c), 1.1f), kIcon);
    });
    add(name + ".dn", [=](AtlasCanvas& c) {
        const float r = std::min(c.width(), c.height()) * 0.5f - 3;
        c.fill(circle(centreX(c), centreY(c), r), white(0.14f));
        c.fill(outline(circle(centreX(c), centreY(c), r), 2), kAccentLight);
        c.fill(placed(glyph, centreX(c), centreY(c), 1.1f), kAccentLight);
    });
}

void UiPartsPainters::addLabelButton(const std::string& name, const std::string& label, int pixels)
{
    // A local reference lets the closures capture the AtlasText itself instead of this object. It
    // stays valid after the function returns, because it refers to the caller's object and not to
    // the local name.
    AtlasText& text = text_;
    add(name, [=, &text](AtlasCanvas& c) {
        const int size = text.fittingSize(label, pixels, true, c.width() - 8.0f);
        text.drawCentred(c, label, size, true, centreX(c), centreY(c), kIcon);
    });
    add(name + ".dn", [=, &text](AtlasCanvas& c) {
        c.fill(pressPlate(c), white(0.14f));
        // Same fitting as in the normal face, so the label doesn't shift or change size when
        // pressed. The 8 pixels leave 4 free on either side.
        const int size = text.fittingSize(label, pixels, true, c.width() - 8.0f);
        text.drawCentred(c, label, size, true, centreX(c), centreY(c), kAccentLight);
    });
}

void UiPartsPainters::addAccentButton(const std::string& name, const std::string& label, int pixels)
{
    AtlasText& text = text_;
    // One drawing routine serves both faces and is copied into both closures, so they can differ
    // in colours only.
    auto face = [=, &text](AtlasCanvas& c, const Rgba& top, const Rgba& bottom, const Rgba& ink) {
        const Shape body = box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 4);
        c.fill(body, vertical(top, bottom, 0, static_cast<float>(c.height())));
        // The inner band runs all the way round; cutting it to the first 3 rows leaves a highlight
        // along the top edge.
        c.fill(intersect(innerBand(body, 1), box(0, 0, static_cast<float>(c.width()), 3)), white(0.25f));
        const int size = text.fittingSize(label, pixels, true, c.width() - 10.0f);
        text.drawCentred(c, label, size, true, centreX(c), centreY(c), ink);
    };
    add(name, [=](AtlasCanvas& c) { face(c, kAccentLight, kAccent, white(1)); });
    // Pressing moves the gradient one step darker: its top takes the colour that the normal face
    // has at the bottom.
    add(name + ".dn", [=](AtlasCanvas& c) { face(c, kAccent, kAccentDark, white(0.9f)); });
}

void UiPartsPainters::addTile(const std::string& name, const Shape& glyph, const std::string& label)
{
    AtlasText& text = text_;
    auto face = [=, &text](AtlasCanvas& c, bool pressed) {
        const Shape body = box(1, 1, c.width() - 1.0f, c.height() - 1.0f, 8);
        if (pressed)
            c.fill(body, vertical(kAccentLight, kAccent, 0, static_cast<float>(c.height())));
        else
            c.fill(body, kTile);
        c.fill(innerBand(body, 1), white(pressed ? 0.25f : 0.12f));
        // 56 is the glyph (22), the gap (10) and 12 pixels of margin on either side, so a fitted
        // label keeps the whole group off the edges.
        const int size = text.fittingSize(label, 17, true, c.width() - 56.0f);
        const float glyphSize = 22, gap = 10;
        const float total = glyphSize + gap + text.inkWidth(label, size, true);
        // Glyph and label are centred as one group. On a 180 pixel tile with a label 60 wide,
        // total is 92 and left 44, so the glyph is centred at 55 and the label starts at 76.
        const float left = (c.width() - total) * 0.5f;
        const Rgba ink = pressed ? white(1) : kIcon;
        c.fill(placed(glyph, left + glyphSize * 0.5f, centreY(c), glyphSize / 16), ink);
        text.drawLeft(c, label, size, true, left + glyphSize + gap, centreY(c), ink);
    };
    add(name, [=](AtlasCanvas& c) { face(c, false); });
    add(name + ".dn", [=](AtlasCanvas& c) { face(c, true); });
}

void UiPartsPainters::addTab(const std::string& name, const std::string& label, const Shape& arrow)
{
    AtlasText& text = text_;
    // The tab sticks out from the window's left edge, so its left end is cut off.
    auto face = [=, &text](AtlasCanvas& c, bool pressed) {
        // Starting at -8 with a radius of 7 puts the rounded left corners entirely off the canvas,
        // which leaves a square edge there.
        const Shape body = box(-8, 1, c.width() - 1.0f, c.height() - 1.0f, 7);
        if (pressed)
            c.fill(body, vertical(kAccentLight, kAccent, 0, static_cast<float>(c.height())));
        else
            c.fill(body, vertical(kPanelTop, kPanel, 0, static_cast<float>(c.height())));
        c.fill(innerBand(body, 1), white(pressed ? 0.25f : 0.10f));
        // The label has a fixed size and start and is not fitted, so a longer one needs a wider
        // piece to stay clear of the arrow.
        text.drawLeft(c, label, 13, true, 18, centreY(c), pressed ? white(1) : kIcon);
        c.fill(placed(arrow, c.width() - 16.0f, centreY(c), 0.7f), pressed ? white(1) : kIconDim);
    };
    add(name, [=](AtlasCanvas& c) { face(c, false); });
    add(name + ".dn", [=](AtlasCanvas& c) { face(c, true); });
}

void UiPartsPainters::addCuts(const std::shared_ptr<AtlasCanvas>& source, std::initializer_list<Cut> cuts)
{
    // The size of a cut comes from the canvas of the piece, so a cut gives only its origin in the
    // source. The closure shares ownership of source, which keeps the canvas alive after the add
    // function has returned.
    for (const Cut& cut : cuts) {
        // Copied out because the list of cuts is gone by the time the closure runs.
        const int x = cut.x, y = cut.y;
        add(cut.name, [source, x, y](AtlasCanvas& c) { c.copyFrom(*source, x, y, c.width(), c.height(), 0, 0); });
    }
}

void UiPartsPainters::addPanels()
{
    // Window style: the body starts 20 pixels in from the sides and 18 from the
    // top and ends 24 above the bottom; its title bar is 24 pixels high.
    add("panel.bg.window", [](AtlasCanvas& c) {
        const float right = c.width() - 20.0f, bottom = c.height() - 24.0f;
        const Shape body = box(20, 18, right, bottom, 6);
        drawPanel(c, body, 18, bottom, kPanel, kPanelBottom, 16);
        // The title bar covers rows 18 to 42. It is painted after the panel, so the body is first
        // shrunk by 1 to keep the bright line that drawPanel put along its edge.
        c.fill(intersect(grown(body, -1), box(0, 0, static_cast<float>(c.width()), 42)),
            vertical(kPanelTop, withAlpha(kPanelTop, 0.9f), 18, 42));
    });
    // Popup style: shadow margins of 27, 23, 27 and 31 pixels.
    add("panel.bg.popup", [](AtlasCanvas& c) {
        const float right = c.width() - 27.0f, bottom = c.height() - 31.0f;
        drawPanel(c, box(27, 23, right, bottom, 8), 23, bottom, kPanelTop, kPanel, 20);
    });
    add("panel.bg.popup0", [](AtlasCanvas& c) {
        const float right = c.width() - 27.0f, bottom = c.height() - 31.0f;
        // The same layout as the popup above, but with one colour at both ends of the gradient, so
        // the body is flat.
        drawPanel(c, box(27, 23, right, bottom, 8), 23, bottom, kPanel, kPanel, 20);
    });
    add("am.view.bg", [](AtlasCanvas& c) {
        const Shape body = box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 6);
        c.fill(body, kPanel);
        c.fill(innerBand(body, 1), white(0.08f));
    });
    add("panel.divider", [](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width());
        // Fades in over 24 pixels at either end and holds 0.14 between: at x 12 the cover is 0.07.
        // A piece narrower than 48 doesn't reach the full value.
        c.shade([w](float x, float) { return std::min({1.0f, x / 24, (w - x) / 24}) * 0.14f; }, white(1));
    });
    add("panel.resize", [](AtlasCanvas& c) {
        c.fill(placed(glyph::resizeGrip(), centreX(c), centreY(c), c.width() / 16.0f), kIcon);
    });
    add("panel.scroll.bar", [](AtlasCanvas& c) {
        c.fill(box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 3), white(1));
    });
    add("panel.scroll.up", [](AtlasCanvas& c) {
        c.fill(placed(glyph::triangleUp(), centreX(c), centreY(c), 0.8f), kIcon);
    });
    add("panel.scroll.up.dn", [](AtlasCanvas& c) {
        c.fill(placed(glyph::triangleUp(), centreX(c), centreY(c), 0.8f), kAccentLight);
    });
    add("panel.splitter.bg", [](AtlasCanvas& c) {
        c.fill(box(0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())), white(0.03f));
        // A single bright row, on row 4 whatever the height of the piece.
        c.fill(box(0, 4, static_cast<float>(c.width()), 5), white(0.10f));
    });
    auto dots = [](AtlasCanvas& c, float alpha) {
        // Three dots 6 pixels apart with the middle one at the centre, so the row stays centred.
        for (int i = -1; i <= 1; ++i)
            c.fill(circle(centreX(c) + i * 6.0f, centreY(c), 1.4f), white(alpha));
    };
    add("panel.splitter.dot", [dots](AtlasCanvas& c) { dots(c, 0.55f); });
    add("panel.splitter.handle", [dots](AtlasCanvas& c) {
        c.fill(box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 4), white(0.10f));
        dots(c, 0.6f);
    });
    add("panel.search.bg", [](AtlasCanvas& c) {
        c.fill(box(0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())), white(0.05f));
    });
    add("panel.search.icon", [](AtlasCanvas& c) {
        c.fill(placed(glyph::magnifier(), centreX(c), centreY(c), c.width() / 16.0f), kIcon);
    });
    add("panel.star.on", [](AtlasCanvas& c) {
        c.fill(placed(glyph::star(), centreX(c), centreY(c), c.width() / 16.0f), kAccentLight);
    });
    add("panel.star.off", [](AtlasCanvas& c) {
        c.fill(placed(glyph::starOutline(), centreX(c), centreY(c), c.width() / 16.0f), kIconDim);
    });
    add("listview.sel.bg", [](AtlasCanvas& c) {
        c.fill(box(0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())),
            vertical(withAlpha(kAccent, 0.5f), withAlpha(kAccent, 0.32f), 0, static_cast<float>(c.height())));
    });
    const Paint selection = [](float, float y) {
        // The gradient is tied to 30 rows and not to the height of the piece, so the bar and its
        // pointed end have the same colour in the same row and join without a step.
        return mix(mix(kAccent, white(1), 0.12f), mix(kAccent, black(1), 0.15f), y / 30.0f);
    };
    add("sidemenu.sel.bg", [selection](AtlasCanvas& c) {
        c.fill(box(0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())), selection);
    });
    // The bar's right end comes to a point.
    add("sidemenu.sel.r", [selection](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        // The shape starts 2 pixels left of the canvas, so the first column is fully covered and
        // no soft edge shows where the bar joins it.
        c.fill(polygon({{-2, 0}, {w - 9, 0}, {w - 1, h * 0.5f}, {w - 9, h}, {-2, h}}), selection);
    });
    // The account menu's strip darkens the left edge of the window and fades
    // out to the right (and downwards at its bottom cap).
    const Rgba strip{0.09f, 0.09f, 0.10f, 1};
    auto stripCover = [](float x, float w) {
        // Full cover of 0.88 over the first quarter, then a smooth step down to 0 at the right
        // edge. For w 100, x 25 gives 0.88, x 62.5 gives 0.44 and x 100 gives 0.
        const float t = std::min(1.0f, std::max(0.0f, (x - w * 0.25f) / (w * 0.75f)));
        return 0.88f * (1 - t * t * (3 - 2 * t));
    };
    add("am.bg.m", [=](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width());
        c.shade([=](float x, float) { return stripCover(x, w); }, strip);
    });
    add("am.bg.b", [=](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        // The factor is 1 in the top row, so this cap continues the middle piece without a seam.
        // Halfway down it is about 0.33 and at the bottom 0.
        c.shade([=](float x, float y) { return stripCover(x, w) * std::pow(1 - y / h, 1.6f); }, strip);
    });
}

void UiPartsPainters::addFrames()
{
    // One frame is drawn once and serves both families, so their edges are identical.
    const auto plate = plateFrame();
    for (const char* family : {"statuspanel", "status"}) {
        const std::string f = family;
        // The straight pieces start at 26, well past the corners, where the edge and the shadow no
        // longer change along its length. The lower ones start at 42, which is 6 pixels above the
        // plate's bottom edge at 48.
        addCuts(plate, {
            {f + ".tl", 0, 0},
            {f + ".bl", 0, 42},
            {f + ".l", 0, 26},
            {f + ".t", 26, 0},
            {f + ".b", 26, 42},
        });
    }
    // The plates' fill, stretched over them.
    const Paint plateFill = [](float, float y) {
        // Here y is a fraction from 0 to 1 rather than a row; fillPlate divides by the height, so
        // the gradient spans the piece whatever its size.
        return mix(Rgba{0.205f, 0.210f, 0.222f, 0.94f}, Rgba{0.150f, 0.155f, 0.165f, 0.94f}, y);
    };
    auto fillPlate = [plateFill](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        c.fill(box(0, 0, static_cast<float>(c.width()), h), [=](float x, float y) { return plateFill(x, y / h); });
    };
    add("statuspanel.bg", fillPlate);
    add("status.bg", fillPlate);

    const auto shadow = thumbShadow();
    // The side pieces start at 25, clear of the corners. The bottom strip starts at 53, one row
    // above the caster's lower edge.
    addCuts(shadow, {
        {"thumb.shadow.tl", 0, 0},
        {"thumb.shadow.l", 0, 25},
        {"thumb.shadow.bl", 0, 47},
        {"thumb.shadow.b", 25, 53},
        {"thumb.shadow.t", 25, 0},
    });

    const auto selection = selectionFrame();
    // The right and bottom sides start at 54, where the hole of the ring ends, so they hold only
    // the ring and its glow. The far corners start at 43 and so take in some of the hole.
    addCuts(selection, {
        {"w.sel.tl", 0, 0},
        {"w.sel.tr", 43, 0},
        {"w.sel.bl", 0, 43},
        {"w.sel.br", 43, 43},
        {"w.sel.l", 0, 30},
        {"w.sel.r", 54, 30},
        {"w.sel.t", 30, 0},
        {"w.sel.b", 30, 54},
    });

    // Keyboard focus: a ring drawn around a field's frame grown by 5.
    add("focus.border", [](AtlasCanvas& c) {
        const Shape field = box(5, 5, c.width() - 5.0f, c.height() - 5.0f, 3);
        // The ring runs from 0.5 to 2.5 outside the field, 2 pixels wide. Its glow reaches another
        // 2.5, which uses up the 5 pixel margin exactly.
        const Shape outer = grown(field, 2.5f);
        c.shade(shadowOutside(outer, outer, 2.5f, 0.35f), kAccent);
        c.fill(subtract(outer, grown(field, 0.5f)), kAccent);
    });
    // Thumbnail border: the image sits 5 in from the sides, 3 from the top and
    // 7 from the bottom.
    add("mail.thread.preview.border", [](AtlasCanvas& c) {
        const Shape image = box(5, 3, c.width() - 5.0f, c.height() - 7.0f);
        // Moved down by 1.5 with a spread of 4, the shadow reaches 2.5 above the image, 4 to the
        // sides and 5.5 below, so it stays within the margins of 3, 5 and 7.
        c.shade(shadowOutside(image, moved(image, 0, 1.5f), 4, 0.45f), black(1));
        c.fill(outerBand(image, 1.5f), white(0.9f));
    });
    add("field.innershadow", [](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        // Darkest at the top with 0.45, about 0.11 halfway down and 0 at the bottom edge.
        c.shade([h](float, float y) { return 0.45f * falloff(y, h); }, black(1));
    });
    add("shared.textfield.bg", [](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        const Shape body = box(0.5f, 0.5f, c.width() - 0.5f, h - 0.5f, 2);
        c.fill(body, vertical(Rgba{0.84f, 0.845f, 0.855f, 1}, Rgba{0.96f, 0.96f, 0.965f, 1}, 0, h * 0.5f));
    });
}

void UiPartsPainters::addBars()
{
    // Status box bar: a 9 pixel accent bar whose right cap mirrors the left.
    const auto statusBar = capsuleBar(30, 9, box(0, 0, 30, 9, 4.5f), vertical(kAccentLight, kAccent, 0, 9), {});
    addCuts(statusBar, {
        {"status.pb.left", 0, 0},
        {"status.pb.mid", 13, 0},
    });
    add("status.pb.glow", drawGlow);
    add("md.buffer.glow", drawGlow);

    // Mini progress bar under loading cells.
    const Shape mini = box(0, 0, 20, 6, 3);
    // The empty and the filled bar share one shape and the same cuts, so the filled pieces lie
    // exactly over the track.
    const auto track = capsuleBar(20, 6, mini, [](float, float) { return black(0.55f); }, white(0.22f));
    const auto filled = capsuleBar(20, 6, mini, vertical(kAccentLight, kAccent, 0, 6), {});
    // The right cap starts at 17, which is 20 less the radius of 3, just where the rounding
    // begins.
    addCuts(track, {
        {"pb.mini.l", 0, 0},
        {"pb.mini.m", 8, 0},
        {"pb.mini.r", 17, 0},
    });
    addCuts(filled, {
        {"pb.mini.l.on", 0, 0},
        {"pb.mini.m.on", 8, 0},
        {"pb.mini.r.on", 17, 0},
    });

    // Video tracks: the groove, the buffered part over it and the played part.
    const auto notch = capsuleBar(30, 9, box(0.5f, 0.5f, 29.5f, 8.5f, 4), [](float, float) { return black(0.5f); },
        white(0.18f));
    // One pixel inside the groove's outline at 0.5, with the radius reduced from 4 to 3 to match.
    // The groove's bright edge thus stays visible around the buffered and played parts.
    const Shape inner = box(1.5f, 1.5f, 28.5f, 7.5f, 3);
    const auto buffered = capsuleBar(30, 9, inner, [](float, float) { return white(0.32f); }, {});
    const auto played = capsuleBar(30, 9, inner, vertical(kAccentLight, kAccent, 1.5f, 7.5f), {});
    // The right cap covers the last 5 columns, 25 to 29, and the middle is taken from the straight
    // part at 13.
    addCuts(notch, {
        {"vidplay.notch.lcap", 0, 0},
        {"vidplay.notch.rcap", 25, 0},
        {"vidplay.notch.fill", 13, 0},
    });
    addCuts(buffered, {
        {"vidplay.bufhead.lcap", 0, 0},
        {"vidplay.bufhead.rcap", 25, 0},
        {"vidplay.bufhead.fill", 13, 0},
    });
    addCuts(played, {
        {"vidplay.playhead.lcap", 0, 0},
        {"vidplay.playhead.fill", 13, 0},
    });
    add("vidplay.curpos", [](AtlasCanvas& c) {
        // The knob is drawn half a pixel smaller than r, and its shadow with r itself and half a
        // pixel lower, so a thin dark rim shows, mostly below.
        const float r = std::min(c.width(), c.height()) * 0.5f - 1.5f;
        c.fillSoft(circle(centreX(c), centreY(c) + 0.5f, r), black(0.4f), 1.5f);
        c.fill(circle(centreX(c), centreY(c), r - 0.5f), kIcon);
        c.fill(circle(centreX(c), centreY(c), 1.6f), kAccent);
    });
}

void UiPartsPainters::addTopBar()
{
    // The bar is 36 pixels high; below it a 4 pixel shadow.
    add("un.bg", [](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width());
        c.fill(box(0, 0, w, 36), vertical(Rgba{0.19f, 0.195f, 0.205f, 0.96f}, Rgba{0.125f, 0.128f, 0.137f, 0.96f}, 0, 36));
        // Darkens the last row of the bar, just above where the shadow begins.
        c.fill(box(0, 35, w, 36), black(0.45f));
        // The test for 36 is needed because falloff gives 1 for negative distances and would
        // darken the whole bar. Below it the shadow fades quickly: 0.32 at row 36, 0.08 at row 38
        // and 0 at row 40.
        c.shade([](float, float y) { return y < 36 ? 0.0f : 0.32f * falloff(y - 36, 4); }, black(1));
    });
    addLabelButton("un.login", "Sign In", 13);
    addLabelButton("un.logout", "Sign Out", 13);
    addGlyphButton("un.back", glyph::chevronLeft(), 15);
    addGlyphButton("un.minimize", glyph::minus(), 14);
    addGlyphButton("un.close", glyph::cross(), 14);
    addGlyphButton("un.home", glyph::house(), 15);
    add("un.path", [](AtlasCanvas& c) {
        c.fill(box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 4), white(0.07f));
    });
    add("un.path.triangle", [](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        c.fill(polygon({{1, 1}, {w - 1, h * 0.5f}, {1, h - 1}}), white(0.55f));
    });
    // Closed search field: the field lies 14 pixels inside the image.
    add("un.search.bg", [](AtlasCanvas& c) {
        const Shape field = box(14, 14, c.width() - 14.0f, c.height() - 14.0f, 8);
        // The shadow reaches 10 pixels, and 11 below because it is moved down by 1, so it ends
        // inside the margin of 14.
        c.shade(shadowOutside(field, moved(field, 0, 1), 10, 0.35f), black(1));
        c.fill(field, white(0.11f));
        c.fill(innerBand(field, 1), white(0.20f));
    });
    // Open search field: the field on top, the provider menu below, 3 pixels
    // inside the image.
    add("un.search.bg.open", [](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width());
        const Shape body = box(3, 3, w - 3, c.height() - 3.0f, 8);
        c.shade(shadowOutside(body, body, 3, 0.4f), black(1));
        c.fill(body, withAlpha(kPanel, 0.97f));
        // Rows up to 29 are lightened as the field, and row 29 itself becomes the line that parts
        // it from the menu. Intersecting with body keeps both within the rounded corners.
        c.fill(intersect(body, box(0, 0, w, 29)), white(0.11f));
        c.fill(intersect(body, box(0, 29, w, 30)), white(0.14f));
        c.fill(innerBand(body, 1), white(0.16f));
    });
    add("un.search.sel", [](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        c.fill(box(1, 1, c.width() - 1.0f, h - 1, 4), vertical(withAlpha(kAccentLight, 0.9f), withAlpha(kAccent, 0.9f), 0, h));
    });
    // Search provider marks: the provider's initial on a light tile.
    AtlasText& text = text_;
    // Returns a painter. The letter and the colours are copied into it, since they are temporaries
    // in the calls below.
    auto tile = [&text](const std::string& letter, const Rgba& paper, const Rgba& ink) {
        return [=, &text](AtlasCanvas& c) {
            c.fill(box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 3.5f), paper);
            text.drawCentred(c, letter, 11, true, centreX(c), centreY(c), ink);
        };
    };
    add("un.search.google", tile("G", kIcon, kInk));
    add("un.search.google2", tile("G", kAccent, white(1)));
    add("un.search.yahoo", tile("Y", kIcon, kInk));
    add("un.search.flickr", tile("F", kIcon, kInk));
    add("un.search.photobucket", tile("P", kIcon, kInk));
    add("un.search.deviantart", tile("D", kIcon, kInk));
    add("un.search.smugmug", tile("S", kIcon, kInk));
    add("un.search.amazon", tile("A", kIcon, kInk));
    add("un.search.youtube", [](AtlasCanvas& c) {
        c.fill(box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 3.5f), kIcon);
        // The triangle's centre of mass lies at about x 7.7 of the grid, left of the middle, so it
        // is moved half a pixel to the right to look centred.
        c.fill(placed(glyph::play(), centreX(c) + 0.5f, centreY(c), 0.6f), kInk);
    });
    add("un.search.icon", [](AtlasCanvas& c) {
        c.fill(placed(glyph::magnifier(), centreX(c), centreY(c), c.width() / 16.0f), kIcon);
    });
    add("un.search.sep", [](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        // Half a sine wave: nothing at either end and 0.3 in the middle, so the line fades out at
        // the top and bottom.
        c.shade([h](float, float y) { return 0.3f * std::sin(3.14159265f * y / h); }, white(1));
    });
}

void UiPartsPainters::addLowerBar()
{
    add("ln.bg", [](AtlasCanvas& c) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        c.fill(box(0, 0, w, h), vertical(Rgba{0.16f, 0.165f, 0.175f, 0.95f}, Rgba{0.095f, 0.098f, 0.105f, 0.95f}, 0, h));
        // Laid over the gradient, so it has to come second; it lightens the top row.
        c.fill(box(0, 0, w, 1), white(0.10f));
    });
    add("ln.sep", [](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        c.shade([h](float, float y) { return 0.22f * std::sin(3.14159265f * y / h); }, white(1));
    });
    // Tinted by the scroller when drawn, so plain white.
    add("ln.dot", [](AtlasCanvas& c) {
        c.fill(box(0, 0, static_cast<float>(c.width()), static_cast<float>(c.height()), 1.2f), white(1));
    });
    addGlyphButton("ln.mode.detail", glyph::picture(), 20);
    addGlyphButton("ln.mode.wall", glyph::wallGrid(), 20);
    addGlyphButton("ln.prev", glyph::skipBack(), 16);
    addGlyphButton("ln.next", glyph::skipForward(), 16);
    addRoundButton("ln.play", glyph::play());
    addRoundButton("ln.pause", glyph::pause());
    AtlasText& text = text_;
    // The name has a fixed size and is not fitted, so this piece must be wide enough for it at 17
    // pixels. The pressed face below differs in colour alone.
    add("ln.halvoran", [&text](AtlasCanvas& c) {
        text.drawCentred(c, "Halvoran", 17, true, centreX(c), centreY(c), kIconDim);
    });
    add("ln.halvoran.dn", [&text](AtlasCanvas& c) {
        text.drawCentred(c, "Halvoran", 17, true, centreX(c), centreY(c), kAccentLight);
    });
    // Both faces share this routine. They differ in the strength of the plate behind the arrow and
    // in the arrow's colour.
    auto pageSkip = [](AtlasCanvas& c, float plate, const Rgba& ink) {
        c.fill(box(4, 2, c.width() - 4.0f, c.height() - 2.0f, 6), white(plate));
        c.fill(placed(glyph::chevronRight(), centreX(c), centreY(c), 1.2f), ink);
    };
    add("ln.pageskip", [pageSkip](AtlasCanvas& c) { pageSkip(c, 0.05f, kIcon); });
    add("ln.pageskip.dn", [pageSkip](AtlasCanvas& c) { pageSkip(c, 0.14f, kAccentLight); });
}

void UiPartsPainters::addDetail()
{
    const auto panel = metadataPanel();
    // The right-hand pieces start at column 60, so they hold the last 12 columns of the body,
    // which ends at 72, and then the 8 of shadow. The fill pieces start at 30, inside the body and
    // away from its rounded corners.
    addCuts(panel, {
        {"md.bg.top.right", 60, 0},
        {"md.bg.top.fill", 30, 0},
        {"md.bg.edge.shadow", 60, 40},
        {"md.bg.fill", 30, 40},
    });
    add("md.bg", [](AtlasCanvas& c) {
        // A complete panel in one piece, with the margins and colours of metadataPanel. The two
        // are written out separately, so a change to one has to be made in the other for them to
        // keep matching.
        const Shape body = box(8, 9, c.width() - 8.0f, c.height() - 8.0f, 6);
        c.shade(shadowOutside(body, body, 8, 0.45f), black(1));
        c.fill(body, withAlpha(kPanel, 0.92f));
        c.fill(innerBand(body, 1), white(0.08f));
    });
    addGlyphButton("md.icon.fit", glyph::expand(), 15);
    addGlyphButton("md.icon.nofit", glyph::shrink(), 15);
    addGlyphButton("md.icon.goto", glyph::openExternal(), 15);
    addGlyphButton("md.newmessage", glyph::envelopePlus(), 16);
    addGlyphButton("md.icon.mail", glyph::envelope(), 16);
    addGlyphButton("vidplay.play", glyph::play(), 15);
    addGlyphButton("vidplay.pause", glyph::pause(), 14);
    add("vidplay.sound", [](AtlasCanvas& c) {
        c.fill(placed(glyph::speaker(), centreX(c), centreY(c), 0.9f), kIcon);
    });
    add("video.badge", [](AtlasCanvas& c) {
        const Shape body = box(1, 1, c.width() - 1.0f, c.height() - 1.0f, 5);
        c.fill(body, black(0.62f));
        // The light edge is painted over the dark body, which keeps the badge visible on dark
        // pictures as well.
        c.fill(innerBand(body, 1), white(0.25f));
        c.fill(placed(glyph::play(), centreX(c) + 1, centreY(c), 0.85f), kIcon);
    });
}

void UiPartsPainters::addButtons()
{
    addGlyphButton("icon.close", glyph::cross(), 14);
    addGlyphButton("newmessage", glyph::envelopePlus(), 16);
    addGlyphButton("editcontacts", glyph::personPencil(), 16);
    addGlyphButton("icon.compose", glyph::pencil(), 15);
    addGlyphButton("sort.popularity", glyph::star(), 15);
    addLabelButton("sort.price", "$", 15);

    auto clearFace = [](AtlasCanvas& c, const Rgba& disc, const Rgba& ink) {
        // The disc has a fixed radius of 6.5. At scale 0.5 the cross reaches about 3.3 from the
        // centre, so it stays well inside.
        c.fill(circle(centreX(c), centreY(c), 6.5f), disc);
        c.fill(placed(glyph::cross(), centreX(c), centreY(c), 0.5f), ink);
    };
    add("search.clearx", [clearFace](AtlasCanvas& c) { clearFace(c, white(0.35f), kInk); });
    add("search.clearx.dn", [clearFace](AtlasCanvas& c) { clearFace(c, kAccent, white(1)); });
    add("msg.recipient.x", [](AtlasCanvas& c) {
        c.fill(placed(glyph::cross(), centreX(c), centreY(c), 0.65f), withAlpha(kIcon, 0.85f));
    });
    // Sits on a thumbnail's corner, so it carries its own dark disc.
    add("media.remove.x", [](AtlasCanvas& c) {
        const Shape disc = circle(centreX(c), centreY(c), 8);
        // Painted from back to front: the dark disc, then its light rim, then the cross.
        c.fill(disc, black(0.72f));
        c.fill(outline(disc, 1.4f), white(0.85f));
        c.fill(placed(glyph::cross(), centreX(c), centreY(c), 0.5f), kIcon);
    });

    // The last number is the largest size of the caption; fittingSize lowers it when the piece is
    // too narrow.
    addAccentButton("login.login", "Sign In", 12);
    addAccentButton("send.send", "Send", 12);
    addAccentButton("login.register", "Sign Up", 18);
    add("sendicon", [](AtlasCanvas& c) {
        c.fill(placed(glyph::paperPlane(), centreX(c), centreY(c), c.width() / 16.0f * 0.9f), kIcon);
    });
    // The two states of a tab differ only in the arrow, so the label keeps its place when one is
    // exchanged for the other.
    addTab("sm.discover.d", "Discover", glyph::chevronDown());
    addTab("sm.discover.r", "Discover", glyph::chevronRight());
    addTab("sm.amazon.d", "Shop", glyph::chevronDown());
    addTab("sm.amazon.r", "Shop", glyph::chevronRight());
}

void UiPartsPainters::addIcons()
{
    // Notice and status icons: light glyphs; the status box draws them 32 by 32.
    auto icon = [](const Shape& g) {
        // The scale follows the width: a 32 pixel piece gives 1.72, so the 16 unit grid covers
        // about 27.5 pixels and leaves a small margin. The shape is copied into the closure.
        return [g](AtlasCanvas& c) { c.fill(placed(g, centreX(c), centreY(c), c.width() / 16.0f * 0.86f), kIcon); };
    };
    add("icon.loading", icon(glyph::spinner()));
    add("icon.search", icon(glyph::magnifier()));
    add("icon.servererr", icon(glyph::warning()));
    add("icon.notfound", icon(glyph::brokenPicture()));
    add("icon.sentmail", [](AtlasCanvas& c) {
        // The numbers below are for a 32 pixel piece, and s scales them to the real width.
        const float s = c.width() / 32.0f;
        const Shape badge = circle(24 * s, 23 * s, 6.5f * s);
        // The envelope is cut 1.5 wider than the badge, so a clear ring parts the two. The cut has
        // to be made in the shape, since painting the badge on top would not give a transparent
        // gap.
        c.fill(subtract(placed(glyph::envelope(), 14.5f * s, 15 * s, 1.6f * s), grown(badge, 1.5f * s)), kIcon);
        c.fill(badge, kAccent);
        c.fill(placed(glyph::check(), 24 * s, 23 * s, 0.55f * s), white(1));
    });
    AtlasText& text = text_;
    add("icon.question", [&text](AtlasCanvas& c) {
        const float s = c.width() / 32.0f;
        c.fill(outline(circle(centreX(c), centreY(c), 12.5f * s), 2.4f * s), kIcon);
        // Font sizes are whole pixels, so the scaled size is rounded: 19 at a width of 32.
        text.drawCentred(c, "?", static_cast<int>(std::lround(19 * s)), true, centreX(c), centreY(c), kIcon);
    });
    add("discovery", [](AtlasCanvas& c) {
        const float scale = c.width() / 16.0f * 0.86f;
        // Ring and needle are filled separately because they differ in colour. Both use the same
        // centre and scale, which keeps the needle in the middle of the ring.
        c.fill(placed(outline(circle(8, 8, 6.6f), 1.4f), centreX(c), centreY(c), scale), kIcon);
        c.fill(placed(glyph::compassNeedle(), centreX(c), centreY(c), scale), kAccentLight);
        // The hub grows with the piece: at 32 pixels the scale is 1.72 and its radius about 1.28.
        c.fill(circle(centreX(c), centreY(c), 1.3f * scale / 1.75f), kIcon);
    });
}

void UiPartsPainters::addFeedIcons()
{
    add("site.rss", [](AtlasCanvas& c) {
        // The gradient ends at row 21 whatever the height of the piece, so a piece of another size
        // needs this number changed.
        c.fill(box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 4), vertical(kAccentLight, kAccent, 0, 21));
        c.fill(placed(glyph::rss(), centreX(c), centreY(c), 0.95f), white(1));
    });
    add("site.local", [](AtlasCanvas& c) {
        c.fill(placed(glyph::folder(), centreX(c), centreY(c), 1.15f), kIcon);
    });
    // The other sites are named in plain type, as wide as their piece allows.
    const std::pair<const char*, const char*> sites[] = {{"site.aol", "AOL"}, {"site.ask", "Ask"},
        {"site.bebo", "Bebo"}, {"site.deviantart", "deviantART"}, {"site.facebook", "Facebook"},
        {"site.flickr", "Flickr"}, {"site.fotocommunity", "fotocommunity"}, {"site.friendster", "Friendster"},
        {"site.google", "Google"}, {"site.hi5", "hi5"}, {"site.kodak", "Kodak"}, {"site.live", "Live"},
        {"site.myspace", "MySpace"}, {"site.photobucket", "Photobucket"}, {"site.picasa", "Picasa"},
        {"site.yahoo", "Yahoo"}, {"site.youtube", "YouTube"}};
    AtlasText& text = text_;
    for (const auto& site : sites) {
        // A string of its own for the closure, which runs long after this function and its table
        // are gone.
        const std::string label = site.second;
        add(site.first, [label, &text](AtlasCanvas& c) {
            // 15 is the upper limit, so short names don't grow to fill their piece. The 6 pixels
            // leave 3 free on either side.
            const int size = text.fittingSize(label, 15, true, c.width() - 6.0f);
            text.drawCentred(c, label, size, true, centreX(c), centreY(c), kIcon);
        });
    }
}

void UiPartsPainters::addMessaging()
{
    auto pill = [](const Rgba& fill, const Rgba& edge) {
        return [=](AtlasCanvas& c) {
            // The body is inset by 0.5 on each side, and the radius is half of what remains: a
            // piece 18 high has a body 17 high and a radius of 8.5, which gives full half circles
            // at the ends.
            const float r = std::min(c.width(), c.height()) * 0.5f - 0.5f;
            const Shape body = box(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, r);
            c.fill(body, fill);
            // A fill without a rim is asked for with an edge of alpha 0.
            if (edge.a > 0)
                c.fill(innerBand(body, 1), edge);
        };
    };
    add("am.inbox.count.bg", pill(kAccent, {}));
    add("am.people.count.bg", pill(white(0.28f), {}));
    add("msg.recipient.bg", pill(white(0.14f), white(0.22f)));
    add("msg.recipient.bg.hover", pill(withAlpha(kAccent, 0.55f), kAccentLight));
    add("msg.recipient.bg0", pill(white(0.08f), white(0.16f)));
    add("msg.recipient.bg1", pill(withAlpha(kAccent, 0.30f), withAlpha(kAccent, 0.6f)));
    add("mail.thread.preview.none", [](AtlasCanvas& c) {
        c.fill(outline(box(1, 1, c.width() - 1.0f, c.height() - 1.0f, 3), 1.2f), white(0.35f));
        c.fill(placed(glyph::envelope(), centreX(c), centreY(c), 0.8f), kIconDim);
    });
}

void UiPartsPainters::addAbout()
{
    AtlasText& text = text_;
    add("ab.clicktoexit", [&text](AtlasCanvas& c) {
        const std::string label = "Click anywhere to exit";
        // The regular face is used here, and the same flag has to go to both calls, or the size
        // would be fitted to other glyphs than those drawn.
        const int size = text.fittingSize(label, 12, false, c.width() - 2.0f);
        text.drawCentred(c, label, size, false, centreX(c), centreY(c), kIconDim);
    });
    addTile("ab.feedback", glyph::speechBubble(), "Feedback");
    addTile("ab.share", glyph::share(), "Share");
    addTile("ab.enable", glyph::power(), "Enable");
    add("sa.bg", [](AtlasCanvas& c) {
        const float h = static_cast<float>(c.height());
        const Shape body = box(0.5f, 0.5f, c.width() - 0.5f, h - 0.5f, 5);
        c.fill(body, vertical(Rgba{0.23f, 0.235f, 0.248f, 1}, Rgba{0.13f, 0.133f, 0.142f, 1}, 0, h));
        c.fill(innerBand(body, 1), white(0.10f));
    });
    auto logo = [&text](const std::string& name) {
        return [name, &text](AtlasCanvas& c) {
            const int size = text.fittingSize(name, 26, true, c.width() - 30.0f);
            text.drawCentred(c, name, size, true, centreX(c), centreY(c) - 4, kIcon);
            // A quarter of the ink width to either side of the centre makes the line half as long
            // as the name: with 120 pixels of ink it runs from 30 left to 30 right, plus its round
            // ends. It is measured at the fitted size, so it follows a name that had to shrink.
            const float half = text.inkWidth(name, size, true) * 0.25f;
            c.fill(capsule(centreX(c) - half, centreY(c) + 14, centreX(c) + half, centreY(c) + 14, 1.5f), kAccent);
        };
    };
    add("sa.halvoran", logo("Halvoran"));
    add("sa.tesvara", logo("Tesvara"));
    add("sa.arrow.16", [](AtlasCanvas& c) {
        c.fill(placed(glyph::cornerArrow(), centreX(c), centreY(c), c.width() / 16.0f), kIcon);
    });
    add("sa.arrow", [](AtlasCanvas& c) {
        c.fill(placed(glyph::cornerArrow(), centreX(c), centreY(c), c.width() / 16.0f), kAccentLight);
    });
    add("logo.halvoran", [&text](AtlasCanvas& c) {
        // Fitted with only 1 pixel to spare on either side, and never set larger than 14.
        const int size = text.fittingSize("Halvoran", 14, true, c.width() - 2.0f);
        text.drawCentred(c, "Halvoran", size, true, centreX(c), centreY(c), kIcon);
    });
}

} // namespace tesvara::atlas
