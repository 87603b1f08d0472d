/*
 * Tests the palette library: loading built-in palettes from a folder and its manifest, reading and
 * writing the user palette list as JSON, merging saves made by two library objects that share one
 * file, tracking what a refused save leaves only in memory, and adding, renaming, looking up and
 * importing palettes. Each test builds its own library, usually with a TempFolder of files written
 * by writeBytes. It then checks names, ids and colours, the generation counter and the LogCapture
 * output. Generation is expected to rise whenever the list changes and to stay put when a call
 * changes nothing. The helpers at the top build colours and user palettes and list the library's
 * names in order.
 */
#include "palettes/palette_library.h"
#include "io/json_text.h"
#include "support/corrupt_names.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::json;
using TestSupport::LogCapture;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Alpha defaults to opaque, so most calls pass only three channels; each int is cut to uint8_t, so
// callers keep to 0..255.
Color makeColor(int r, int g, int b, int a = 255) { return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

// Only the name and colours are set; id, filename and flags keep their defaults, so the library
// call it is passed to decides the id.
Palette userPalette(const std::string& name, std::vector<Color> colors) {
    Palette p;
    p.name = name;
    p.colors = std::move(colors);
    return p;
}

// Names in library order, so a test can compare the whole sorted list in one expectation.
std::vector<std::string> names(const PaletteLibrary& library) {
    std::vector<std::string> out;
    for (const Palette& p : library.palettes) out.push_back(p.name);
    return out;
}

// answer(a) builds a clash callback that ignores the clashing name and returns a every time, for
// cases that need no count of the questions asked.
const auto answer = [](NameClash a) { return [a](const std::string&) { return a; }; };

// The folder holds files listed in the manifest, files found only by listing the folder,
// non-palette extensions and two .hex names that slug alike. Four built-ins are expected: foo.gpl,
// x.gpl and the two .hex files. With the user palette that makes five.
TEST(PaletteLibrary, BuiltinFolderWithManifest) {
    TempFolder folder;
    fs::create_directories(folder / "sub");
    writeBytes(folder / "sub" / "x.gpl", "GIMP Palette\n1 2 3\n");
    writeBytes(folder / "x.gpl", "GIMP Palette\nName: Inside\n4 5 6\n");
    writeBytes(folder / "foo.gpl", "GIMP Palette\n7 8 9\n");
    // These two names collide on their slug, and which one gets the -2 suffix depends on listing
    // order, so the id check below sorts the ids first.
    writeBytes(folder / "Game Boy.hex", "0f380f\n");
    writeBytes(folder / "game_boy.hex", "306230\n");
    writeBytes(folder / "notes.txt", "nothing here\n");
    // readme.md holds a valid hex colour but is expected to stay out of the library, so the
    // extension, not the content, decides what is read.
    writeBytes(folder / "readme.md", "ff0000\n");
    // The manifest mixes valid entries with absolute and drive-relative paths, an empty path, a
    // non-string file, a missing file, a non-object, an entry with no file and a non-array tags
    // value. Only two of these are expected to log the invalid-entry warning, and 'Foo.GPL' must
    // match foo.gpl despite the case.
    writeBytes(folder / "manifest.json", R"({"palettes": [
        {"file": "sub/x.gpl"}, {"file": "C:\\x.gpl"}, {"file": "/x.gpl"}, {"file": "C:x.gpl"}, {"file": ""},
        {"file": "Foo.GPL", "name": "Foo", "author": "Someone", "tags": ["warm", 3, "retro"]},
        {"file": 5}, {"file": "missing.hex"}, "not an object", {"name": "no file"},
        {"file": "x.gpl", "tags": "oops"}
    ]})");
    PaletteLibrary library;
    // The user palette is added first so the test can check that loading built-ins keeps it and
    // raises generation past this value.
    library.addPalette(userPalette("Mine", {makeColor(1, 1, 1)}));
    const uint64_t before = library.generation;
    LogCapture log;
    loadBuiltinPalettes(library, folder.path().string());
    EXPECT_GT(library.generation, before);
    EXPECT_EQ(log.count("WARNING: Skipping invalid palette manifest entry: "), 2);
    EXPECT_TRUE(log.contains("INFO: Loaded 4 built-in palettes (5 total)"));

    // Foo takes its name, author and tags from the manifest, and the numeric tag 3 is dropped. Its
    // id is 'builtin:' plus a slug of the file name with the dot turned into a dash.
    const int foo = library.indexOfFilename("foo.gpl");
    ASSERT_GE(foo, 0);
    EXPECT_EQ(library.palettes[size_t(foo)].name, "Foo");
    EXPECT_EQ(library.palettes[size_t(foo)].author, "Someone");
    EXPECT_EQ(library.palettes[size_t(foo)].tags, (std::vector<std::string>{"warm", "retro"}));
    EXPECT_EQ(library.palettes[size_t(foo)].id, "builtin:foo-gpl");
    // Listed files: named after the file, not the GIMP name inside.
    const int x = library.indexOfFilename("x.gpl");
    ASSERT_GE(x, 0);
    EXPECT_EQ(library.palettes[size_t(x)].name, "x");
    // The colours do come from the file: 4 5 6 is what the top-level x.gpl holds.
    EXPECT_EQ(library.palettes[size_t(x)].colors, std::vector<Color>{makeColor(4, 5, 6)});
    // Two files with one slug: the second gets -2 (listing order decides which).
    const int a = library.indexOfFilename("Game Boy.hex"), b = library.indexOfFilename("game_boy.hex");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    std::vector<std::string> slugs{library.palettes[size_t(a)].id, library.palettes[size_t(b)].id};
    std::sort(slugs.begin(), slugs.end());
    EXPECT_EQ(slugs, (std::vector<std::string>{"builtin:game-boy-hex", "builtin:game-boy-hex-2"}));
    EXPECT_EQ(library.indexOfFilename("readme.md"), -1);
    // After the load, built-ins and the user palette together are expected in byte order of name.
    EXPECT_TRUE(std::is_sorted(library.palettes.begin(), library.palettes.end(),
                               [](const Palette& l, const Palette& r) { return l.name < r.name; }));

    // A second load replaces the built-ins and keeps the user palette.
    loadBuiltinPalettes(library, (folder / "sub").string());
    // Reloading from sub drops every earlier built-in. sub holds only x.gpl, which again takes its
    // name from the file.
    EXPECT_EQ(names(library), (std::vector<std::string>{"Mine", "x"}));

    // A manifest whose palettes value is not an array is logged as a parse failure, yet the folder
    // listing still supplies x.gpl, so the count stays at two.
    writeBytes(folder / "sub" / "manifest.json", "{\"palettes\": 3}");
    loadBuiltinPalettes(library, (folder / "sub").string());
    EXPECT_TRUE(log.contains("WARNING: Failed to parse palette manifest: manifest must contain a palettes array"));
    EXPECT_EQ(library.palettes.size(), 2u);  // the folder is still listed
}

