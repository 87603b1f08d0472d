#include "batch/batch_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "export/texture_files.h"
#include "export/unique_output_paths.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "palettes/palette_files.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const char* tail) {
    const std::string_view t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// The file name without its last extension; a leading dot is not one.
std::string fileStem(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

bool wantedFile(const std::string& fileName, bool modelsWanted) {
    const std::string stem = fileStem(fileName);
    if (endsWith(stem, "_processed") || endsWith(stem, "_pixel")) return false;
    return modelsWanted ? isBatchModelPath(fileName) : isBatchImagePath(fileName);
}

// Lists one folder into `kept`. False with `error` set when the listing broke
// off after the folder was opened; a folder that cannot be opened at all
// lists nothing and is no error. An entry that cannot be checked (a link
// loop, a link into a folder it may not read) is kept with its error, so the
// run names it and goes on with the others.
bool listFolder(const fs::path& folder, bool modelsWanted, std::vector<BatchInput>& kept, std::error_code& error) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return true;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& entry = it->path();
        const std::string name = pathToUtf8(entry.filename());
        if (!wantedFile(name, modelsWanted)) continue;
        // Follows links, so a link to an image counts; a dangling link is no image.
        std::error_code statusError;
        const fs::file_status status = fs::status(entry, statusError);
        if (statusError && status.type() != fs::file_type::not_found) {
            kept.push_back({pathToUtf8(entry), formatText("The file could not be checked: %s",
                                                          statusError.message().c_str())});
            continue;
        }
        if (fs::is_regular_file(status)) kept.push_back({pathToUtf8(entry), {}});
    }
    if (ec) {
        error = ec;
        return false;
    }
    return true;
}

}  // namespace

bool isBatchImagePath(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".tga" || ext == ".gif";
}

bool isBatchModelPath(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".glb" || ext == ".gltf" || ext == ".obj" || ext == ".fbx" || ext == ".iqm" || ext == ".vox";
}

bool isGifPath(const std::string& path) { return lowerExtension(path) == ".gif"; }

std::vector<BatchInput> collectBatchInputs(const BatchOptions& options, bool modelsWanted) {
    std::vector<BatchInput> inputs;
    for (const std::string& input : options.inputs) {
        const fs::path path = pathFromUtf8(input);
        std::error_code ec;
        if (path.empty() || !fs::is_directory(path, ec)) {
            inputs.push_back({input, {}});
            continue;
        }
        std::vector<BatchInput> kept;
        std::error_code listError;
        if (!listFolder(path, modelsWanted, kept, listError)) {
            // Half a listing would silently skip files; the folder fails as a whole.
            inputs.push_back({input, formatText("The folder could not be read: %s", listError.message().c_str())});
            continue;
        }
        std::sort(kept.begin(), kept.end(), [](const BatchInput& a, const BatchInput& b) { return a.path < b.path; });
        for (BatchInput& file : kept) inputs.push_back(std::move(file));
    }
    return inputs;
}

std::vector<std::string> planBatchOutputs(const BatchOptions& options, const std::vector<BatchInput>& inputs) {
    std::vector<std::string> names;
    std::vector<size_t> planned;  // input index of each name; failed folders get no output
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].error.empty()) continue;
        const std::string fileName = displayName(inputs[i].path);
        std::string name = options.glb ? fileStem(fileName) : fileName;
        if (!options.exportOptions.nameTemplate.empty()) {
            const std::string base = ExportNames::sanitizeFileName(ExportNames::stripImageExtension(name), "");
            name = ExportNames::expandNameTemplate(options.exportOptions.nameTemplate, {base, "", "", base});
        }
        names.push_back(std::move(name));
        planned.push_back(i);
    }
    // The suffix goes into file names as the template's text does: a slash
    // or ".." in it must not lead out of the output folder.
    const std::string suffix =
        options.exportOptions.nameTemplate.empty() ? ExportNames::replaceUnsafeFileBytes(options.suffix) : std::string();
    const char* extension = options.glb ? ".glb" : TextureExport::formatExtension(options.exportOptions.format);
    // Textures land in the layout's texture folder, as Export All puts them.
    const std::string folder = options.glb ? options.out : ExportNames::engineTextureFolder(options.out, options.exportOptions.profile);
    std::vector<std::string> paths = planUniqueOutputPaths(folder, names, extension, suffix);

    std::vector<std::string> outputs(inputs.size());
    for (size_t k = 0; k < planned.size(); ++k) {
        std::string& path = paths[k];
        // A GIF stays a GIF whatever the format, and ignores the layout.
        if (!options.glb && isGifPath(inputs[planned[k]].path)) {
            const std::string fileName = path.substr(folder.size() + 1);
            path = options.out + "/" + fileName.substr(0, fileName.rfind('.')) + ".gif";
        }
        outputs[planned[k]] = std::move(path);
    }
    return outputs;
}

std::vector<std::string> batchAtlasNames(const BatchOptions& options, const std::vector<BatchInput>& inputs) {
    std::vector<std::string> names;
    names.reserve(inputs.size());
    for (const BatchInput& input : inputs) {
        std::string name = ExportNames::sanitizeFileName(
            ExportNames::stripImageExtension(displayName(input.path)), "image");
        if (!options.exportOptions.nameTemplate.empty())
            name = ExportNames::expandNameTemplate(options.exportOptions.nameTemplate, {name, "", "", name});
        names.push_back(std::move(name));
    }
    return names;
}

std::string atlasPngPath(const BatchOptions& options) {
    return options.out + "/" + ExportNames::sanitizeFileName(options.atlas, "atlas") + ".png";
}

std::string atlasJsonPath(const BatchOptions& options) {
    return options.out + "/" + ExportNames::sanitizeFileName(options.atlas, "atlas") + ".json";
}

void appendSideFiles(const BatchOptions& options, const std::string& imagePath, std::vector<std::string>& list) {
    if (isGifPath(imagePath)) return;
    const ExportOptions& chosen = options.exportOptions;
    if (chosen.paletteFile != PaletteFileKind::None && chosen.format != ExportFormat::Png)
        list.push_back(PaletteFiles::paletteFilePath(imagePath, chosen.paletteFile));
    if (chosen.format == ExportFormat::Png || chosen.format == ExportFormat::IndexedPng) {
        std::string sidecar = EngineImport::sidecarPath(imagePath, options.exportOptions.profile);
        if (!sidecar.empty()) list.push_back(std::move(sidecar));
    }
}
