#include "batch/batch_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "io/export_names.h"
#include "platform/image_limits.h"

namespace BatchOptionNames {
namespace {

constexpr NamedValue filterTable[] = {
    {"box", 0}, {"nearest", 1}, {"mode", 2}, {"k-centroid", 3}, {"detail", 4},
};

constexpr const char* valuedOptionTable[] = {
    "--out",    "--recipe", "--palette", "--pixel-size",    "--size",          "--filter",
    "--dither", "--export-size", "--scale", "--format",     "--layout",        "--atlas",
    "--atlas-padding", "--atlas-extrude", "--name",         "--suffix",        "--palette-file",
};

}  // namespace

std::span<const NamedValue> filters() { return filterTable; }
std::span<const char* const> valuedOptions() { return valuedOptionTable; }

const char* nameOf(std::span<const NamedValue> table, int value) {
    for (const NamedValue& row : table)
        if (row.value == value) return row.name;
    return nullptr;
}

}  // namespace BatchOptionNames

namespace {

constexpr unsigned long long maxWholeNumber = 1000000;

// Base 10 over the whole value: blanks and a sign in front as strtoull takes
// them, nothing after the digits. Read as unsigned, so a negative number
// wraps far past the limit and is refused.
bool parseWholeNumber(const std::string& text, int& out) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE) return false;
    // An embedded NUL would end the conversion early; the whole value must be read.
    if (size_t(end - begin) != text.size()) return false;
    if (value > maxWholeNumber) return false;
    out = int(value);
    return true;
}

bool findName(std::span<const BatchOptionNames::NamedValue> table, const std::string& name, int& value) {
    for (const auto& row : table) {
        if (name == row.name) {
            value = row.value;
            return true;
        }
    }
    return false;
}

bool isValuedOption(const std::string& arg) {
    for (const char* option : BatchOptionNames::valuedOptions())
        if (arg == option) return true;
    return false;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// "a, b, c or d": the words a refused value could have been.
std::string alternatives(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

std::string choiceList(std::span<const DitherModes::Row> rows) {
    std::vector<std::string> words;
    for (const DitherModes::Row& row : rows) words.emplace_back(row.word);
    return alternatives(words);
}

// Reads one option's value into the options. Empty on success, else the message.
std::string readOptionValue(const std::string& option, const std::string& value, BatchOptions& options,
                            bool& pixelSizeGiven) {
    int number = 0;
    if (option == "--out") {
        options.out = value;
    } else if (option == "--recipe") {
        options.recipe = value;
    } else if (option == "--palette") {
        options.palette = value;
    } else if (option == "--pixel-size") {
        if (!parseWholeNumber(value, number) || number < 1) return "--pixel-size needs a whole number of 1 or more.";
        options.pixelSize = number;
        pixelSizeGiven = true;
    } else if (option == "--size") {
        if (!parseSizeOption(value, options)) return "--size needs N or WxH, 1 to 16384.";
    } else if (option == "--filter") {
        if (!findName(BatchOptionNames::filters(), value, number))
            return "--filter must be box, nearest, mode, k-centroid or detail.";
        options.filter = number;
    } else if (option == "--dither") {
        const std::optional<DitherMode> mode = DitherModes::fromWord(value);
        if (!mode) return "--dither must be " + choiceList(DitherModes::all()) + ".";
        options.dither = *mode;
    } else if (option == "--export-size") {
        if (value == "native") options.exportSize = 1;
        else if (value == "source") options.exportSize = 0;
        else return "--export-size must be native or source.";
    } else if (option == "--scale") {
        if (!parseWholeNumber(value, number) || (number != 1 && number != 2 && number != 4 && number != 8))
            return "--scale must be 1, 2, 4 or 8.";
        options.scale = number;
    } else if (option == "--format") {
        if (value == "png") options.format = 0;
        else if (value == "indexed-png") options.format = 1;
        else if (value == "tim") options.format = 2;
        else if (value == "aseprite") options.format = 3;
        else return "--format must be png, indexed-png, tim or aseprite.";
    } else if (option == "--layout") {
        const int layout = ExportNames::parseEngineLayout(value);
        if (layout == 0 && value != "custom") return "--layout must be unity, godot, unreal, blender or custom.";
        options.layout = layout;
    } else if (option == "--atlas") {
        options.atlas = value;
    } else if (option == "--atlas-padding") {
        if (!parseWholeNumber(value, number) || !inRange(number, 0, 16)) return "--atlas-padding must be 0 to 16.";
        options.atlasPadding = number;
    } else if (option == "--atlas-extrude") {
        if (!parseWholeNumber(value, number) || !inRange(number, 0, 8)) return "--atlas-extrude must be 0 to 8.";
        options.atlasExtrude = number;
    } else if (option == "--name") {
        options.nameTemplate = ExportNames::cleanNameTemplate(value);
    } else if (option == "--suffix") {
        options.suffix = value;
    } else if (option == "--palette-file") {
        if (value == "gpl") options.paletteFile = 1;
        else if (value == "hex") options.paletteFile = 2;
        else if (value == "pal") options.paletteFile = 3;
        else return "--palette-file must be gpl, hex or pal.";
    }
    return {};
}

}  // namespace

bool parseSizeOption(const std::string& value, BatchOptions& options) {
    const size_t cross = value.find_first_of("xX");
    int width = 0;
    int height = 0;
    if (cross == std::string::npos) {
        if (!parseWholeNumber(value, width)) return false;
        height = width;
    } else if (!parseWholeNumber(value.substr(0, cross), width) ||
               !parseWholeNumber(value.substr(cross + 1), height)) {
        return false;
    }
    if (!inRange(width, 1, ImageLimits::maxSide) || !inRange(height, 1, ImageLimits::maxSide)) return false;
    options.sizeWidth = width;
    options.sizeHeight = height;
    options.sizeFit = cross == std::string::npos;
    return true;
}

std::string parseBatchOptions(const std::vector<std::string>& args, BatchOptions& options) {
    if (args.empty()) return "Use --batch. See --help.";
    bool batchSeen = false;
    bool inputWindow = false;  // plain arguments are inputs only right after "--batch"
    bool pixelSizeGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--batch") {
            batchSeen = true;
            inputWindow = true;
            continue;
        }
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (!inputWindow) return "Unexpected argument: " + arg;
            options.inputs.push_back(arg);
            continue;
        }
        inputWindow = false;
        if (arg == "--glb") {
            options.glb = true;
            continue;
        }
        if (!isValuedOption(arg)) return "Unknown option: " + arg + ". See --help.";
        if (i + 1 >= args.size()) return arg + " needs a value.";
        const std::string message = readOptionValue(arg, args[++i], options, pixelSizeGiven);
        if (!message.empty()) return message;
    }
    if (!batchSeen) return "Use --batch. See --help.";
    if (pixelSizeGiven && options.sizeWidth > 0) return "Use --pixel-size or --size, not both.";
    if (options.glb && !options.atlas.empty()) return "Use --glb or --atlas, not both.";
    return {};
}