// Loads the shipped assets folder and checks it against its own manifest: the counts match, each
// entry's file is found under the name the manifest gives, and every log line is INFO, so loading
// the shipped set logs no warnings.
TEST(PaletteLibrary, ShippedPalettes) {
    PaletteLibrary library;
    LogCapture log;
    loadBuiltinPalettes(library, QUORVEL_SOURCE_DIR "/assets/palettes");
    const json manifest = json::parse(readBytes(fs::path(QUORVEL_SOURCE_DIR) / "assets/palettes/manifest.json"));
    EXPECT_EQ(library.palettes.size(), manifest["palettes"].size());  // every file is in the manifest and reads
    for (const json& entry : manifest["palettes"]) {
        const int i = library.indexOfFilename(entry["file"].get<std::string>());
        ASSERT_GE(i, 0) << entry["file"];
        EXPECT_EQ(library.palettes[size_t(i)].name, entry["name"].get<std::string>());
    }
    // rfind with position 0 is a starts-with test: it returns 0 only when the line begins with the
    // prefix.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("INFO: ", 0), 0u) << line;
    // Name lookup ignores case (see the SUNSET check in AddRenameReplaceAndLookups), while the id
    // slug comes from the file name.
    const int pico = library.indexOfName("pico-8");
    ASSERT_GE(pico, 0);
    EXPECT_EQ(library.palettes[size_t(pico)].colors.size(), 16u);
    EXPECT_EQ(library.palettes[size_t(pico)].id, "builtin:pico-8-hex");
    const int gameboy = library.indexOfFilename("gameboy.hex");
    ASSERT_GE(gameboy, 0);
    EXPECT_EQ(library.palettes[size_t(gameboy)].id, "builtin:gameboy-hex");
    EXPECT_EQ(library.palettes[size_t(gameboy)].colors.size(), 4u);
}

