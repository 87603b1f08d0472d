/*
 * Turns the batch command line into a BatchOptions record. Plain arguments count as inputs only
 * right after --batch; each option that takes a value consumes the next argument and is checked as
 * it is read, with export options read through the ExportOptionFields table. The first bad value
 * ends the parse with its message. After the loop, conflicting options are refused, and the
 * options given with their values are kept only to list those that had no effect.
 */
#include "batch/batch_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <variant>

#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/export_option_fields.h"
#include "platform/image_limits.h"

namespace BatchOptionNames {
namespace {

// isValuedOption checks an argument against this table before its value is read, so an option left
// out here is reported as unknown even where readOptionValue or the export fields would handle it.
constexpr const char* valuedOptionTable[] = {
    "--out",    "--recipe", "--palette", "--pixel-size",    "--size",          "--filter",
    "--dither", "--export-size", "--scale", "--format",     "--layout",        "--atlas",
    "--atlas-padding", "--atlas-extrude", "--name",         "--suffix",        "--palette-file",
};

}  // namespace

std::span<const char* const> valuedOptions() { return valuedOptionTable; }

}  // namespace BatchOptionNames

namespace {

// Keeps every parsed number well inside int before the cast in parseWholeNumber.
constexpr unsigned long long maxWholeNumber = 1000000;

// Base 10 over the whole value: blanks and a sign in front as strtoull takes
// them, nothing after the digits. Read as unsigned, so a negative number
// wraps far past the limit and is refused.
bool parseWholeNumber(const std::string& text, int& out) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // Cleared so that ERANGE can only come from this conversion.
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    // "12x" leaves end on the x and is refused; "-1" converts without error to a huge unsigned
    // value that the limit check below refuses.
    if (end == begin || *end != '\0' || errno == ERANGE) return false;
    // An embedded NUL would end the conversion early; the whole value must be read.
    if (size_t(end - begin) != text.size()) return false;
    // 1000000 passes, 1000001 is refused.
    if (value > maxWholeNumber) return false;
    out = int(value);
    return true;
}

bool isValuedOption(const std::string& arg) {
    for (const char* option : BatchOptionNames::valuedOptions())
        if (arg == option) return true;
    return false;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// Only these four scales; 3 or 16 fail with the message that lists them.
bool isValidScale(int value) { return value == 1 || value == 2 || value == 4 || value == 8; }

// Merges the lambdas below into one visitor, so std::visit picks the lambda matching the field's
// kind.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;  // clang 14 does not deduce aggregates yet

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

// An export option's value into its field (ExportOptionFields). Empty on
// success, else the message.
std::string readExportOption(const ExportOptionFields::Field& field, const std::string& value,
                             ExportOptions& options) {
    using namespace ExportOptionFields;
    // The field's own option name, so every message names the option as it was typed.
    const std::string option = field.batchOption;
    int number = 0;
    return std::visit(
        Overload{[&](const ScaleField& f) -> std::string {
                     if (!parseWholeNumber(value, number) || !isValidScale(number))
                         return option + " must be 1, 2, 4 or 8.";
                     options.*f.member = number;
                     return {};
                 },
                 [&](const IntField& f) -> std::string {
                     if (!parseWholeNumber(value, number) || !inRange(number, f.lo, f.hi))
                         return option + " must be " + std::to_string(f.lo) + " to " + std::to_string(f.hi) + ".";
                     options.*f.member = number;
                     return {};
                 },
                 [&](const TemplateField& f) -> std::string {
                     options.*f.member = ExportNames::cleanNameTemplate(value);
                     return {};
                 },
                 [&]<typename E>(const WordField<E>& f) -> std::string {
                     std::vector<std::string> typed;
                     if (f.typed.empty())
                         for (int32_t v = 0; v < f.count; ++v) typed.emplace_back(f.word(E(v)));
                     else
                         typed.assign(f.typed.begin(), f.typed.end());
                     const std::optional<E> chosen = valueOf(f, value);
                     if (!chosen || std::find(typed.begin(), typed.end(), value) == typed.end())
                         return option + " must be " + alternatives(typed) + ".";
                     options.*f.member = *chosen;
                     return {};
                 },
                 // Fields without a batch option never get here.
                 [&](const auto&) -> std::string { return option + " is not an option."; }},
        field.kind);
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
        // Zero and negatives are refused here; above 1 the only limit is the whole-number cap of
        // 1000000.
        if (!parseWholeNumber(value, number) || number < 1) return "--pixel-size needs a whole number of 1 or more.";
        options.pixelSize = number;
        // Recorded so that a later check can refuse --pixel-size together with --size, in either
        // order.
        pixelSizeGiven = true;
    } else if (option == "--size") {
        if (!parseSizeOption(value, options)) return "--size needs N or WxH, 1 to 16384.";
    } else if (option == "--filter") {
        const std::optional<DownscaleMethod> method = SettingsChoices::downscaleFromWord(value);
        if (!method) return "--filter must be box, nearest, mode, k-centroid or detail.";
        options.filter = *method;
    } else if (option == "--dither") {
        const std::optional<DitherMode> mode = DitherModes::fromWord(value);
        if (!mode) return "--dither must be " + choiceList(DitherModes::all()) + ".";
        options.dither = *mode;
    } else if (const ExportOptionFields::Field* field = ExportOptionFields::byBatchOption(option)) {
        return readExportOption(*field, value, options.exportOptions);
    } else if (option == "--atlas") {
        options.atlas = value;
    } else if (option == "--suffix") {
        options.suffix = value;
    }
    // An option that matches no branch stores nothing and still succeeds.
    return {};
}

