#include "batch/batch_run_context.h"

#include <filesystem>
#include <system_error>

#include "core/auto_pixel_size.h"
#include "core/blue_noise.h"
#include "core/process_image.h"
#include "io/app_paths.h"
#include "io/json_list_stream.h"
#include "io/safe_file.h"
#include "palettes/preset_store.h"
#include "platform/text.h"

namespace {

bool isExistingRegularFile(const std::string& path) {
    const std::filesystem::path p = pathFromUtf8(path);
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::string batchBlueNoisePath() { return pathToUtf8(AppPaths::assetsDir() / "blue_noise" / "blue_noise_128.png"); }

void loadBatchBlueNoise(BatchRunContext& context) {
    Image loaded = loadBlueNoise(batchBlueNoisePath().c_str()).release();
    adoptImage(context.blueNoise, loaded);
}

namespace {

// The first name a recipe keeps for its palette; empty when it has only an index.
const std::string& recipePaletteName(const Preset& recipe) {
    if (!recipe.paletteName.empty()) return recipe.paletteName;
    if (!recipe.paletteFilename.empty()) return recipe.paletteFilename;
    return recipe.paletteId;
}

// A palette that is not in the library. A program copied without its assets
// has no built-in palettes: that is what to mend, not the name.
std::string paletteNotFound(std::string message) {
    const std::filesystem::path assets = AppPaths::assetsDir();
    std::error_code ec;
    std::string why;
    if (!std::filesystem::is_directory(assets, ec))
        why = formatText("The assets folder is missing: %s", pathToUtf8(assets).c_str());
    else if (!std::filesystem::is_directory(assets / "palettes", ec))
        why = formatText("The built-in palettes are missing: %s", pathToUtf8(assets / "palettes").c_str());
    if (!why.empty()) message += ". " + why;
    return message;
}

// The recipe's palette, or the message when the images would get it and it
// is not there. A palette the recipe switches off leaves the images alone,
// so not finding it changes nothing.
void resolveRecipePalette(BatchRunContext& context) {
    context.paletteIndex = resolvePresetPalette(context.recipe, context.library);
    if (context.paletteIndex >= 0 || !context.recipe.settings.paletteEnabled) return;
    const std::string& name = recipePaletteName(context.recipe);
    context.error = paletteNotFound(name.empty() ? formatText("No palette with that number: %d",
                                                              int(context.recipe.paletteIndex))
                                                 : formatText("No palette with that name or file: %s", name.c_str()));
}

// Where the entry a recipe file's import takes first stands in the file
// (from 1), and how many entries of the file could not be read at all.
struct RecipeEntries {
    int badEntries = 0;
    int firstReadable = 0;
};

// The import skips entries that are not preset objects in silence; the run
// says what it skipped, or a recipe further down would run unannounced.
RecipeEntries scanRecipeEntries(const std::string& path) {
    RecipeEntries entries;
    int position = 0;
    JsonListStream::readEntries(path, "", [&](nlohmann::json&& element) {
        ++position;
        bool readable = element.is_object();
        if (readable) {
            try {
                Preset preset;
                presetFromJson(element, preset);
            } catch (const std::exception&) {
                readable = false;
            }
        }
        if (!readable) ++entries.badEntries;
        else if (entries.firstReadable == 0) entries.firstReadable = position;
        return true;
    });
    return entries;
}

}  // namespace

void loadBatchRecipeAndPalette(const BatchOptions& options, BatchRunContext& context) {
    if (!options.recipe.empty()) {
        PresetStore store;
        if (store.importPresetsFile(options.recipe, nullptr) <= 0 || store.presets.empty()) {
            context.error = formatText("Could not read the recipe: %s", options.recipe.c_str());
            return;
        }
        context.recipe = store.presets.front();
        context.hasRecipe = true;
        if (const RecipeEntries entries = scanRecipeEntries(options.recipe); entries.badEntries > 0)
            context.warnings.push_back(formatText("Bad entries skipped in %s: %d. Used entry %d: \"%s\".",
                                                  options.recipe.c_str(), entries.badEntries, entries.firstReadable,
                                                  context.recipe.name.c_str()));
    }
    // A recipe may name its palette by id, file name, name or index; each
    // needs the library to be found.
    const bool recipeNamesPalette = context.hasRecipe && presetNamesPalette(context.recipe);
    if (options.palette.empty() && !recipeNamesPalette) return;

    loadBuiltinPalettes(context.library, pathToUtf8(AppPaths::assetsDir() / "palettes"));
    // The run reads the user's palettes but never saves or repairs them.
    const std::string unread = context.library.readUserPalettes(AppPaths::userPalettesPath());
    if (!unread.empty()) context.warnings.push_back(unread);

    if (options.palette.empty()) {
        resolveRecipePalette(context);
        return;
    }
    if (isExistingRegularFile(options.palette)) {
        const PaletteImportResult imported =
            context.library.importFile(options.palette, [](const std::string&) { return NameClash::KeepBoth; });
        context.paletteIndex = imported.index;
        if (context.paletteIndex < 0)
            context.error = formatText("Could not read the palette: %s", options.palette.c_str());
        return;
    }
    int index = context.library.indexOfName(options.palette);
    if (index < 0) index = context.library.indexOfId(options.palette);
    if (index < 0) {
        context.error = paletteNotFound(formatText("No palette with that name or file: %s", options.palette.c_str()));
        return;
    }
    context.paletteIndex = index;
}

ProcessingSettings batchSettingsFor(const BatchOptions& options, const BatchRunContext& context, int longerSide) {
    ProcessingSettings settings = context.hasRecipe ? context.recipe.settings : ProcessingSettings{};
    if (options.pixelSize >= 1) settings.pixelSize = options.pixelSize;
    else if (!context.hasRecipe) settings.pixelSize = autoPixelSize(longerSide);
    if (!options.palette.empty()) settings.paletteEnabled = true;
    if (options.sizeWidth > 0 && options.sizeHeight > 0) {
        settings.sizeMode = SizeMode::OutputSize;
        settings.targetWidth = options.sizeWidth;
        settings.targetHeight = options.sizeHeight;
        settings.targetKeepAspect = options.sizeFit;
    }
    if (options.filter) settings.downscaleMethod = *options.filter;
    if (options.dither) settings.ditherMode = *options.dither;
    return settings;
}

const Palette* batchPaletteFor(const BatchRunContext& context, const ProcessingSettings& settings) {
    if (!settings.paletteEnabled) return nullptr;
    if (context.paletteIndex < 0 || size_t(context.paletteIndex) >= context.library.palettes.size()) return nullptr;
    return &context.library.palettes[size_t(context.paletteIndex)];
}

namespace {

// Whether the run's images go through a palette step, where dithering applies.
bool ditherApplies(const ProcessingSettings& settings, const BatchRunContext& context) {
    return settings.enabled && PixelPipeline::hasPaletteStep(settings, batchPaletteFor(context, settings));
}

}  // namespace

bool ditherGoesUnused(const BatchOptions& options, const BatchRunContext& context) {
    if (!options.dither || *options.dither == DitherMode::None) return false;
    // Only the pixel size follows the input's size, and it has no say in this.
    return !ditherApplies(batchSettingsFor(options, context, 1), context);
}

bool blueNoiseFallsBack(const BatchOptions& options, const BatchRunContext& context) {
    if (context.blueNoise.image.data) return false;
    const ProcessingSettings settings = batchSettingsFor(options, context, 1);
    return settings.ditherMode == DitherMode::BlueNoise && ditherApplies(settings, context);
}