// userPalettesFromJson appends the entries it accepts to an existing list, making their ids unique
// against ids already there. made receives one id per input entry, and an empty string for an
// entry that was not kept.
TEST(PaletteLibrary, UserPalettesFileFormat) {
    // Seven entries: 'Two' has two bad colours among five; 'No colours' and 'Missing colours' have
    // none usable; one has a numeric name, one has no name, one has an empty name and an id the
    // list already holds, and the last is a bare string.
    const json array = json::parse(R"([
        {"name": "Two", "colors": ["FF0000", "00FF0080", "nope", 7, "#abc"], "tags": ["a", 1], "author": "Me",
         "filename": "two.gpl"},
        {"name": "No colours", "colors": ["xyz"]},
        {"name": "Missing colours"},
        {"name": 5, "colors": ["000000"]},
        {"colors": ["010101"]},
        {"name": "", "colors": ["020202"], "id": "builtin:taken"},
        "text"
    ])");
    // The list starts with a built-in whose id the sixth entry also claims, which forces the -2
    // suffix checked below.
    std::vector<Palette> list{Palette{"builtin:taken", "Built", "", "", {makeColor(0, 0, 0)}, {}, false}};
    LogCapture log;
    std::vector<std::string> made;
    // Three entries are kept, since the list grows from one to four, yet the call is expected to
    // return 4, and only one warning is logged.
    EXPECT_EQ(userPalettesFromJson(array, list, "u.json", &made), 4);
    EXPECT_EQ(log.count("WARNING: Skipping invalid user palette in 'u.json': "), 1);
    ASSERT_EQ(list.size(), 4u);
    const Palette& two = list[1];
    EXPECT_TRUE(two.isUser);
    // '00FF0080' is read as RRGGBBAA and '#abc' as a three-digit short form; 'nope' and 7 are
    // dropped.
    EXPECT_EQ(two.colors, (std::vector<Color>{makeColor(255, 0, 0), makeColor(0, 255, 0, 128), makeColor(0xAA, 0xBB, 0xCC)}));
    EXPECT_EQ(two.tags, std::vector<std::string>{"a"});
    // A user id starts 'user:' followed by a slug of the filename field, here 'two.gpl', and then
    // a hash part.
    EXPECT_EQ(two.id.rfind("user:two-gpl-", 0), 0u);
    // An entry with no name gets 'Custom Palette', while an empty string name is kept as it is.
    EXPECT_EQ(list[2].name, "Custom Palette");
    EXPECT_EQ(list[3].name, "");
    EXPECT_EQ(list[3].id, "builtin:taken-2");
    EXPECT_EQ(made[5], "builtin:taken-2");
    EXPECT_EQ(made[1], "");

    // Only isUser palettes are written, so the built-in at index 0 drops out and three of the four
    // remain.
    const json written = userPalettesToJson(list);
    ASSERT_EQ(written.size(), 3u);  // user palettes only
    // Colours are written as upper-case hex, six digits when opaque and eight when alpha is below
    // 255.
    EXPECT_EQ(written[0]["colors"], json::parse(R"(["FF0000", "00FF0080", "AABBCC"])"));
    std::vector<std::string> keys;
    for (auto it = written[0].begin(); it != written[0].end(); ++it) keys.push_back(it.key());
    // Keys come out in sorted order, as nlohmann::json's default std::map-backed object keeps
    // them.
    EXPECT_EQ(keys, (std::vector<std::string>{"author", "colors", "filename", "id", "name", "tags"}));

    // A user id is the slug of the name and a hash of name and colours.
    Palette abc = userPalette("abc", {makeColor(255, 0, 0)});
    // A true third argument makes a user id. The hash suffix is a fixed expected value, so any
    // change to the hashed fields or their encoding fails this check.
    assignPaletteId(abc, {}, true);
    EXPECT_EQ(abc.id, "user:abc-9126bc59bc05842b");
}

