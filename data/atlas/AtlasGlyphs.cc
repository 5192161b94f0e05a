/*
 * Builds icons by joining, cutting and growing capsules, boxes, circles, arcs and polygons given
 * in grid units, with y running downwards. Nothing is rasterised here: a function hands back a
 * Shape, which the painters scale and colour later. Some icons are built from others, such as
 * skipForward from skipBack or personPencil from person and pencil, so a change to one of those
 * also shows in the derived icon. There is no mutable state, so the functions can be called in
 * whatever order suits.
 */
#include "AtlasGlyphs.h"

#include <cmath>

namespace tesvara::atlas::glyph {

using namespace shape;

namespace {

constexpr float kStroke = 1.0f; // half the stroke thickness

// Two arms leave the corner (cx, cy), one along x and one along y. The signs of dx and dy choose
// the corner: expand starts at 2.5 and runs inwards by 4 to 6.5, shrink starts at 6.2 and runs
// outwards to 2.2.
Shape bracket(float cx, float cy, float dx, float dy)
{
    return unite(capsule(cx, cy, cx + dx, cy, kStroke), capsule(cx, cy, cx, cy + dy, kStroke));
}

} // namespace

Shape cross()
{
    return unite(capsule(4, 4, 12, 12, kStroke), capsule(12, 4, 4, 12, kStroke));
}

Shape minus()
{
    return capsule(3.5f, 11.5f, 12.5f, 11.5f, kStroke);
}

Shape plus()
{
    return unite(capsule(8, 3.5f, 8, 12.5f, kStroke), capsule(3.5f, 8, 12.5f, 8, kStroke));
}

Shape house()
{
    Shape roof = polygon({{8, 2}, {14.5f, 8.2f}, {12.8f, 8.2f}, {12.8f, 14}, {3.2f, 14}, {3.2f, 8.2f}, {1.5f, 8.2f}});
    // The doorway reaches to 14.5, half a unit below the walls, so the cut opens through the floor
    // and its rounded lower corners fall outside the house.
    return subtract(roof, box(6.6f, 9.8f, 9.4f, 14.5f, 0.5f));
}

Shape chevronLeft()
{
    return unite(capsule(10, 3, 5, 8, kStroke * 1.1f), capsule(5, 8, 10, 13, kStroke * 1.1f));
}

Shape chevronRight()
{
    // 16 is the width of the grid, so the tip at x 5 lands at x 11.
    return mirrored(chevronLeft(), 16);
}

Shape chevronDown()
{
    return unite(capsule(3, 5.5f, 8, 10.5f, kStroke * 1.1f), capsule(8, 10.5f, 13, 5.5f, kStroke * 1.1f));
}

Shape chevronUp()
{
    return unite(capsule(3, 10.5f, 8, 5.5f, kStroke * 1.1f), capsule(8, 5.5f, 13, 10.5f, kStroke * 1.1f));
}

Shape play()
{
    return grown(polygon({{5, 3.2f}, {13.2f, 8}, {5, 12.8f}}), 0.8f);
}

Shape pause()
{
    return unite(box(3.5f, 2.5f, 6.8f, 13.5f, 0.8f), box(9.2f, 2.5f, 12.5f, 13.5f, 0.8f));
}

Shape skipBack()
{
    return unite(grown(polygon({{13, 3.5f}, {13, 12.5f}, {5.5f, 8}}), 0.7f), box(2.5f, 2.8f, 4.8f, 13.2f, 0.6f));
}

Shape skipForward()
{
    return mirrored(skipBack(), 16);
}

Shape envelope()
{
    Shape body = box(1.5f, 3.5f, 14.5f, 12.5f, 1.3f);
    Shape flap = unite(capsule(2.4f, 4.4f, 8, 8.8f, 0.7f), capsule(8, 8.8f, 13.6f, 4.4f, 0.7f));
    return unite(outline(body, 1.4f), flap);
}

Shape envelopePlus()
{
    Shape env = moved(envelope(), -1.5f, 0.5f);
    // The badge circle is not drawn. Grown to a radius of 4.6 it clears room in the envelope for
    // the plus sign, whose arms reach 2 + 0.75 = 2.75 from the same centre.
    Shape badge = circle(12.5f, 4.2f, 3.6f);
    Shape cut = subtract(env, grown(badge, 1.0f));
    Shape sign = unite(capsule(12.5f, 2.2f, 12.5f, 6.2f, 0.75f), capsule(10.5f, 4.2f, 14.5f, 4.2f, 0.75f));
    return unite(cut, sign);
}

Shape pencil()
{
    Shape body = capsule(5.6f, 10.4f, 12.2f, 3.8f, 1.8f);
    Shape tip = polygon({{2.4f, 13.6f}, {3.4f, 9.8f}, {6.2f, 12.6f}});
    // A slot 0.9 wide, at right angles to the pencil's axis, that parts the tip from the body.
    Shape gap = capsule(3.9f, 8.9f, 7.1f, 12.1f, 0.45f);
    return unite(subtract(body, gap), subtract(tip, gap));
}

Shape person()
{
    Shape head = circle(8, 5, 2.9f);
    // The box cuts the big circle flat at y 14. The shoulders start at 15.5 - 6.2 = 9.3 and the
    // head ends at 7.9, which leaves a gap of 1.4.
    Shape shoulders = intersect(circle(8, 15.5f, 6.2f), box(0, 0, 16, 14, 0));
    return unite(head, shoulders);
}

Shape personPencil()
{
    Shape who = moved(person(), -2, 0);
    Shape pen = placed(pencil(), 12, 11, 0.55f);
    // The pen is scaled before it is grown, so the 1.1 margin around it is in units of the
    // finished icon and is not shrunk by the 0.55.
    return unite(subtract(who, grown(pen, 1.1f)), pen);
}

Shape magnifier()
{
    return unite(outline(circle(6.8f, 6.8f, 4.4f), 1.9f), capsule(10.2f, 10.2f, 13.6f, 13.6f, 1.25f));
}

Shape expand()
{
    return unite(unite(bracket(2.5f, 2.5f, 4, 4), bracket(13.5f, 2.5f, -4, 4)),
        unite(bracket(2.5f, 13.5f, 4, -4), bracket(13.5f, 13.5f, -4, -4)));
}

Shape shrink()
{
    return unite(unite(bracket(6.2f, 6.2f, -4, -4), bracket(9.8f, 6.2f, 4, -4)),
        unite(bracket(6.2f, 9.8f, -4, 4), bracket(9.8f, 9.8f, 4, 4)));
}

Shape openExternal()
{
    // The box takes the upper right corner out of the frame, so that the arrow can pass through it
    // without touching the frame.
    Shape frame = subtract(outline(box(2.5f, 4, 12, 13.5f, 1.4f), 1.6f), box(7, 0, 16, 9, 0));
    Shape arrow = unite(capsule(7.5f, 8.5f, 13.5f, 2.5f, 0.9f),
        unite(capsule(9.2f, 2.5f, 13.5f, 2.5f, 0.9f), capsule(13.5f, 2.5f, 13.5f, 6.8f, 0.9f)));
    return unite(frame, arrow);
}

Shape star()
{
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) {
        // Starting at -90 degrees puts the first point at the top, (8, 1.6). Even points use the
        // outer radius and odd ones the inner, so point 5 is the notch at (8, 11.5). The centre is
        // at 8.6 because the lower tips reach only about 14.3, and this balances the star around y
        // 8.
        const float a = (-90.0f + 36.0f * i) * 3.14159265f / 180.0f;
        const float r = (i % 2 == 0) ? 7.0f : 2.9f;
        points.push_back({8 + r * std::cos(a), 8.6f + r * std::sin(a)});
    }
    return grown(polygon(points), 0.3f);
}

