// The pixel size that suits an image of a given size: the one whose multiple
// of 128 lies nearest to the image's longer side.
#pragma once

// One of 1, 2, 3, 4, 6, 8, 12, 16, 24, 32; a tie keeps the smaller size.
int autoPixelSize(int longerSide);