// Two libraries share one file. The test expects the later saver to pick up the other's additions,
// and damaged files to be handled without losing what is in memory.
TEST(PaletteLibrary, LoadSaveAndMergeUserPalettes) {
    TempFolder folder;
    const std::string path = (folder / "user_palettes.json").string();
    PaletteLibrary mine, theirs;
    // A missing file loads as empty with no message and still binds the store to this path.
    EXPECT_EQ(mine.loadUserPalettes(path), "");
    EXPECT_EQ(mine.store.path, path);
    mine.addPalette(userPalette("Sunset", {makeColor(250, 100, 0)}));
    ASSERT_TRUE(mine.save(path));
    // The file is an object with a single 'palettes' key holding exactly what userPalettesToJson
    // builds from the list.
    EXPECT_EQ(json::parse(readBytes(path)), (json{{"palettes", userPalettesToJson(mine.palettes)}}));

    EXPECT_EQ(theirs.loadUserPalettes(path), "");
    EXPECT_EQ(names(theirs), std::vector<std::string>{"Sunset"});
    theirs.addPalette(userPalette("Forest", {makeColor(0, 90, 0)}));
    ASSERT_TRUE(theirs.save(path));
    mine.addPalette(userPalette("Ocean", {makeColor(0, 0, 200)}));
    // mine saves after theirs has added Forest. applyPendingMerge is then expected to bring Forest
    // into mine, raise generation and clear store.pending.
    ASSERT_TRUE(mine.save(path));
    const uint64_t before = mine.generation;
    mine.applyPendingMerge();
    EXPECT_GT(mine.generation, before);
    EXPECT_EQ(names(mine), (std::vector<std::string>{"Forest", "Ocean", "Sunset"}));
    EXPECT_TRUE(mine.store.pending.is_null());

    // Damaged files: bad entries are counted, a broken file is set aside.
    writeBytes(path, R"({"palettes": [{"name": "Ok", "colors": ["000000"]}, {"name": 1}]})");
    PaletteLibrary damaged;
    damaged.addPalette(userPalette("Kept", {makeColor(1, 1, 1)}));
    LogCapture log;
    std::string message = damaged.loadUserPalettes(path);
    EXPECT_EQ(message.rfind("Bad entries skipped in user_palettes.json: 1. Saved a copy as", 0), 0u) << message;
    EXPECT_EQ(names(damaged), std::vector<std::string>{"Ok"});

    writeBytes(path, "[]");  // an array where the object belongs
    message = damaged.loadUserPalettes(path);
    // A top level that is not an object makes the file be renamed away. The in-memory list is left
    // as it was, and store.path is cleared.
    EXPECT_EQ(message.rfind("user_palettes.json could not be read. It was renamed to", 0), 0u) << message;
    EXPECT_EQ(names(damaged), std::vector<std::string>{"Ok"});
    EXPECT_TRUE(damaged.store.path.empty());
    ASSERT_TRUE(damaged.save(path));  // written directly, without the lock and merge
    EXPECT_EQ(json::parse(readBytes(path)), (json{{"palettes", userPalettesToJson(damaged.palettes)}}));

    writeBytes(path, "{broken");
    // The value returned by takeEveryCorruptName is held for the rest of the test; with it the
    // rename also fails, which the message below expects.
    const auto frozenStamp = TestSupport::takeEveryCorruptName(path);
    message = damaged.loadUserPalettes(path);
    EXPECT_EQ(message, "user_palettes.json could not be read or moved. Changes to it will not be saved.");
    EXPECT_TRUE(log.contains("WARNING: Failed to load user palettes: "));
    // loadErrorPath records the file that failed. From then on save refuses that path without
    // logging and leaves the broken bytes untouched.
    EXPECT_EQ(damaged.loadErrorPath, path);
    log.clear();
    EXPECT_FALSE(damaged.save(path));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(readBytes(path), "{broken");
}

