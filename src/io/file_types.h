// What a path is and what to call it: extensions sorted into model, image
// and palette files, the name shown for a path, and the pixel size of a PNG,
// JPEG or GIF read from its first bytes without decoding it.
#pragma once

#include <string>

// The extension with its dot ("Sprite.PNG" gives ".png"), ASCII letters
// lowered, other bytes kept; empty when the file name has no dot or only a
// leading one.
std::string lowerExtension(const std::string& path);

// Exact tests of a lower-case extension.
bool isModelExtension(const std::string& extension);    // .obj .gltf .glb .fbx .iqm .vox
bool isImageExtension(const std::string& extension);    // .png .jpg .jpeg .bmp .tga .gif
bool isPaletteExtension(const std::string& extension);  // .hex .gpl .ase .pal .act .aco .txt

// The file-name part: everything after the last "/" (a backslash is an
// ordinary file-name character on this system).
std::string displayName(const std::string& path);

// The name a document goes by wherever one is proposed or asked about (the
// unsaved-changes question, default export, sheet, atlas and project names):
// the file-name part without its extension ("robot" for "/a/robot.gltf";
// ".hidden" keeps its leading dot), at most 255 bytes, cut between
// characters.
std::string documentNameOf(const std::string& path);

// Width and height from the header of a PNG, JPEG (baseline or progressive),
// GIF or BMP file, or of a TGA when the path names one (a TGA has no
// signature). False for other files, truncated headers, zero sizes and BMP
// or TGA headers their readers refuse for another cause than size; the
// outputs may have been written even then.
bool probeImageSize(const std::string& path, int& width, int& height);
