/*
 * Rewrites a loaded glTF source document so that textures the user changed show newly encoded
 * PNGs, then writes it as a GLB or as text glTF with a ".bin", image files and engine import
 * files. Rewrite::run performs fixed steps in order. walkMaterials collects replacement
 * assignments and the texture indices that must stay as they are. The assign steps give each
 * replaced reference its own texture, image and sampler, splitting any that are shared with kept
 * uses. The view steps cut the bytes of dropped image views and merge every source buffer into one
 * binary. Errors are thrown as Failure, and rewriteGltfWithTextures turns them into a message and
 * a WriteResult.
 */
#include "export/gltf_rewrite_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "export/glb_container.h"
#include "export/source_gltf_reader.h"
#include "export/texture_files.h"
#include "io/byte_append.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/safe_file.h"
#include "models/model_paths.h"
#include "platform/text.h"

namespace GltfRewrite {

namespace {

using nlohmann::ordered_json;
using ModelExport::Input;

// The glTF/OpenGL filter enum for nearest sampling, written as both magFilter and minFilter on
// every sampler a replaced texture uses.
constexpr int Nearest = 9728;

// Ends the rewrite with a message. Thrown only inside this file and caught
// by rewriteGltfWithTextures, which turns it into its false result.
struct Failure {
    std::string message;
    // fail() leaves this at writeNotTried; failWrite carries the failed write's result so the
    // caller can return it unchanged.
    WriteResult result = writeNotTried;
};

[[noreturn]] void fail(const char* message) { throw Failure{tr(message)}; }

// For a file that could not be written: the cause when the message for it
// states one (naming the side file that `written` names), else `message`.
[[noreturn]] void failWrite(WriteResult written, const char* message) {
    throw Failure{writeFailureText(written, message), written};
}

// A file member that must be a non-negative integer (an index or a byte
// count); anything else means the file is not one we can rewrite.
int64_t asIndex(const ordered_json& value) {
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        // Values above INT64_MAX are refused so that the signed result is never negative.
        if (v > uint64_t(INT64_MAX)) fail("The source file has a member of the wrong type.");
        return int64_t(v);
    }
    // Negative integers, floats (even 1.0), strings and other types fall through to the failure.
    if (value.is_number_integer() && value.get<int64_t>() >= 0) return value.get<int64_t>();
    fail("The source file has a member of the wrong type.");
}

// A missing key or a non-object gives the fallback, but a key that is present with a bad value
// still throws through asIndex. For example, indexOr(view, "byteOffset", 0) on a view without
// byteOffset returns 0.
int64_t indexOr(const ordered_json& object, const char* key, int64_t fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    return it == object.end() ? fallback : asIndex(*it);
}

// A non-object, null included, fails here rather than being turned into an object by operator[].
// On an object, a missing key is inserted as null, so the caller always gets a writable member.
ordered_json& member(ordered_json& object, const char* key) {
    if (!object.is_object()) fail("The source file has a member of the wrong type.");
    return object[key];
}

// Bounds are checked first, so an index from the file that is out of range becomes a Failure
// rather than an out-of-range access.
ordered_json& element(ordered_json& array, int64_t index) {
    if (!array.is_array() || index < 0 || uint64_t(index) >= array.size())
        fail("The source file names an entry that does not exist.");
    return array[size_t(index)];
}

bool hasMember(const ordered_json& object, const char* key) { return object.is_object() && object.contains(key); }

// One encoded image that replaces the images of the references given it.
struct NewImage {
    // The PNG bytes. addNewImage keeps these unique, so equal encodings share one entry.
    std::vector<uint8_t> bytes;
    // An index into input_.textures, used later for the file's template stem and its engine import
    // kind.
    int texture = -1;  // the document texture it was made from
};

struct Assignment {
    // The texture-info object inside a material whose "index" assignTextures may redirect to a
    // copied texture.
    ordered_json* reference;
    // The texture index the reference held when it was recorded.
    int64_t texture;
    // An index into newImages_.
    int slot;
};

struct ByteRange {
    // The offset and length of a range within one source buffer.
    uint64_t offset;
    uint64_t length;
};

// The working state of one rewrite.
class Rewrite {
public:
    // root_ aliases source.root, so every edit changes the source document itself, which is then
    // written out.
    Rewrite(const Input& input, const GltfExportOptions& options, SourceGltf::GltfSourceDocument& source)
        : input_(input), options_(options), source_(source), root_(source.root) {}

    void run(const std::string& outputPath, std::vector<std::string>* notCopied);

private:
    const Input& input_;
    const GltfExportOptions& options_;
    SourceGltf::GltfSourceDocument& source_;
    ordered_json& root_;