// What a failed save leaves in memory only is known until a save works, so
// that quitting can ask about it.
TEST(PaletteLibrary, AFailedSaveNotesWhatTheFileLacks) {
    TempFolder folder;
    const std::string path = (folder / "user_palettes.json").string();
    PaletteLibrary library;
    EXPECT_EQ(library.loadUserPalettes(path), "");
    for (const char* name : {"Forest", "Ocean", "Sunset"}) library.addPalette(userPalette(name, {makeColor(9, 9, 9)}));
    ASSERT_TRUE(library.save(path));
    // Ids are looked up by name on every call, because indexes shift as palettes are added and
    // removed in the sorted list.
    const auto id = [&](const char* name) { return library.palettes[size_t(library.indexOfName(name))].id; };
    const std::string forest = id("Forest"), ocean = id("Ocean"), sunset = id("Sunset");

    library.loadErrorPath = path;  // saves refused from here
    EXPECT_FALSE(library.save(path));
    // A refused save records nothing unwritten when nothing changed since the last save that
    // worked.
    EXPECT_FALSE(library.hasUnwrittenChanges()) << "nothing changed";

    library.replaceColors(library.indexOfName("Sunset"), {makeColor(250, 100, 0)});
    library.addPalette(userPalette("Moss", {makeColor(0, 60, 0)}));
    library.palettes.erase(library.palettes.begin() + library.indexOfName("Forest"));
    EXPECT_FALSE(library.save(path));
    // After Sunset is changed, Moss added and Forest removed, unwrittenIds holds the changed and
    // added ids. The removal shows only as the unwrittenRemoval flag, so Forest's id is not
    // reported as unwritten.
    EXPECT_EQ(library.unwrittenIds, (std::vector<std::string>{id("Moss"), sunset}));
    EXPECT_TRUE(library.unwrittenRemoval);
    EXPECT_TRUE(library.isUnwritten(sunset));
    EXPECT_FALSE(library.isUnwritten(ocean));
    EXPECT_FALSE(library.isUnwritten(forest));

    // Taken back by hand: the file holds it all again.
    library.replaceColors(library.indexOfName("Sunset"), {makeColor(9, 9, 9)});
    library.palettes.erase(library.palettes.begin() + library.indexOfName("Moss"));
    Palette back = userPalette("Forest", {makeColor(9, 9, 9)});
    back.id = forest;
    library.addPalette(std::move(back));
    EXPECT_FALSE(library.save(path));
    // Every edit was undone by hand and Forest came back under its old id, so memory matches the
    // last written file and nothing is reported unwritten, though the save was refused.
    EXPECT_FALSE(library.hasUnwrittenChanges());

    library.addPalette(userPalette("Moss", {makeColor(0, 60, 0)}));
    EXPECT_FALSE(library.save(path));
    EXPECT_TRUE(library.hasUnwrittenChanges());
    // Clearing loadErrorPath lets the save go through, and that empties the record of unwritten
    // changes.
    library.loadErrorPath.clear();
    ASSERT_TRUE(library.save(path));
    EXPECT_FALSE(library.hasUnwrittenChanges());
}

// addPalette refuses an empty colour list without touching generation. It makes names unique by
// bytes with a ' (2)' suffix, turns a blank name into 'Untitled', caps the colours and returns the
// sorted index where the palette landed.
TEST(PaletteLibrary, AddRenameReplaceAndLookups) {
    PaletteLibrary library;
    EXPECT_EQ(library.addPalette(userPalette("Empty", {})), -1);
    EXPECT_EQ(library.generation, 0u);
    EXPECT_EQ(library.addPalette(userPalette("Sunset", {makeColor(1, 2, 3)})), 0);
    EXPECT_EQ(library.addPalette(userPalette("Sunset", {makeColor(4, 5, 6)})), 1);
    EXPECT_EQ(library.palettes[1].name, "Sunset (2)");
    EXPECT_EQ(library.addPalette(userPalette("sunset", {makeColor(7, 8, 9)})), 2);  // byte-unique: lower case sorts last
    EXPECT_EQ(library.palettes[2].name, "sunset");
    // 5000 colours are cut to 4096. Index 2 follows from byte order: 'Sunset', 'Sunset (2)',
    // 'Untitled', then 'sunset'.
    EXPECT_EQ(library.addPalette(userPalette("", std::vector<Color>(5000, makeColor(0, 0, 0)))), 2);
    EXPECT_EQ(library.palettes[2].name, "Untitled");
    EXPECT_EQ(library.palettes[2].colors.size(), 4096u);

    Palette builtin = userPalette("Built", {makeColor(0, 0, 0)});
    builtin.id = "builtin:built";
    // Inserted by hand rather than through addPalette, so the user palettes now start at index 1.
    library.palettes.insert(library.palettes.begin(), builtin);

    const uint64_t g = library.generation;
    const std::string id = library.palettes[1].id;
    EXPECT_EQ(library.renamePalette(1, "Sunset"), 1);  // same name: nothing happens
    EXPECT_EQ(library.generation, g);
    // Built-ins cannot be renamed. A whitespace-only name and an out-of-range index are refused
    // the same way, with -1.
    EXPECT_EQ(library.renamePalette(0, "Other"), -1);  // built-in
    EXPECT_EQ(library.renamePalette(1, " \t"), -1);
    EXPECT_EQ(library.renamePalette(9, "X"), -1);
    // Asking for a name another palette holds adds the suffix to the requested name, giving
    // 'Sunset (2) (2)'. The id is kept, and the new sorted index is returned.
    const int moved = library.renamePalette(1, "Sunset (2)");
    EXPECT_EQ(library.palettes[size_t(moved)].name, "Sunset (2) (2)");
    EXPECT_EQ(library.palettes[size_t(moved)].id, id);
    EXPECT_GT(library.generation, g);

    // replaceColors refuses an empty list and a negative index, and unlike rename it accepts the
    // built-in at index 0.
    EXPECT_FALSE(library.replaceColors(0, {}));
    EXPECT_FALSE(library.replaceColors(-1, {makeColor(1, 1, 1)}));
    EXPECT_TRUE(library.replaceColors(0, {makeColor(9, 9, 9)}));

    // Name lookup ignores case, and an empty name or id finds nothing.
    EXPECT_EQ(library.indexOfName("SUNSET"), library.indexOfName("Sunset"));
    EXPECT_EQ(library.indexOfName(""), -1);
    EXPECT_EQ(library.indexOfId(""), -1);
    EXPECT_EQ(library.indexOfId("builtin:built"), 0);
    library.palettes[0].tags = {"Warm"};
    // search matches tags and names without regard to case. 'SUN' hits the three names containing
    // 'sunset' in any case, and an empty query returns every index.
    EXPECT_EQ(library.search("warm"), std::vector<int>{0});
    EXPECT_EQ(library.search("SUN").size(), 3u);
    EXPECT_EQ(library.search("").size(), library.palettes.size());
}

