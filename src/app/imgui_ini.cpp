#include "app/imgui_ini.h"

#include <array>
#include <string_view>

namespace {

// In this order; "Batch" before "Batch Rules" is harmless because the
// closing "]" is part of every header searched for.
constexpr std::array<std::string_view, 10> renamedWindows{
    "Settings", "Image", "3D", "Textures", "Batch", "Batch Rules", "Histogram", "GIF Export", "Budget Estimate",
    "Turntable"};

}  // namespace

std::string migrateImGuiIni(std::string text) {
    for (std::string_view name : renamedWindows) {
        const std::string current = "[Window][###" + std::string(name) + "]";
        if (text.find(current) != std::string::npos) continue;
        const std::string old = "[Window][" + std::string(name) + "]";
        const size_t at = text.find(old);
        if (at != std::string::npos) text.replace(at, old.size(), current);
    }
    return text;
}