Shape starOutline()
{
    // Shrinking by 0.6 takes back the 0.3 that star() adds and another 0.3, which makes room for
    // the band.
    return outline(grown(star(), -0.6f), 1.3f);
}

Shape speaker()
{
    Shape cone = grown(polygon({{2, 6}, {4.8f, 6}, {8.6f, 2.6f}, {8.6f, 13.4f}, {4.8f, 10}, {2, 10}}), 0.4f);
    return unite(cone, unite(arc(8.6f, 8, 3.2f, 1.4f, -50, 100), arc(8.6f, 8, 6.0f, 1.4f, -55, 110)));
}

Shape wallGrid()
{
    // A seed for unite to build on. It lies inside the first cell, so the loop covers it and it
    // doesn't show.
    Shape grid = box(1, 3.6f, 4.6f, 7.4f, 0.6f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            // Columns start at 1, 6 and 11 and rows at 3.6 and 8.6, so the grid ends at 15 and
            // 12.4 and is centred on (8, 8).
            const float x = 1.0f + i * 5.0f, y = 3.6f + j * 5.0f;
            grid = unite(grid, box(x, y, x + 4.0f, y + 3.8f, 0.6f));
        }
    }
    return grid;
}

Shape picture()
{
    Shape frame = outline(box(1.5f, 3, 14.5f, 13, 1.2f), 1.4f);
    Shape hills = polygon({{3.4f, 11.4f}, {6.8f, 7.4f}, {9.2f, 9.8f}, {10.8f, 8.4f}, {12.8f, 11.4f}});
    return unite(frame, unite(hills, circle(10.8f, 5.9f, 1.1f)));
}

