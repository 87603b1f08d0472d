/*
 * Implements the column-major matrix and quaternion helpers the loaders use to build, combine,
 * invert and take apart node transforms. Matrices are built from translation, scale and rotation
 * pieces and composed with multiply; decompose turns one back into translation, rotation and scale
 * through a private matrix-to-quaternion step. Quaternions are combined, applied to vectors,
 * normalised and interpolated. Every function works only on its arguments and keeps no state.
 */
#include "models/model_math.h"

#include <cmath>

namespace ModelMath {

// A default-constructed Matrix is already the identity, from its member initialisers.
Matrix identity() { return Matrix{}; }

// Element i goes to mi, so glTF's list lands with its translation in m12 to m14.
Matrix fromColumnMajor(const float* v) {
    Matrix m;
    m.m0 = v[0], m.m1 = v[1], m.m2 = v[2], m.m3 = v[3];
    m.m4 = v[4], m.m5 = v[5], m.m6 = v[6], m.m7 = v[7];
    m.m8 = v[8], m.m9 = v[9], m.m10 = v[10], m.m11 = v[11];
    m.m12 = v[12], m.m13 = v[13], m.m14 = v[14], m.m15 = v[15];
    return m;
}

Matrix translation(float x, float y, float z) {
    Matrix m;
    m.m12 = x, m.m13 = y, m.m14 = z;
    return m;
}

Matrix scaling(float x, float y, float z) {
    Matrix m;
    m.m0 = x, m.m5 = y, m.m10 = z;
    return m;
}

// The formula expects a unit quaternion and does not normalise, so any other length gives no pure
// rotation.
Matrix rotation(Quaternion q) {
    const float a2 = q.x * q.x, b2 = q.y * q.y, c2 = q.z * q.z;
    const float ac = q.x * q.z, ab = q.x * q.y, bc = q.y * q.z;
    const float ad = q.w * q.x, bd = q.w * q.y, cd = q.w * q.z;
    Matrix m;
    m.m0 = 1 - 2 * (b2 + c2);
    m.m1 = 2 * (ab + cd);
    m.m2 = 2 * (ac - bd);
    m.m4 = 2 * (ab - cd);
    m.m5 = 1 - 2 * (a2 + c2);
    m.m6 = 2 * (bc + ad);
    m.m8 = 2 * (ac + bd);
    m.m9 = 2 * (bc - ad);
    m.m10 = 1 - 2 * (a2 + b2);
    return m;
}

// Reading mN as column N/4, row N%4, the result is r times l, so a point goes through l first.
// multiply(scaling(2,2,2), translation(1,0,0)) sends the origin to (1,0,0); the swapped order
// sends it to (2,0,0).
Matrix multiply(const Matrix& l, const Matrix& r) {
    Matrix o;
    o.m0 = l.m0 * r.m0 + l.m1 * r.m4 + l.m2 * r.m8 + l.m3 * r.m12;
    o.m1 = l.m0 * r.m1 + l.m1 * r.m5 + l.m2 * r.m9 + l.m3 * r.m13;
    o.m2 = l.m0 * r.m2 + l.m1 * r.m6 + l.m2 * r.m10 + l.m3 * r.m14;
    o.m3 = l.m0 * r.m3 + l.m1 * r.m7 + l.m2 * r.m11 + l.m3 * r.m15;
    o.m4 = l.m4 * r.m0 + l.m5 * r.m4 + l.m6 * r.m8 + l.m7 * r.m12;
    o.m5 = l.m4 * r.m1 + l.m5 * r.m5 + l.m6 * r.m9 + l.m7 * r.m13;
    o.m6 = l.m4 * r.m2 + l.m5 * r.m6 + l.m6 * r.m10 + l.m7 * r.m14;
    o.m7 = l.m4 * r.m3 + l.m5 * r.m7 + l.m6 * r.m11 + l.m7 * r.m15;
    o.m8 = l.m8 * r.m0 + l.m9 * r.m4 + l.m10 * r.m8 + l.m11 * r.m12;
    o.m9 = l.m8 * r.m1 + l.m9 * r.m5 + l.m10 * r.m9 + l.m11 * r.m13;
    o.m10 = l.m8 * r.m2 + l.m9 * r.m6 + l.m10 * r.m10 + l.m11 * r.m14;
    o.m11 = l.m8 * r.m3 + l.m9 * r.m7 + l.m10 * r.m11 + l.m11 * r.m15;
    o.m12 = l.m12 * r.m0 + l.m13 * r.m4 + l.m14 * r.m8 + l.m15 * r.m12;
    o.m13 = l.m12 * r.m1 + l.m13 * r.m5 + l.m14 * r.m9 + l.m15 * r.m13;
    o.m14 = l.m12 * r.m2 + l.m13 * r.m6 + l.m14 * r.m10 + l.m15 * r.m14;
    o.m15 = l.m12 * r.m3 + l.m13 * r.m7 + l.m14 * r.m11 + l.m15 * r.m15;
    return o;
}

// Reads m0 to m15 as a row-major grid, which is the transpose; the inverse of a transpose is the
// transpose of the inverse, so writing back the same way gives the true inverse. The b values are
// the 2x2 minors of the top and bottom row pairs.
Matrix invert(const Matrix& m) {
    const float a00 = m.m0, a01 = m.m1, a02 = m.m2, a03 = m.m3;
    const float a10 = m.m4, a11 = m.m5, a12 = m.m6, a13 = m.m7;
    const float a20 = m.m8, a21 = m.m9, a22 = m.m10, a23 = m.m11;
    const float a30 = m.m12, a31 = m.m13, a32 = m.m14, a33 = m.m15;
    const float b00 = a00 * a11 - a01 * a10, b01 = a00 * a12 - a02 * a10;
    const float b02 = a00 * a13 - a03 * a10, b03 = a01 * a12 - a02 * a11;
    const float b04 = a01 * a13 - a03 * a11, b05 = a02 * a13 - a03 * a12;
    const float b06 = a20 * a31 - a21 * a30, b07 = a20 * a32 - a22 * a30;
    const float b08 = a20 * a33 - a23 * a30, b09 = a21 * a32 - a22 * a31;
    const float b10 = a21 * a33 - a23 * a31, b11 = a22 * a33 - a23 * a32;
    const float inv = 1.0f / (b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06);
    Matrix o;
    o.m0 = (a11 * b11 - a12 * b10 + a13 * b09) * inv;
    o.m1 = (-a01 * b11 + a02 * b10 - a03 * b09) * inv;
    o.m2 = (a31 * b05 - a32 * b04 + a33 * b03) * inv;
    o.m3 = (-a21 * b05 + a22 * b04 - a23 * b03) * inv;
    o.m4 = (-a10 * b11 + a12 * b08 - a13 * b07) * inv;
    o.m5 = (a00 * b11 - a02 * b08 + a03 * b07) * inv;
    o.m6 = (-a30 * b05 + a32 * b02 - a33 * b01) * inv;
    o.m7 = (a20 * b05 - a22 * b02 + a23 * b01) * inv;
    o.m8 = (a10 * b10 - a11 * b08 + a13 * b06) * inv;
    o.m9 = (-a00 * b10 + a01 * b08 - a03 * b06) * inv;
    o.m10 = (a30 * b04 - a31 * b02 + a33 * b00) * inv;
    o.m11 = (-a20 * b04 + a21 * b02 - a23 * b00) * inv;
    o.m12 = (-a10 * b09 + a11 * b07 - a12 * b06) * inv;
    o.m13 = (a00 * b09 - a01 * b07 + a02 * b06) * inv;
    o.m14 = (-a30 * b03 + a31 * b01 - a32 * b00) * inv;
    o.m15 = (a20 * b03 - a21 * b01 + a22 * b00) * inv;
    return o;
}

Matrix transpose(const Matrix& m) {
    Matrix o;
    o.m0 = m.m0, o.m1 = m.m4, o.m2 = m.m8, o.m3 = m.m12;
    o.m4 = m.m1, o.m5 = m.m5, o.m6 = m.m9, o.m7 = m.m13;
    o.m8 = m.m2, o.m9 = m.m6, o.m10 = m.m10, o.m11 = m.m14;
    o.m12 = m.m3, o.m13 = m.m7, o.m14 = m.m11, o.m15 = m.m15;
    return o;
}

float linearDeterminant(const Matrix& m) {
    return m.m0 * (m.m5 * m.m10 - m.m9 * m.m6) - m.m4 * (m.m1 * m.m10 - m.m9 * m.m2) +
           m.m8 * (m.m1 * m.m6 - m.m5 * m.m2);
}

// Treats the point as w = 1 and drops the fourth row, so there is no perspective divide.
Vec3 transformPoint(const Vec3& p, const Matrix& m) {
    return Vec3{m.m0 * p.x + m.m4 * p.y + m.m8 * p.z + m.m12, m.m1 * p.x + m.m5 * p.y + m.m9 * p.z + m.m13,
                m.m2 * p.x + m.m6 * p.y + m.m10 * p.z + m.m14};
}

namespace {

// Picks the formula by the largest of the trace and the three diagonal entries to keep the divisor
// s away from zero. A 180-degree turn about x has trace -1 and takes the m0 branch: s = 4, q = (1,
// 0, 0, 0).
Quaternion fromRotationMatrix(const Matrix& m) {
    Quaternion q;
    const float trace = m.m0 + m.m5 + m.m10;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.m6 - m.m9) / s;
        q.y = (m.m8 - m.m2) / s;
        q.z = (m.m1 - m.m4) / s;
    } else if (m.m0 > m.m5 && m.m0 > m.m10) {
        const float s = std::sqrt(1.0f + m.m0 - m.m5 - m.m10) * 2.0f;
        q.w = (m.m6 - m.m9) / s;
        q.x = 0.25f * s;
        q.y = (m.m4 + m.m1) / s;
        q.z = (m.m8 + m.m2) / s;
    } else if (m.m5 > m.m10) {
        const float s = std::sqrt(1.0f + m.m5 - m.m0 - m.m10) * 2.0f;
        q.w = (m.m8 - m.m2) / s;
        q.x = (m.m4 + m.m1) / s;
        q.y = 0.25f * s;
        q.z = (m.m9 + m.m6) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m10 - m.m0 - m.m5) * 2.0f;
        q.w = (m.m1 - m.m4) / s;
        q.x = (m.m8 + m.m2) / s;
        q.y = (m.m9 + m.m6) / s;
        q.z = 0.25f * s;
    }
    return q;
}

}  // namespace

