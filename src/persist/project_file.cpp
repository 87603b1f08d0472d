/*
 * Converts a project record to and from the ".quorvel" JSON document. fromJson parses the file,
 * checks the version and reads the asset, ui and textures sections through typed readers that
 * throw on a present key of the wrong kind. The throw is caught once there, and the whole read
 * fails as "not a project"; a bad settings slot costs only that slot. Writing goes through toJson,
 * then fileDocument, which merges the document last read back in, appends kept texture elements
 * and strips empty edit and assigned-path keys, and then writeFile saves the text. Each path is
 * stored twice, relative to the project file and absolute.
 */
#include "persist/project_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/settings_json.h"
#include "core/source_edit_json.h"
#include "io/export_option_fields.h"
#include "io/file_types.h"
#include "io/json_list_store.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "persist/stored_paths.h"
#include "platform/text.h"
#include "platform/trace_log.h"

using nlohmann::json;
using StoredPaths::readPathWithHex;
using StoredPaths::resolveStoredPath;
using StoredPaths::writePathWithHex;

namespace ProjectSerializer {

// Examples: (-1, any slot, "Rock") gives "standalone:Rock", and (2, slot number 1, "Rock") gives
// "material:2:map:1:name:Rock"; the map slot is written as its number.
std::string textureKey(int32_t materialIndex, MapSlot mapType, const std::string& name) {
    if (materialIndex < 0) return "standalone:" + name;
    return "material:" + std::to_string(materialIndex) + ":map:" + std::to_string(int32_t(mapType)) + ":name:" + name;
}

std::string textureKey(const TextureEntry& texture) {
    return textureKey(texture.materialIndex, texture.mapType, texture.name);
}

namespace {

// Throws nlohmann's type_error with id 302, naming the key; fromJson and settingsSlotFromJson
// catch it as std::exception.
[[noreturn]] void wrongType(const json& value, const char* key) {
    throw json::type_error::create(302, std::string("wrong type for \"") + key + "\"", &value);
}

// A pointer into `object`, valid while `object` lives; null when the key is absent.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Readers for keys whose type is not tested: a present key of another type
// fails the whole read.
bool readBool(const json& object, const char* key, bool fallback) {
    const json* value = member(object, key);
    if (!value) return fallback;
    if (!value->is_boolean()) wrongType(*value, key);
    return value->get<bool>();
}

std::string readString(const json& object, const char* key, const std::string& fallback) {
    const json* value = member(object, key);
    if (!value) return fallback;
    if (!value->is_string()) wrongType(*value, key);
    return value->get<std::string>();
}

// Booleans are not numbers here: a "version" of true throws.
double readNumber(const json& object, const char* key, double fallback) {
    const json* value = member(object, key);
    if (!value) return fallback;
    if (!value->is_number()) wrongType(*value, key);
    return value->get<double>();
}

// NaN gives 0; other values are clamped to int32 and then truncated, e.g. 3e9 gives 2147483647 and
// -1.9 gives -1.
int32_t toInt(double value) {
    if (std::isnan(value)) return 0;
    value = std::clamp(value, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(value);
}

// The fallback passes through readNumber as a double and comes back unchanged for any int32.
int32_t readInt(const json& object, const char* key, int32_t fallback) {
    return toInt(readNumber(object, key, fallback));
}

// Keys where only an integer counts; anything else gives the fallback.
int32_t integerOr(const json& object, const char* key, int32_t fallback) {
    // A float such as 2.0 or 2.5 does not count as an integer and gives the fallback.
    const json* value = member(object, key);
    if (!value || !value->is_number_integer()) return fallback;
    // Unsigned values are compared as uint64, so anything above INT32_MAX, up to the largest
    // uint64, gives INT32_MAX.
    if (value->is_number_unsigned())
        return value->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                   ? std::numeric_limits<int32_t>::max()
                   : int32_t(value->get<uint64_t>());
    // Signed values are clamped both ways, e.g. -5000000000 gives INT32_MIN.
    const int64_t number = value->get<int64_t>();
    return int32_t(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// A number out of range is written as the first row (the window, no light);
// an unknown word reads as it.
template <typename Enum, size_t N>
const char* choiceWord(const ChoiceTable::Choice<Enum> (&rows)[N], Enum value) {
    const ChoiceTable::Choice<Enum>* row = ChoiceTable::find(rows, value);
    return row ? row->word : rows[0].word;
}

// A word not in the table reads as the first row's value.
template <typename Enum, size_t N>
Enum choiceFromWord(const ChoiceTable::Choice<Enum> (&rows)[N], const std::string& word) {
    return ChoiceTable::fromWord(rows, word).value_or(rows[0].value);
}

// A missing slot is written as JSON null, which settingsSlotFromJson reads back as no slot.
json settingsSlotToJson(const std::shared_ptr<const SettingsSlot>& slot) {
    if (!slot) return nullptr;
    json object = {{"paletteId", slot->paletteId}, {"recipeId", slot->recipeId},
                   {"settings", settingsToJson(slot->settings)}};
    // paletteIndex is written only when there is no palette id, so a slot that has an id reads
    // back with index -1.
    if (slot->paletteId.empty()) object["paletteIndex"] = slot->paletteIndex;
    return object;
}

// A slot needs an object holding a "settings" object; otherwise, or when a member has the wrong
// type, the texture gets no slot and the project read goes on.
std::shared_ptr<const SettingsSlot> settingsSlotFromJson(const json& texture, const char* key) {
    try {
        const json* value = member(texture, key);
        if (!value || !value->is_object()) return nullptr;
        const json* settings = member(*value, "settings");
        if (!settings || !settings->is_object()) return nullptr;
        auto slot = std::make_shared<SettingsSlot>();
        slot->settings = settingsFromJson(*settings);
        slot->paletteIndex = readInt(*value, "paletteIndex", -1);
        slot->paletteId = readString(*value, "paletteId", "");
        slot->recipeId = readString(*value, "recipeId", "");
        return slot;
    } catch (const std::exception&) {
        return nullptr;  // a bad slot costs only the slot
    }
}

// The relative and absolute forms of one path go side by side; readStoredPair hands both to
// resolveStoredPath together with the project path.
void writeStoredPair(json& object, const std::string& key, const std::string& absoluteKey, const std::string& path,
                     const std::string& projectPath) {
    writePathWithHex(object, key, StoredPaths::relativeStoredPath(path, projectPath));
    writePathWithHex(object, absoluteKey, StoredPaths::absoluteStoredPath(path));
}

std::string readStoredPair(const json& object, const std::string& key, const std::string& absoluteKey,
                           const std::string& projectPath) {
    const std::string relative = readPathWithHex(object, key);
    const std::string absolute = readPathWithHex(object, absoluteKey);
    return resolveStoredPath(relative, absolute, projectPath);
}

// Sheets store their grid and skipEmpty, and sequences store one path pair per frame; delayMs is
// written for both kinds.
json framesToJson(const FrameRecipe& recipe, const std::string& projectPath) {
    json frames = {{"kind", recipe.kind == FrameRecipeKind::SpriteSheet ? "sheet" : "sequence"},
                   {"delayMs", recipe.delayMs}};
    if (recipe.kind == FrameRecipeKind::SpriteSheet) {
        frames["columns"] = recipe.columns;
        frames["rows"] = recipe.rows;
        frames["cellWidth"] = recipe.cellWidth;
        frames["cellHeight"] = recipe.cellHeight;
        frames["gapX"] = recipe.gapX;
        frames["gapY"] = recipe.gapY;
        frames["marginX"] = recipe.marginX;
        frames["marginY"] = recipe.marginY;
        frames["skipEmpty"] = recipe.skipEmpty;
    } else {
        json paths = json::array();
        for (const std::string& path : recipe.paths) {
            json entry = json::object();
            writeStoredPair(entry, "path", "absolutePath", path, projectPath);
            paths.push_back(std::move(entry));
        }
        frames["paths"] = std::move(paths);
    }
    return frames;
}

// The edit's palette and recipe ids sit at the texture's top level beside its settings; the two
// slots follow as objects or null.
json textureToJson(const ProjectTextureRecord& record, const std::string& projectPath) {
    json texture = {{"key", record.key},
                    {"name", record.name},
                    {"materialIndex", record.materialIndex},
                    {"mapType", int32_t(record.mapType)},
                    {"paletteIndex", record.edit.paletteIndex},
                    {"paletteId", record.edit.paletteId},
                    {"recipeId", record.edit.recipeId},
                    {"exportEnabled", record.exportEnabled},
                    {"processAsColor", record.processAsColor},
                    {"settings", settingsToJson(record.edit.settings)},
                    {"slotA", settingsSlotToJson(record.slotA)},
                    {"slotB", settingsSlotToJson(record.slotB)}};
    writeStoredPair(texture, "maskPath", "maskAbsolutePath", record.maskPath, projectPath);
    // Edits and maskEditBase are always written here; fileDocument drops both when the edits come
    // out empty.
    texture["sourceEdits"] = transformToJson(record.edits);
    texture["maskEditBase"] = record.maskEditBase;
    writeStoredPair(texture, "assignedPath", "assignedAbsolutePath", record.assignedPath, projectPath);
    return texture;
}

// Null, [] and {} all count as no edits.
bool emptyEdits(const json& value) {
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

}  // namespace

// readString, readInt and readBool throw on a present key of the wrong type, so one malformed
// texture fails the whole project read; a non-object "settings" and bad slots fall back to their
// defaults instead.
ProjectTextureRecord textureRecordFromJson(const json& texture, const std::string& projectPath) {
    ProjectTextureRecord record;
    record.key = readString(texture, "key", "");
    record.name = readString(texture, "name", "");
    record.materialIndex = readInt(texture, "materialIndex", -1);
    record.mapType = MapSlot(readInt(texture, "mapType", 0));
    record.edit.paletteIndex = readInt(texture, "paletteIndex", -1);
    record.edit.paletteId = readString(texture, "paletteId", "");
    record.edit.recipeId = readString(texture, "recipeId", "");
    record.exportEnabled = readBool(texture, "exportEnabled", true);
    record.processAsColor = readBool(texture, "processAsColor", false);
    if (const json* settings = member(texture, "settings"); settings && settings->is_object())
        record.edit.settings = settingsFromJson(*settings);
    record.slotA = settingsSlotFromJson(texture, "slotA");
    record.slotB = settingsSlotFromJson(texture, "slotB");
    record.maskPath = readStoredPair(texture, "maskPath", "maskAbsolutePath", projectPath);
    record.assignedPath = readStoredPair(texture, "assignedPath", "assignedAbsolutePath", projectPath);
    // Without a "sourceEdits" key the edit list stays empty and maskEditBase stays 0, whatever the
    // file holds for it.
    if (const json* edits = member(texture, "sourceEdits")) {
        if (!transformFromJson(*edits, record.edits)) {
            record.edits.clear();
            record.editsUnreadable = true;
        }
        // The base is clamped to the number of edits actually read, e.g. 5 with 3 edits gives 3,
        // and it is 0 when the edits were unreadable.
        record.maskEditBase = std::clamp<int32_t>(integerOr(texture, "maskEditBase", 0), 0, int32_t(record.edits.size()));
    }
    return record;
}

// Floats are widened to double, and the resolution and light are written as their table words.
json retroPreviewToJson(const RetroPreviewSettings& s) {
    return json{{"lowResFramebuffer", s.lowResFramebuffer},
                {"resolution", choiceWord(RetroChoices::resolutions, s.resolution)},
                {"framebufferDivisor", s.framebufferDivisor},
                {"nearestUpscale", s.nearestUpscale},
                {"vertexSnap", s.vertexSnap},
                {"affineWarp", s.affineWarp},
                {"affineAmount", double(s.affineAmount)},
                {"light", choiceWord(RetroChoices::lights, s.light)},
                {"lightAzimuth", double(s.lightAzimuth)},
                {"lightElevation", double(s.lightElevation)},
                {"ambient", double(s.ambient)},
                {"fog", s.fog},
                {"fogStart", double(s.fogStart)},
                {"fogEnd", double(s.fogEnd)},
                {"fogColor", {double(s.fogColor.x), double(s.fogColor.y), double(s.fogColor.z)}},
                {"color15Bit", s.color15Bit},
                {"wireframeOverlay", s.wireframeOverlay}};
}

RetroPreviewSettings retroPreviewFromJson(const json& block) {
    RetroPreviewSettings s;
    // A finite value is clamped to low..high, e.g. an ambient of 1.5 gives 1, and a non-finite one
    // gives the fallback; nlohmann's value() throws when a present key cannot convert to the
    // default's type, which fails the project.
    const auto number = [&block](const char* key, float fallback, float low, float high) {
        const double value = block.value(key, double(fallback));
        return std::isfinite(value) ? std::clamp(float(value), low, high) : fallback;
    };
    s.lowResFramebuffer = block.value("lowResFramebuffer", false);
    s.resolution = choiceFromWord(RetroChoices::resolutions, block.value("resolution", std::string("window")));
    // The divisor passes through toInt and then 2..8: 1.7 gives 1 and then 2, and 12 gives 8.
    s.framebufferDivisor = std::clamp(toInt(block.value("framebufferDivisor", 4.0)), 2, 8);
    s.nearestUpscale = block.value("nearestUpscale", true);
    s.vertexSnap = block.value("vertexSnap", false);
    s.affineWarp = block.value("affineWarp", false);
    s.affineAmount = number("affineAmount", 1.0f, 0.0f, 1.0f);
    s.light = choiceFromWord(RetroChoices::lights, block.value("light", std::string("off")));
    s.lightAzimuth = number("lightAzimuth", 135.0f, -360.0f, 360.0f);
    s.lightElevation = number("lightElevation", 50.0f, -90.0f, 90.0f);
    s.ambient = number("ambient", 0.4f, 0.0f, 1.0f);
    s.fog = block.value("fog", false);
    s.fogStart = number("fogStart", 1.0f, 0.0f, 16.0f);
    s.fogEnd = number("fogEnd", 2.0f, 0.0f, 16.0f);
    // fogColor is read only as an array of exactly three; a non-number element fails the read, and
    // a non-finite one keeps that channel's default.
    if (const json* color = member(block, "fogColor"); color && color->is_array() && color->size() == 3) {
        float* parts[3] = {&s.fogColor.x, &s.fogColor.y, &s.fogColor.z};
        for (size_t i = 0; i < 3; ++i) {
            const json& part = (*color)[i];
            if (!part.is_number()) wrongType(part, "fogColor");
            const double value = part.get<double>();
            if (std::isfinite(value)) *parts[i] = std::clamp(float(value), 0.0f, 1.0f);
        }
    }
    s.color15Bit = block.value("color15Bit", false);
    s.wireframeOverlay = block.value("wireframeOverlay", false);
    return s;
}

FrameRecipe readFrameRecipe(const json& asset, const std::string& projectPath) {
    FrameRecipe recipe;
    const json* frames = member(asset, "frames");
    if (!frames || !frames->is_object()) return recipe;
    // The delay defaults to 100 ms and is held within 1..65535, so 0 gives 1; a fractional delay
    // gives 100.
    recipe.delayMs = std::clamp(integerOr(*frames, "delayMs", 100), 1, 65535);
    const json* kind = member(*frames, "kind");
    const std::string kindText = kind && kind->is_string() ? kind->get<std::string>() : std::string();
    if (kindText == "sheet") {
        recipe.kind = FrameRecipeKind::SpriteSheet;
        // Each grid value is an integer in 0..65535; a missing or fractional value gives 0.
        const auto grid = [&frames](const char* key) { return std::clamp(integerOr(*frames, key, 0), 0, 65535); };
        recipe.columns = grid("columns");
        recipe.rows = grid("rows");
        recipe.cellWidth = grid("cellWidth");
        recipe.cellHeight = grid("cellHeight");
        recipe.gapX = grid("gapX");
        recipe.gapY = grid("gapY");
        recipe.marginX = grid("marginX");
        recipe.marginY = grid("marginY");
        const json* skip = member(*frames, "skipEmpty");
        // skipEmpty stays on unless the file holds a boolean false.
        recipe.skipEmpty = skip && skip->is_boolean() ? skip->get<bool>() : true;
        return recipe;
    }
    const json* paths = member(*frames, "paths");
    // Anything that is neither a sheet nor a sequence of 2 to 2000 paths becomes no recipe,
    // keeping only the delay already read.
    if (kindText != "sequence" || !paths || !paths->is_array() || paths->size() < 2 || paths->size() > 2000)
    {
        FrameRecipe none;
        none.delayMs = recipe.delayMs;
        return none;
    }
    for (const json& entry : *paths) {
        // A non-object path entry discards the whole recipe, the delay and the paths gathered so
        // far included.
        if (!entry.is_object()) return FrameRecipe{};
        recipe.paths.push_back(readStoredPair(entry, "path", "absolutePath", projectPath));
    }
    recipe.kind = FrameRecipeKind::FileSequence;
    return recipe;
}

// Builds only the record's own keys; fileDocument adds what the file held beyond them.
json toJson(const ProjectData& record, const std::string& projectPath) {
    json document = json::object();
    document["version"] = formatVersion;
    json asset = {{"standaloneMode", record.standaloneMode}};
    writeStoredPair(asset, "path", "absolutePath", record.assetPath, projectPath);
    // A recipe of kind None writes no "frames" key.
    if (record.frames.kind != FrameRecipeKind::None) asset["frames"] = framesToJson(record.frames, projectPath);
    document["asset"] = std::move(asset);
    json ui = {{"colorsBaked", record.colorsBaked},
               {"liveReimport", record.liveReimport},
               {"authenticityPreview", retroPreviewToJson(record.retroPreview)},
               {"selectedTextureKey", record.selectedTextureKey}};
    // The Store::Project export fields sit directly in "ui", beside colorsBaked and the other ui
    // keys.
    ExportOptionFields::writeJson(record.exportOptions, ExportOptionFields::Store::Project, ui);
    document["ui"] = std::move(ui);
    json textures = json::array();
    for (const ProjectTextureRecord& texture : record.textures) textures.push_back(textureToJson(texture, projectPath));
    document["textures"] = std::move(textures);
    return document;
}

json fileDocument(const ProjectData& record, const std::string& projectPath, const json* loadedDocument,
                  const json* keptTextures) {
    json document = toJson(record, projectPath);
    // Noted before the merge because merging the loaded document can bring back a "frames" object
    // the record no longer has; it is erased again just below.
    const bool hasFrames = document["asset"].contains("frames");
    if (loadedDocument) mergeJson(document, *loadedDocument);
    if (!hasFrames && document["asset"].is_object()) document["asset"].erase("frames");
    json& textures = document["textures"];
    // Kept texture elements are appended after the record's own textures and go through the same
    // cleanup below.
    if (keptTextures && keptTextures->is_array() && textures.is_array())
        for (const json& kept : *keptTextures) textures.push_back(kept);
    if (textures.is_array()) {
        for (json& texture : textures) {
            if (!texture.is_object()) continue;
            // An empty edit list drops both keys, so a texture without edits carries neither.
            if (auto edits = texture.find("sourceEdits"); edits != texture.end() && emptyEdits(*edits)) {
                texture.erase("sourceEdits");
                texture.erase("maskEditBase");
            }
            // An empty assigned path removes all four keys: relative, absolute and their hex
            // twins.
            if (auto assigned = texture.find("assignedPath");
                assigned != texture.end() && assigned->is_string() && assigned->get<std::string>().empty())
                for (const char* key : {"assignedPath", "assignedAbsolutePath", "assignedPathHex", "assignedAbsolutePathHex"})
                    texture.erase(key);
        }
    }
    return document;
}

WriteResult writeFile(const ProjectData& record, const std::string& projectPath, const json* loadedDocument,
                      const json* keptTextures) {
    // A record without an asset writes nothing and reports writeNotTried; fromJson would reject
    // such a file.
    if (record.assetPath.empty()) return writeNotTried;
    return saveTextFile(projectPath, JsonText::write(fileDocument(record, projectPath, loadedDocument, keptTextures)));
}

bool fromJson(const std::string& path, ProjectData& out, std::string* error) {
    const std::string name = displayName(path);
    const auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    std::string text;
    if (!readTextFile(path, text)) return fail(formatText("Could not read project: %s", name.c_str()));
    // Held by shared_ptr so that a successful read can move the parsed document into
    // record.document.
    auto document = std::make_shared<json>();
    if (!JsonParse::parse(text, *document)) return fail(formatText("%s is not a Quorvel project.", name.c_str()));
    ProjectData record;
    try {
        if (!document->is_object()) wrongType(*document, "document");
        // Versions 1 to 3 are read; 4 and above count as newer, and 0, negative or missing as not
        // a project, and a non-number version throws and ends the same way.
        const int version = readInt(*document, "version", 0);
        if (version >= 4) return fail(tr("Project was made by a newer version."));
        if (version <= 0) return fail(formatText("%s is not a Quorvel project.", name.c_str()));
        record.version = version;
        // A missing or non-object asset leaves the path empty, which fails the read further down.
        if (const json* asset = member(*document, "asset"); asset && asset->is_object()) {
            // Stored paths resolve against the project file's own path.
            record.assetPath = readStoredPair(*asset, "path", "absolutePath", path);
            record.standaloneMode = readBool(*asset, "standaloneMode", false);
            record.frames = readFrameRecipe(*asset, path);
        }
        if (const json* ui = member(*document, "ui"); ui && ui->is_object()) {
            ExportOptionFields::readJson(*ui, ExportOptionFields::Store::Project, record.exportOptions);
            record.colorsBaked = readBool(*ui, "colorsBaked", false);
            record.liveReimport = readBool(*ui, "liveReimport", true);
            if (const json* preview = member(*ui, "authenticityPreview"); preview && preview->is_object())
                record.retroPreview = retroPreviewFromJson(*preview);
            record.selectedTextureKey = readString(*ui, "selectedTextureKey", "");
        }
        if (const json* textures = member(*document, "textures"); textures && textures->is_array()) {
            // Non-object elements of "textures" are skipped without a word, unlike a wrong type
            // inside a texture.
            for (const json& texture : *textures)
                if (texture.is_object()) record.textures.push_back(textureRecordFromJson(texture, path));
        } else if (textures) {
            // The textures open at their defaults; the opener says so.
            record.texturesUnreadable = true;
        }
        if (record.assetPath.empty()) return fail(formatText("%s does not name an asset.", name.c_str()));
    } catch (const std::exception& exception) {
        // Every type error from the readers ends here: the detail goes to the log, and the caller
        // gets only the generic message.
        TraceLog::warning("Invalid project data in '%s': %s", path.c_str(), exception.what());
        return fail(formatText("%s is not a Quorvel project.", name.c_str()));
    }
    // `out` is assigned only after a full success, so a failed read leaves the caller's record as
    // it was.
    record.document = std::move(document);
    out = std::move(record);
    return true;
}

}  // namespace ProjectSerializer
