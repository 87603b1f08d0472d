/*
 * Builds the column-major matrices the GL views give to shaders: projections, a view from lookAt,
 * and their products through multiply. transformPoint yields a clip position. Every index is
 * column * 4 + row, so m[12..14] hold the translation.
 */
#include "platform/mat4.h"

#include <cmath>

namespace Mat4 {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalized(const Vec3& v) {
    const float length = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged instead of being divided by zero. This happens, for
    // example, in lookAt when eye equals target.
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

}  // namespace

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            // Row of a (index k * 4 + row) times column of b (index column * 4 + k). So
            // multiply(p, v) applies v to a point first.
            for (int k = 0; k < 4; ++k) sum += a[size_t(k * 4 + row)] * b[size_t(column * 4 + k)];
            m[size_t(column * 4 + row)] = sum;
        }
    return m;
}

Matrix perspective(float fovyDegrees, float aspect, float nearPlane, float farPlane) {
    // 0.017453292 is pi / 180, and f is the cotangent of half the field of view. For example, 90
    // degrees gives f = 1.
    const float f = 1.0f / std::tan(fovyDegrees * 0.017453292f / 2.0f);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    // These map z = -near to NDC -1 and z = -far to +1, while m[11] = -1 makes w equal -z.
    m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m[11] = -1.0f;
    m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    return m;
}

Matrix orthographic(float height, float aspect, float nearPlane, float farPlane) {
    const float top = height / 2.0f, right = top * aspect;
    Matrix m = identity();
    // With height 2 and aspect 1.5, top is 1 and right is 1.5, so x in [-1.5, 1.5] maps to [-1,
    // 1].
    m[0] = 1.0f / right;
    m[5] = 1.0f / top;
    m[10] = -2.0f / (farPlane - nearPlane);
    m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return m;
}

Matrix lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    // s points right, u up and f forward. The rotation's rows are s, u and -f, so the camera looks
    // down -z.
    const Vec3 f = normalized(sub(target, eye));
    const Vec3 s = normalized(cross(f, up));
    const Vec3 u = cross(s, f);
    Matrix m = identity();
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    // The translation is the rotated negative eye, which puts the camera at the origin.
    m[12] = -dot(s, eye);
    m[13] = -dot(u, eye);
    m[14] = dot(f, eye);
    return m;
}

std::array<float, 4> transformPoint(const Matrix& m, const Vec3& p) {
    std::array<float, 4> out{};
    // Row r is the dot product of m's row r (indices r, 4 + r, 8 + r, 12 + r) with (p, 1).
    for (int row = 0; row < 4; ++row)
        out[size_t(row)] = m[size_t(row)] * p.x + m[size_t(4 + row)] * p.y + m[size_t(8 + row)] * p.z + m[size_t(12 + row)];
    return out;
}

}  // namespace Mat4
