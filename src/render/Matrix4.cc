/*
 * Implements the matrix arithmetic behind layer placement and picking. Translation, scaling and
 * rotation change a matrix in place, while products, inverses and projections leave it alone and
 * return new values. Drawing coordinates go forward through projectPoint with its perspective
 * division; picking inverts the same matrix and calls unprojectToPlane.
 */
#include "render/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesvara {

// The constexpr constructor with constant arguments makes this constant-initialised, so a Matrix4
// built by another static initialiser can already copy it.
const Matrix4 Matrix4::identity(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

Matrix4::Matrix4()
{
    setIdentity();
}

void Matrix4::setIdentity()
{
    std::memcpy(m, identity.m, sizeof m);
}

bool Matrix4::isIdentity() const
{
    return std::memcmp(m, identity.m, sizeof m) == 0;
}

// Multiplying by a translation changes only the last column, so only that is computed. On a matrix
// scaled by 2, translate(3, 0, 0) adds 6 to element 12. The fourth row is included, which keeps
// perspective matrices right.
void Matrix4::translate(float x, float y, float z)
{
    for (int r = 0; r < 4; ++r)
        m[12 + r] += x * m[r] + y * m[4 + r] + z * m[8 + r];
}

void Matrix4::scale(float x, float y, float z)
{
    const float factors[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        if (factors[c] == 1.0f)
            continue;
        for (int r = 0; r < 4; ++r)
            m[4 * c + r] *= factors[c];
    }
}

void Matrix4::rotate(float angle, float x, float y, float z)
{
    // The axis must not be the zero vector, since its length is a divisor.
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length != 1.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    // The arguments fill the array column by column, so each row written here is a column of the
    // rotation. A quarter turn about z has the first column (0, 1, 0) and takes the x axis to the
    // y axis.
    const Matrix4 rotation(x * x * t + c, x * y * t + z * s, x * z * t - y * s, 0.0f,
                           x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0.0f,
                           x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0.0f,
                           0.0f, 0.0f, 0.0f, 1.0f);
    *this = rotation.multiply(*this);
}

Matrix4 Matrix4::multiply(const Matrix4& other) const
{
    // Collected in a separate matrix, so callers may assign the product to one of its operands, as
    // rotate does.
    Matrix4 result;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Row r of `other` times column c of this matrix.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += other.m[4 * k + r] * m[4 * c + k];
            result.m[4 * c + r] = sum;
        }
    }
    return result;
}

Matrix4 Matrix4::inverse() const
{
    // Laplace expansion over 2x2 minors of the upper and lower row pairs. The
    // formula is written for rows; applied to the column-major array it
    // inverts the transpose, whose inverse read back column-major is the
    // inverse we want.
    const float* a = m;
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    // Each minor of the first pair is multiplied by the complementary minor of the second, s0 with
    // c5 down to s5 with c0, with alternating signs where the expansion needs them.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    const float adjugate[16] = {
        a[5] * c5 - a[6] * c4 + a[7] * c3,
        -a[1] * c5 + a[2] * c4 - a[3] * c3,
        a[13] * s5 - a[14] * s4 + a[15] * s3,
        -a[9] * s5 + a[10] * s4 - a[11] * s3,
        -a[4] * c5 + a[6] * c2 - a[7] * c1,
        a[0] * c5 - a[2] * c2 + a[3] * c1,
        -a[12] * s5 + a[14] * s2 - a[15] * s1,
        a[8] * s5 - a[10] * s2 + a[11] * s1,
        a[4] * c4 - a[5] * c2 + a[7] * c0,
        -a[0] * c4 + a[1] * c2 - a[3] * c0,
        a[12] * s4 - a[13] * s2 + a[15] * s0,
        -a[8] * s4 + a[9] * s2 - a[11] * s0,
        -a[4] * c3 + a[5] * c1 - a[6] * c0,
        a[0] * c3 - a[1] * c1 + a[2] * c0,
        -a[12] * s3 + a[13] * s1 - a[14] * s0,
        a[8] * s3 - a[9] * s1 + a[10] * s0,
    };
    Matrix4 result;
    for (int i = 0; i < 16; ++i)
        result.m[i] = adjugate[i] / det;
    return result;
}

Matrix4 Matrix4::transposed() const
{
    Matrix4 result;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result.m[4 * r + c] = m[4 * c + r];
    return result;
}

Vec3 Matrix4::transformPoint(const Vec3& p) const
{
    return Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

Quad Matrix4::transformQuad(const Quad& quad) const
{
    Quad result;
    for (int i = 0; i < 4; ++i)
        result.corners[i] = transformPoint(quad.corners[i]);
    return result;
}

Vec2 Matrix4::projectPoint(const Vec3& p) const
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    // For an affine matrix w is 1 and the division changes nothing. A point with w = 0 has no
    // finite projection.
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return Vec2(x / w, y / w);
}

Vec2 Matrix4::unprojectToPlane(float x, float y) const
{
    // The input depth whose local z is 0, kept inside the depth range.
    float z = -(m[2] * x + m[6] * y + m[14]) / m[10];
    // The depth solves m[2]·x + m[6]·y + m[10]·z + m[14] = 0; dividing by w later cannot move a
    // zero, so w is not needed yet. If the plane lies outside the range, the result is the point
    // at the nearer depth limit instead.
    z = std::min(std::max(z, 0.0f), 1.0f);
    const float outX = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float outY = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (w == 1.0f)
        return Vec2(outX, outY);
    return Vec2(outX / w, outY / w);
}

Matrix4 Matrix4::frustum(float left, float right, float bottom, float top, float near,
                         float far)
{
    const float width = right - left;
    const float height = top - bottom;
    const float depth = far - near;
    // Maps depth -near to -1 and -far to 1 after division by w = -z. With near 1 and far 3 the
    // depth elements are -2 and -3: z = -1 gives -1/1, and z = -3 gives 3/3.
    return Matrix4(2.0f * near / width, 0.0f, 0.0f, 0.0f,
                   0.0f, 2.0f * near / height, 0.0f, 0.0f,
                   (right + left) / width, (top + bottom) / height, -(far + near) / depth, -1.0f,
                   0.0f, 0.0f, -2.0f * far * near / depth, 0.0f);
}

Matrix4 Matrix4::makeUnitDepthView()
{
    Matrix4 view;
    // Under a frustum matrix, points with z = 0 then get w = 1 and keep their scale, while a point
    // raised to z = 0.5 gets w = 0.5 and appears twice as large.
    view.translate(0.0f, 0.0f, -1.0f);
    return view;
}

} // namespace tesvara