    // Texture-info objects that walkMaterials handled, keyed by address, so that
    // keepUnvisitedReferences skips them.
    std::set<const ordered_json*> visited_;
    // Texture indices that some reference still uses with their original image. Such a texture is
    // copied rather than repointed.
    std::set<int64_t> keptTextures_;
    std::vector<NewImage> newImages_;
    // Set just before addNewImage so that a new slot records which input texture produced it.
    int currentTexture_ = -1;
    std::vector<Assignment> assignments_;
    // Texture index to the new-image slot that texture now shows. Each texture holds at most one
    // slot.
    std::map<int64_t, int> textureSlots_;
    // A pair (original texture, slot) maps to the copy made for it, so that every reference
    // needing that pair shares one copy.
    std::map<std::pair<int64_t, int>, int64_t> splitTextures_;
    // Images and samplers used by textures that are not replaced; these must keep their contents.
    std::set<int64_t> keptImages_, keptSamplers_;
    // Image index to the slot whose bytes it will hold. slotImages_ maps back from a slot to the
    // first image chosen for it.
    std::map<int64_t, int> imageSlots_;
    std::map<int, int64_t> slotImages_;
    // Original sampler index (-1 for none) to the sampler the replaced textures of that origin now
    // use.
    std::map<int64_t, int64_t> samplerMap_;
    // referencedViews_ holds views whose bytes must survive. droppableViews_ holds views of
    // replaced images whose bytes may be cut and whose index can be reused.
    std::set<int64_t> referencedViews_, droppableViews_;
    // Per source buffer index, the byte ranges to leave out of binary_.
    std::map<int64_t, std::vector<ByteRange>> removedRanges_;
    // The offset of each source buffer within binary_, in buffer order.
    std::vector<uint64_t> bufferStarts_;
    std::vector<uint8_t> binary_;
    // Names already given in the texture folder, shared by new and copied images so that no two
    // collide.
    std::set<std::string> usedNames_;
    // Normalised source path to the name it was copied under, so that one file is copied only
    // once.
    std::map<std::string, std::string> copiedFiles_;

    // The top-level array; run first makes sure each of these exists and is an array.
    ordered_json& array(const char* key) { return member(root_, key); }
    const TextureEntry* needed(int textureIndex) const;
    int64_t textureSourceImage(int64_t texture);
    void replaceTextureRef(ordered_json& reference, int material, MapSlot mapType);
    void addNewImage(ordered_json& reference, std::vector<uint8_t> bytes, const char* failure);
    void walkMaterials();
    void keepUnvisitedReferences();
    void assignTextures();
    void assignImages();
    void assignSamplers();
    void findReferencedViews();
    void findRemovedRanges();
    void buildBinary();
    void moveViews();
    int64_t appendImageView(const std::vector<uint8_t>& bytes, int64_t reuse);
    EngineImport::TextureKind imageSidecarKind(int64_t image);
    bool extensionUsed(const char* name);
};

// Returns the entry only when textureNeedsReplacing holds, so disabled or unchanged textures give
// nullptr just as -1 does.
const TextureEntry* Rewrite::needed(int textureIndex) const {
    if (textureIndex < 0) return nullptr;
    const TextureEntry* entry = input_.textures[size_t(textureIndex)];
    return textureNeedsReplacing(entry, options_) ? entry : nullptr;
}

// Returns -1 for a texture index outside the array or a texture without "source". A "source" of
// the wrong type still throws.
int64_t Rewrite::textureSourceImage(int64_t texture) {
    const ordered_json& textures = array("textures");
    if (texture < 0 || !textures.is_array() || uint64_t(texture) >= textures.size()) return -1;
    return indexOr(textures[size_t(texture)], "source", -1);
}

// Empty bytes mean encoding failed. Otherwise a linear scan reuses an existing slot with identical
// bytes, so two references with the same PNG end up sharing one image.
void Rewrite::addNewImage(ordered_json& reference, std::vector<uint8_t> bytes, const char* failure) {
    if (bytes.empty()) fail(failure);
    int slot = -1;
    for (size_t k = 0; k < newImages_.size() && slot < 0; ++k)
        if (newImages_[k].bytes == bytes) slot = int(k);
    if (slot < 0) {
        newImages_.push_back({std::move(bytes), currentTexture_});
        slot = int(newImages_.size()) - 1;
    }
    // The original index is read here, before assignTextures may redirect the reference. Callers
    // have already checked that "index" exists.
    assignments_.push_back({&reference, asIndex(reference.at("index")), slot});
}

// References without an index are ignored and not marked visited. A reference that needs no change
// marks its texture as kept so that its image is never overwritten.
void Rewrite::replaceTextureRef(ordered_json& reference, int material, MapSlot mapType) {
    if (!reference.is_object() || !reference.contains("index")) return;
    visited_.insert(&reference);
    const int textureIndex = findTextureEntry(input_, material, mapType);
    const TextureEntry* entry = needed(textureIndex);
    if (entry == nullptr) {
        keptTextures_.insert(asIndex(reference["index"]));
        return;
    }
    // The export-size image scaled by the export scale. An empty result fails the whole rewrite.
    const OwnedImage scaled =
        TextureExport::scaleForExport(ModelExport::textureExportImage(*entry, options_.exportSize), options_.scale);
    if (scaled.empty()) fail("A texture could not be encoded. Lower Export Scale.");
    currentTexture_ = textureIndex;
    addNewImage(reference, ModelExport::encodeTexturePng(scaled.image, options_.exportFormat),
                "A texture could not be encoded. Lower Export Scale.");
}

// Model material m = i + 1 matches file material i. run requires the model to have exactly one
// more material than the file.
void Rewrite::walkMaterials() {
    ordered_json& materials = array("materials");
    ordered_json& textures = array("textures");
    for (size_t i = 0; i < materials.size(); ++i) {
        ordered_json& material = materials[i];
        if (!material.is_object()) continue;
        const int m = int(i) + 1;

        // A base colour image the user assigned to a material that had none.
        const int assigned = findTextureEntry(input_, m, MapSlot::Albedo);
        // An enabled entry with an assigned file and no base colour reference gets an empty
        // texture and a reference to it. That texture has no source, so assignImages gives it a
        // new image and assignSamplers a new sampler.
        if (assigned >= 0 && input_.textures[size_t(assigned)]->exportEnabled &&
            !input_.textures[size_t(assigned)]->assignedPath.empty()) {
            ordered_json& pbr = material["pbrMetallicRoughness"];
            // A missing or non-object pbrMetallicRoughness is replaced by an empty object before
            // the reference is added.
            if (!pbr.is_object()) pbr = ordered_json::object();
            if (!pbr.contains("baseColorTexture")) {
                textures.push_back(ordered_json::object());
                pbr["baseColorTexture"] = {{"index", textures.size() - 1}};
            }
        }

        auto pbr = material.find("pbrMetallicRoughness");
        if (pbr != material.end() && pbr->is_object()) {
            if (auto it = pbr->find("baseColorTexture"); it != pbr->end())
                replaceTextureRef(*it, m, MapSlot::Albedo);
            // The metallic/roughness texture follows the glTF packing: green holds roughness and
            // blue holds metalness. It is rebuilt from the decoded source image so that channels
            // with no replacement keep their pixels.
            auto mr = pbr->find("metallicRoughnessTexture");
            if (mr != pbr->end() && mr->is_object() && mr->contains("index")) {
                visited_.insert(&*mr);
                const int64_t t = asIndex((*mr)["index"]);
                const int roughnessIndex = findTextureEntry(input_, m, MapSlot::Roughness);
                const int metallicIndex = findTextureEntry(input_, m, MapSlot::Metalness);
                const TextureEntry* roughness = needed(roughnessIndex);
                const TextureEntry* metallic = needed(metallicIndex);
                // With neither roughness nor metalness changed, the texture keeps its image.
                if (roughness == nullptr && metallic == nullptr) {
                    keptTextures_.insert(t);
                } else {
                    const int64_t s = textureSourceImage(t);
                    const ordered_json& images = array("images");
                    std::vector<uint8_t> bytes;
                    if (s < 0 || !images.is_array() || uint64_t(s) >= images.size() ||
                        !SourceGltf::readImageBytes(source_, images[size_t(s)], bytes))
                        fail("A source image could not be read.");
                    const OwnedImage decoded = SourceGltf::decodeImageBytes(bytes);
                    if (decoded.empty()) fail("A source image could not be decoded.");
                    const TextureEntry* occlusion = nullptr;
                    auto occ = material.find("occlusionTexture");
                    // When the occlusion reference uses the same source image (a packed
                    // occlusion/roughness/metal image), a changed occlusion map is also packed
                    // into the red channel.
                    if (occ != material.end() && occ->is_object() && occ->contains("index") &&
                        textureSourceImage(asIndex((*occ)["index"])) == s)
                        occlusion = needed(findTextureEntry(input_, m, MapSlot::Occlusion));
                    const OwnedImage packed =
                        packMetallicRoughness(decoded.image, roughness, metallic, occlusion, options_);
                    if (packed.empty()) fail("A texture could not be encoded. Lower Export Scale.");
                    // The new image is attributed to the roughness entry when there is one, else
                    // the metalness entry, for naming and import kind.
                    currentTexture_ = roughness != nullptr ? roughnessIndex : metallicIndex;
                    addNewImage(*mr, ModelExport::encodeTexturePng(packed.image, options_.exportFormat),
                                "A texture could not be encoded.");
                }
            }
        }
        // Each of these references gets a standalone replacement. An occlusion reference is
        // handled here as well, even when it was also packed above.
        static const std::pair<const char*, MapSlot> slots[] = {
            {"normalTexture", MapSlot::Normal},
            {"occlusionTexture", MapSlot::Occlusion},
            {"emissiveTexture", MapSlot::Emission},
        };
        for (const auto& [key, map] : slots)
            if (auto it = material.find(key); it != material.end()) replaceTextureRef(*it, m, map);
    }
}

// Texture references the walk did not handle (material extensions, for one)
// keep the images the file holds.
void Rewrite::keepUnvisitedReferences() {
    // Depth-first over the whole materials tree with an explicit stack. Any object with an integer
    // "index" that the walk did not visit keeps that texture, whatever member holds it.
    std::vector<const ordered_json*> pending{&array("materials")};
    while (!pending.empty()) {
        const ordered_json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            auto index = value->find("index");
            if (index != value->end() && index->is_number_integer() && !visited_.count(value))
                keptTextures_.insert(index->get<int64_t>());
            for (const auto& item : value->items()) pending.push_back(&item.value());
        } else if (value->is_array()) {
            for (const ordered_json& item : *value) pending.push_back(&item);
        }
    }
}

