/*
 * Turns BatchOptions and their export options into one shell command line. It writes the program,
 * --batch, the inputs and --out, then each option only when it differs from its default, in a
 * fixed order. Every argument passes through quoteArgument, which leaves words made only of the
 * listed characters bare and wraps anything else in single quotes. Worded enum fields become their
 * option words through the ExportOptionFields tables, with a fallback word for values outside a
 * table.
 */
#include "tools/batch/batch_command_text.h"

#include <cstring>
#include <variant>

#include "core/dither_mode.h"
#include "io/export_names.h"
#include "io/export_option_fields.h"

namespace BatchCommandText {
namespace {

constexpr const char* safeCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=+,@";

// The option's word for a value of a worded export field, or `fallback`
// when the value is outside its table.
template <typename E>
std::string exportWord(E ExportOptions::*member, E value, const char* fallback) {
    // The member's field must be a WordField<E>; otherwise std::get throws bad_variant_access.
    const auto& field = std::get<ExportOptionFields::WordField<E>>(ExportOptionFields::of(member).kind);
    // The value is checked against the table's bounds before word() is asked, and a null word also
    // falls back.
    if (int32_t(value) < 0 || int32_t(value) >= field.count) return fallback;
    const char* word = field.word(value);
    return word ? word : fallback;
}

}  // namespace

std::string quoteArgument(const std::string& argument) {
    // An empty argument is quoted as '' so the shell still passes it as an argument.
    if (!argument.empty() && argument.find_first_not_of(safeCharacters) == std::string::npos) return argument;
    std::string quoted = "'";
    for (const char c : argument) {
        // Example: it's becomes 'it'\''s', which closes the quote, adds an escaped quote and opens
        // a new quote.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

void appendOption(std::string& command, const char* option, const std::string& value) {
    command += ' ';
    command += option;
    command += ' ';
    command += quoteArgument(value);
}

std::string buildBatchCommandLine(const BatchOptions& options, const std::string& program,
                                  const std::string& dataFolder) {
    const ExportOptions& exportOptions = options.exportOptions;
    std::string command;
    // An assignment word: the shell removes the quotes before it sets the variable.
    if (!dataFolder.empty()) command = "QUORVEL_MOSAICOR_DATA_DIR=" + quoteArgument(dataFolder) + ' ';
    // The program path is quoted too, since it may hold blanks.
    command += quoteArgument(program) + " --batch";
    for (const std::string& input : options.inputs) command += ' ' + quoteArgument(input);
    // --out is written even when empty, as ''.
    appendOption(command, "--out", options.out);
    if (!options.recipe.empty()) appendOption(command, "--recipe", options.recipe);
    // A pixel size of zero or less is left out.
    if (options.pixelSize > 0) appendOption(command, "--pixel-size", std::to_string(options.pixelSize));
    // Example: 64 by 64 with fit gives "--size 64"; 64 by 32 with fit gives "--size fit:64x32";
    // without fit, "--size 64x32". The option is written only when both sides are set.
    if (options.sizeWidth > 0 && options.sizeHeight > 0) {
        const std::string box = std::to_string(options.sizeWidth) + "x" + std::to_string(options.sizeHeight);
        // "N" is the only fit the parser reads without a prefix; a box that is
        // not square keeps its fit through "fit:", not as an exact size.
        if (!options.sizeFit)
            appendOption(command, "--size", box);
        else if (options.sizeWidth == options.sizeHeight)
            appendOption(command, "--size", std::to_string(options.sizeWidth));
        else
            appendOption(command, "--size", "fit:" + box);
    }
    if (options.filter) {
        const char* name = SettingsChoices::downscaleWord(*options.filter);
        // A filter with no word is written as box.
        appendOption(command, "--filter", name ? name : "box");
    }
    if (options.dither) {
        const char* name = DitherModes::word(*options.dither);
        // A dither mode with no word is written as none.
        appendOption(command, "--dither", name ? name : "none");
    }
    if (!options.palette.empty()) appendOption(command, "--palette", options.palette);
    if (exportOptions.size == ExportSize::Source) appendOption(command, "--export-size", "source");
    if (exportOptions.scale != 1) appendOption(command, "--scale", std::to_string(exportOptions.scale));
    if (exportOptions.format != ExportFormat::Png)
        appendOption(command, "--format", exportWord(&ExportOptions::format, exportOptions.format, "png"));
    // The palette file is written only for formats other than PNG.
    if (exportOptions.paletteFile != PaletteFileKind::None && exportOptions.format != ExportFormat::Png)
        appendOption(command, "--palette-file",
                     exportWord(&ExportOptions::paletteFile, exportOptions.paletteFile, "none"));
    // A name template takes the place of the suffix. The suffix is written only when there is no
    // template and it is not "_processed".
    if (!exportOptions.nameTemplate.empty())
        appendOption(command, "--name", exportOptions.nameTemplate);
    else if (options.suffix != "_processed")
        appendOption(command, "--suffix", options.suffix);
    if (exportOptions.profile != EngineLayoutId::Custom)
        appendOption(command, "--layout", exportWord(&ExportOptions::profile, exportOptions.profile, "custom"));
    if (!options.atlas.empty()) {
        appendOption(command, "--atlas", options.atlas);
        // Padding and extrusion are written only together with --atlas, and only when they are not
        // 1 and 0.
        if (exportOptions.atlasPadding != 1)
            appendOption(command, "--atlas-padding", std::to_string(exportOptions.atlasPadding));
        if (exportOptions.atlasExtrude != 0)
            appendOption(command, "--atlas-extrude", std::to_string(exportOptions.atlasExtrude));
    }
    // --glb is a bare flag with no value.
    if (options.glb) command += " --glb";
    return command;
}

}  // namespace BatchCommandText
