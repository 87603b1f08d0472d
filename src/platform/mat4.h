// Column-major 4 x 4 matrices for the GL views: what the shaders take.
#pragma once

#include <array>

#include "platform/vec3.h"

namespace Mat4 {

using Matrix = std::array<float, 16>;  // m[column * 4 + row]

Matrix identity();
Matrix multiply(const Matrix& a, const Matrix& b);  // a x b
// fovy in degrees; near and far positive.
Matrix perspective(float fovyDegrees, float aspect, float nearPlane, float farPlane);
// A box `height` tall centred on the view axis.
Matrix orthographic(float height, float aspect, float nearPlane, float farPlane);
Matrix lookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
// (x, y, z, 1) through m: the clip position.
std::array<float, 4> transformPoint(const Matrix& m, const Vec3& p);

}  // namespace Mat4
