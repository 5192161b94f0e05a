#pragma once

#include "render/Geometry.h"

namespace tesvara {

// 4x4 float matrix in the OpenGL convention: column-major, element (row r,
// column c) at index 4c + r, translation in elements 12, 13 and 14; points are
// column vectors transformed as M·p. The operations that change the matrix
// post-multiply (M := M·X), so X acts on points first.
class Matrix4 {
public:
    float m[16];

    // The identity.
    Matrix4();
    constexpr Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                      float m7, float m8, float m9, float m10, float m11, float m12,
                      float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

    // The process-wide identity that setIdentity copies.
    static const Matrix4 identity;

    void setIdentity();
    // Bitwise comparison with the identity: a -0.0 entry makes it false.
    bool isIdentity() const;

    void translate(float x, float y, float z);
    // A factor of exactly 1 leaves its column untouched.
    void scale(float x, float y, float z);
    // Axis-angle rotation by `angle` radians; the axis need not be a unit vector.
    void rotate(float angle, float x, float y, float z);

    // other·this: applies this matrix first, then `other`.
    Matrix4 multiply(const Matrix4& other) const;
    // Adjugate over determinant, untested: a singular matrix gives
    // non-finite elements.
    Matrix4 inverse() const;
    Matrix4 transposed() const;

    // (x', y', z') of M·(x, y, z, 1); the fourth row is ignored.
    Vec3 transformPoint(const Vec3& point) const;
    Quad transformQuad(const Quad& quad) const;
    // Perspective division of M·(x, y, z, 1).
    Vec2 projectPoint(const Vec3& point) const;
    // Called on the inverse of a local-to-window transform: the point of the
    // local plane z = 0 under the window point (x, y).
    Vec2 unprojectToPlane(float x, float y) const;

    // As glFrustum.
    static Matrix4 frustum(float left, float right, float bottom, float top, float near,
                           float far);
    // The identity translated by (0, 0, -1): the plane z = 0 at depth 1.
    static Matrix4 makeUnitDepthView();
};

} // namespace tesvara
