// Pruning the pasted store spares what work still depends on: a file the
// open document, an autosave or a known project refers to survives even
// when it is the oldest of the folder.
#include "app/document/pasted_references.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>

#include "app/document/pasted_store.h"
#include "persist/autosave_files.h"
#include "persist/project_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Builds a fixed local clock time in which only the seconds vary, so each call differs from the
// next just in the two seconds digits of a store name; tm_year counts from 1900 and tm_mon from
// zero.
std::tm takenAt(int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 23;
    t.tm_min = 10;
    t.tm_sec = second;
    return t;
}

// One row of the table: `what` labels the failure trace, `refer` sets up a reference to the oldest
// file, and `oldestSurvives` is the expected outcome.
struct ReferenceCase {
    const char* what;
    // Makes something refer to `oldest`; the references the paste task gets.
    std::function<PastedStore::KnownReferences(const fs::path& temp, const fs::path& oldest)> refer;
    // True when the reference must protect files[0]; the pruning then takes files[1], the next
    // oldest, instead.
    bool oldestSurvives;
};

// A project whose only texture record uses `file` as its mask, so the reference lives in the mask
// path rather than in the asset path, which points to a model file this test never writes.
ProjectSerializer::ProjectData projectUsingAsMask(const fs::path& temp, const fs::path& file) {
    ProjectSerializer::ProjectData project;
    project.assetPath = (temp / "ship.glb").string();
    ProjectSerializer::ProjectTextureRecord texture;
    texture.key = "material:0:map:0:name:Hull";
    texture.maskPath = file.string();
    project.textures.push_back(texture);
    return project;
}

// Each row fills the store to its limit and saves once more, so exactly one file must go; the rows
// differ only in where the reference to the oldest file is kept.
TEST(PastedReferences, PruningSparesWhatWorkRefersTo) {
    const std::vector<ReferenceCase> cases = {
        {"nothing refers to it", [](const fs::path&, const fs::path&) { return PastedStore::KnownReferences{}; },
         false},
        {"the open document",
         [](const fs::path&, const fs::path& oldest) {
             // The open document's path is handed over directly, with no file to read.
             PastedStore::KnownReferences known;
             known.paths.push_back(oldest.string());
             return known;
         },
         true},
        {"an autosave's description (its project unreadable)",
         [](const fs::path& temp, const fs::path& oldest) {
             // The project beside the description is not JSON, so the reference can only be found
             // through the description's assetPath.
             fs::create_directories(temp / "autosave");
             writeBytes(temp / "autosave" / "declined.quorvel", "not json");
             AutosaveMeta meta;
             meta.assetPath = oldest.string();
             EXPECT_TRUE(Autosave::writeAutosaveMeta(meta, (temp / "autosave" / "declined.json").string()));
             PastedStore::KnownReferences known;
             known.autosaveFolder = (temp / "autosave").string();
             return known;
         },
         true},
        {"an autosave's project, as a mask",
         [](const fs::path& temp, const fs::path& oldest) {
             // Here the autosave folder holds only a readable project, and the reference is its
             // mask path.
             fs::create_directories(temp / "autosave");
             EXPECT_TRUE(ProjectSerializer::writeFile(projectUsingAsMask(temp, oldest),
                                                      (temp / "autosave" / "recovery-9-9.quorvel").string(), nullptr,
                                                      nullptr));
             PastedStore::KnownReferences known;
             known.autosaveFolder = (temp / "autosave").string();
             return known;
         },
         true},
        {"a project of the recent list",
         [](const fs::path& temp, const fs::path& oldest) {
             // A project named in the recent list lies outside any scanned folder, so it reaches
             // the task only through projectFiles.
             EXPECT_TRUE(ProjectSerializer::writeFile(projectUsingAsMask(temp, oldest), (temp / "ship.quorvel").string(),
                                                      nullptr, nullptr));
             PastedStore::KnownReferences known;
             known.projectFiles.push_back((temp / "ship.quorvel").string());
             return known;
         },
         true},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per row, so files and autosaves from one row cannot protect or crowd
        // another.
        TempFolder temp;
        const fs::path store = temp / "pasted";
        fs::create_directories(store);
        std::vector<fs::path> files;
        // Exactly keepCount files, so the one save below goes over by one. The seconds wrap at 60
        // and the counter rises instead: i = 0 gives second 0 with counter 1, i = 60 gives second
        // 0 with counter 2, so names stay distinct.
        for (int i = 0; i < PastedStore::keepCount; ++i) {
            files.push_back(store / PastedStore::candidateName("pasted", takenAt(i % 60), i / 60 + 1, ".png"));
            writeBytes(files.back(), "x");
            // File i is 1000 - i seconds old, so files[0] (1000 s) is the oldest and files[1] (999
            // s) comes next.
            fs::last_write_time(files.back(), fs::file_time_type::clock::now() - std::chrono::seconds(1000 - i));
        }
        // Called only after the files exist, so a reference can name files[0].
        const PastedStore::KnownReferences known = c.refer(temp.path(), files[0]);
        const std::vector<uint8_t> png{0x89, 'P', 'N', 'G'};
        // A non-empty result means the save went through, and the pruning counted here runs as
        // part of that same call.
        ASSERT_FALSE(PastedStore::savePastedImage(store, png, "pasted", ".png", takenAt(59),
                                                  PastedStore::protectedPaths(known))
                         .empty());
        EXPECT_EQ(fs::exists(files[0]), c.oldestSurvives);
        EXPECT_EQ(fs::exists(files[1]), !c.oldestSurvives) << "one file goes, the oldest that may";
    }
}

}  // namespace
