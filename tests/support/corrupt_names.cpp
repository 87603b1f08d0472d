#include "support/corrupt_names.h"

#include <ctime>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace TestSupport {

void takeEveryCorruptName(const fs::path& file, int seconds) {
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < seconds; ++s) {
        const std::time_t when = now + s;
        std::tm local{};
        ::localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        fs::path first = file;
        first += std::string(".corrupt-") + stamp;
        std::ofstream{first};
        for (int k = 2; k <= 999; ++k) {
            fs::path name = first;
            name += "-" + std::to_string(k);
            std::ofstream{name};
        }
    }
}

int countCorruptCopies(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".corrupt-";
    int n = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        n += entry.path().filename().string().rfind(prefix, 0) == 0;
    }
    return n;
}

}  // namespace TestSupport
