// test-labels: render-scene
#include "render/Geometry.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// EXPECT_FLOAT_EQ allows four units in the last place, enough for rounding in sums but not for a
// wrong edge.
void expectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST(Rect, UnitedTestsOnlyTheReceiverForEmptiness)
{
    // A width of 1e-8 counts as empty, so the other rect comes back unchanged.
    expectRect(Rect(0, 0, 1e-8f, 3).united(Rect(5, 5, 2, 2)), 5, 5, 2, 2);
    // The argument gets no such check: an empty rect at (10, 10) still stretches the union to 10
    // by 10.
    expectRect(Rect(0, 0, 1, 1).united(Rect(10, 10, 0, 0)), 0, 0, 10, 10);
    // x spans -2..1 and 0..4 join to -2..4, width 6; y spans 1..2 and -1..0 join to -1..2, height
    // 3.
    expectRect(Rect(-2, 1, 3, 1).united(Rect(0, -1, 4, 1)), -2, -1, 6, 3);
    expectRect(Rect(0, 0, 5, -1).united(Rect(1, 2, 3, 4)), 1, 2, 3, 4);
}

TEST(Rect, IntersectedKeepsTouchingEdges)
{
    // A shared edge at x = 1 keeps its place and height with width 0, while the gap below gives a
    // rect of zeros.
    expectRect(Rect(0, 0, 1, 1).intersected(Rect(1, 0, 1, 1)), 1, 0, 0, 1);
    expectRect(Rect(0, 0, 1, 1).intersected(Rect(2, 2, 1, 1)), 0, 0, 0, 0);
    expectRect(Rect(0, 0, 4, 4).intersected(Rect(1, 2, 10, 1)), 1, 2, 3, 1);
}

TEST(Rect, Lerp)
{
    // A quarter of the way in each member: y is 0 - 0.25 * 4 = -1 and height is 8 - 0.25 * 8 = 6.
    expectRect(Rect::lerp(0.25f, Rect(0, 0, 4, 8), Rect(4, -4, 8, 0)), 1, -1, 5, 6);
    EXPECT_FLOAT_EQ(lerp(0.5f, 2.0f, 4.0f), 3.0f);
}

TEST(Quad, CornersRunBottomLeftCounterClockwise)
{
    const Quad q = Quad::fromRect(Rect(1, 2, 3, 4), 0.5f);
    const float expected[4][3] = {{1, 6, 0.5f}, {4, 6, 0.5f}, {4, 2, 0.5f}, {1, 2, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[i].x, expected[i][0]) << i;
        EXPECT_EQ(q.corners[i].y, expected[i][1]) << i;
        EXPECT_EQ(q.corners[i].z, expected[i][2]) << i;
    }
    Quad set;
    // setCorners takes two opposite corners, so 4 and 6 are x + width and y + height of the rect
    // above.
    set.setCorners(1, 2, 4, 6, 0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.corners[i].y, q.corners[i].y);

    // Corner 0 of the second quad is (3, 8, 1.5), so halfway from (1, 6, 0.5) is (2, 7, 1).
    const Quad mid = Quad::lerp(0.5f, q, Quad::fromRect(Rect(3, 4, 3, 4), 1.5f));
    EXPECT_FLOAT_EQ(mid.corners[0].x, 2);
    EXPECT_FLOAT_EQ(mid.corners[0].y, 7);
    EXPECT_FLOAT_EQ(mid.corners[3].z, 1);
}

TEST(TexQuad, FlipsAndTranspose)
{
    TexQuad t;
    t.set(0.1f, 0.2f, 0.3f, 0.4f);
    const float start[4][2] = {{0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.2f}, {0.1f, 0.2f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.corners[i].x, start[i][0]);
        EXPECT_EQ(t.corners[i].y, start[i][1]);
    }
    TexQuad v = t;
    v.flipVertical();
    EXPECT_EQ(v.corners[0].y, 0.2f);
    EXPECT_EQ(v.corners[3].y, 0.4f);
    EXPECT_EQ(v.corners[1].x, 0.3f);
    TexQuad h = t;
    h.flipHorizontal();
    EXPECT_EQ(h.corners[0].x, 0.3f);
    EXPECT_EQ(h.corners[1].x, 0.1f);
    EXPECT_EQ(h.corners[2].x, 0.1f);
    TexQuad r = t;
    // Transposing swaps x and y within a corner: (0.1, 0.4) becomes (0.4, 0.1).
    r.transpose();
    EXPECT_EQ(r.corners[0].x, 0.4f);
    EXPECT_EQ(r.corners[0].y, 0.1f);
}

} // namespace