Shape brokenPicture()
{
    Shape slash = capsule(13.5f, 1.5f, 2.5f, 14.5f, 0.8f);
    // The cut is 1.1 wider than the slash on either side, so the stroke stays apart from the
    // picture in a single colour.
    return unite(subtract(picture(), grown(slash, 1.1f)), slash);
}

Shape speechBubble()
{
    return unite(box(1.5f, 2.5f, 14.5f, 11, 2.6f), polygon({{4, 10}, {8.5f, 10}, {3.8f, 14.6f}}));
}

Shape share()
{
    Shape links = unite(capsule(4, 8, 12, 3.8f, 0.75f), capsule(4, 8, 12, 12.2f, 0.75f));
    return unite(links, unite(circle(4, 8, 2.3f), unite(circle(12, 3.8f, 2.3f), circle(12, 12.2f, 2.3f))));
}

Shape power()
{
    // The arc starts at -60 and sweeps 300 degrees, leaving a 60 degree gap centred on the top,
    // where the upright stroke passes.
    return unite(arc(8, 8.8f, 5.4f, 1.9f, -60, 300), capsule(8, 1.8f, 8, 7.6f, 0.95f));
}

Shape compass()
{
    return unite(outline(circle(8, 8, 6.6f), 1.4f), compassNeedle());
}

// Kept apart from the ring so that the "discovery" icon can paint it in another colour. The points
// are symmetric about (8, 8), so the needle stays on its hub at whatever scale it is placed.
Shape compassNeedle()
{
    return polygon({{10.8f, 5.2f}, {9.1f, 9.1f}, {5.2f, 10.8f}, {6.9f, 6.9f}});
}

Shape check()
{
    return unite(capsule(3.5f, 8.5f, 6.6f, 11.6f, 1.15f), capsule(6.6f, 11.6f, 12.6f, 4.6f, 1.15f));
}

Shape warning()
{
    Shape triangle = outline(grown(polygon({{8, 2.6f}, {14.2f, 13.4f}, {1.8f, 13.4f}}), 0.4f), 1.4f);
    return unite(triangle, unite(capsule(8, 6.6f, 8, 9.4f, 0.95f), circle(8, 11.6f, 1.0f)));
}

Shape spinner()
{
    return arc(8, 8, 5.6f, 2.0f, -90, 280);
}

Shape rss()
{
    return unite(circle(4.2f, 11.8f, 1.7f),
        unite(arc(3.2f, 12.8f, 5.3f, 1.8f, -90, 90), arc(3.2f, 12.8f, 9.4f, 1.8f, -90, 90)));
}

Shape folder()
{
    return unite(box(1.5f, 4.8f, 14.5f, 13.2f, 1.3f), box(1.5f, 3, 7.2f, 6.5f, 1.1f));
}

Shape paperPlane()
{
    Shape plane = polygon({{1.5f, 7.4f}, {14.5f, 1.8f}, {10.6f, 14.2f}, {7.6f, 9.4f}});
    return subtract(plane, capsule(7.6f, 9.4f, 14.5f, 1.8f, 0.45f));
}

Shape cornerArrow()
{
    return unite(capsule(3, 3, 12, 12, kStroke), unite(capsule(3, 3, 9, 3, kStroke), capsule(3, 3, 3, 9, kStroke)));
}

Shape resizeGrip()
{
    // The three strokes lie on the diagonals x + y = 18, 22.5 and 27, which spaces them evenly
    // towards the lower right corner.
    return unite(capsule(14, 4, 4, 14, 0.8f), unite(capsule(14, 8.5f, 8.5f, 14, 0.8f), capsule(14, 13, 13, 14, 0.8f)));
}

Shape triangleRight()
{
    return grown(polygon({{5, 3.5f}, {12, 8}, {5, 12.5f}}), 0.5f);
}

Shape triangleUp()
{
    return grown(polygon({{3.5f, 11}, {8, 4.5f}, {12.5f, 11}}), 0.6f);
}

} // namespace tesvara::atlas::glyph