// Results come back as PaletteImportResult flags. The callback is asked only on a case-insensitive
// clash with a user palette, never for a file already present or a built-in's name; asked counts
// the questions.
TEST(PaletteLibrary, ImportClashes) {
    TempFolder folder;
    writeBytes(folder / "Sunset.hex", "ff0000\n00ff00\n");
    PaletteLibrary library;
    Palette builtin = userPalette("Retro", {makeColor(0, 0, 0)});
    builtin.filename = "retro.hex";
    // The built-in gets its id from the same assignment the library uses, with isUser false, and
    // is pushed without going through addPalette.
    assignPaletteId(builtin, library.palettes, false);
    library.palettes.push_back(builtin);

    int asked = 0;
    const NameClashCallback count = [&](const std::string&) {
        ++asked;
        return NameClash::Cancel;
    };
    PaletteImportResult r = library.importFile((folder / "Sunset.hex").string(), count);
    ASSERT_GE(r.index, 0);
    EXPECT_EQ(library.palettes[size_t(r.index)].filename, "Sunset.hex");
    const std::string sunsetId = library.palettes[size_t(r.index)].id;
    // The same file imported again is reported as already present, before any name question is
    // asked.
    r = library.importFile((folder / "Sunset.hex").string(), count);  // the same file again
    EXPECT_TRUE(r.alreadyPresent);
    EXPECT_EQ(asked, 0);

    Palette other = userPalette("SUNSET", {makeColor(1, 1, 1)});
    // 'SUNSET' clashes with 'Sunset' when case is ignored, so the callback is asked, and its
    // Cancel answer sets canceled.
    r = library.addImported(Palette(other), {}, count);
    EXPECT_TRUE(r.canceled);
    EXPECT_EQ(asked, 1);
    // Replace keeps the existing palette's name and id and takes only the new colours.
    r = library.addImported(Palette(other), {}, answer(NameClash::Replace));
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(library.palettes[size_t(r.index)].name, "Sunset");
    EXPECT_EQ(library.palettes[size_t(r.index)].id, sunsetId);
    EXPECT_EQ(library.palettes[size_t(r.index)].colors, std::vector<Color>{makeColor(1, 1, 1)});
    other.colors = {makeColor(2, 2, 2)};
    // KeepBoth adds a second palette. 'SUNSET' differs from 'Sunset' in bytes, so it needs no
    // suffix.
    r = library.addImported(Palette(other), {}, answer(NameClash::KeepBoth));
    EXPECT_EQ(library.palettes[size_t(r.index)].name, "SUNSET");  // unique by bytes

    r = library.addImported(userPalette("retro", {makeColor(3, 3, 3)}), {}, count);  // a built-in's name: no question
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(library.palettes[size_t(r.index)].name, "retro");

    // A missing file sets readFailed and leaves index at -1.
    r = library.importFile((folder / "missing.hex").string(), count);
    EXPECT_TRUE(r.readFailed);
    EXPECT_EQ(r.index, -1);
}

}  // namespace
