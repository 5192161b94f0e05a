// test-labels: render-scene
#include "render/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tesvara;

namespace {

const float pi = 3.14159265358979f;

void expectNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(Matrix4, IdentityIsExact)
{
    Matrix4 m;
    EXPECT_TRUE(m.isIdentity());
    // Negative zero equals zero under ==, so isIdentity() has to look at more than the numeric
    // value.
    m.m[13] = -0.0f;
    EXPECT_FALSE(m.isIdentity()) << "-0.0 in the translation";
    m.setIdentity();
    EXPECT_TRUE(m.isIdentity());
}

TEST(Matrix4, TranslationLivesInElementsTwelveToFourteen)
{
    Matrix4 m;
    m.translate(1, 2, 3);
    EXPECT_EQ(m.m[12], 1);
    EXPECT_EQ(m.m[13], 2);
    EXPECT_EQ(m.m[14], 3);
    // Post-multiplied: the scale acts on points first.
    m.scale(2, 2, 2);
    // Scaling gives (2, 2, 2) and the translation then adds (1, 2, 3). In the other order x would
    // be 4.
    const Vec3 p = m.transformPoint(Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 5);
}

TEST(Matrix4, ScaleByOneLeavesItsColumn)
{
    // Sixteen different values make a misplaced write show up: element i starts as i + 1.
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4 before = m;
    m.scale(1, 2, 1);
    // Elements 4 to 7 are the y column, which goes from 5..8 to 10..16. The rest must be untouched
    // bit for bit in value.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], (i >= 4 && i < 8) ? before.m[i] * 2 : before.m[i]) << i;
}

TEST(Matrix4, RotateNormalisesTheAxis)
{
    Matrix4 unit, scaled;
    unit.rotate(pi / 2, 0, 0, 1);
    // An axis of length 2 would distort the matrix if it were used without being normalised.
    scaled.rotate(pi / 2, 0, 0, 2);
    expectNear(unit, scaled);
    // A quarter turn about z takes x to y.
    const Vec3 p = unit.transformPoint(Vec3(1, 0, 0));
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
}

TEST(Matrix4, MultiplyAppliesThisFirst)
{
    Matrix4 move, turn;
    move.translate(1, 0, 0);
    turn.rotate(pi / 2, 0, 0, 1);
    // Move, then turn: (0,0) -> (1,0) -> (0,1).
    const Vec3 p = move.multiply(turn).transformPoint(Vec3(0, 0, 0));
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
}

TEST(Matrix4, InverseUndoes)
{
    Matrix4 m;
    m.translate(3, -2, 0.5f);
    m.rotate(0.7f, 1, 2, 3);
    m.scale(2, 0.5f, 4);
    // Bottom is above top here, which mirrors y, and near and far are a factor of 100000 apart.
    // This is harder on the inverse than the plain matrix, hence the looser tolerance.
    const Matrix4 projected = Matrix4::frustum(-0.001f, 0.001f, 0.0008f, -0.0008f, 0.001f, 100)
                                  .multiply(Matrix4::makeUnitDepthView());
    for (const Matrix4& matrix : {m, projected}) {
        // Both orders are checked, as the inverse must work from either side.
        expectNear(matrix.multiply(matrix.inverse()), Matrix4(), 1e-4f);
        expectNear(matrix.inverse().multiply(matrix), Matrix4(), 1e-4f);
    }
    // The second column is twice the first, so the determinant is 0. The inverse reports that
    // through elements that are not finite, which callers have to check themselves.
    const Matrix4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(std::isfinite(singular.inverse().m[0]));
}

TEST(Matrix4, Transposed)
{
    const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4 t = m.transposed();
    // Element 1 and element 4 change places, as do 3 and 12: the indices are column * 4 + row.
    EXPECT_EQ(t.m[1], 5);
    EXPECT_EQ(t.m[4], 2);
    EXPECT_EQ(t.m[12], 4);
}

TEST(Matrix4, FrustumMatchesTheOpenGlForm)
{
    const Matrix4 f = Matrix4::frustum(-1, 3, -2, 2, 1, 11);
    EXPECT_FLOAT_EQ(f.m[0], 0.5f);       // 2n / (r - l)
    EXPECT_FLOAT_EQ(f.m[5], 0.5f);       // 2n / (t - b)
    EXPECT_FLOAT_EQ(f.m[8], 0.5f);       // (r + l) / (r - l)
    EXPECT_FLOAT_EQ(f.m[10], -1.2f);     // -(f + n) / (f - n)
    // This puts -z into w, which is what the perspective divide uses.
    EXPECT_FLOAT_EQ(f.m[11], -1.0f);
    EXPECT_FLOAT_EQ(f.m[14], -2.2f);     // -2fn / (f - n)
    EXPECT_FLOAT_EQ(f.m[15], 0.0f);
    const Matrix4 view = Matrix4::makeUnitDepthView();
    // The view moves the plane z = 0 to z = -1, one unit in front of the eye.
    EXPECT_EQ(view.m[14], -1.0f);
}

TEST(Matrix4, UnprojectThenProjectReturnsThePoint)
{
    // A layer tilted in depth seen through a window-like projection.
    Matrix4 m = Matrix4::frustum(-0.001f, 0.001f, 0.0006f, -0.0006f, 0.001f, 100);
    // The view acts first and the projection second. The steps below act on points before both,
    // the last one written first: scale, turn, move, view, project.
    m = Matrix4::makeUnitDepthView().multiply(m);
    m.translate(0.1f, -0.2f, -0.3f);
    m.rotate(0.4f, 0, 1, 0);
    m.scale(0.01f, 0.01f, 1);
    const Matrix4 inverse = m.inverse();
    for (const Vec2& window : {Vec2(0, 0), Vec2(0.3f, -0.2f), Vec2(-0.5f, 0.4f)}) {
        // Finds the point with z = 0 in the layer that appears at the window point. The layer is
        // tilted, so depth varies across it and has to be solved for, not assumed.
        const Vec2 local = inverse.unprojectToPlane(window.x, window.y);
        const Vec2 back = m.projectPoint(Vec3(local.x, local.y, 0));
        EXPECT_NEAR(back.x, window.x, 1e-4f);
        EXPECT_NEAR(back.y, window.y, 1e-4f);
    }
}

TEST(Matrix4, UnprojectThroughAnAffineInverseIsItsInverse)
{
    Matrix4 m;
    m.translate(5, 7, 0);
    m.scale(2, 4, 1);
    // (9 - 5) / 2 = 2 and (19 - 7) / 4 = 3: without perspective, unprojecting is the plain
    // inverse.
    const Vec2 local = m.inverse().unprojectToPlane(9, 19);
    EXPECT_FLOAT_EQ(local.x, 2);
    EXPECT_FLOAT_EQ(local.y, 3);
}

} // namespace
