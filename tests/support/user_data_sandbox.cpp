// Points the user-data folder of the whole test program at a fresh temporary
// folder before any test runs, so that code saving to the user's lists never
// touches the real ones. Set up during static initialisation, before the
// folder is first asked for; removed when the program ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct UserDataSandbox {
    std::filesystem::path folder;

    UserDataSandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-user-data-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        folder = pattern;
        ::setenv("QUORVEL_MOSAICOR_DATA_DIR", pattern.c_str(), 1);
    }
    ~UserDataSandbox() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

const UserDataSandbox sandbox;

}  // namespace
