/*
 * Turns palettes into file bytes and writes them. savePaletteAs looks a form up in the row table,
 * checks the form's colour cap, then writes a text palette, the 772-byte table or a PNG swatch,
 * each in one call. writePaletteFileForImage first gathers the colours the exported image file
 * would store (an indexed palette or a TIM colour table) and then writes them as text beside the
 * output path. The static_asserts tie the table rows to the enum in count and in number order.
 */
#include "palettes/palette_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/image_records.h"
#include "io/encode_image.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "io/tim_encoder.h"
#include "platform/choice_table.h"
#include "platform/text.h"

namespace {

constexpr size_t ActColors = 256;
// 256 RGB triples (768 bytes), then a two-byte big-endian colour count and two bytes for the
// transparent index.
constexpr size_t ActSize = 772;

// Only the .act row has a nonzero maxColors, so it is the only form whose colour count
// savePaletteAs limits.
constexpr PaletteSaveForms::Row saveFormRows[] = {
    {PaletteSaveForm::Hex, "Hex (.hex)", ".hex", 0},
    {PaletteSaveForm::Gimp, "GIMP (.gpl)", ".gpl", 0},
    {PaletteSaveForm::Jasc, "JASC (.pal)", ".pal", 0},
    {PaletteSaveForm::Act, "Photoshop (.act)", ".act", ActColors},
    {PaletteSaveForm::Swatch, "Swatch image (.png)", ".png", 0},
};

static_assert(std::size(saveFormRows) == size_t(paletteSaveFormCount), "a palette save form has no row");
static_assert(ChoiceTable::inNumberOrder(saveFormRows), "palette save form rows out of number order");

}  // namespace

namespace PaletteSaveForms {

std::span<const Row> all() { return saveFormRows; }

const Row* find(PaletteSaveForm form) { return ChoiceTable::find(saveFormRows, form); }

}  // namespace PaletteSaveForms

