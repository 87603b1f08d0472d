/*
 * Lays out a direction sheet and writes its JSON. planDirectionSheet checks the sheet against the
 * layout limits and fills one cell per clip, frame and direction. writeDirectionSheetJson then
 * describes that plan cell by cell, using directionName for each direction's label. The writer
 * reads each cell's clip back from the clip list it is given, so both calls need the same clips
 * and settings.
 */
#include "anim/direction_sheet.h"

#include <algorithm>
#include <cstdint>

#include "io/json_text.h"
#include "platform/text.h"

namespace {

// Products of any int inputs: a result past int64 stays at its largest
// value, which every limit refuses.
int64_t saturatingProduct(int64_t a, int64_t b) {
    int64_t product = 0;
    // __builtin_mul_overflow reports an overflow, which is turned into INT64_MAX so the limit
    // checks below refuse it.
    return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}

// Stores the message when the caller asked for one and returns false, so each failure is a single
// return.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool planDirectionSheet(const DirectionSheetSettings& settings, const std::vector<SheetClip>& clips,
                        DirectionSheetPlan& plan, std::string* error) {
    // Resetting first leaves the plan empty on every failure path.
    plan = DirectionSheetPlan();
    if (clips.empty()) return fail(error, tr("Choose at least one clip."));
    if (settings.directions < 1 || settings.cellSize < 1 || settings.framesPerClip < 1)
        return fail(error, tr("The sheet has no cells."));
    // Any real clip makes the sheet animated; with only the rest pose every row has one frame.
    const bool animated = std::any_of(clips.begin(), clips.end(), [](const SheetClip& c) { return c.clipIndex >= 0; });
    const int frames = animated ? settings.framesPerClip : 1;
    // 128-pixel cells over 8 frames give a 1024-pixel width; 8 directions over 3 clips give 3072
    // rows of pixels and 192 cells.
    const int64_t width = int64_t(settings.cellSize) * frames;
    const int64_t height =
        saturatingProduct(int64_t(settings.cellSize) * settings.directions, int64_t(clips.size()));
    const int64_t cells = saturatingProduct(int64_t(settings.directions) * frames, int64_t(clips.size()));
    using namespace DirectionSheetLayout;
    // width cannot overflow (an int times an int held in int64), and width * height is reached
    // only when both are within maxSide, so the product fits.
    if (width < 1 || width > maxSide || height < 1 || height > maxSide || width * height > maxPixels)
        return fail(error, formatText("The sheet would be %lld x %lld. The limit is %d on a side and %d megapixels. "
                                      "Lower the cell size, directions, frames or clips.",
                                      (long long)width, (long long)height, int(maxSide), 64));
    if (cells > maxCells)
        return fail(error, formatText("The sheet would have %lld cells. The limit is %d. Lower the directions, "
                                      "frames or clips.",
                                      (long long)cells, int(maxCells)));
    plan.width = int(width);
    plan.height = int(height);
    plan.cellSize = settings.cellSize;
    // cells is within maxCells here, so the reserve size is small.
    plan.cells.reserve(size_t(cells));
    for (int c = 0; c < int(clips.size()); ++c) {
        const float duration = clips[size_t(c)].duration;
        for (int f = 0; f < frames; ++f) {
            for (int d = 0; d < settings.directions; ++d) {
                SheetCell cell;
                cell.x = f * settings.cellSize;
                // Rows run clip by clip: direction d of clip c is row c x directions + d; with 8
                // directions and 128-pixel cells, clip 1 direction 2 is row 10 at y 1280.
                cell.y = (c * settings.directions + d) * settings.cellSize;
                cell.direction = d;
                cell.clip = c;
                cell.frame = f;
                // Frames split the clip evenly from its start: a 1 s clip at 8 frames puts frame 3
                // at 0.375 s, each lasting 0.125 s; a rest pose with duration 0 gives time and
                // frame duration 0.
                cell.time = float(f) * duration / float(frames);
                cell.frameDuration = duration / float(frames);
                plan.cells.push_back(cell);
            }
        }
    }
    return true;
}

std::string directionName(int direction, int directions) {
    // No directions gives the empty name instead of a modulo by zero.
    if (directions < 1) return "";
    static const char* const compass[16] = {"S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE",
                                            "N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW"};
    // Wraps any direction, negative ones too, into 0..n-1: -1 of 8 is 7.
    const int d = ((direction % directions) + directions) % directions;
    if (directions == 1 || directions == 2 || directions == 4 || directions == 8 || directions == 16)
        return compass[d * (16 / directions)];
    // Other counts give the angle rounded down: direction 1 of 36 is 10, direction 1 of 7 is 51.
    return std::to_string(int64_t(d) * 360 / directions);
}

std::string writeDirectionSheetJson(const DirectionSheetSettings& settings, const std::vector<SheetClip>& clips,
                                    const DirectionSheetPlan& plan, const std::string& imageName) {
    using Json = nlohmann::json;  // map-based: keys come out in byte order
    Json document = Json::object();
    document["cellHeight"] = plan.cellSize;
    document["cellWidth"] = plan.cellSize;
    document["directions"] = settings.directions;
    document["elevation"] = double(settings.elevation);
    document["height"] = plan.height;
    document["width"] = plan.width;
    document["image"] = imageName;
    document["orthographic"] = settings.orthographic;

    // The same animated test as in the plan, so the frame count written here matches the columns
    // laid out.
    const bool animated = std::any_of(clips.begin(), clips.end(), [](const SheetClip& c) { return c.clipIndex >= 0; });
    const int frames = animated ? settings.framesPerClip : 1;
    Json clipList = Json::array();
    for (const SheetClip& clip : clips) {
        // The rest pose gets no clip entry; its cells are marked with clip -1 below.
        if (clip.clipIndex < 0) continue;
        clipList.push_back({{"duration", double(clip.duration)}, {"frames", frames}, {"name", clip.name}});
    }
    document["clips"] = std::move(clipList);

    Json cells = Json::array();
    for (const SheetCell& cell : plan.cells) {
        // A cell whose clip is outside this list is written as a rest-pose cell rather than read
        // past the list's end.
        const bool validClip = cell.clip >= 0 && size_t(cell.clip) < clips.size();
        const bool restPose = !validClip || clips[size_t(cell.clip)].clipIndex < 0;
        const float angle =
            settings.directions < 1 ? 0.0f : float(cell.direction) * 360.0f / float(settings.directions);
        Json entry = Json::object();
        entry["angle"] = double(angle);
        entry["clip"] = restPose ? -1 : cell.clip;
        entry["clipName"] = restPose ? std::string() : clips[size_t(cell.clip)].name;
        entry["direction"] = cell.direction;
        entry["directionName"] = directionName(cell.direction, settings.directions);
        entry["duration"] = double(cell.frameDuration);
        entry["frame"] = cell.frame;
        entry["h"] = plan.cellSize;
        entry["w"] = plan.cellSize;
        entry["x"] = cell.x;
        entry["y"] = cell.y;
        cells.push_back(std::move(entry));
    }
    document["cells"] = std::move(cells);
    return JsonText::write(document);
}