// Assignments are processed in walk order. A texture that is kept, or already holds a different
// slot, is not repointed. Its reference moves to a copy made once for the (texture, slot) pair.
// Example: texture 3 is used by two base colour references with slots 0 and 1. The first claims
// texture 3 for slot 0, and the second gets a new copy N mapped from (3, 1).
void Rewrite::assignTextures() {
    ordered_json& textures = array("textures");
    for (const Assignment& assignment : assignments_) {
        const int64_t t = assignment.texture;
        auto owned = textureSlots_.find(t);
        if (keptTextures_.count(t) || (owned != textureSlots_.end() && owned->second != assignment.slot)) {
            auto split = splitTextures_.find({t, assignment.slot});
            if (split == splitTextures_.end()) {
                ordered_json copy = element(textures, t);
                if (copy.is_object()) {
                    // The copy drops extensions and name and keeps the remaining members, such as
                    // source and sampler.
                    copy.erase("extensions");
                    copy.erase("name");
                }
                textures.push_back(std::move(copy));
                const int64_t index = int64_t(textures.size()) - 1;
                split = splitTextures_.emplace(std::make_pair(t, assignment.slot), index).first;
                textureSlots_[index] = assignment.slot;
            }
            (*assignment.reference)["index"] = split->second;
        } else {
            // The first assignment, or another one with the same slot, claims the texture itself.
            textureSlots_[t] = assignment.slot;
        }
    }
    // Textures that keep their image keep its image and sampler as well.
    for (size_t j = 0; j < textures.size(); ++j) {
        // Copies and claimed textures are skipped; every other texture keeps its image and sampler
        // untouched.
        if (textureSlots_.count(int64_t(j))) continue;
        const int64_t s = textureSourceImage(int64_t(j));
        if (s >= 0) keptImages_.insert(s);
        if (hasMember(textures[j], "sampler")) keptSamplers_.insert(asIndex(textures[j]["sampler"]));
    }
}

