/*
 * Converts a texture's list of SourceEdit records to and from the JSON array stored under
 * "sourceEdits". Each edit becomes an object holding an "op" word plus the keys its operation
 * uses. The word tables are checked at compile time against the enum counts and number order.
 * Reading is all or nothing: unless every element passes readEdit's type and range checks, the
 * list comes back empty and false is returned. Size limits come from ImageLimits, and corner
 * validity from isValidQuad.
 */
#include "core/source_edit_json.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "core/quad_geometry.h"
#include "platform/choice_table.h"
#include "platform/image_limits.h"

namespace {

// A longer array is refused whole before any element is read.
constexpr size_t maxEdits = 64;

// The words of the stored list; no labels, the edits are never listed by name.
struct OpRow {
    SourceEditOp value;
    const char* word;
};
constexpr OpRow opRows[] = {
    {SourceEditOp::Rip, "rip"},
    {SourceEditOp::Crop, "crop"},
    {SourceEditOp::Rotate, "rotate"},
    {SourceEditOp::FlipHorizontal, "flipHorizontal"},
    {SourceEditOp::FlipVertical, "flipVertical"},
};
struct FilterRow {
    WarpFilter value;
    const char* word;
};
constexpr FilterRow filterRows[] = {
    {WarpFilter::Bilinear, "bilinear"},
    {WarpFilter::Bicubic, "bicubic"},
    {WarpFilter::Nearest, "nearest"},
};
// The row for value n must sit at index n, and each enumerator needs a word.
static_assert(std::size(opRows) == size_t(SourceEditOp::Count) && ChoiceTable::inNumberOrder(opRows),
              "an edit has no word, or the words are out of number order");
static_assert(std::size(filterRows) == size_t(WarpFilter::Count) && ChoiceTable::inNumberOrder(filterRows),
              "a filter has no word, or the words are out of number order");

// An operation out of range is written as a crop, a filter as bicubic.
const char* opWord(SourceEditOp op) {
    const OpRow* row = ChoiceTable::find(opRows, op);
    // This matches the default branch of transformToJson, so an out-of-range op is written as a
    // crop object with its rectangle.
    return row ? row->word : "crop";
}

const char* filterWord(WarpFilter filter) {
    const FilterRow* row = ChoiceTable::find(filterRows, filter);
    return row ? row->word : "bicubic";
}

// `op` is left unchanged when the word is not in the table.
bool opFromWord(const std::string& word, SourceEditOp& op) {
    const std::optional<SourceEditOp> found = ChoiceTable::fromWord(opRows, word);
    if (found) op = *found;
    return found.has_value();
}

// A JSON integer (a number with a fraction is refused) within lo..hi.
bool readInteger(const nlohmann::json& object, const char* key, int64_t lo, int64_t hi, int32_t& out) {
    const auto it = object.find(key);
    // A missing key fails too, so every integer an op uses is required.
    if (it == object.end() || !it->is_number_integer()) return false;
    int64_t v = 0;
    // An unsigned value is checked against `hi` before conversion. A value above INT64_MAX would
    // otherwise wrap to a negative int64 and could pass the range test.
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        if (u > uint64_t(hi)) return false;
        v = int64_t(u);
    } else {
        v = it->get<int64_t>();
    }
    if (v < lo || v > hi) return false;
    out = int32_t(v);
    return true;
}

// Requires exactly four [x, y] pairs of numbers. The corners are stored before the quad test, but
// a failure rejects the whole list anyway.
bool readCorners(const nlohmann::json& object, SourceEdit& edit) {
    const auto it = object.find("corners");
    if (it == object.end() || !it->is_array() || it->size() != 4) return false;
    for (size_t k = 0; k < 4; ++k) {
        const nlohmann::json& corner = (*it)[k];
        if (!corner.is_array() || corner.size() != 2) return false;
        if (!corner[0].is_number() || !corner[1].is_number()) return false;
        edit.cornersX[k] = corner[0].get<double>();
        edit.cornersY[k] = corner[1].get<double>();
    }
    QuadCorners quad{edit.cornersX, edit.cornersY};
    return isValidQuad(quad);
}

