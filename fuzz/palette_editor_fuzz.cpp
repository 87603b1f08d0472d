// Random command sequences on the palette editor's document and the list
// operations: the selection stays as long as the colours, the palette stays
// within 2..256 colours, undo never holds more than its colour budget (or
// one step), and undoing everything restores the first palette.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "palettes/palette_editor_document.h"
#include "palettes/palette_ops.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    PaletteEditorDocument doc;
    const int start = 2 + in.next() % 40;
    for (int i = 0; i < start; ++i) doc.colors.push_back(Color{in.next(), in.next(), in.next(), uint8_t(in.next() | 0xF0)});
    doc.selected.assign(doc.colors.size(), 0);
    const std::vector<Color> first = doc.colors;

    while (!in.done()) {
        const uint8_t op = in.next() % 10;
        const uint8_t arg = in.next();
        switch (op) {
            case 0: doc.selected[arg % doc.selected.size()] ^= 1; break;
            case 1: doc.duplicateSelected(); break;
            case 2: doc.deleteSelected(); break;
            case 3: doc.moveSelection(int32_t(arg) - 8); break;
            case 4: doc.sortColors(PaletteSortMode(arg % 4)); break;
            case 5: doc.addColors({Color{arg, in.next(), in.next(), 255}, Color{in.next(), arg, 0, 255}}); break;
            case 6:
                doc.anchor = int32_t(arg % (doc.colors.size() + 2)) - 1;
                doc.setSelectedColor(Color{in.next(), in.next(), arg, 255}, arg & 1);
                break;
            case 7: doc.undo(); break;
            case 8: doc.redo(); break;
            default: {
                const std::vector<Color> reduced = reducePalette(doc.colors, arg % 8);
                check(!reduced.empty() && reduced.size() <= doc.colors.size());
                const std::vector<Color> unique = removeNearDuplicates(doc.colors, float(arg) / 1000.0f);
                check(unique.size() >= 2 || unique == doc.colors);
                const std::vector<int32_t> order = sortPaletteColors(doc.colors, PaletteSortMode(arg % 3));
                check(order.size() == doc.colors.size());
                break;
            }
        }
        check(doc.selected.size() == doc.colors.size());
        check(doc.colors.size() >= 2 && doc.colors.size() <= 256);
        size_t held = 0;
        for (const auto& step : doc.undoStack) held += step.colors.size();
        check(doc.undoStack.size() <= 1 || held <= PaletteEditorDocument::undoColorBudget);
    }
    // Every step raises the revision, so below 200 steps of at most 256
    // colours nothing was trimmed and undoing everything restores the start.
    const bool untrimmed = doc.revision < 200;
    while (doc.undo()) {
    }
    if (untrimmed) check(doc.colors == first);
    return 0;
}