// Runs in texture index order. A texture whose image is used by no kept texture and not yet
// claimed makes that image the holder of its slot. Example: textures 2 and 5 share image 4 with
// slots 0 and 1. Texture 2 claims image 4, and texture 5 is pointed at the image already chosen
// for slot 1 or at a new empty image.
void Rewrite::assignImages() {
    ordered_json& textures = array("textures");
    ordered_json& images = array("images");
    for (const auto& [t, slot] : textureSlots_) {
        const int64_t s = textureSourceImage(t);
        auto given = imageSlots_.find(s);
        if (s >= 0 && !keptImages_.count(s) && given == imageSlots_.end()) {
            imageSlots_[s] = slot;
            slotImages_.emplace(slot, s);
            continue;
        }
        // A texture whose image already holds the same slot needs no change.
        if (s >= 0 && given != imageSlots_.end() && given->second == slot) continue;
        auto image = slotImages_.find(slot);
        if (image == slotImages_.end()) {
            // A fresh image object is filled in by run with the slot's bytes.
            images.push_back(ordered_json::object());
            const int64_t index = int64_t(images.size()) - 1;
            imageSlots_[index] = slot;
            image = slotImages_.emplace(slot, index).first;
        }
        member(element(textures, t), "source") = image->second;
    }
}

// Every replaced texture gets nearest filtering. A sampler shared with kept textures is copied,
// wrap modes included, so the kept ones keep their filters. A missing sampler becomes one new
// shared sampler. Any other sampler is changed in place, once per original thanks to samplerMap_.
void Rewrite::assignSamplers() {
    ordered_json& textures = array("textures");
    ordered_json& samplers = array("samplers");
    for (const auto& [t, slot] : textureSlots_) {
        ordered_json& texture = element(textures, t);
        const int64_t p = indexOr(texture, "sampler", -1);
        auto mapped = samplerMap_.find(p);
        if (mapped == samplerMap_.end()) {
            int64_t used = p;
            if (p >= 0 && keptSamplers_.count(p)) {
                ordered_json copy = element(samplers, p);
                samplers.push_back(std::move(copy));
                used = int64_t(samplers.size()) - 1;
            } else if (p < 0) {
                samplers.push_back(ordered_json::object());
                used = int64_t(samplers.size()) - 1;
            }
            ordered_json& sampler = element(samplers, used);
            member(sampler, "magFilter") = Nearest;
            member(sampler, "minFilter") = Nearest;
            mapped = samplerMap_.emplace(p, used).first;
        }
        member(texture, "sampler") = mapped->second;
    }
}

// Views whose bytes must stay: those of accessors and their sparse indices and values, those of
// images that are not replaced, and any bufferView named by an extension object on a primitive.
// Views of replaced images are deliberately absent.
void Rewrite::findReferencedViews() {
    auto addView = [&](const ordered_json& object) {
        if (hasMember(object, "bufferView")) referencedViews_.insert(asIndex(object["bufferView"]));
    };
    if (auto accessors = root_.find("accessors"); accessors != root_.end() && accessors->is_array()) {
        for (const ordered_json& accessor : *accessors) {
            addView(accessor);
            if (!hasMember(accessor, "sparse")) continue;
            const ordered_json& sparse = accessor["sparse"];
            if (hasMember(sparse, "indices")) addView(sparse["indices"]);
            if (hasMember(sparse, "values")) addView(sparse["values"]);
        }
    }
    const ordered_json& images = array("images");
    for (size_t i = 0; i < images.size(); ++i)
        if (!imageSlots_.count(int64_t(i))) addView(images[i]);
    if (auto meshes = root_.find("meshes"); meshes != root_.end() && meshes->is_array()) {
        for (const ordered_json& mesh : *meshes) {
            if (!hasMember(mesh, "primitives") || !mesh["primitives"].is_array()) continue;
            for (const ordered_json& primitive : mesh["primitives"]) {
                if (!hasMember(primitive, "extensions") || !primitive["extensions"].is_object()) continue;
                for (const auto& item : primitive["extensions"].items()) addView(item.value());
            }
        }
    }
}

// For each replaced image stored in a view, that view's bytes are cut only if no surviving view is
// the same one or overlaps it. The insert makes a view shared by two replaced images count once.
// It is also recorded as droppable even when no cut follows.
void Rewrite::findRemovedRanges() {
    ordered_json& views = array("bufferViews");
    ordered_json& images = array("images");
    for (const auto& [s, slot] : imageSlots_) {
        const ordered_json& image = element(images, s);
        if (!hasMember(image, "bufferView")) continue;
        const int64_t v = asIndex(image["bufferView"]);
        if (referencedViews_.count(v) || !droppableViews_.insert(v).second) continue;
        const ordered_json& view = element(views, v);
        const int64_t b = indexOr(view, "buffer", 0);
        // A view naming a missing buffer is skipped here; moveViews fails on it later.
        if (uint64_t(b) >= source_.buffers.size()) continue;
        const uint64_t offset = uint64_t(indexOr(view, "byteOffset", 0));
        uint64_t length = uint64_t(indexOr(view, "byteLength", 0));
        bool overlaps = false;
        for (int64_t r : referencedViews_) {
            const ordered_json& other = element(views, r);
            if (indexOr(other, "buffer", 0) != b) continue;
            const uint64_t o = uint64_t(indexOr(other, "byteOffset", 0));
            const uint64_t l = uint64_t(indexOr(other, "byteLength", 0));
            // Half-open intervals [o, o + l) and [offset, offset + length) overlap; the test uses
            // the unrounded length.
            overlaps = overlaps || (o < offset + length && offset < o + l);
        }
        // Rounding down to a multiple of 16 shifts later bytes by a multiple of 16, so their
        // alignment is kept. Example: a 1000-byte image view cuts 992 bytes and leaves 8 in place.
        length = length / 16 * 16;
        if (!overlaps && length > 0) removedRanges_[b].push_back({offset, length});
    }
}

