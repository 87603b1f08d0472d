#include "support/corrupt_names.h"

#include <ctime>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace TestSupport {

// Fills every name the helpers could pick for that stamp, then returns a guard that holds the
// time-stamp hook at the same stamp.
ProcessState::Scoped<std::string> takeEveryCorruptName(const fs::path& file) {
    const std::string stamp = "20261214-231500";
    fs::path first = file;
    first += ".corrupt-" + stamp;
    // A temporary ofstream creates the empty file and closes it at the end of the statement.
    std::ofstream{first};
    for (int k = 2; k <= 999; ++k) {
        fs::path name = first;
        name += "-" + std::to_string(k);
        std::ofstream{name};
    }
    return ProcessState::Scoped(&ProcessState::TestHooks::timeStamp, stamp);
}

int countCorruptCopies(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".corrupt-";
    int n = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        // rfind at position 0 is a starts-with test on the file name.
        n += entry.path().filename().string().rfind(prefix, 0) == 0;
    }
    return n;
}

}  // namespace TestSupport