bool readFilter(const nlohmann::json& object, WarpFilter& filter) {
    filter = WarpFilter::Bicubic;
    const auto it = object.find("filter");
    // A missing filter, or one that is not a string, reads as bicubic and is accepted. Only an
    // unknown word rejects the edit.
    if (it == object.end() || !it->is_string()) return true;
    const std::optional<WarpFilter> found = ChoiceTable::fromWord(filterRows, it->get_ref<const std::string&>());
    if (found) filter = *found;
    return found.has_value();
}

bool readEdit(const nlohmann::json& element, SourceEdit& edit) {
    if (!element.is_object()) return false;
    const auto opIt = element.find("op");
    if (opIt == element.end() || !opIt->is_string()) return false;
    // Resets the edit so that fields the op does not use keep their defaults, since operator==
    // compares every field.
    edit = SourceEdit{};
    if (!opFromWord(opIt->get_ref<const std::string&>(), edit.op)) return false;
    switch (edit.op) {
        case SourceEditOp::Rip:
            if (!readInteger(element, "width", 1, ImageLimits::maxSide, edit.width)) return false;
            if (!readInteger(element, "height", 1, ImageLimits::maxSide, edit.height)) return false;
            // Multiplied in int64 so that two sides each up to maxSide cannot overflow before the
            // limit on the pixel count is checked.
            if (int64_t(edit.width) * edit.height > ImageLimits::maxPixels) return false;
            return readCorners(element, edit) && readFilter(element, edit.filter);
        case SourceEditOp::Crop:
            return readInteger(element, "x", 0, ImageLimits::maxSide, edit.x) &&
                   readInteger(element, "y", 0, ImageLimits::maxSide, edit.y) &&
                   readInteger(element, "width", 1, ImageLimits::maxSide, edit.width) &&
                   readInteger(element, "height", 1, ImageLimits::maxSide, edit.height);
        case SourceEditOp::Rotate: return readInteger(element, "quarterTurns", 1, 3, edit.quarterTurns);
        // Flips need no keys, and any extra keys on an element are ignored.
        default: return true;
    }
}

}  // namespace

nlohmann::json transformToJson(const std::vector<SourceEdit>& edits) {
    nlohmann::json list = nlohmann::json::array();
    for (const SourceEdit& edit : edits) {
        nlohmann::json object = nlohmann::json::object();
        object["op"] = opWord(edit.op);
        // Rotate writes only quarterTurns, and flips write only the op. Crop and any out-of-range
        // op write the rectangle.
        switch (edit.op) {
            case SourceEditOp::Rip: {
                nlohmann::json corners = nlohmann::json::array();
                // Each corner is written as an [x, y] pair, in the order top-left, top-right,
                // bottom-right, bottom-left.
                for (int k = 0; k < 4; ++k) corners.push_back({edit.cornersX[k], edit.cornersY[k]});
                object["corners"] = std::move(corners);
                object["width"] = edit.width;
                object["height"] = edit.height;
                object["filter"] = filterWord(edit.filter);
                break;
            }
            case SourceEditOp::Rotate: object["quarterTurns"] = edit.quarterTurns; break;
            case SourceEditOp::FlipHorizontal:
            case SourceEditOp::FlipVertical: break;
            default:
                object["x"] = edit.x;
                object["y"] = edit.y;
                object["width"] = edit.width;
                object["height"] = edit.height;
                break;
        }
        list.push_back(std::move(object));
    }
    return list;
}

bool transformFromJson(const nlohmann::json& value, std::vector<SourceEdit>& out) {
    // Cleared first so that every failure leaves the list empty. Edits are built into a local list
    // and moved in only on success.
    out.clear();
    try {
        if (!value.is_array() || value.size() > maxEdits) return false;
        std::vector<SourceEdit> edits;
        edits.reserve(value.size());
        for (const nlohmann::json& element : value) {
            SourceEdit edit;
            if (!readEdit(element, edit)) return false;
            edits.push_back(edit);
        }
        out = std::move(edits);
        return true;
    } catch (const std::exception&) {
        // Only memory can fail here; the list stays empty.
        out.clear();
        return false;
    }
}
