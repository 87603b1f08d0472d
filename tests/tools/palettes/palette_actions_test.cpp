/*
 * Drives the palette library actions against a fixture that holds an in-memory AppState, a
 * PaletteLibrary, an UndoHistory and a library panel: pasting hex into a new palette, duplicating,
 * renaming, deleting with undo, and exporting to files. Each test builds a fresh fixture, which
 * first removes the user palettes file, so paletteActionsSavedNames reads only what the action
 * under test wrote. Dialog actions follow requestDialog or requestRename, then edits to the
 * panel's fields, then confirmDialog. Direct actions take the texture links and a palette index.
 * Results are checked in the library, in the active texture's palette link, in the status line and
 * in the names saved to disk.
 */
#include "tools/palettes/palette_editor_window.h"
#include "tools/palettes/palette_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/state/app_state.h"
#include "io/app_paths.h"
#include "palettes/palette_files.h"
#include "palettes/palette_reader.h"
#include "persist/settings_merge.h"
#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/palette_fixtures.h"
#include "support/temp_folder.h"
#include "tools/palettes/palette_library_panel.h"

namespace {

// A document of one texture and a library of one built-in and one user
// palette; the user palettes file starts empty.
struct PaletteActionsFixture {
    AppState state;
    PaletteLibrary library;
    UndoHistory undo;
    PaletteLibraryPanel panel;

