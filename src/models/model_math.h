// The little matrix and quaternion maths the loaders need. Matrices are
// column-major with the translation in m12, m13, m14; points are column
// vectors, and multiply(a, b) applies a first, then b.
#pragma once

#include "platform/vec3.h"

namespace ModelMath {

struct Matrix {
    float m0 = 1, m4 = 0, m8 = 0, m12 = 0;
    float m1 = 0, m5 = 1, m9 = 0, m13 = 0;
    float m2 = 0, m6 = 0, m10 = 1, m14 = 0;
    float m3 = 0, m7 = 0, m11 = 0, m15 = 1;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

Matrix identity();
// From 16 floats in glTF's column-major order.
Matrix fromColumnMajor(const float* values);
Matrix translation(float x, float y, float z);
Matrix scaling(float x, float y, float z);
Matrix rotation(Quaternion q);
// Applies a first, then b.
Matrix multiply(const Matrix& a, const Matrix& b);
// The inverse; a singular matrix gives a matrix of infinities or NaNs, as the
// plain cofactor formula does.
Matrix invert(const Matrix& m);
Matrix transpose(const Matrix& m);
// Determinant of the 3x3 linear part: negative for a mirroring transform.
float linearDeterminant(const Matrix& m);

Vec3 transformPoint(const Vec3& p, const Matrix& m);
// Translation, rotation and scale of an affine matrix.
void decompose(const Matrix& m, Vec3& translationOut, Quaternion& rotationOut, Vec3& scaleOut);

// Hamilton product: rotating by the result rotates by b, then by a.
Quaternion multiply(const Quaternion& a, const Quaternion& b);
Vec3 rotate(const Vec3& v, const Quaternion& q);
// Unit length; a zero quaternion stays zero.
Quaternion normalize(const Quaternion& q);
// Spherical interpolation the short way (b negated when the dot is
// negative); a when they are equal, blended linearly and normalised above a
// dot of 0.95.
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace ModelMath
