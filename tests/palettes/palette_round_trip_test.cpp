// Palette files the program writes read back through its readers.
#include "palettes/palette_files.h"
#include "palettes/palette_reader.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// For each colour count and each save form, the palette is written into a fresh temporary folder
// and read back. The colours must match exactly, and the import report must show nothing skipped,
// nothing approximate and no truncation.
TEST(PaletteRoundTrip, WrittenFilesReadBackToTheSameColours) {
    struct Case {
        PaletteSaveForm type;
        const char* fileName;
    };
    const Case cases[] = {
        {PaletteSaveForm::Hex, "out.hex"},    {PaletteSaveForm::Gimp, "out.gpl"},
        {PaletteSaveForm::Jasc, "out.pal"},   {PaletteSaveForm::Act, "out.act"},
        {PaletteSaveForm::Swatch, "out.png"},
    };
    // The counts 1, 17 and 256 cover a single entry, an uneven middle size and a full 256-entry
    // table. With i at most 255, i and 255 - i fit a byte, while i * 7 wraps through the uint8_t
    // cast.
    for (const int count : {1, 17, 256}) {
        Palette palette;
        // The tab in the name is checked only for the GIMP form, where it must read back as a
        // space.
        palette.name = "Round\tTrip";
        for (int i = 0; i < count; ++i) {
            palette.colors.push_back(Color{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fileName) + " with " + std::to_string(count) + " colours");
            // Each case gets its own folder, so no case reads a file written by another.
            TestSupport::TempFolder folder;
            const std::string path = (folder / c.fileName).string();
            ASSERT_TRUE(PaletteFiles::savePaletteAs(palette, c.type, path));
            Palette back;
            PaletteImportInfo info;
            ASSERT_TRUE(readPaletteFile(path, back, &info));
            EXPECT_EQ(back.colors, palette.colors);
            EXPECT_EQ(info.skipped, 0);
            EXPECT_EQ(info.approximate, 0);
            EXPECT_FALSE(info.truncated);
            if (c.type == PaletteSaveForm::Gimp) EXPECT_EQ(back.name, "Round Trip");
        }
    }
}

// The text from writePaletteText goes straight to readPaletteBytes with no file on disk. The
// extension argument picks the reader, so each kind is paired with its own extension.
TEST(PaletteRoundTrip, PaletteFileBesideAnExportReadsBack) {
    for (const PaletteFileKind kind : {PaletteFileKind::Gpl, PaletteFileKind::Hex, PaletteFileKind::Pal}) {
        const std::vector<Color> colors{Color{10, 20, 30, 255}, Color{200, 100, 0, 255}};
        const std::string text = PaletteFiles::writePaletteText(colors, kind, "sprite");
        const std::string extension = kind == PaletteFileKind::Gpl ? ".gpl" : kind == PaletteFileKind::Hex ? ".hex" : ".pal";
        Palette back;
        // Passing nullptr for the import report is accepted here.
        ASSERT_TRUE(readPaletteBytes(extension, text, "sprite" + extension, back, nullptr)) << extension;
        EXPECT_EQ(back.colors, colors) << extension;
    }
}

}  // namespace
