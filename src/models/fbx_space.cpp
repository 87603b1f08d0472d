/*
 * Small affine algebra in doubles over 3x4 matrices whose fourth row is taken as 0 0 0 1. It also
 * turns the file's stated axes and unit into one matrix to the target space. multiply composes
 * node transforms. linearDeterminant and normalMatrix serve winding and normals. sanitized must
 * run before toTargetSpace, which uses the axes as column indices.
 */
#include "models/fbx_space.h"

#include <cmath>

namespace FbxSpace {

Affine multiply(const Affine& a, const Affine& b) {
    Affine out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Only column 3 starts from a's translation, because b's implied fourth row is (0, 0,
            // 0, 1): the result's translation is A times b's translation plus a's.
            double sum = c == 3 ? a.m[r][3] : 0.0;
            for (int k = 0; k < 3; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

double linearDeterminant(const Affine& t) {
    const auto& m = t.m;
    // Cofactor expansion along the first row.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Linear normalMatrix(const Affine& t) {
    const auto& m = t.m;
    Linear out{};
    const double det = linearDeterminant(t);
    // A singular or non-finite determinant yields all zeros, so normals through it come out zero
    // rather than infinite.
    if (det == 0.0 || !std::isfinite(det)) return out;
    // The cofactor matrix over the determinant is the inverse transposed.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The cyclic indices give each cofactor its sign without a (-1)^(r+c) factor: r=0, c=1
            // gives m12*m20 - m10*m22, which is minus the minor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    }
    return out;
}

std::array<double, 3> transformPoint(const Affine& t, const std::array<double, 3>& p) {
    std::array<double, 3> out{};
    // Points take the translation column; directions below do not.
    for (int r = 0; r < 3; ++r) out[r] = t.m[r][0] * p[0] + t.m[r][1] * p[1] + t.m[r][2] * p[2] + t.m[r][3];
    return out;
}

std::array<double, 3> transformDirection(const Linear& l, const std::array<double, 3>& d) {
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r) out[r] = l[r][0] * d[0] + l[r][1] * d[1] + l[r][2] * d[2];
    return out;
}

FileAxes sanitized(const FileAxes& axes) {
    FileAxes out = axes;
    const bool inRange = axes.right >= 0 && axes.right < 3 && axes.up >= 0 && axes.up < 3 && axes.front >= 0 &&
                         axes.front < 3;
    // Any axis out of range, or two axes equal, resets all three to the defaults, while the signs
    // below still come from the input.
    if (!inRange || axes.right == axes.up || axes.up == axes.front || axes.right == axes.front) {
        out.right = 0;
        out.up = 1;
        out.front = 2;
    }
    out.rightSign = axes.rightSign < 0 ? -1 : 1;
    out.upSign = axes.upSign < 0 ? -1 : 1;
    out.frontSign = axes.frontSign < 0 ? -1 : 1;
    // The negated comparison also catches NaN.
    if (!(axes.unitScaleFactor > 0.0) || !std::isfinite(axes.unitScaleFactor)) out.unitScaleFactor = 1.0;
    return out;
}

Affine toTargetSpace(const FileAxes& axes) {
    // For example, a factor of 1 (centimetres) gives 0.01 and 100 gives 1.
    const double metres = axes.unitScaleFactor / 100.0;
    Affine out;
    // Zeroes the whole matrix, translation included, since Affine starts as the identity.
    out.m = {};
    // Row i takes the file's axis as its column. With right 0, up 2, front 1, front sign -1 and
    // factor 1, the rows are (0.01,0,0), (0,0,0.01), (0,-0.01,0).
    out.m[0][axes.right] = axes.rightSign * metres;
    out.m[1][axes.up] = axes.upSign * metres;
    out.m[2][axes.front] = axes.frontSign * metres;
    return out;
}

}  // namespace FbxSpace