    PaletteActionsFixture() {
        // Removing the file means nothing is saved at the start, so every saved name a test sees
        // was written by the fixture's addPalette or by the action under test.
        std::filesystem::remove(AppPaths::userPalettesPath());
        Palette builtin;
        builtin.name = "Amber";
        builtin.colors = {Color{200, 120, 0, 255}, Color{90, 40, 0, 255}};
        builtin.tags = {"retro"};
        // Amber is added with a plain push_back rather than addPalette, and the tests treat it as
        // built-in. It never appears among the saved names, requestRename opens no dialog for it,
        // and deleteUserPalette refuses it.
        assignPaletteId(builtin, library.palettes, false);
        library.palettes.push_back(builtin);
        Palette user;
        user.name = "Mine";
        user.colors = {Color{1, 2, 3, 255}, Color{4, 5, 6, 255}, Color{7, 8, 9, 255}};
        // addPalette is the route for user palettes: Mine is written to the file and can be
        // renamed and deleted.
        library.addPalette(std::move(user));
        auto texture = std::make_unique<TextureEntry>();
        // Starting with false lets a later true show that an action queued the texture again.
        texture->needsProcessing = false;
        state.document.textures.push_back(std::move(texture));
        // Index 0 is the texture that pasted, duplicated and renamed palettes are linked to.
        state.document.activeTexture = 0;
    }
    TextureEntry& texture() { return *state.document.textures[0]; }
    // Returns -1 for a name not in the library; the tests use this to show that a palette is gone.
    int index(const std::string& name) const { return library.indexOfName(name); }
};

// Parses the user palettes file with exceptions off. A malformed file becomes a discarded value,
// which fails is_object and gives an empty list, as does a missing file. Names come back in file
// order, and an entry without a name gives an empty string.
std::vector<std::string> paletteActionsSavedNames() {
    std::ifstream in(AppPaths::userPalettesPath());
    if (!in) return {};
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> names;
    if (!file.is_object() || !file.contains("palettes")) return names;
    for (const auto& p : file["palettes"]) names.push_back(p.value("name", ""));
    return names;
}

void paletteActionsSetField(std::array<char, 128>& field, const char* text) {
    // Clearing the whole array first, then copying at most size-1 = 127 bytes, keeps the last byte
    // a terminator even when the text is longer.
    field.fill('\0');
    std::strncpy(field.data(), text, field.size() - 1);
}

TEST(PaletteActions, PasteHexCountsColorsAndSkippedLines) {
    PaletteActionsFixture f;
    PaletteActions::requestDialog(f.panel, PaletteDialogKind::PasteHex, "Pasted Palette");
    // A freshly opened paste dialog has no text, so the colour check blocks before any name check.
    EXPECT_STREQ(PaletteActions::dialogBlockReason(f.panel), "Paste at least one color.");
    // Five lines: three hex colours (with or without #, in either case), one blank and one
    // unreadable. Only the three colours reach the palette.
    const char* text = "FF0000\n#00FF00\n\n0000ff\njunk\n";
    std::strcpy(f.panel.dialogHex.data(), text);
    EXPECT_EQ(PaletteActions::dialogBlockReason(f.panel), nullptr);
    // A name that is only a space is blocked the same way as an empty one.
    paletteActionsSetField(f.panel.dialogName, " ");
    EXPECT_STREQ(PaletteActions::dialogBlockReason(f.panel), "Type a name first.");
    paletteActionsSetField(f.panel.dialogName, "Pasted Palette");

    // Confirming adds a user palette, links and turns it on for the active texture, saves, closes
    // the dialog and clears its hex buffer.
    PaletteActions::confirmDialog(f.panel, PaletteEditorWindow::links(f.state, f.undo), f.library);
    const int index = f.index("Pasted Palette");
    ASSERT_GE(index, 0);
    const std::vector<Color> expected = {Color{255, 0, 0, 255}, Color{0, 255, 0, 255}, Color{0, 0, 255, 255}};
    EXPECT_EQ(f.library.palettes[size_t(index)].colors, expected);
    EXPECT_TRUE(f.library.palettes[size_t(index)].isUser);
    EXPECT_EQ(f.texture().edit.paletteIndex, index);
    EXPECT_TRUE(f.texture().edit.settings.paletteEnabled);
    EXPECT_EQ(f.state.status.text, "Added Pasted Palette");
    EXPECT_EQ(f.state.status.kind, StatusKind::Success);
    EXPECT_EQ(f.panel.dialogKind, PaletteDialogKind::None);
    EXPECT_EQ(f.panel.dialogHex[0], '\0');
    // Set so the library list scrolls to the new palette.
    EXPECT_TRUE(f.panel.scrollToSelection);
    EXPECT_EQ(paletteActionsSavedNames(), (std::vector<std::string>{"Mine", "Pasted Palette"}));
}

TEST(PaletteActions, DuplicateAndRenameKeepNamesUnique) {
    PaletteActionsFixture f;
    // Duplicating built-in Amber gives a user palette "Amber copy" that keeps the tags and becomes
    // the texture's palette.
    ASSERT_GE(PaletteActions::duplicatePalette(f.panel, textureEditRefs(f.state, f.undo), f.library, f.index("Amber")),
              0);
    const int copy = f.index("Amber copy");
    ASSERT_GE(copy, 0);
    EXPECT_TRUE(f.library.palettes[size_t(copy)].isUser);
    EXPECT_EQ(f.library.palettes[size_t(copy)].tags, std::vector<std::string>{"retro"});
    EXPECT_EQ(f.texture().edit.paletteIndex, copy);
    EXPECT_EQ(f.state.status.text, "Duplicated Amber");
    EXPECT_EQ(paletteActionsSavedNames(), (std::vector<std::string>{"Amber copy", "Mine"}));

    // Renaming onto another palette's name: unique name, typed name reported.
    const std::string copyId = f.library.palettes[size_t(copy)].id;
    PaletteActions::requestRename(f.panel, f.library, copy);
    ASSERT_EQ(f.panel.dialogKind, PaletteDialogKind::Rename);
    EXPECT_STREQ(f.panel.dialogName.data(), "Amber copy");
    paletteActionsSetField(f.panel.dialogName, "Mine");
    PaletteActions::confirmDialog(f.panel, PaletteEditorWindow::links(f.state, f.undo), f.library);
    EXPECT_EQ(f.index("Amber copy"), -1);
    // Looked up by id, because the name has changed while the id is kept.
    const int renamed = f.library.indexOfId(copyId);
    ASSERT_GE(renamed, 0);
    // "Mine" is taken by the fixture's palette, so the library numbers the new name, while the
    // status below shows the name that was typed.
    EXPECT_EQ(f.library.palettes[size_t(renamed)].name, "Mine (2)");
    EXPECT_EQ(f.texture().edit.paletteIndex, renamed);
    EXPECT_EQ(f.state.status.text, "Renamed to Mine");
    EXPECT_EQ(paletteActionsSavedNames(), (std::vector<std::string>{"Mine", "Mine (2)"}));

    // A built-in palette keeps its name: no dialog.
    f.panel.dialogKind = PaletteDialogKind::None;
    PaletteActions::requestRename(f.panel, f.library, f.index("Amber"));
    EXPECT_EQ(f.panel.dialogKind, PaletteDialogKind::None);
}

// A palette named at the 256-byte limit (a name read from a file) was
// duplicated as its name and " copy", 261 bytes, which the next start read
// cut back to the original's name: two palettes under one name. The copy's
// name, and a numbered one beside it, now keep the limit and stay apart.
TEST(PaletteActions, DuplicatesOfANameAtTheLengthLimitKeepItAndStayApart) {
    // Each case has a starting name, the expected first copy and the expected second copy, all at
    // most 256 bytes.
    struct Case {
        const char* what;
        std::string name;
        std::string copy, secondCopy;
    };
    // Worked bytes: 256 x's leave no room for " copy" (5 bytes), so 251 + 5 = 256 and the second
    // copy is 251 + " (2)" = 255. For 85 three-byte letters plus "a" (256 bytes), the copy cuts
    // back to 83 whole letters: 249 + 5 = 254. The numbered copy takes 249 + " co" + " (2)" = 256.
    // The short name simply gains its suffixes.
    const Case cases[] = {
        {"letters", std::string(256, 'x'), std::string(251, 'x') + " copy", std::string(251, 'x') + " (2)"},
        {"three-byte letters", TestSupport::repeated("語", 85) + "a", TestSupport::repeated("語", 83) + " copy",
         TestSupport::repeated("語", 83) + " co (2)"},
        {"a short name", "Dusk", "Dusk copy", "Dusk copy (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteActionsFixture f;
        f.library.addPalette(TestSupport::namedPalette(c.name, {Color{1, 1, 1, 255}}));
        // Confirms the library stores a 256-byte name whole, so only the copies need cutting.
        ASSERT_EQ(f.library.palettes[size_t(f.index(c.name))].name, c.name);
        const TextureEditRefs refs = textureEditRefs(f.state, f.undo);
        ASSERT_GE(PaletteActions::duplicatePalette(f.panel, refs, f.library, f.index(c.name)), 0);
        // Both calls duplicate the original. The second finds its copy name taken and gets the
        // numbered one.
        ASSERT_GE(PaletteActions::duplicatePalette(f.panel, refs, f.library, f.index(c.name)), 0);
        const std::vector<std::string> expected = {c.name, c.copy, c.secondCopy};
        for (const std::string& name : expected) {
            EXPECT_LE(name.size(), 256u);
            EXPECT_GE(f.index(name), 0) << name;
        }
        // The next start reads the same three names.
        PaletteLibrary next;
        // An empty string from loadUserPalettes means no load error.
        ASSERT_EQ(next.loadUserPalettes(AppPaths::userPalettesPath()), "");
        for (const std::string& name : expected) {
            const int i = next.indexOfName(name);
            ASSERT_GE(i, 0) << name;
            EXPECT_EQ(next.palettes[size_t(i)].name, name);
        }
        // Four: Mine, the named palette and its two copies. Amber is not in the user file.
        EXPECT_EQ(next.palettes.size(), 4u);  // with Mine
    }
}

// Undo of a delete used to add the palette back with a fresh id, so the
// texture that used it stayed unlinked.
TEST(PaletteActions, UndoOfDeleteRelinksTheTexture) {
    PaletteActionsFixture f;
    // A rename keeps the id, which then no longer follows from the name.
    const int mine = f.library.renamePalette(f.index("Mine"), "Ours");
    ASSERT_GE(mine, 0);
    const std::string id = f.library.palettes[size_t(mine)].id;
    // Saving now puts Ours in the file, so the empty list after the delete shows that the delete
    // wrote the file again.
    ASSERT_TRUE(f.library.save(AppPaths::userPalettesPath()));
    f.texture().edit.paletteIndex = mine;
    // The texture is linked both by index and by id; the undo below must use the id to link it
    // again.
    f.texture().edit.paletteId = id;
    f.texture().edit.settings.paletteEnabled = true;

    // Returns true for a user palette, unlinks the texture (index -1), saves, and offers Undo on
    // the status line.
    ASSERT_TRUE(PaletteActions::deleteUserPalette(f.state.document, f.state.activePaletteIndex, f.state.status, f.library, mine));
    EXPECT_EQ(f.index("Ours"), -1);
    EXPECT_EQ(f.texture().edit.paletteIndex, -1);
    EXPECT_EQ(f.state.status.text, "Deleted Ours");
    EXPECT_EQ(f.state.status.actionLabel, "Undo");
    EXPECT_TRUE(paletteActionsSavedNames().empty());
    // Amber is built-in, so the delete is refused with false.
    EXPECT_FALSE(PaletteActions::deleteUserPalette(f.state.document, f.state.activePaletteIndex, f.state.status, f.library, f.index("Amber")));

    // Cleared so that the true after the undo shows the restore queued the texture again.
    f.texture().needsProcessing = false;
    // Runs the action the status line offers, which here is the Undo of the delete.
    runStatusAction(f.state.status);
    const int restored = f.index("Ours");
    ASSERT_GE(restored, 0);
    // The restored palette has its old id, so the texture's stored paletteId finds it and the
    // index is linked again.
    EXPECT_EQ(f.library.palettes[size_t(restored)].id, id);
    EXPECT_EQ(f.texture().edit.paletteIndex, restored);
    EXPECT_TRUE(f.texture().needsProcessing);
    EXPECT_EQ(f.state.status.text, "Restored Ours");
    EXPECT_EQ(paletteActionsSavedNames(), std::vector<std::string>{"Ours"});
}

TEST(PaletteActions, FailedSavesKeepTheChangeForTheSession) {
    PaletteActionsFixture f;
    // With loadErrorPath set to the palettes file, saves there fail, as the warnings below show.
    // The change is kept in memory.
    f.library.loadErrorPath = AppPaths::userPalettesPath();
    PaletteActions::duplicatePalette(f.panel, textureEditRefs(f.state, f.undo), f.library, f.index("Amber"));
    EXPECT_GE(f.index("Amber copy"), 0);
    EXPECT_EQ(f.state.status.text, "Duplicated Amber for this session. Could not save it to user data.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Warning);
    // isUnwritten marks the copy as held only for the session.
    EXPECT_TRUE(f.library.isUnwritten(f.library.palettes[size_t(f.index("Amber copy"))].id));
    PaletteActions::deleteUserPalette(f.state.document, f.state.activePaletteIndex, f.state.status, f.library, f.index("Mine"));
    EXPECT_EQ(f.state.status.text, "Deleted Mine for this session. Could not save it to user data.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Warning);
    // A delete that could not be saved still offers Undo.
    EXPECT_EQ(f.state.status.actionLabel, "Undo");
    EXPECT_TRUE(f.library.hasUnwrittenChanges());
}

// A Python reader of 8-bit PNG (RGB, RGBA or indexed) printing each 32-pixel
// cell's top-left colour as hex, and of GIMP palettes.
const char* paletteActionsPythonReader = R"PY(
import sys, zlib, struct
path = sys.argv[1]
if path.endswith('.gpl'):
    lines = open(path).read().splitlines()
    assert lines[0] == 'GIMP Palette'
    for line in lines[1:]:
        parts = line.split()
        if len(parts) >= 3 and all(p.isdigit() for p in parts[:3]):
            print('%02x%02x%02x' % tuple(int(p) for p in parts[:3]))
    sys.exit(0)
data = open(path, 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, plte = 8, b'', b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR': w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    if kind == b'PLTE': plte = body
    if kind == b'IDAT': idat += body
    pos += 12 + length
assert depth == 8
bpp = {2: 3, 6: 4, 3: 1}[ctype]
raw = zlib.decompress(idat)
stride = w * bpp
rows, prev, i = [], bytearray(stride), 0
for y in range(h):
    f = raw[i]; line = bytearray(raw[i + 1:i + 1 + stride]); i += 1 + stride
    for x in range(stride):
        a = line[x - bpp] if x >= bpp else 0
        b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
count = int(sys.argv[2])
for k in range(count):
    x, y = (k % 16) * 32, (k // 16) * 32
    px = rows[y][x * bpp:x * bpp + bpp]
    rgb = plte[px[0] * 3:px[0] * 3 + 3] if ctype == 3 else px[:3]
    print('%02x%02x%02x' % tuple(rgb))
)PY";

TEST(PaletteActions, ExportWritesEveryTypeAndReportsTheFileWritten) {
    PaletteActionsFixture f;
    TestSupport::TempFolder folder;
    const int mine = f.index("Mine");
    std::string asked;
    std::string answer;
    // The stub records the title, suggested name and pattern the export asked with, and returns
    // answer as the chosen path; an empty answer stands for a cancelled dialog.
    f.state.services.exportSaveDialog = [&](const std::string& title, const std::string& name,
                                            const std::string& pattern, const std::string&) {
        asked = title + "|" + name + "|" + pattern;
        return answer;
    };
    // Indexed by int(type), so this order follows the enum values 0 to 4 that
    // PaletteSaveForms::all yields. ExportRules shows 5 is past the end.
    const char* extensions[] = {".hex", ".gpl", ".pal", ".act", ".png"};
    const std::filesystem::path script = folder / "reader.py";
    TestSupport::writeBytes(script, paletteActionsPythonReader);
    for (const PaletteSaveForms::Row& row : PaletteSaveForms::all()) {
        const PaletteSaveForm type = row.value;
        SCOPED_TRACE(int(type));
        // The user types another name than the one suggested: the status
        // names the file written, its link too.
        answer = (folder / (std::string("my typed palette") + extensions[int(type)])).string();
        PaletteActions::exportPalette(f.state.services, f.state.status, f.library, mine, type);
        EXPECT_EQ(asked, std::string("Export Palette|Mine") + extensions[int(type)] + "|*" + extensions[int(type)]);
        EXPECT_EQ(f.state.status.text, std::string("Saved my typed palette") + extensions[int(type)]);
        EXPECT_EQ(f.state.status.folder, answer);
        Palette back;
        ASSERT_TRUE(readPaletteFile(answer, back, nullptr));
        // Some forms may give more entries than the palette has; only the first three are compared
        // with Mine's colours.
        ASSERT_GE(back.colors.size(), 3u);
        back.colors.resize(3);
        EXPECT_EQ(back.colors, f.library.palettes[size_t(mine)].colors);
        // For the .gpl and .png forms, an independent reader checks the bytes as well; the check
        // is skipped where python3 is absent.
        if ((type == PaletteSaveForm::Gimp || type == PaletteSaveForm::Swatch) &&
            TestSupport::toolAvailable("python3")) {
            std::string printed;
            // The final argument 3 is how many colours the reader prints: for a PNG, the top-left
            // pixel of each 32-pixel cell, 16 cells to a row.
            ASSERT_EQ(TestSupport::runCommand("python3 " + script.string() + " '" + answer + "' 3", &printed), 0);
            // Mine's colours {1,2,3}, {4,5,6} and {7,8,9} as hex.
            EXPECT_EQ(printed, "010203\n040506\n070809\n");
        }
    }
    // A cancelled dialog does nothing; a failed write says so.
    f.state.status = {};
    answer.clear();
    PaletteActions::exportPalette(f.state.services, f.state.status, f.library, mine, PaletteSaveForm::Hex);
    EXPECT_TRUE(f.state.status.text.empty());
    // The folder "missing" does not exist, so the write fails with the general message.
    answer = (folder / "missing" / "x.hex").string();
    PaletteActions::exportPalette(f.state.services, f.state.status, f.library, mine, PaletteSaveForm::Hex);
    EXPECT_EQ(f.state.status.text, "Could not write the palette file.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Error);
    answer = (folder / "x.hex").string();
    // The fault applies at the write step for as long as fullDisk lives, giving the disk-full
    // message instead.
    const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write);
    PaletteActions::exportPalette(f.state.services, f.state.status, f.library, mine, PaletteSaveForm::Hex);
    EXPECT_EQ(f.state.status.text, "The file could not be written: the disk is full.");
}

// A settings.json save that failed for space, then on the same thread a
// swatch too large to encode, which writes nothing: the message is the
// export's own, never the full disk of the earlier write.
TEST(PaletteActions, AnEarlierFullDiskIsNotBlamedOnAnExportThatWroteNothing) {
    PaletteActionsFixture f;
    TestSupport::TempFolder folder;
    {
        TestSupport::TempFolder userData;
        const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write, "settings.json");
        EXPECT_EQ(SettingsMerge::writeMerged((userData / "settings.json").string(), "{}", R"({"width": 800})").failure,
                  WriteFailure::DiskFull);
    }
    Palette huge;
    huge.name = "Huge";
    // Far more colours than a swatch image can hold, so encoding fails before any file is opened.
    huge.colors.assign(40000, Color{1, 2, 3, 255});  // a swatch past the image limits
    f.library.palettes.push_back(huge);
    f.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                            const std::string&) { return (folder / "huge.png").string(); };
    // The last index is Huge, which was just pushed.
    PaletteActions::exportPalette(f.state.services, f.state.status, f.library, int(f.library.palettes.size()) - 1,
                                  PaletteSaveForm::Swatch);
    EXPECT_EQ(f.state.status.text, "Could not write the palette file.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Error);
    // An empty folder shows that a failed encode leaves no partial file.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

TEST(PaletteActions, ExportRules) {
    Palette palette;
    // A name with nothing usable in a file name falls back to "palette".
    palette.name = "///";
    // 257 colours turn .act off while the swatch stays on; at 256 .act is allowed, and with no
    // colours even hex is refused.
    palette.colors.assign(257, Color{1, 1, 1, 255});
    EXPECT_EQ(PaletteActions::suggestedExportName(palette, PaletteSaveForm::Gimp), "palette.gpl");
    EXPECT_FALSE(PaletteActions::exportTypeEnabled(palette, PaletteSaveForm::Act));
    EXPECT_TRUE(PaletteActions::exportTypeEnabled(palette, PaletteSaveForm::Swatch));
    palette.colors.resize(256);
    EXPECT_TRUE(PaletteActions::exportTypeEnabled(palette, PaletteSaveForm::Act));
    palette.colors.clear();
    EXPECT_FALSE(PaletteActions::exportTypeEnabled(palette, PaletteSaveForm::Hex));
    palette.name = "sprite.png";
    // An extension already in the name is replaced, not doubled.
    EXPECT_EQ(PaletteActions::suggestedExportName(palette, PaletteSaveForm::Hex), "sprite.hex");
    // A form past the enum's end gets an empty label, not a crash.
    EXPECT_STREQ(PaletteActions::paletteExportTypeLabel(PaletteSaveForm(5)), "");
    EXPECT_STREQ(PaletteActions::paletteExportTypeLabel(PaletteSaveForm::Gimp), "GIMP (.gpl)");
}

}  // namespace
