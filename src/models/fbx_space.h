// Where an FBX file's own axes and unit put its geometry in the model's
// world: right +X, up +Y, front +Z, one unit a metre. Kept in doubles, as the
// file's transforms are, until the corners are stored as floats.
#pragma once

#include <array>

namespace FbxSpace {

// An affine transform: three rows of a 3x4 matrix, column 3 the
// translation. Points are column vectors.
struct Affine {
    std::array<std::array<double, 4>, 3> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
};

using Linear = std::array<std::array<double, 3>, 3>;

// a * b: applies b first, then a.
Affine multiply(const Affine& a, const Affine& b);
// Of the 3x3 linear part: negative for a mirroring transform.
double linearDeterminant(const Affine& t);
// The inverse transpose of the linear part, which carries normals; all
// zeros when the part is singular (its normals then come out zero).
Linear normalMatrix(const Affine& t);
std::array<double, 3> transformPoint(const Affine& t, const std::array<double, 3>& p);
std::array<double, 3> transformDirection(const Linear& l, const std::array<double, 3>& d);

// The file's axes as its global settings state them: an axis is 0, 1 or 2
// (x, y, z), a sign +1 or -1. `unitScaleFactor` is centimetres per unit.
struct FileAxes {
    int right = 0, rightSign = 1;
    int up = 1, upSign = 1;
    int front = 2, frontSign = 1;
    double unitScaleFactor = 1.0;
};

// Axes that are not three different axes give the default ones (+X right,
// +Y up, +Z front); a sign below 0 is -1, any other +1; a unit factor that is
// not a positive finite number counts as 1 (centimetres).
FileAxes sanitized(const FileAxes& axes);

// From the file's space to right +X, up +Y, front +Z in metres: the file's
// right axis becomes +X, its up axis +Y, its front axis +Z, scaled by
// unitScaleFactor / 100. Takes sanitized axes.
Affine toTargetSpace(const FileAxes& axes);

}  // namespace FbxSpace
