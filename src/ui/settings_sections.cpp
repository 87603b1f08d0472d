// The Settings window's sections: Size, Colors, Adjust, Outline, Effects and
// Advanced with its colour replacement rules. Rows edit the active texture's
// settings in place; the window's change tracking records them.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <imgui.h>

#include "app/state/app_state.h"
#include "app/document/image_edits.h"
#include "app/document/model_operations.h"
#include "app/document/settings_operations.h"
#include "core/cell_grid.h"
#include "core/dither_mode.h"
#include "core/pixel_grid.h"
#include "platform/text.h"
#include "ui/settings_window.h"
#include "ui/widgets.h"

namespace SettingsPanelUi {

namespace {

using namespace SettingsWindowRules;

using Widgets::units;

// Wrapped text in the disabled colour, translated here.
void dimWrapped(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", tr(text));
    ImGui::PopStyleColor();
}

// Unlike dimWrapped, this does not translate; callers pass text that is already translated or
// formatted.
void dimText(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// A separator with a caption above it.
void separatorText(const char* text) {
    dimText(tr(text));
    ImGui::Separator();
}

// The Vec3 goes through a float[3] because the widget edits an array. The value is written back
// only when the widget reports a change.
bool colorRow(const char* label, Vec3& value, const char* help) {
    float rgb[3] = {value.x, value.y, value.z};
    if (!Widgets::colorRow(label, rgb, help)) return false;
    value = Vec3{rgb[0], rgb[1], rgb[2]};
    return true;
}

// A line of toggle buttons; returns the index clicked, or -1.
template <size_t N>
int toggleLine(const int (&values)[N], int current) {
    // If more than one button were clicked in a frame, the last index would win. The button whose
    // value equals `current` is drawn pressed.
    int clicked = -1;
    // Narrows the horizontal gap between the buttons to 3 units; it is restored before returning.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(units(3.0f), ImGui::GetStyle().ItemSpacing.y));
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string label = std::to_string(values[i]);
        if (Widgets::toolbarToggle(label.c_str(), current == values[i], nullptr)) clicked = int(i);
    }
    ImGui::PopStyleVar();
    return clicked;
}

// The grid offsets' help, which says why they are off while Tile safe is on.
const char* gridOffsetHelp(bool tileSafe) {
    return tileSafe ? "Off while Tile safe is on: the grid starts at the edge." : "Shifts the pixel grid, in source pixels.";
}

bool isErrorDiffusion(DitherMode mode) { return DitherModes::family(mode) == DitherModes::Family::ErrorDiffusion; }

bool hasPatternScale(DitherMode mode) { return DitherModes::family(mode) == DitherModes::Family::Pattern; }

// Stands for the palette library's picker until it arrives: the library's
// palettes as a list, a choice applied as one undo step.
bool palettePicker(AppState& state, TextureEntry& texture, const PaletteLibrary& library, UndoHistory& history) {
    // An index outside the library shows as "None".
    const char* current = tr("None");
    if (texture.edit.paletteIndex >= 0 && size_t(texture.edit.paletteIndex) < library.palettes.size())
        current = library.palettes[size_t(texture.edit.paletteIndex)].name.c_str();
    bool changed = false;
    Widgets::labelColumn(trLabel("Palette"), nullptr, false, nullptr);
    if (Widgets::beginComboFrame("##palette", current)) {
        for (size_t i = 0; i < library.palettes.size(); ++i) {
            const bool selected = int(i) == texture.edit.paletteIndex;
            ImGui::PushID(int(i));
            // Re-choosing the selected palette does nothing. A new choice goes into a snapshot of
            // the texture's edit, with both index and id, and is applied with setTexturePalette as
            // one step.
            if (ImGui::Selectable(Widgets::nameItemLabel(library.palettes[i].name).c_str(), selected) && !selected) {
                EditSnapshot chosen = makeEditSnapshot(texture);
                chosen.edit.paletteIndex = int32_t(i);
                chosen.edit.paletteId = library.palettes[i].id;
                // The call is on the left of `||`, so it always runs and `changed` only gathers
                // the results.
                changed = setTexturePalette(state.document, state.activePaletteIndex, history,
                                            {state.document.activeTexture}, chosen) ||
                          changed;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

}  // namespace

void drawSize(AppState& state, TextureEntry& texture, UndoHistory& history) {
    ProcessingSettings& s = texture.edit.settings;
    const int sourceWidth = texture.source.image.width;
    const int sourceHeight = texture.source.image.height;
    // Registers both toggle labels, so a search for either one keeps this row.
    Widgets::searchRow("Pixel size Output size");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(units(3.0f), ImGui::GetStyle().ItemSpacing.y));
    if (Widgets::toolbarToggle("Pixel size", s.sizeMode == SizeMode::PixelSize,
                               "Each output pixel covers this many source pixels."))
        s.sizeMode = SizeMode::PixelSize;
    // Keeps "Output size" on the same line only if its caption plus 12 units fits.
    Widgets::sameLineIfFits(units(12.0f) + std::ceil(ImGui::CalcTextSize(tr("Output size")).x));
    if (Widgets::toolbarToggle("Output size", s.sizeMode == SizeMode::OutputSize,
                               "Set the output width and height."))
        s.sizeMode = SizeMode::OutputSize;
    ImGui::PopStyleVar();

    if (s.sizeMode == SizeMode::OutputSize) {
        // Width and Height are drawn by one loop. `value` refers to the setting itself, and
        // `source` is the limit for that side.
        const struct {
            const char* label;
            const char* id;
            const char* help;
            int32_t& value;
            int source;
        } sides[] = {{"Width", "##targetw", "Never above the source width.", s.targetWidth, sourceWidth},
                     {"Height", "##targeth", "Never above the source height.", s.targetHeight, sourceHeight}};
        for (const auto& side : sides) {
            if (!Widgets::rowMatchesSearch(side.label, side.help)) continue;
            Widgets::labelColumn(trLabel(side.label), side.help, false, nullptr);
            ImGui::SetNextItemWidth(-1.0f);
            // The field edits a copy, which is written back only when InputInt reports an edit.
            int value = side.value;
            const bool edited = ImGui::InputInt(side.id, &value, 1, 16);
            if (edited) side.value = value;
            // Typed values are pulled into range when the edit ends.
            if ((edited && !ImGui::IsItemActive()) || ImGui::IsItemDeactivatedAfterEdit())
                side.value = clampTargetSide(side.value, side.source);
        }
        Widgets::checkboxRow("Keep aspect", s.targetKeepAspect,
                             "Fit inside this box without changing the image shape.");
        // The highlighted quick size is the one that equals targetWidth; applyTargetPreset works
        // out the rest from the source size.
        static const int presets[] = {32, 48, 64, 128, 256};
        const int clicked = toggleLine(presets, s.targetWidth);
        if (clicked >= 0) applyTargetPreset(s, presets[clicked], sourceWidth, sourceHeight);
    } else {
        // Edits a copy. pixelSizeTouched is set only when the value really differs from before.
        int pixelSize = s.pixelSize;
        if (Widgets::sliderRow("Pixel size", pixelSize, 1, 32, pixelSizeDefault(texture), "%d", nullptr) &&
            pixelSize != s.pixelSize) {
            s.pixelSize = pixelSize;
            state.document.pixelSizeTouched = true;
        }
        Widgets::searchRow("Pixel size");
        // Quick sizes mark pixelSizeTouched on any click, even when the size was already chosen.
        static const int sizes[] = {1, 2, 3, 4, 6, 8, 12, 16};
        const int clicked = toggleLine(sizes, s.pixelSize);
        if (clicked >= 0) {
            s.pixelSize = sizes[clicked];
            state.document.pixelSizeTouched = true;
        }
    }
    // The output size comes from the settings just edited and is shown only when the grid has at
    // least one column and one row.
    const CellGrid grid = buildCellGrid(sourceWidth, sourceHeight, s);
    if (grid.columns() >= 1 && grid.rows() >= 1) dimText(formatText(tr("Output %d x %d"), grid.columns(), grid.rows()));

    Widgets::choiceRow("Downscale", s.downscaleMethod, SettingsChoices::downscaleMethods(),
                      "How source pixels become one output pixel. Box averages. Nearest picks one. Most common takes "
                      "the color used most. K-Centroid and Detail keep edges.");
    if (Widgets::rowMatchesSearch("Detect grid", nullptr)) {
        if (ImGui::Button(trLabel("Detect grid"), ImVec2(-1.0f, 0.0f)))
            applyDetectedGrid(state.document, state.status, s, detectPixelGrid(texture.source.image));
        Widgets::helpTooltip("For upscaled or AI-made pixel art. Sets Pixel size, Grid offset and Downscale to fit its pixels.");
    }
    // These two buttons need at least two textures; Match texel density also needs a loaded model.
    if (state.document.textures.size() >= 2) {
        if (Widgets::searchRow("Apply to all textures")) {
            if (ImGui::Button(trLabel("Apply to all textures"), ImVec2(-1.0f, 0.0f)))
                applySettingsToAllTextures(state.document, state.activePaletteIndex, &history);
            Widgets::helpTooltip("Copies these settings and palette to every texture.");
        }
        if (state.document.modelLoaded && Widgets::searchRow("Match texel density")) {
            if (ImGui::Button(trLabel("Match texel density"), ImVec2(-1.0f, 0.0f)))
                matchTexelDensity(textureEditRefs(state, history), state.services);
            Widgets::helpTooltip("Sets each texture's pixel size to get this texture's pixels per world unit.");
        }
    }
}

// When `paletteBlock` is given, it draws the palette list at the height computed here; otherwise
// the fallback picker is used. `handled` is set when either reports an action.
void drawColors(AppState& state, TextureEntry& texture, const PaletteLibrary& library, UndoHistory& history,
                bool& handled, const std::function<bool(float listHeight)>& paletteBlock) {
    ProcessingSettings& s = texture.edit.settings;
    if (paletteBlock) {
        if (Widgets::searchRow("Palette")) {
            ImGui::TextUnformatted(tr("Palette"));
            const float row = units(28.0f);
            const float extra = units(4.0f);
            // The list gets the vertical space left after three frame rows, kept between 4 and 12
            // rows of 28 units plus 4. Example with units of 1: free 500 gives clamp(500, 116,
            // 340) = 340.
            const float free = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() * 3.0f;
            const float height = std::clamp(free, row * 4.0f + extra, row * 12.0f + extra);
            if (paletteBlock(height)) handled = true;
        }
    } else if (Widgets::searchRow("Palette") && palettePicker(state, texture, library, history)) {
        handled = true;
    }
    bool ditherPossible = false;
    // Without an enabled palette that has an index, Limit colors is offered instead. Dither is
    // then possible only while Limit colors is on.
    if (!s.paletteEnabled || texture.edit.paletteIndex < 0) {
        Widgets::checkboxRow("Limit colors", s.limitColorsEnabled, "Build a palette from this image with this many colors.");
        if (s.limitColorsEnabled) Widgets::sliderRow("Colors##limit", s.limitColors, 2, 256, 16, "%d", nullptr);
        ditherPossible = s.limitColorsEnabled;
    } else {
        // Palette amount is hidden whenever a dither mode is chosen.
        if (s.ditherMode == DitherMode::None)
            Widgets::sliderRow("Palette amount", s.paletteImpact, 0.0f, 1.0f, 1.0f, "%.2f",
                                    "0 keeps the original colors. 1 maps fully to the palette.");
        Widgets::choiceRow("Color match", s.colorMatch, SettingsChoices::colorMatches(),
                          "OKLab matches colors as they look. RGB matches the numbers. Luminance matches brightness "
                          "only, like a gradient map.");
        ditherPossible = true;
    }
    ImGui::BeginDisabled(!ditherPossible);
    Widgets::choiceRow("Dither", s.ditherMode, DitherModes::all(),
                       "Knoll keeps the truest brightness on small palettes.");
    if (s.ditherMode != DitherMode::None) {
        // Error diffusion amounts go up to 1, other dither families up to 2.
        const float top = isErrorDiffusion(s.ditherMode) ? 1.0f : 2.0f;
        Widgets::sliderRow("Amount", s.ditherStrength, 0.0f, top, 1.0f, "%.2f", nullptr);
        if (hasPatternScale(s.ditherMode))
            Widgets::sliderRow("Pattern scale", s.ditherPatternScale, 1, 4, 1, "%d", "Output pixels per pattern cell.");
        if (isErrorDiffusion(s.ditherMode))
            Widgets::checkboxRow("Serpentine", s.ditherSerpentine, "Alternate the scan direction each row. Fewer streaks.");
        Widgets::sliderRow("Shadows", s.ditherShadows, 0.0f, 1.0f, 1.0f, "%.2f",
                           "How much dither dark areas get. 0 keeps them flat.");
        Widgets::sliderRow("Highlights", s.ditherHighlights, 0.0f, 1.0f, 1.0f, "%.2f",
                           "How much dither bright areas get. 0 keeps them flat.");
    }
    ImGui::EndDisabled();
    // The tooltip goes with the last row drawn inside the disabled block.
    if (!ditherPossible && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr("Needs a palette or Limit colors."));
    // Remove specks is disabled only while dither is both chosen and possible. A dither mode left
    // set without a palette or colour limit does not disable it.
    const bool specksOff = s.ditherMode != DitherMode::None && ditherPossible;
    ImGui::BeginDisabled(specksOff);
    // At 0 the slider reads "Off" instead of a pixel count.
    Widgets::sliderRow("Remove specks", s.removeSpecks, 0, 4, 0, s.removeSpecks != 0 ? "%d px" : "Off",
                       specksOff ? nullptr : "Patches of one color up to this size take the color around them.");
    ImGui::EndDisabled();
    if (specksOff && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr("Off while Dither is on: dither is made of small patches. Set Dither to None to use this."));
}

void drawAdjust(TextureEntry& texture) {
    ProcessingSettings& s = texture.edit.settings;
    Widgets::sliderRow("Exposure", s.exposure, -2.0f, 2.0f, 0.0f, "%.2f stops", nullptr);
    Widgets::sliderRow("Brightness", s.brightness, -1.0f, 1.0f, 0.0f, "%.2f", nullptr);
    Widgets::sliderRow("Contrast", s.contrast, -1.0f, 1.0f, 0.0f, "%.2f", nullptr);
    Widgets::sliderRow("Gamma", s.gamma, 0.2f, 3.0f, 1.0f, "%.2f", "Above 1 brightens midtones. Below 1 darkens them.");
    // The black point's top and the white point's bottom are computed from the current settings
    // each frame.
    Widgets::sliderRow("Black point", s.blackPoint, 0.0f, blackPointMaximum(s), 0.0f, "%.2f",
                       "Values at or below this become black.");
    Widgets::sliderRow("White point", s.whitePoint, whitePointMinimum(s), 1.0f, 1.0f, "%.2f",
                       "Values at or above this become white.");
    Widgets::sliderRow("Saturation", s.saturation, -1.0f, 1.0f, 0.0f, "%.2f", nullptr);
    Widgets::sliderRow("Hue", s.hueShift, -180.0f, 180.0f, 0.0f, "%.0f",
                       "Rotates every color around the color wheel, in degrees.");
    colorRow("Tint color", s.tintColor, nullptr);
    Widgets::sliderRow("Tint", s.tintStrength, 0.0f, 1.0f, 0.0f, "%.2f",
                       "How strongly the tint color applies. White changes nothing.");
    Widgets::sliderRow("Blur", s.blurRadius, 0.0f, 10.0f, 0.0f, "%.1f px", "Runs before pixelation.");
    Widgets::sliderRow("Smooth", s.smoothRadius, 0, 8, 0, s.smoothRadius != 0 ? "%d px" : "Off",
                       "Flattens noise and keeps edges. Runs before pixelation.");
    // The old level count is kept so colorLevelsAfterChange sees both old and new values. The
    // "Off" label also follows the old value, for anything below 2.
    const int levelsBefore = s.posterizeLevels;
    if (Widgets::sliderRow("Color levels", s.posterizeLevels, 0, 32, 0, levelsBefore < 2 ? "Off" : "%d",
                           "Steps per channel. 0 is off. 2 is extreme."))
        s.posterizeLevels = colorLevelsAfterChange(levelsBefore, s.posterizeLevels);
    Widgets::choiceRow("Make seamless", s.seamlessMode, SettingsChoices::seamlessModes(),
                      "Makes the image tile. Blend cross-fades the edges. Balance evens out the edge colors and keeps detail.");
    // Blend width is only for Blend; Edges shows for any mode other than Off.
    if (s.seamlessMode == SeamlessMode::Blend)
        Widgets::sliderRow("Blend width", s.seamlessWidth, 1, 50, 25, "%d%%", "How far the cross-fade reaches from each edge.");
    if (s.seamlessMode != SeamlessMode::Off) {
        Widgets::choiceRow("Edges", s.seamlessAxis, SettingsChoices::seamlessAxes(),
                           "X joins left and right. Y joins top and bottom.");
    }
    Widgets::checkboxRow("Tile safe", s.tileSafe,
                         "Blur, sharpen, dither and outlines wrap at the edges, and the grid fits a whole number of "
                         "cells. Noise and wear do not wrap. Check with Tile above the preview.");
}

void drawOutline(TextureEntry& texture) {
    ProcessingSettings& s = texture.edit.settings;
    Widgets::choiceRow("Mode", s.outlineMode, SettingsChoices::outlineModes(),
                      "Edges finds lines in the image. Inner and Outer follow the transparent edge.");
    if (s.outlineMode == OutlineMode::None) return;
    // While the texture is waiting for processing or being processed, the processed results are
    // stale, so no warning is shown.
    const bool waiting = texture.needsProcessing || texture.processing;
    if (!waiting) {
        const bool followsAlpha = s.outlineMode == OutlineMode::Inner || s.outlineMode == OutlineMode::Outer;
        // Inner and Outer follow alpha and need transparency; otherwise "No edges found" is
        // reported from the last processing.
        if (followsAlpha && !texture.processed.hasTransparency) dimWrapped("Needs transparency. This image has none.");
        else if (texture.processed.outlineFoundNothing) dimWrapped("No edges found.");
    }
    Widgets::sliderRow("Width", s.outlineWidth, 1, 4, 1, "%d px", nullptr);
    // The colour row is hidden while Sel-Out is on, since that shade ignores Color.
    if (!s.outlineSelective) colorRow("Color", s.outlineColor, nullptr);
    if (s.outlineMode == OutlineMode::Edges)
        Widgets::sliderRow("Threshold", s.outlineThreshold, 0.0f, 2.0f, 0.5f, "%.2f", "Lower finds more edges.");
    Widgets::checkboxRow("Diagonals", s.outlineDiagonals, "Also follow corners.");
    Widgets::checkboxRow("Sel-Out", s.outlineSelective, "A darker shade of the neighbor color. Ignores Color.");
}

void drawEffects(TextureEntry& texture) {
    ProcessingSettings& s = texture.edit.settings;
    Widgets::sliderRow("Color bleed", s.artifactChannelBleed, 0.0f, 1.0f, 0.0f, "%.2f", "Smears color channels sideways.");
    Widgets::sliderRow("Noise", s.artifactNoise, 0.0f, 1.0f, 0.0f, "%.2f", "Fine grain.");
    Widgets::sliderRow("Banding", s.artifactBanding, 0.0f, 1.0f, 0.0f, "%.2f", "Visible color steps.");
    Widgets::sliderRow("Grime", s.wearGrime, 0.0f, 1.0f, 0.0f, "%.2f", "Dirt and uneven darkening.");
    Widgets::sliderRow("Edge wear", s.wearEdgeWear, 0.0f, 1.0f, 0.0f, "%.2f", "Fades high-contrast edges.");
    Widgets::sliderRow("Wear scale", s.wearScale, 0.25f, 8.0f, 1.0f, "%.2f", "Size of the grime cells.");
    // The seed range matches Random's, 0 to 99999 here.
    Widgets::sliderRow("Seed", s.wearSeed, 0, 99999, 0, "%d", "Changes the noise and grime pattern.");
}

void drawReplaceRules(AppState& state, TextureEntry& texture, UndoHistory& history) {
    ProcessingSettings& s = texture.edit.settings;
    // The count is taken once before the loop, so a rule added or deleted this frame shows on the
    // next one.
    const int count = replaceRuleCount(s);
    // A Delete click is only recorded; the rule is removed after the loop so indices stay valid
    // while rows are drawn. Only one rule goes per frame, the last one clicked.
    int deleted = -1;
    const ImGuiColorEditFlags swatch =
        ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel;
    for (int k = 0; k < count; ++k) {
        ImGui::PushID(k);
        // Each row edits a copy of its rule, written back with setReplaceRule only when a swatch
        // or the tolerance changed.
        ColorReplaceRule rule = replaceRule(s, k);
        float from[3] = {rule.from.x, rule.from.y, rule.from.z};
        float to[3] = {rule.to.x, rule.to.y, rule.to.z};
        bool changed = ImGui::ColorEdit3("##from", from, swatch);
        ImGui::SameLine();
        // Starts picking rule k's From colour from the preview for the active texture.
        if (ImGui::SmallButton(trLabel("Pick"))) {
            startRulePick(state.document, state.focusedTool, state.status, history, state.document.activeTexture,
                          &texture, k);
        }
        Widgets::helpTooltip("Click the preview to take the From color from the image.");
        ImGui::SameLine();
        ImGui::TextUnformatted("->");
        ImGui::SameLine();
        changed = ImGui::ColorEdit3("##to", to, swatch) || changed;
        ImGui::SameLine();
        // Delete sits at the right edge, its width being the caption plus frame padding. When
        // there is no room, it stays right after the "->" swatch.
        const float width = ImGui::CalcTextSize(tr("Delete")).x + ImGui::GetStyle().FramePadding.x * 2.0f;
        const float right = ImGui::GetWindowContentRegionMax().x - width;
        if (right > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right);
        if (ImGui::SmallButton(trLabel("Delete"))) deleted = k;
        // The tolerance slider edits the copy directly and adds to `changed`.
        changed = Widgets::sliderRow("Tolerance", rule.tolerance, 0.0f, 1.0f, 0.1f, "%.2f",
                                     "How close a color must be to match. With a palette it is a hard swap.") ||
                  changed;
        if (changed) {
            rule.from = Vec3{from[0], from[1], from[2]};
            rule.to = Vec3{to[0], to[1], to[2]};
            setReplaceRule(s, k, rule);
        }
        ImGui::PopID();
    }
    if (deleted >= 0) deleteReplaceRule(s, deleted);
    // Add rule is disabled once the count reaches colorReplaceMaxRules.
    ImGui::BeginDisabled(count >= colorReplaceMaxRules);
    if (ImGui::Button(trLabel("Add rule"))) addReplaceRule(s);
    ImGui::EndDisabled();
    Widgets::helpTooltip(count >= colorReplaceMaxRules ? "Up to 8 rules. Delete one to add another."
                                                       : "Rules run top to bottom. A color takes the first rule it matches.");
}

void drawAdvanced(SettingsPanel& panel, AppState& state, TextureEntry& texture, const PaletteLibrary& library,
                  UndoHistory& history, bool& handled) {
    ProcessingSettings& s = texture.edit.settings;
    Widgets::checkboxRow("Hard transparency", s.preserveAlpha, "Cuts alpha to fully clear or fully solid.");
    // The cutoff slider appears only with hard transparency, from 1 to 255.
    if (s.preserveAlpha)
        Widgets::sliderRow("Transparency cutoff", s.alphaThreshold, 1, 255, 128, "%d", "Alpha below this becomes clear.");
    else
        dimWrapped("Keeps partial alpha.");
    separatorText("Sampling");
    // Linear average appears only with the Box downscale.
    if (s.downscaleMethod == DownscaleMethod::Box)
        Widgets::checkboxRow("Linear average", s.linearAverage, "Average in linear light. Bright details stay brighter.");
    Widgets::sliderRow("Pre-sharpen", s.preSharpen, 0.0f, 2.0f, 0.0f, "%.2f", "Sharpens before downscaling.");
    // Pixel height and grid offsets only apply in Pixel size mode.
    if (s.sizeMode == SizeMode::PixelSize) {
        Widgets::sliderRow("Pixel height", s.pixelHeight, 0, 32, 0, s.pixelHeight == 0 ? "Same" : "%d",
                           "For non-square pixels. 0 matches Pixel size.");
        const char* offsetHelp = gridOffsetHelp(s.tileSafe);
        // The offsets stay visible but disabled while Tile safe is on, and their help says why.
        ImGui::BeginDisabled(s.tileSafe);
        Widgets::sliderRow("Grid offset X", s.gridOffsetX, 0, 31, 0, "%d", offsetHelp);
        Widgets::sliderRow("Grid offset Y", s.gridOffsetY, 0, 31, 0, "%d", offsetHelp);
        ImGui::EndDisabled();
    }
    separatorText("Replace color");
    Widgets::checkboxRow("Replace a color", s.colorReplaceEnabled, nullptr);
    if (s.colorReplaceEnabled) drawReplaceRules(state, texture, history);

    separatorText("Mask");
    Widgets::checkboxRow("Use a mask", s.maskEnabled, "Applies to outline, palette, color replace, artifacts and wear.");
    if (s.maskEnabled) {
        Widgets::choiceRow("Source", s.maskSource, SettingsChoices::maskSources(), nullptr);
        Widgets::sliderRow("Mask cutoff", s.maskThreshold, 0.0f, 1.0f, 0.5f, "%.2f", nullptr);
        Widgets::checkboxRow("Invert", s.maskInvert, nullptr);
        if (s.maskSource == MaskSource::ImageFile) {
            const std::string& path = texture.maskPath;
            // Shows only the file name after the last slash or backslash, the whole path when
            // there is none, and "No file chosen" when empty.
            const size_t slash = path.find_last_of("/\\");
            dimText(path.empty() ? std::string(tr("No file chosen")) : path.substr(slash == std::string::npos ? 0 : slash + 1));
            dimWrapped("Uses alpha if the file has it, otherwise brightness.");
            // The button acts only when an open-file service is present. `handled` is set even
            // when the dialog is cancelled.
            if (ImGui::Button(trLabel("Choose file...")) && state.services.openFileDialog) {
                const std::string chosen = state.services.openFileDialog(
                    tr("Choose Mask"), {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga"}, tr("Image Files"), false);
                if (!chosen.empty())
                    setMaskFromFile(textureEditRefs(state, history), state.document.activeTexture,
                                    state.document.generation, chosen);
                handled = true;
            }
            ImGui::SameLine();
            // Clear is disabled while no mask file is set; the tooltip below says so.
            ImGui::BeginDisabled(path.empty());
            if (ImGui::Button(trLabel("Clear"))) {
                clearTextureMask(state.document, state.activePaletteIndex, &history, {state.document.activeTexture});
                handled = true;
            }
            ImGui::EndDisabled();
            if (path.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                Widgets::tooltipText(tr("No file chosen."));
        }
    }

    separatorText("Other");
    if (Widgets::rowMatchesSearch("Random seed", "The seed behind Random. Type one to get that look again.")) {
        Widgets::labelColumn(trLabel("Random seed"), "The seed behind Random. Type one to get that look again.",
                             false, nullptr);
        ImGui::SetNextItemWidth(-1.0f);
        // Only Enter applies the typed seed. It runs Random's apply with that seed and the era
        // already stored in `looks`.
        if (ImGui::InputInt("##randomseed", &panel.looks.randomSeed, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue)) {
            LooksSection::applyRandomLook(panel.looks, textureEditRefs(state, history), documentSettingsRefs(state),
                                          library);
            handled = true;  // the look's own step, not a settings edit
        }
    }

    // The search text includes the slot words, so a search for Snapshot, A, B, store or recall
    // also finds this row.
    if (Widgets::searchRow("Bypass Shows and exports the source image. Hold \\ to compare for a moment. Snapshot A B store recall")) {
        // The checkbox shows the inverse of `enabled`: checked means bypassed.
        bool bypass = !s.enabled;
        if (Widgets::styledCheckbox("Bypass", bypass)) s.enabled = !bypass;
        Widgets::helpTooltip("Shows and exports the source image. Hold \\ to compare for a moment.");
        for (const SettingsSlotName slot : {SettingsSlotName::A, SettingsSlotName::B}) {
            // 16 units of space before slot A, 3 between A and B.
            ImGui::SameLine(0.0f, units(slot == SettingsSlotName::A ? 16.0f : 3.0f));
            ImGui::PushID(int(slot));
            // An empty slot is drawn in the disabled text colour and pressed only when
            // slotMatchesTexture says so.
            const bool filled = texture.settingsSlots[size_t(slot)] != nullptr;
            if (!filled) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            const bool left =
                Widgets::toolbarToggle(settingsSlotLetter(slot), slotMatchesTexture(texture, slot), nullptr);
            if (!filled) ImGui::PopStyleColor();
            const bool right = ImGui::IsItemClicked(ImGuiMouseButton_Right);
            // A right-click always stores the current settings. A left-click stores into an empty
            // slot and recalls a filled one.
            if (right || (left && !filled)) {
                storeSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), slot);
                handled = true;
            } else if (left) {
                recallSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), library, slot);
                handled = true;
            }
            Widgets::helpTooltip(filled ? "Click to recall. Right-click to store the current settings here."
                                        : "Empty. Click to store the current settings here.");
            ImGui::PopID();
        }
    }
}

}  // namespace SettingsPanelUi