// Scale is each basis column's length; a negative linear determinant goes into z alone, so the
// rest is a proper rotation. For scaling(2, 3, -1) the lengths are 2, 3, 1 and the determinant -6,
// giving s = (2, 3, -1) and an identity rotation. A zero-length column is left undivided.
void decompose(const Matrix& m, Vec3& t, Quaternion& r, Vec3& s) {
    t = Vec3{m.m12, m.m13, m.m14};
    const float sx = std::sqrt(m.m0 * m.m0 + m.m1 * m.m1 + m.m2 * m.m2);
    const float sy = std::sqrt(m.m4 * m.m4 + m.m5 * m.m5 + m.m6 * m.m6);
    float sz = std::sqrt(m.m8 * m.m8 + m.m9 * m.m9 + m.m10 * m.m10);
    if (linearDeterminant(m) < 0) sz = -sz;
    s = Vec3{sx, sy, sz};
    Matrix pure = m;
    if (sx != 0) pure.m0 /= sx, pure.m1 /= sx, pure.m2 /= sx;
    if (sy != 0) pure.m4 /= sy, pure.m5 /= sy, pure.m6 /= sy;
    if (sz != 0) pure.m8 /= sz, pure.m9 /= sz, pure.m10 /= sz;
    r = fromRotationMatrix(pure);
}