void Rewrite::buildBinary() {
    for (size_t n = 0; n < source_.buffers.size(); ++n) {
        // operator[] creates an empty list for every buffer, which moveViews then reads.
        std::vector<ByteRange>& ranges = removedRanges_[int64_t(n)];
        std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
        std::vector<ByteRange> kept;
        for (const ByteRange& range : ranges)
            if (kept.empty() || range.offset >= kept.back().offset + kept.back().length) kept.push_back(range);
        ranges = kept;
        // Each source buffer starts on a 16-byte boundary of binary_, so offsets keep their
        // alignment after the merge.
        ExportBytes::padToMultiple(binary_, 16);
        bufferStarts_.push_back(binary_.size());
        const std::vector<uint8_t>& bytes = source_.buffers[n];
        uint64_t position = 0;
        for (const ByteRange& range : ranges) {
            // A range starting past the buffer's end stops the cutting; the remaining bytes are
            // copied as they are.
            if (range.offset > bytes.size()) break;
            binary_.insert(binary_.end(), bytes.begin() + std::ptrdiff_t(position),
                           bytes.begin() + std::ptrdiff_t(range.offset));
            position = std::min<uint64_t>(range.offset + range.length, bytes.size());
        }
        if (position < bytes.size()) binary_.insert(binary_.end(), bytes.begin() + std::ptrdiff_t(position), bytes.end());
    }
}

// Every view now refers to buffer 0. Its offset becomes its buffer's start minus the lengths cut
// wholly before it. Example: buffer 1 starts at 4096 and a range {256, 512} was cut, so a view at
// 1024 moves to 1024 + 4096 - 512 = 4608.
void Rewrite::moveViews() {
    ordered_json& views = array("bufferViews");
    for (ordered_json& view : views) {
        if (!view.is_object()) fail("The source file has a bad buffer view.");
        const int64_t b = indexOr(view, "buffer", 0);
        if (uint64_t(b) >= source_.buffers.size()) fail("The source file has a bad buffer view.");
        const uint64_t offset = uint64_t(indexOr(view, "byteOffset", 0));
        uint64_t cut = 0;
        for (const ByteRange& range : removedRanges_[b])
            if (range.offset + range.length <= offset) cut += range.length;
        const uint64_t moved = offset + bufferStarts_[size_t(b)] - cut;
        view["buffer"] = 0;
        // byteOffset is written only when it is non-zero or was already present, so an absent
        // default stays absent.
        if (moved != 0 || view.contains("byteOffset")) view["byteOffset"] = moved;
    }
}

// Image bytes are placed on a 4-byte boundary. Reusing a droppable view overwrites it in place and
// keeps every other view index valid; otherwise a view is appended.
int64_t Rewrite::appendImageView(const std::vector<uint8_t>& bytes, int64_t reuse) {
    ExportBytes::padToMultiple(binary_, 4);
    const uint64_t offset = binary_.size();
    binary_.insert(binary_.end(), bytes.begin(), bytes.end());
    ordered_json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes.size()}};
    ordered_json& views = array("bufferViews");
    if (reuse < 0) {
        views.push_back(std::move(view));
        return int64_t(views.size()) - 1;
    }
    element(views, reuse) = std::move(view);
    return reuse;
}

// The first material that uses the image through its texture decides the kind. A normal reference
// gives NormalMap, occlusion or metallic/roughness gives Data, and no use gives Color.
EngineImport::TextureKind Rewrite::imageSidecarKind(int64_t image) {
    const ordered_json& materials = array("materials");
    auto uses = [&](const ordered_json& reference) {
        if (!reference.is_object()) return false;
        auto index = reference.find("index");
        return index != reference.end() && index->is_number_integer() &&
               textureSourceImage(index->get<int64_t>()) == image;
    };
    for (const ordered_json& material : materials) {
        if (!material.is_object()) continue;
        if (hasMember(material, "normalTexture") && uses(material["normalTexture"])) return EngineImport::TextureKind::NormalMap;
        if (hasMember(material, "occlusionTexture") && uses(material["occlusionTexture"])) return EngineImport::TextureKind::Data;
        if (hasMember(material, "pbrMetallicRoughness") &&
            hasMember(material["pbrMetallicRoughness"], "metallicRoughnessTexture") &&
            uses(material["pbrMetallicRoughness"]["metallicRoughnessTexture"]))
            return EngineImport::TextureKind::Data;
    }
    return EngineImport::TextureKind::Color;
}

bool Rewrite::extensionUsed(const char* name) {
    auto used = root_.find("extensionsUsed");
    if (used == root_.end() || !used->is_array()) return false;
    for (const ordered_json& item : *used)
        if (item.is_string() && item.get_ref<const std::string&>() == name) return true;
    return false;
}

// "." for a bare file name, so later joins stay relative to the current folder.
std::string parentFolder(const std::string& path) {
    const std::filesystem::path parent = pathFromUtf8(path).parent_path();
    return parent.empty() ? std::string(".") : pathToUtf8(parent);
}