// The options given, with their values as typed, in order.
using GivenOptions = std::vector<std::pair<std::string, std::string>>;

// The value last given for `option`; null when it was not given.
const std::string* givenValue(const GivenOptions& given, const char* option) {
    // Searches from the end, so when an option is given twice its last value is reported, the same
    // value that ended up stored.
    for (auto it = given.rbegin(); it != given.rend(); ++it)
        if (it->first == option) return &it->second;
    return nullptr;
}

// The options given that have no effect beside the others.
std::vector<std::string> unusedOptions(const GivenOptions& given, const BatchOptions& options) {
    const ExportOptions& chosen = options.exportOptions;
    // Indexed PNG counts as PNG here: both can carry a layout's import file and go into a GLB.
    const bool pngFormat = chosen.format == ExportFormat::Png || chosen.format == ExportFormat::IndexedPng;
    std::vector<std::string> unused;
    // With both --name and --atlas given, only the --name line is added.
    if (givenValue(given, "--suffix")) {
        if (!chosen.nameTemplate.empty())
            unused.emplace_back("--name gives the whole file name, so --suffix was not applied.");
        else if (!options.atlas.empty())
            unused.emplace_back("--atlas gives the whole file name, so --suffix was not applied.");
    }
    if (givenValue(given, "--palette-file")) {
        // A model's textures go inside the GLB; no palette file goes beside them.
        if (options.glb)
            unused.emplace_back("--glb writes the textures into each model, so no palette file was written.");
        else if (chosen.format == ExportFormat::Png)
            unused.emplace_back(
                "--palette-file needs --format indexed-png, tim or aseprite, so no palette file was written.");
    }
    if (const std::string* format = givenValue(given, "--format"); format && options.glb && !pngFormat)
        unused.push_back("--glb writes its textures as png or indexed-png, so --format " + *format +
                         " was not applied.");
    if (const std::string* layout = givenValue(given, "--layout")) {
        // A GLB holds its textures, so no folder or import file of the layout comes into it.
        if (options.glb && chosen.profile != EngineLayoutId::Custom)
            unused.emplace_back("--glb writes each model whole into the output folder, so --layout was not applied.");
        // The layout's folders still apply; only its import file is left out.
        else if (!options.glb && !pngFormat && !EngineImport::sidecarPath("x.png", chosen.profile).empty())
            unused.push_back("--layout " + *layout +
                             " writes its import file only with --format png or indexed-png, so none was written.");
    }
    // Padding and extrusion only apply to an atlas, so each given without --atlas gets its own
    // line.
    for (const char* atlasOption : {"--atlas-padding", "--atlas-extrude"})
        if (givenValue(given, atlasOption) && options.atlas.empty())
            unused.push_back(std::string(atlasOption) + " needs --atlas, so it was not applied.");
    return unused;
}

}  // namespace

// "fit:320x200" gives 320 by 200 fitted, "64" gives 64 by 64 fitted, "320X200" gives exactly 320
// by 200. "3x4x5" fails, since everything after the first cross must be one number. The three
// fields are written only after every check passes.
bool parseSizeOption(const std::string& fullValue, BatchOptions& options) {
    // "fit:WxH" keeps the aspect inside a box that is not square.
    const bool fitPrefix = fullValue.rfind("fit:", 0) == 0;
    const std::string value = fitPrefix ? fullValue.substr(4) : fullValue;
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
    // Zero is refused on either side, so a successful parse always leaves a width of 1 or more;
    // parseBatchOptions relies on that to tell whether --size was given.
    if (!inRange(width, 1, ImageLimits::maxSide) || !inRange(height, 1, ImageLimits::maxSide)) return false;
    options.sizeWidth = width;
    options.sizeHeight = height;
    options.sizeFit = fitPrefix || cross == std::string::npos;
    return true;
}

std::string parseBatchOptions(const std::vector<std::string>& args, BatchOptions& options,
                              std::vector<std::string>* unused) {
    // An empty argument list gets the same message as one without --batch.
    if (args.empty()) return "Use --batch. See --help.";
    bool batchSeen = false;
    bool inputWindow = false;  // plain arguments are inputs only right after "--batch"
    bool pixelSizeGiven = false;
    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--batch") {
            batchSeen = true;
            inputWindow = true;
            continue;
        }
        // Anything shorter than two characters or not starting with "--", a lone "-" included, is
        // a plain argument.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (!inputWindow) return "Unexpected argument: " + arg;
            options.inputs.push_back(arg);
            continue;
        }
        // Any option closes the input window, so in "--batch a --glb b" the b is an unexpected
        // argument.
        inputWindow = false;
        if (arg == "--glb") {
            options.glb = true;
            continue;
        }
        if (!isValuedOption(arg)) return "Unknown option: " + arg + ". See --help.";
        // A valued option as the last argument has nothing to read.
        if (i + 1 >= args.size()) return arg + " needs a value.";
        const std::string& value = args[++i];
        const std::string message = readOptionValue(arg, value, options, pixelSizeGiven);
        if (!message.empty()) return message;
        // Only values that were read successfully are recorded for the unused-option check.
        given.emplace_back(arg, value);
    }
    if (!batchSeen) return "Use --batch. See --help.";
    // A width above zero can only come from a parsed --size, so this catches the pair in either
    // order.
    if (pixelSizeGiven && options.sizeWidth > 0) return "Use --pixel-size or --size, not both.";
    if (options.glb && !options.atlas.empty()) return "Use --glb or --atlas, not both.";
    // Computed only after every conflict check passes, so the unused list never comes with a
    // failure message.
    if (unused) *unused = unusedOptions(given, options);
    return {};
}