Quaternion multiply(const Quaternion& a, const Quaternion& b) {
    return Quaternion{a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y, a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z,
                      a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expects a unit quaternion; c is u x v and d is u x c.
Vec3 rotate(const Vec3& v, const Quaternion& q) {
    // v + 2w(u x v) + 2u x (u x v), u the vector part.
    const float cx = q.y * v.z - q.z * v.y, cy = q.z * v.x - q.x * v.z, cz = q.x * v.y - q.y * v.x;
    const float dx = q.y * cz - q.z * cy, dy = q.z * cx - q.x * cz, dz = q.x * cy - q.y * cx;
    return Vec3{v.x + 2 * (q.w * cx + dx), v.y + 2 * (q.w * cy + dy), v.z + 2 * (q.w * cz + dz)};
}

Quaternion normalize(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) return q;
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

Quaternion slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float cosHalf = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b keeps the path under 180 degrees.
    if (cosHalf < 0) {
        b = Quaternion{-b.x, -b.y, -b.z, -b.w};
        cosHalf = -cosHalf;
    }
    // After the flip only rounding or non-unit inputs can bring the dot to 1 or more, where acos
    // has no room.
    if (std::fabs(cosHalf) >= 1.0f) return a;
    // Near-equal rotations blend linearly, where the division by sinHalf would lose precision.
    if (cosHalf > 0.95f) {
        return normalize(Quaternion{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
                                    a.w + t * (b.w - a.w)});
    }
    // For a the identity and b a 90-degree turn about z, the dot is about 0.707 and t = 0.5 gives
    // both weights about 0.541, so the result is (0, 0, 0.383, 0.924), a 45-degree turn.
    const float halfAngle = std::acos(cosHalf);
    const float sinHalf = std::sqrt(1.0f - cosHalf * cosHalf);
    if (std::fabs(sinHalf) < 0.001f)
        return Quaternion{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f};
    const float ra = std::sin((1 - t) * halfAngle) / sinHalf, rb = std::sin(t * halfAngle) / sinHalf;
    return Quaternion{a.x * ra + b.x * rb, a.y * ra + b.y * rb, a.z * ra + b.z * rb, a.w * ra + b.w * rb};
}

}  // namespace ModelMath