// weakly_canonical resolves the parts that exist, links included. On error only lexical
// normalisation is applied. Used to compare folders and to detect copying a file onto itself.
std::filesystem::path canonicalOrSelf(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path out = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : out;
}

// "name_2.png" style: the stem, "_" and n, then the extension.
std::string numberedName(const std::filesystem::path& name, int n) {
    return pathToUtf8(name.stem()) + "_" + std::to_string(n) + pathToUtf8(name.extension());
}

void Rewrite::run(const std::string& outputPath, std::vector<std::string>* notCopied) {
    // Missing arrays are created so that the steps can index them. The clean-up near the end
    // erases the ones left empty.
    for (const char* key : {"materials", "textures", "images", "bufferViews", "samplers"})
        if (!root_.contains(key)) root_[key] = ordered_json::array();
    for (const char* key : {"materials", "textures", "images", "bufferViews", "samplers"})
        if (!root_[key].is_array()) fail("The source file has a member of the wrong type.");
    // Materials are matched by position, so a count mismatch means the file and the model differ.
    if (array("materials").size() + 1 != input_.model->materials.size())
        fail("The source file no longer matches the loaded model.");

    // The order is required. keptTextures_ must be complete before assignTextures; textureSlots_
    // and keptImages_ feed assignImages; imageSlots_ feeds the view search. The cuts must be final
    // before buildBinary, and bufferStarts_ before moveViews. New image views are appended
    // afterwards, so their offsets are already final.
    walkMaterials();
    keepUnvisitedReferences();
    assignTextures();
    assignImages();
    assignSamplers();
    findReferencedViews();
    findRemovedRanges();
    buildBinary();
    moveViews();

    const bool binary = options_.binary;
    const std::string outputFolder = parentFolder(outputPath);
    const std::string stem = ExportNames::safeFileStem(pathToUtf8(pathFromUtf8(outputPath).stem()), "model");
    std::string textureFolder = outputFolder;
    std::string uriPrefix;
    // For text output, images go to the profile's texture folder. uriPrefix is that folder
    // relative to the output folder with forward slashes; for example, "out/tex" beside "out"
    // gives "tex/". It is empty when both are the same folder.
    if (!binary) {
        textureFolder = ExportNames::engineTextureFolder(outputFolder, input_.exportProfile);
        std::error_code ec;
        std::filesystem::create_directories(pathFromUtf8(textureFolder), ec);
        if (ec || !std::filesystem::is_directory(pathFromUtf8(textureFolder), ec))
            fail("The texture folder could not be created.");
        const auto textures = canonicalOrSelf(pathFromUtf8(textureFolder));
        const auto output = canonicalOrSelf(pathFromUtf8(outputFolder));
        if (textures != output) uriPrefix = pathToUtf8(textures.lexically_relative(output).generic_string()) + "/";
    }

    ordered_json& images = array("images");
    for (const auto& [s, slot] : imageSlots_) {
        ordered_json& image = element(images, s);
        if (!image.is_object()) fail("The source file has a member of the wrong type.");
        const NewImage& made = newImages_[size_t(slot)];
        int64_t reuse = -1;
        if (image.contains("bufferView")) {
            const int64_t v = asIndex(image["bufferView"]);
            // erase returns 1 only once, so a view shared by two replaced images is reused by the
            // first only.
            if (droppableViews_.erase(v)) reuse = v;
        }
        // In a GLB, and also in text output when a view can be reused, the PNG goes into the
        // binary instead of a file.
        if (binary || reuse >= 0) {
            const int64_t view = appendImageView(made.bytes, reuse);
            image.erase("uri");
            image["bufferView"] = view;
            image["mimeType"] = "image/png";
            continue;
        }
        std::string base;
        if (made.texture >= 0 && size_t(made.texture) < input_.templateStems.size())
            base = input_.templateStems[size_t(made.texture)];
        // The name is the template stem of the producing texture, else stem + "_image" + image
        // index. Repeats get "_2", "_3" and so on.
        if (base.empty()) base = stem + "_image" + std::to_string(s);
        std::string name = base + ".png";
        for (int n = 2; usedNames_.count(name); ++n) name = base + "_" + std::to_string(n) + ".png";
        usedNames_.insert(name);
        const std::string target = ExportNames::joinFolder(textureFolder, name.c_str());
        if (const WriteResult written = writeFileAtomic(target, made.bytes); !written)
            failWrite(withFile(written, target), "A texture file could not be written. Check the folder.");
        EngineImport::TextureKind kind = EngineImport::TextureKind::Color;
        if (made.texture >= 0) {
            const TextureEntry& entry = *input_.textures[size_t(made.texture)];
            // The import kind comes from the entry that produced the image; images without one are
            // treated as Color.
            kind = EngineImport::engineTextureKind(entry.materialIndex, entry.mapType, entry.processAsColor);
        }
        if (const WriteResult written = EngineImport::writeEngineSidecar(target, input_.exportProfile, kind); !written)
            failWrite(written, "An engine import file could not be written.");
        image.erase("bufferView");
        image.erase("mimeType");
        // Embedded members are removed so that the image is referenced only through its URI.
        image["uri"] = ExportNames::percentEncodeUri(uriPrefix + name);
    }

    // Images that were not replaced and are given by URI. Non-data URIs whose decoded path leaves
    // the source folder are refused outright.
    for (size_t j = 0; j < images.size(); ++j) {
        ordered_json& image = images[j];
        if (imageSlots_.count(int64_t(j)) || !hasMember(image, "uri")) continue;
        if (!image["uri"].is_string()) fail("The source file has a member of the wrong type.");
        const std::string uri = image["uri"].get<std::string>();
        const std::string decoded = SourceGltf::percentDecodeUri(uri);
        if (!SourceGltf::isDataUri(uri) && !Models::staysInsideFolder(decoded))
            throw Failure{formatText("The source file names an image outside its folder: %s", uri.c_str())};
        const std::string label = Models::referenceFileName(decoded);
        // GLB: the bytes are embedded only when their detected type is PNG or JPEG, or WebP or
        // KTX2 with the matching extension declared. Otherwise the URI is left as it is, and
        // external files are reported as not copied.
        if (binary) {
            std::vector<uint8_t> bytes;
            const bool read = SourceGltf::loadUriBytes(uri, source_.folder, bytes);
            const std::string type = read ? SourceGltf::imageMimeType(bytes) : std::string();
            // An image is embedded only under its true type, and only a type
            // this file may hold.
            const bool allowed = type == "image/png" || type == "image/jpeg" ||
                                 (type == "image/webp" && extensionUsed("EXT_texture_webp")) ||
                                 (type == "image/ktx2" && extensionUsed("KHR_texture_basisu"));
            if (allowed) {
                image.erase("uri");
                image["mimeType"] = type;
                image["bufferView"] = appendImageView(bytes, -1);
            } else if (!SourceGltf::isDataUri(uri) && notCopied != nullptr) {
                notCopied->push_back(label);
            }
            continue;
        }
        // In text output, data URIs stay inline.
        if (SourceGltf::isDataUri(uri)) continue;
        const std::filesystem::path from = (source_.folder / pathFromUtf8(decoded)).lexically_normal();
        const std::string fromKey = pathToUtf8(from);
        // A file already copied under a name is referenced again instead of being copied twice.
        if (auto copied = copiedFiles_.find(fromKey); copied != copiedFiles_.end()) {
            image["uri"] = ExportNames::percentEncodeUri(uriPrefix + copied->second);
            continue;
        }
        const std::filesystem::path fileName = from.filename();
        std::string name = pathToUtf8(fileName);
        for (int n = 2; usedNames_.count(name); ++n) name = numberedName(fileName, n);
        usedNames_.insert(name);
        copiedFiles_[fromKey] = name;
        const std::string target = ExportNames::joinFolder(textureFolder, name.c_str());
        std::error_code ec;
        // A link that leads out of the source's folder is not followed.
        if (Models::confineToModelFolder(pathToUtf8(source_.folder), fromKey).empty())
            ec = std::make_error_code(std::errc::permission_denied);
        else if (canonicalOrSelf(from) != canonicalOrSelf(pathFromUtf8(target)))
            std::filesystem::copy_file(from, pathFromUtf8(target), std::filesystem::copy_options::overwrite_existing,
                                       ec);
        // The URI is rewritten even when the copy failed, and only a successful copy gets an
        // engine import file.
        image["uri"] = ExportNames::percentEncodeUri(uriPrefix + name);
        if (ec) {
            if (notCopied != nullptr) notCopied->push_back(pathToUtf8(fileName));
        } else if (const WriteResult written =
                       EngineImport::writeEngineSidecar(target, input_.exportProfile, imageSidecarKind(int64_t(j)));
                   !written) {
            failWrite(written, "An engine import file could not be written.");
        }
    }
    // Pads the end of the binary to a 4-byte boundary before it is written as the BIN chunk or the
    // ".bin" file.
    ExportBytes::padToMultiple(binary_, 4);

    ordered_json& materials = array("materials");
    // With unlit, every object material gets KHR_materials_unlit, and the name is added to
    // extensionsUsed at most once.
    if (options_.unlit && !materials.empty()) {
        for (ordered_json& material : materials) {
            if (!material.is_object()) continue;
            ordered_json& extensions = material["extensions"];
            // A null member, including one just created by operator[], becomes an object; any
            // other non-object fails in member.
            if (extensions.is_null()) extensions = ordered_json::object();
            member(extensions, "KHR_materials_unlit") = ordered_json::object();
        }
        if (!root_.contains("extensionsUsed")) root_["extensionsUsed"] = ordered_json::array();
        if (!root_["extensionsUsed"].is_array()) fail("The source file has a member of the wrong type.");
        if (!extensionUsed("KHR_materials_unlit")) root_["extensionsUsed"].push_back("KHR_materials_unlit");
    }
    for (const char* key : {"materials", "textures", "images", "bufferViews", "samplers"}) {
        const ordered_json& value = root_[key];
        // Null or empty arrays and objects are dropped, including the ones created at the start.
        if (value.is_null() || ((value.is_array() || value.is_object()) && value.empty())) root_.erase(key);
    }
    if (binary_.empty()) {
        root_.erase("buffers");
    } else {
        ordered_json buffer = {{"byteLength", binary_.size()}};
        auto buffers = root_.find("buffers");
        // The single buffer keeps the first source buffer's other members, minus its URI, and gets
        // the new byteLength.
        if (buffers != root_.end() && buffers->is_array() && !buffers->empty() && (*buffers)[0].is_object()) {
            buffer = (*buffers)[0];
            buffer.erase("uri");
            buffer["byteLength"] = binary_.size();
        }
        root_["buffers"] = ordered_json::array({std::move(buffer)});
    }

    if (binary) {
        std::vector<uint8_t> glb;
        // Compact JSON. Invalid UTF-8 is replaced instead of throwing; assemble fails past the GLB
        // size limits.
        const std::string json = root_.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        if (!GlbContainer::assemble(json, binary_, glb)) fail("The GLB would be over 4 GiB. Lower Export Scale.");
        if (const WriteResult written = writeFileAtomic(outputPath, glb); !written)
            failWrite(written, "The file could not be written. Check the folder.");
        return;
    }
    if (!binary_.empty()) {
        // The ".bin" lies beside the output file as stem + ".bin", so its URI needs no prefix.
        const std::string binPath = ExportNames::joinFolder(outputFolder, (stem + ".bin").c_str());
        if (const WriteResult written = writeFileAtomic(binPath, binary_); !written)
            failWrite(withFile(written, binPath), "The .bin file could not be written. Check the folder.");
        root_["buffers"][0]["uri"] = ExportNames::percentEncodeUri(stem + ".bin");
    }
    const std::string text = root_.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    if (const WriteResult written = writeFileAtomic(outputPath, text.data(), text.size()); !written)
        failWrite(written, "The file could not be written. Check the folder.");
}

}  // namespace