namespace PaletteFiles {
namespace {

// One colour's line: `format` reads red, green and blue, and may read them
// a second time.
void appendColorLine(std::string& out, const char* format, const Color& color) {
    char line[64];
    const int r = color.r, g = color.g, b = color.b;
    // Each colour is passed twice so the GIMP format can print decimal and then hex; three-field
    // formats ignore the extra arguments. A negative result appends nothing.
    const int n = std::snprintf(line, sizeof line, format, r, g, b, r, g, b);
    if (n > 0) out.append(line, size_t(n));
}

std::vector<uint8_t> actTable(const std::vector<Color>& colors) {
    std::vector<uint8_t> out(ActSize, 0);
    // Entries past the palette's colours stay zero (black), and the loop never writes beyond entry
    // 255.
    for (size_t i = 0; i < colors.size() && i < ActColors; ++i) {
        out[3 * i] = colors[i].r;
        out[3 * i + 1] = colors[i].g;
        out[3 * i + 2] = colors[i].b;
    }
    // The count is stored high byte first: 3 colours give 0x00 0x03, and 256 give 0x01 0x00.
    const size_t count = std::min(colors.size(), ActColors);
    out[768] = uint8_t(count >> 8);
    out[769] = uint8_t(count);
    out[770] = 0xFF;  // no transparent colour
    out[771] = 0xFF;
    return out;
}

// The output file's name without folder and last extension.
std::string outputStem(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Only '/' separates folders, and the dot is searched for in the file name alone, so
    // "out/v1.2/pal.png" gives "pal" and "a.b.hex" gives "a.b".
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace

std::string writePaletteText(const std::vector<Color>& colors, PaletteFileKind kind, const std::string& name) {
    std::string out;
    switch (kind) {
        case PaletteFileKind::Gpl:
            // A GIMP line pads each channel to three places and then adds uppercase hex: (255, 0,
            // 16) becomes "255   0  16\t#FF0010"; a hex list line is "ff0010".
            out = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
            for (const Color& c : colors) appendColorLine(out, "%3d %3d %3d\t#%02X%02X%02X\n", c);
            break;
        case PaletteFileKind::Hex:
            for (const Color& c : colors) appendColorLine(out, "%02x%02x%02x\n", c);
            break;
        case PaletteFileKind::Pal:
            // JASC lines end in CR LF, and the third line holds the number of colours.
            out = "JASC-PAL\r\n0100\r\n" + std::to_string(colors.size()) + "\r\n";
            for (const Color& c : colors) appendColorLine(out, "%d %d %d\r\n", c);
            break;
        case PaletteFileKind::None: break;
    }
    return out;
}

WriteResult savePaletteAs(const Palette& palette, PaletteSaveForm form, const std::string& path) {
    const PaletteSaveForms::Row* row = PaletteSaveForms::find(form);
    // Nothing is written for an unknown form or an empty palette; a maxColors of 0 means there is
    // no cap.
    if (!row || palette.colors.empty()) return writeNotTried;
    if (row->maxColors && palette.colors.size() > row->maxColors) return writeNotTried;
    PaletteFileKind textKind = PaletteFileKind::None;
    switch (form) {
        case PaletteSaveForm::Hex: textKind = PaletteFileKind::Hex; break;
        case PaletteSaveForm::Gimp: textKind = PaletteFileKind::Gpl; break;
        case PaletteSaveForm::Jasc: textKind = PaletteFileKind::Pal; break;
        // Act and Swatch return from inside the switch, and the three text forms leave it with
        // textKind set for the shared write below.
        case PaletteSaveForm::Act: {
            const std::vector<uint8_t> bytes = actTable(palette.colors);
            return writeFileAtomic(path, bytes.data(), bytes.size());
        }
        case PaletteSaveForm::Swatch: {
            const OwnedImage swatch(makePaletteSwatchImage(palette.colors));
            if (swatch.empty()) return writeNotTried;
            return savePng(swatch.image, path);
        }
    }
    // A control byte in the name would break the one-line header.
    std::string name = palette.name;
    for (char& ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Tabs and newlines are replaced too, so "a\nb" is written as "a b".
        if (c < 32 || c == 127) ch = ' ';
    }
    const std::string text = writePaletteText(palette.colors, textKind, name);
    return writeFileAtomic(path, text.data(), text.size());
}

OwnedImage makePaletteSwatchImage(const std::vector<Color>& colors) {
    if (colors.empty()) return OwnedImage{};
    const int64_t count = int64_t(colors.size());
    // With 20 colours this gives 16 columns and 2 rows, 512×64 pixels. With 300 colours the cells
    // are 8 pixels, giving 19 rows and a 128×152 image.
    const int64_t cell = count <= 256 ? 32 : 8;
    const int64_t columns = count < 16 ? count : 16;
    const int64_t rows = count / 16 + (count % 16 ? 1 : 0);
    const int64_t width = columns * cell;
    const int64_t height = rows * cell;
    // The sizes are held in int64_t so that ImageLimits can reject them before they are narrowed
    // to int.
    if (!ImageLimits::fits(width, height)) return OwnedImage{};
    // calloc zeroes the buffer, so the unused cells after the last colour in the last row stay
    // transparent black.
    OwnedImage image(Image{std::calloc(size_t(width * height), 4), int(width), int(height), 1, PixelFormat::Rgba8});
    if (image.empty()) return OwnedImage{};
    uint8_t* px = static_cast<uint8_t*>(image.image.data);
    for (int64_t i = 0; i < count; ++i) {
        const Color c = colors[size_t(i)];
        const uint8_t rgba[4] = {c.r, c.g, c.b, 255};
        const int64_t x0 = (i % 16) * cell;
        const int64_t y0 = (i / 16) * cell;
        for (int64_t y = y0; y < y0 + cell; ++y)
            for (int64_t x = x0; x < x0 + cell; ++x) std::memcpy(px + (y * width + x) * 4, rgba, 4);
    }
    return image;
}

std::optional<std::vector<Color>> imageColorsForPaletteFile(const Image& image, ExportFormat exportFormat) {
    if (!hasRgba8Pixels(image)) return std::nullopt;
    std::vector<Color> out;
    if (exportFormat == ExportFormat::IndexedPng || exportFormat == ExportFormat::Aseprite) {
        IndexedImage indexed;
        if (!buildIndexedPalette(image, indexed)) return std::nullopt;
        for (uint32_t c : indexed.colors) {
            // Packed colours hold red in the low byte and alpha in the top byte; entries with
            // alpha 0 are dropped, and all others are listed as opaque.
            if ((c >> 24) == 0) continue;
            out.push_back(Color{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255});
        }
        return out;
    }
    if (exportFormat != ExportFormat::Tim) return std::nullopt;
    std::vector<uint8_t> seen(65536, 0);
    int distinct = 0;
    const uint8_t* px = static_cast<const uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = px + i * 4;
        // Each pixel is reduced to its 16-bit TIM value, and a value is counted only the first
        // time it is seen. The count includes the value 0, so an image of 256 other values plus 0
        // is still refused.
        const uint16_t v = TimEncoder::psxColor16(p[0], p[1], p[2], p[3]);
        if (seen[v]) continue;
        seen[v] = 1;
        if (++distinct > 256) return std::nullopt;
    }
    // widen spreads 5 bits over 8 by repeating the top bits: 31 → 255, 16 → 132, 0 → 0.
    auto widen = [](uint32_t f) { return uint8_t((f << 3) | (f >> 2)); };
    // The scan starts at 1, so value 0 is never listed, and colours come out in ascending 16-bit
    // order with red in bits 0–4, green in bits 5–9 and blue in bits 10–14.
    for (uint32_t v = 1; v < 65536; ++v) {
        if (!seen[v]) continue;
        out.push_back(Color{widen(v & 31), widen((v >> 5) & 31), widen((v >> 10) & 31), 255});
    }
    return out;
}

std::string paletteFilePath(const std::string& outputPath, PaletteFileKind kind) {
    const size_t slash = outputPath.rfind('/');
    const size_t dot = outputPath.rfind('.');
    std::string path = outputPath;
    // A dot only counts when it comes after the last slash: "out/img.png" becomes "out/img" plus
    // the extension, while "out/v1.2/img" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + PaletteFileKinds::row(kind).extension;
}

WriteResult writePaletteFileForImage(const Image& image, ExportFormat exportFormat, PaletteFileKind kind,
                                     const std::string& outputPath, std::string* error) {
    // Unknown kinds write nothing rather than an empty ".none" file, and an
    // unknown format is exported as PNG, which has no palette.
    if (!PaletteFileKinds::writesFile(kind) || !ExportFormats::row(exportFormat).palette) return {};
    // A fully transparent image stores no visible colour: its palette file lists none.
    const std::optional<std::vector<Color>> colors = imageColorsForPaletteFile(image, exportFormat);
    if (!colors) {
        // A full-colour Aseprite file simply has no palette to go with it.
        if (exportFormat == ExportFormat::Aseprite) return {};
        if (error) *error = tr("No palette file: the image has over 256 colors.");
        return {WriteFailure::TooManyColors};
    }
    // The name written inside the palette file is the image file's stem, not the palette file's.
    const std::string text = writePaletteText(*colors, kind, outputStem(outputPath));
    const std::string path = paletteFilePath(outputPath, kind);
    const WriteResult written = withFile(writeFileAtomic(path, text.data(), text.size()), path);
    if (!written && error) {
        // When the path has no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path
        // is used as the name.
        const std::string name = path.substr(path.rfind('/') + 1);
        *error = writeFailureOr(written, formatText("The palette file %s could not be written.", name.c_str()));
    }
    return written;
}

}  // namespace PaletteFiles
