// The folders a batch run makes for its output. A run that ends up writing
// nothing into them takes them away again, so a mistyped input or palette
// leaves no empty folder behind; a folder that was there before is never
// touched.
#pragma once

#include <string>
#include <vector>

class CreatedFolders {
public:
    CreatedFolders() = default;
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    // Removes every folder made through this record that is still empty,
    // deepest first.
    ~CreatedFolders();

    // Makes the folder with its missing parents and remembers which were
    // missing. True when the path is a folder afterwards.
    bool create(const std::string& path);

private:
    std::vector<std::string> made_;  // in the order made: parents first
};