// The first entry in list order for the material and slot, or -1.
int findTextureEntry(const Input& input, int materialIndex, MapSlot mapType) {
    for (size_t i = 0; i < input.textures.size(); ++i)
        if (input.textures[i]->materialIndex == materialIndex && input.textures[i]->mapType == mapType) return int(i);
    return -1;
}

// False for a null or disabled entry or when either image is not exportable. When nothing could
// have changed it (scale 1, no edits, no assigned file, same size), the RGBA8 bytes are compared;
// a 256×256 image compares 262144 bytes. Every other case replaces.
bool textureNeedsReplacing(const TextureEntry* texture, const GltfExportOptions& options) {
    if (texture == nullptr || !texture->exportEnabled) return false;
    const Image& image = ModelExport::textureExportImage(*texture, options.exportSize);
    const Image& source = texture->source.image;
    if (!ModelExport::isExportableImage(image) || !ModelExport::isExportableImage(source)) return false;
    if (options.scale == 1 && texture->sourceEdits.empty() && texture->assignedPath.empty() &&
        image.width == source.width && image.height == source.height)
        return std::memcmp(image.data, source.data, size_t(image.width) * size_t(image.height) * 4) != 0;
    return true;
}

OwnedImage packMetallicRoughness(const Image& source, const TextureEntry* roughness, const TextureEntry* metallic,
                                 const TextureEntry* occlusion, const GltfExportOptions& options) {
    auto scaled = [&](const TextureEntry* entry) {
        if (entry == nullptr) return OwnedImage();
        return TextureExport::scaleForExport(ModelExport::textureExportImage(*entry, options.exportSize),
                                             options.scale);
    };
    const OwnedImage rough = scaled(roughness);
    const OwnedImage metal = scaled(metallic);
    const OwnedImage occ = scaled(occlusion);
    // The output takes the larger of the roughness and metal sizes; occlusion and the source are
    // sampled to fit, and both maps missing returns empty.
    const int width = std::max(rough.width(), metal.width());
    const int height = std::max(rough.height(), metal.height());
    if (width <= 0 || height <= 0 || !ModelExport::isExportableImage(source)) return {};
    OwnedImage out(ImageOps::allocateRgba8(width, height));
    if (out.empty()) return {};
    // Nearest sampling by integer scaling. Example: a 512-wide image in a 1024-wide output reads x
    // = 1023 at 1023 × 512 / 1024 = 511.
    auto sample = [&](const Image& image, int x, int y) {
        const int sx = int(int64_t(x) * image.width / width);
        const int sy = int(int64_t(y) * image.height / height);
        return static_cast<const uint8_t*>(image.data) + (size_t(sy) * size_t(image.width) + size_t(sx)) * 4;
    };
    auto* pixels = static_cast<uint8_t*>(out.image.data);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            const uint8_t* s = sample(source, x, y);
            // Each replacement supplies its red channel: occlusion goes to red, roughness to
            // green, metal to blue, and alpha is opaque. A channel with no replacement keeps the
            // source pixel's value.
            p[0] = occ.empty() ? s[0] : sample(occ.image, x, y)[0];
            p[1] = rough.empty() ? s[1] : sample(rough.image, x, y)[0];
            p[2] = metal.empty() ? s[2] : sample(metal.image, x, y)[0];
            p[3] = 255;
        }
    }
    return out;
}

