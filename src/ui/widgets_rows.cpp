// The kit's setting rows and the Settings search that filters them.
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "ui/widget_rules.h"
#include "ui/widgets.h"
#include "ui/widgets_internal.h"

namespace Widgets {

namespace {

// Seconds a slider must stay hovered before sliderTooltip shows its help.
constexpr float normalHoverDelay = 0.40f;

// The state of the current search pass; empty outside a pass.
struct SettingsSearch {
    // Non-null exactly while a pass runs, which is what searchPassRunning tests. It is the
    // caller's pointer, not a copy, so the string must outlive the pass.
    const char* text = nullptr;
    // Only items drawn in this window are filtered; a row drawn in any other window during the
    // pass is shown as usual.
    ImGuiWindow* window = nullptr;
    // The search text split by WidgetRules::searchWords; every row and section title is tested
    // against these.
    std::vector<std::string_view> words;
    // Set by sectionHeaderRow from the translated title; each row of the section is matched
    // together with it.
    std::string sectionTitle;
    // A header not yet drawn. It appears only above the section's first matching row and is then
    // cleared, so a section with no match shows no header.
    std::string pendingHeader;
    // True when the section title itself matched; every row of that section is then drawn without
    // its own test and without being counted.
    bool sectionMatched = false;
    // Whether a clip rect is pushed and SkipItems set. It keeps enterHidden and leaveHidden paired
    // so the clip stack stays balanced.
    bool hiding = false;
    // Matching rows plus matching section titles.
    int matchCount = 0;
};
SettingsSearch search;

// A null text means no pass, and rows in another window (a popup, say) ignore the pass.
bool passInThisWindow() { return search.text && ImGui::GetCurrentWindow() == search.window; }

// Hides in two ways: SkipItems makes the window skip item submission, and an empty clip rect clips
// away anything still drawn. It returns early when already hiding, since a second push would never
// be popped, or when there is no pass window.
void enterHidden() {
    if (search.hiding || !search.window) return;
    search.hiding = true;
    search.window->SkipItems = true;
    ImGui::PushClipRect(ImVec2(0, 0), ImVec2(0, 0), false);
    // Hover tests and tooltips of a hidden item stay silent.
    GImGui->LastItemData = ImGuiLastItemData();
}

// Undoes enterHidden: pops the clip rect it pushed and lets items be submitted again.
void leaveHidden() {
    if (!search.hiding) return;
    search.hiding = false;
    ImGui::PopClipRect();
    search.window->SkipItems = false;
}

// After a row: anything drawn before the next row stays hidden.
void hideBetweenRows() {
    // Skipped while the section title matched, since the whole section is then shown.
    if (passInThisWindow() && !search.sectionMatched) enterHidden();
}

// The header is drawn open whatever its stored state, so a search always shows a matching row's
// section expanded; clearing the text makes it draw only once.
void drawPendingHeader() {
    if (search.pendingHeader.empty()) return;
    bool open = true;
    collapsibleSectionHeader(search.pendingHeader.c_str(), open);
    search.pendingHeader.clear();
}

void sliderTooltip(const char* help) {
    // No tooltip while the slider is being dragged; the text wraps at 22 font sizes.
    if (ImGui::IsItemActive() || !hoveredAfter(normalHoverDelay)) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(22.0f * ImGui::GetFontSize());
    if (help && *help) ImGui::TextUnformatted(help);
    ImGui::TextUnformatted(tr("Ctrl+click to type. Double-click to reset."));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A double-click or a right-click on the slider asks for a reset.
bool sliderAsksReset() {
    if (!ImGui::IsItemHovered()) return false;
    if (!ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        return false;
    // ClearActiveID ends the drag begun by the click's press, so the slider does not keep moving
    // the value away from the default it is about to take.
    if (ImGui::IsItemActive()) ImGui::ClearActiveID();
    return true;
}

// Alt + wheel over the slider: the wheel's sign, or 0.
float altWheel() {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyAlt || io.MouseWheel == 0.0f || !ImGui::IsItemHovered()) return 0.0f;
    // Claims the wheel for this item so the window does not scroll at the same time; the delta is
    // returned as it is.
    ImGui::SetItemUsingMouseWheel();
    return io.MouseWheel;
}

}  // namespace

void beginSearchPass(const char* text) {
    // Starts from fresh state and begins hidden, so whatever is drawn before the first row stays
    // invisible until a row or section matches.
    search = SettingsSearch{};
    search.text = text;
    search.window = ImGui::GetCurrentWindow();
    search.words = WidgetRules::searchWords(text ? text : "");
    enterHidden();
}

int endSearchPass() {
    // Hidden mode must be left before the reset, or the pushed clip rect and SkipItems would
    // outlive the pass.
    leaveHidden();
    const int count = search.matchCount;
    search = SettingsSearch{};
    return count;
}

bool searchPassRunning() { return search.text != nullptr; }

void beginSearchHide() {
    // Lets a custom row hide what it draws after itself, as hideBetweenRows does for the kit's
    // rows.
    if (passInThisWindow()) enterHidden();
}

bool rowMatchesSearch(const char* label, const char* help) {
    // Hides before testing, so a failing row draws nothing. On a match the pending header is drawn
    // first, then the row. If only the second of a section's three rows matches, the header
    // appears just above it and matchCount rises by one.
    if (!passInThisWindow() || search.sectionMatched) return true;
    enterHidden();
    if (!WidgetRules::rowMatches(search.words, label ? label : "", help ? help : "", search.sectionTitle)) return false;
    leaveHidden();
    drawPendingHeader();
    ++search.matchCount;
    return true;
}

bool searchRow(const char* text) { return rowMatchesSearch(text, nullptr); }

bool sectionHeaderRow(const char* label, bool& open) {
    // Outside a pass, the stored open state decides whether the rows are drawn.
    if (!passInThisWindow()) {
        collapsibleSectionHeader(trLabel(label), open);
        return open;
    }
    // During a pass this always returns true, collapsed or not, so every row gets tested; open is
    // neither read nor changed. The header is only queued here.
    enterHidden();
    search.sectionTitle = tr(label);
    search.pendingHeader = trLabel(label);
    // Matched against an empty label and help, so only the title decides; a match counts once for
    // the whole section.
    search.sectionMatched = WidgetRules::rowMatches(search.words, "", "", search.sectionTitle);
    if (!search.sectionMatched) return true;
    leaveHidden();
    drawPendingHeader();
    ++search.matchCount;
    return true;
}

namespace {

// The reset glyph's tooltip names the default as the slider shows it.
std::string resetTooltip(float defaultValue) { return formatText("Reset to %.2f", double(defaultValue)); }
std::string resetTooltip(int defaultValue) { return formatText("Reset to %d", defaultValue); }

bool customSlider(const char* id, float& value, float minimum, float maximum, const char* format) {
    return sliderFloatCustom(id, value, minimum, maximum, format, ImGuiSliderFlags_AlwaysClamp);
}
bool customSlider(const char* id, int& value, int minimum, int maximum, const char* format) {
    return sliderIntCustom(id, value, minimum, maximum, format, ImGuiSliderFlags_AlwaysClamp);
}

}  // namespace

template <typename T>
bool sliderRow(const char* label, T& value, std::type_identity_t<T> minimum, std::type_identity_t<T> maximum,
               std::type_identity_t<T> defaultValue, const char* format, const char* help) {
    // Matching uses the translated texts, while PushID uses the English label so ids stay the same
    // in every language.
    const char* shownLabel = trLabel(label);
    const char* shownHelp = help && *help ? tr(help) : "";
    if (!rowMatchesSearch(shownLabel, shownHelp)) return false;
    ImGui::PushID(label);
    const std::string resetTip = resetTooltip(defaultValue).substr(0, 127);
    // The reset glyph shows only while WidgetRules::resetShown says the value differs from the
    // default.
    bool reset = labelColumn(shownLabel, help, WidgetRules::resetShown(value, defaultValue), resetTip.c_str());
    bool changed = customSlider("##v", value, minimum, maximum, tr(format));
    // sliderAsksReset and altWheel test the last item, so they must come right after the slider.
    reset = sliderAsksReset() || reset;
    if (const float wheel = altWheel(); wheel != 0.0f) {
        value = WidgetRules::wheelStep(value, minimum, maximum, wheel);
        changed = true;
    }
    sliderTooltip(shownHelp);
    // The reset is applied last so it wins over a drag or a wheel step in the same frame; a value
    // already at the default reports no change.
    if (reset && WidgetRules::resetShown(value, defaultValue)) {
        value = defaultValue;
        changed = true;
    }
    ImGui::PopID();
    hideBetweenRows();
    return changed;
}

// These match the extern template declarations in widgets.h and are the only types sliderRow is
// built for.
template bool sliderRow<float>(const char*, float&, float, float, float, const char*, const char*);
template bool sliderRow<int>(const char*, int&, int, int, int, const char*, const char*);

bool checkboxRow(const char* label, bool& value, const char* help) {
    const char* shownLabel = trLabel(label);
    const char* shownHelp = help && *help ? tr(help) : "";
    if (!rowMatchesSearch(shownLabel, shownHelp)) return false;
    const bool changed = styledCheckbox(label, value);
    helpTooltip(help);
    hideBetweenRows();
    return changed;
}

bool comboRow(const char* label, int& index, const char* const* items, int count, const char* help) {
    const char* shownLabel = trLabel(label);
    const char* shownHelp = help && *help ? tr(help) : "";
    if (!rowMatchesSearch(shownLabel, shownHelp)) return false;
    ImGui::PushID(label);
    labelColumn(shownLabel, help, false, nullptr);
    bool changed = false;
    // An index outside [0, count) previews as an empty text rather than reading past items.
    const char* preview = index >= 0 && index < count ? tr(items[index]) : "";
    if (beginComboFrame("##v", preview)) {
        for (int i = 0; i < count; ++i) {
            // PushID(i) keeps items with the same text apart.
            ImGui::PushID(i);
            const bool selected = i == index;
            // Picking the item already chosen counts as no change.
            if (ImGui::Selectable(tr(items[i]), selected) && !selected) {
                index = i;
                changed = true;
            }
            // Puts focus on the current choice when the list opens.
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    helpTooltip(help);
    ImGui::PopID();
    hideBetweenRows();
    return changed;
}

bool colorRow(const char* label, float rgb[3], const char* help) {
    const char* shownLabel = trLabel(label);
    const char* shownHelp = help && *help ? tr(help) : "";
    if (!rowMatchesSearch(shownLabel, shownHelp)) return false;
    ImGui::PushID(label);
    labelColumn(shownLabel, help, false, nullptr);
    // ColorEdit3 writes the three channels of rgb in place.
    const bool changed = ImGui::ColorEdit3("##v", rgb);
    ImGui::PopID();
    hideBetweenRows();
    return changed;
}

}  // namespace Widgets