WriteResult rewriteGltfWithTextures(const Input& input, const std::string& outputPath,
                                    const GltfExportOptions& options, std::string* error,
                                    std::vector<std::string>* notCopied) {
    auto refuse = [&](std::string message, WriteResult result = writeNotTried) {
        if (error != nullptr) *error = std::move(message);
        return result;
    };
    SourceGltf::GltfSourceDocument source;
    // Fails before any write when there is no model, the source is not a glTF path, or it cannot
    // be read. A buffer URI refused by the reader is named in the message.
    if (input.model == nullptr || !isGltfPath(input.sourcePath) || !SourceGltf::readGltfSource(input.sourcePath, source)) {
        if (!source.refusedUri.empty())
            return refuse(formatText("The source file names a buffer outside its folder: %s",
                                     source.refusedUri.c_str()));
        return refuse(tr("The source file could not be read."));
    }
    // Success returns a default WriteResult. Failure keeps its own result, while JSON and
    // filesystem exceptions map to fixed messages with writeNotTried.
    try {
        Rewrite rewrite(input, options, source);
        rewrite.run(outputPath, notCopied);
        return WriteResult{};
    } catch (const Failure& failure) {
        return refuse(failure.message, failure.result);
    } catch (const nlohmann::json::exception&) {
        return refuse(tr("The source file has a member of the wrong type."));
    } catch (const std::filesystem::filesystem_error&) {
        return refuse(tr("The file could not be written. Check the folder."));
    }
}

}  // namespace GltfRewrite
