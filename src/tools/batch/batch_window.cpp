/*
 * Draws the Batch window and makes the per-frame calls that keep a background batch job in step
 * with the interface. draw installs hooks while isBatchRunning is empty, polls the job, takes
 * inbox requests and commits a pending name template before it checks whether the window is open.
 * It then lays out a scrolling options area (inputs, output folder, settings) above a bottom area
 * for the run row and the result, whose height bottomReserve estimates. The options are disabled
 * while a job exists, and shutdown hides the window and then waits for the job.
 */
#include "tools/batch/batch_window.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/document/open_files.h"
#include "gpu/window.h"
#include "io/file_types.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "platform/file_dialog.h"
#include "platform/text.h"
#include "tools/batch/batch_palette_combo.h"
#include "ui/name_template_field.h"
#include "ui/widgets.h"

namespace BatchWindow {
namespace {

using namespace BatchPanelLogic;

using Widgets::units;

// The next button of a flow stays on the line only when it fits.
void flowSameLine(const char* label) { Widgets::sameLineIfFits(Widgets::buttonWidth(label)); }

void drawInputs(BatchPanel& panel, AppState& state) {
    if (ImGui::Button(trLabel("Add files..."))) {
        // Static, so the pattern list is built once.
        static const std::vector<std::string> patterns{"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga", "*.gif"};
        const std::optional<std::string> answer =
            openFileDialog(state.services.fileDialogs, "Add Images", patterns, "Images", true);
        // The dialog's single answer string is split by splitPatterns, and each part is added as
        // an input.
        if (answer) addInputs(panel, splitPatterns(*answer));
    }
    flowSameLine(trLabel("Add folder..."));
    if (ImGui::Button(trLabel("Add folder..."))) {
        const std::optional<std::string> folder =
            selectFolderDialog(state.services.fileDialogs, "Add Folder of Images", std::string());
        // A canceled dialog or an empty folder adds nothing.
        if (folder && !folder->empty()) addInputs(panel, {*folder});
    }
    Widgets::helpTooltip("Its images, not its subfolders.");
    flowSameLine(trLabel("Remove"));
    // Remove is enabled only while selectedInput names an existing row.
    const bool rowSelected = panel.selectedInput >= 0 && panel.selectedInput < int(panel.inputs.size());
    ImGui::BeginDisabled(!rowSelected);
    if (ImGui::Button(trLabel("Remove"))) removeSelected(panel);
    ImGui::EndDisabled();
    if (!rowSelected && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr("Select a row first."));
    flowSameLine(trLabel("Clear"));
    ImGui::BeginDisabled(panel.inputs.empty());
    if (ImGui::Button(trLabel("Clear"))) clearInputs(panel);
    ImGui::EndDisabled();

    // Height kept for the controls below the list: more with an atlas for its Padding and Extrude
    // rows, plus 32 units when a non-PNG format adds the Palette file row.
    float reserve = units(panel.atlas ? 430.0f : 366.0f);
    if (panel.format != ExportFormat::Png) reserve += units(32.0f);
    // Never fewer than four rows: where the result line takes their room
    // the options scroll instead.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Four text lines, the three gaps between them, and the child window's padding at top and
    // bottom.
    const float fourRows =
        4.0f * ImGui::GetTextLineHeight() + 3.0f * style.ItemSpacing.y + 2.0f * style.WindowPadding.y;
    // Bounded below by fourRows and above by 130 units, or by fourRows if that is larger. At unit
    // scale 1, 500 available minus a reserve of 366 gives 134, which is clamped to 130.
    const float height =
        std::clamp(ImGui::GetContentRegionAvail().y - reserve, fourRows, std::max(fourRows, units(130.0f)));
    if (ImGui::BeginChild("##batchinputs", ImVec2(0.0f, height), true)) {
        // The drop hint is left out in the phone layout.
        if (panel.inputs.empty() && !state.windows.layoutIsPhone) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("%s", tr("Drop several images on the window, or add them here."));
            ImGui::PopStyleColor();
        }
        // The clipper submits only the visible rows, so a long input list costs only the rows on
        // screen.
        ImGuiListClipper clipper;
        clipper.Begin(int(panel.inputs.size()));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                ImGui::PushID(row);
                const std::string& path = panel.inputs[size_t(row)];
                // Shows the display name and selects the row on click; the full path appears on
                // hover.
                if (ImGui::Selectable(displayName(path).c_str(), row == panel.selectedInput)) panel.selectedInput = row;
                if (ImGui::IsItemHovered()) Widgets::tooltipText(path.c_str());
                ImGui::PopID();
            }
        }
    }
    // EndChild is called whether or not BeginChild returned true, as ImGui requires.
    ImGui::EndChild();
}

void drawOutputFolder(BatchPanel& panel, AppState& state) {
    Widgets::labelColumn(trLabel("Output folder"), nullptr, false, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttonWidth = Widgets::buttonWidth("...");
    // Leaves room for the "..." button and the inner spacing, but never less than 1 pixel.
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::CalcItemWidth() - buttonWidth - style.ItemInnerSpacing.x));
    ImGui::InputText("##batchout", panel.outputFolder.data(), panel.outputFolder.size());
    // resolveOutputFolder runs once, when the edit is finished, not on every keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) resolveOutputFolder(panel);
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (ImGui::Button("...")) {
        const std::optional<std::string> folder =
            selectFolderDialog(state.services.fileDialogs, "Output Folder", panel.outputFolder.data());
        // A canceled dialog or an empty answer keeps the current folder.
        if (folder && !folder->empty()) setOutputFolder(panel, *folder);
    }
    Widgets::helpTooltip("Choose a folder");
}

// A word under a row about a choice that is gone, in the dim text colour.
void drawNotice(const std::string& text) {
    if (text.empty()) return;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

void drawSourceCombo(BatchPanel& panel, AppState& state, const PresetStore& presets) {
    Widgets::labelColumn(trLabel("Settings"), "What each image gets.", false, nullptr);
    // "Current settings" can be picked only while the document has an active texture.
    const bool hasTexture = activeTextureEntry(state.document) != nullptr;
    const int chosenPreset = chosenPresetIndex(panel, presets);
    // Current shows its label; otherwise a chosen preset (index 0 or above) shows its name, else
    // "Defaults".
    const char* preview = panel.settingsSource == BatchSettingsSource::Current ? tr("Current settings")
                          : chosenPreset >= 0 ? presets.presets[size_t(chosenPreset)].name.c_str()
                                              : tr("Defaults");
    if (Widgets::beginComboFrame("##batchsource", preview)) {
        ImGui::BeginDisabled(!hasTexture);
        if (ImGui::Selectable(tr("Current settings"), panel.settingsSource == BatchSettingsSource::Current))
            chooseSource(panel, BatchSettingsSource::Current);
        ImGui::EndDisabled();
        if (!hasTexture && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            Widgets::tooltipText(tr("Open an image first."));
        if (ImGui::Selectable(tr("Defaults"), panel.settingsSource == BatchSettingsSource::Defaults))
            chooseSource(panel, BatchSettingsSource::Defaults);
        for (int i = 0; i < int(presets.presets.size()); ++i) {
            ImGui::PushID(i);
            if (ImGui::Selectable(Widgets::nameItemLabel(presets.presets[size_t(i)].name).c_str(), chosenPreset == i))
                choosePreset(panel, presets, i);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    Widgets::helpTooltip("What each image gets.");
    drawNotice(sourceNotice(panel));
}

void drawSettings(BatchPanel& panel, Application& app) {
    AppState& state = app.state;
    // Renames are followed and the source is settled before the combo, so the combo shows current
    // names and a valid source this frame.
    followRenames(panel, app.presetStore, app.paletteLibrary);
    settleSettingsSource(panel, state.document, app.presetStore);
    drawSourceCombo(panel, state, app.presetStore);
    // The range is 0 to 32, and 0 is labelled Auto.
    Widgets::sliderRow("Pixel size", panel.pixelSize, 0, 32, 0, panel.pixelSize == 0 ? "Auto" : "%d",
                       "Auto takes it from the settings, or from each image's long side.");
    int chosenPalette = -1;
    if (BatchPaletteCombo::draw("##batchpalette", panel.paletteId, app.paletteLibrary, "From settings", chosenPalette))
        choosePalette(panel, app.paletteLibrary, chosenPalette);
    drawNotice(paletteNotice(panel, app.paletteLibrary));
    static const char* const sizes[] = {"Output", "Source"};
    // Any size other than Source shows as Output, and picking Output stores Native.
    int sizeChoice = panel.exportSize != ExportSize::Source ? 0 : 1;
    if (Widgets::comboRow("Size", sizeChoice, sizes, 2,
                          "Output keeps one pixel per block. Source keeps the original size."))
        panel.exportSize = sizeChoice == 0 ? ExportSize::Native : ExportSize::Source;
    static const char* const scales[] = {"1x", "2x", "4x", "8x"};
    // 8 maps to 3, 4 to 2, 2 to 1, and any other value to 0. A choice is written back as 1 <<
    // choice, so index 2 stores 4.
    int scaleChoice = panel.scale == 8 ? 3 : panel.scale == 4 ? 2 : panel.scale == 2 ? 1 : 0;
    if (Widgets::comboRow("Scale", scaleChoice, scales, 4, nullptr)) panel.scale = 1 << scaleChoice;
    Widgets::choiceRow("Format", panel.format, ExportFormats::all(),
                       "Indexed PNG and TIM need 256 colors or fewer. Aseprite turns to RGBA above that.");
    // The Palette file row appears only for formats other than PNG.
    if (panel.format != ExportFormat::Png) {
        Widgets::choiceRow("Palette file", panel.paletteFile, PaletteFileKinds::all(), "Written beside each image.");
    }
    Widgets::labelColumn(trLabel("File names"), nullptr, false, nullptr);
    ImGui::SetNextItemWidth(-1.0f);
    NameTemplateEditor::draw(panel.nameTemplate, state.document, documentSettingsRefs(state), &app.undoHistory,
                             nullptr);
    // Disabled when the document's export name template is set or when an atlas is written.
    const bool suffixDisabled = !state.exportOptions.nameTemplate.empty() || panel.atlas;
    ImGui::BeginDisabled(suffixDisabled);
    Widgets::labelColumn(trLabel("Suffix"), "Added to each file name.", false, nullptr);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##batchsuffix", panel.suffix.data(), panel.suffix.size());
    Widgets::helpTooltip("Added to each file name.");
    ImGui::EndDisabled();
    Widgets::labelColumn(trLabel("One atlas"), "All images in atlas.png with a TexturePacker JSON.", false, nullptr);
    Widgets::styledCheckbox("##batchatlas", panel.atlas);
    Widgets::helpTooltip("All images in atlas.png with a TexturePacker JSON.");
    if (panel.atlas) {
        // Padding ranges from 0 to 16 and Extrude from 0 to 8.
        Widgets::sliderRow("Padding", panel.atlasPadding, 0, 16, 1, "%d", nullptr);
        Widgets::sliderRow("Extrude", panel.atlasExtrude, 0, 8, 0, "%d",
                           "Repeats edge pixels so filtering can't bleed.");
    }
}

// What the batch options are made from besides the window.
BatchSourceRefs batchSources(const Application& app) {
    return {app.state.document, app.state.exportOptions, app.paletteLibrary, app.presetStore};
}

void copyCommand(BatchPanel& panel, Application& app) {
    // An empty text means nothing is copied; commandText is given the status line for that case.
    const std::string text = commandText(panel, batchSources(app), app.state.status, programPath());
    if (text.empty()) return;
    ImGui::SetClipboardText(text.c_str());
    setStatus(app.state.status, tr("Command copied."), StatusKind::Success);
}

void drawRunRow(BatchPanel& panel, Application& app) {
    if (hasJob(panel)) {
        const BatchRunner::Progress now = progress(panel);
        // With index 2 of 5 the label reads "3 of 5", and a count below 1 shows 0 as the current
        // item. The text is capped at 95 characters.
        const std::string label = formatText("%d of %d", now.count < 1 ? 0 : now.index + 1, now.count).substr(0, 95);
        ImGui::ProgressBar(progressFraction(now), ImVec2(-1.0f, 0.0f), label.c_str());
        // Once a cancel is requested, only the notice is shown, with no Cancel button or file
        // name.
        if (cancelRequested(panel)) {
            ImGui::TextUnformatted(tr("Stopping after this file."));
            return;
        }
        if (ImGui::Button(trLabel("Cancel"))) requestCancel(panel);
        if (!now.input.empty()) {
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            Widgets::truncatedText(displayName(now.input).c_str(), ImGui::GetContentRegionAvail().x);
        }
        return;
    }
    // A non-null reason disables both Process and Copy Command. The tooltip attaches to the last
    // item, Copy Command.
    const char* reason = blockReason(panel);
    ImGui::BeginDisabled(reason != nullptr);
    if (Widgets::accentButton("Process")) process(panel, batchSources(app), app.state.status, app.state.prompts);
    ImGui::SameLine();
    if (ImGui::Button(trLabel("Copy Command"))) copyCommand(panel, app);
    ImGui::EndDisabled();
    if (reason && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Widgets::tooltipText(tr(reason));
}

void drawResult(BatchPanel& panel, AppState& state) {
    if (!panel.hasResult) return;
    ImGui::Separator();
    const BatchRunner::Result& result = panel.result;
    // An error message replaces the counts, the folder link and the error list.
    if (!result.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", result.error.c_str());
        ImGui::PopStyleColor();
        return;
    }
    const std::string line = result.canceled
                                 ? formatText("Saved %d, failed %d, canceled", result.saved, result.failed)
                                 : formatText("Saved %d, failed %d", result.saved, result.failed);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(line.c_str());
    // "Show folder" appears only when at least one file was saved; it opens lastOutputFolder.
    if (result.saved > 0) {
        ImGui::SameLine();
        if (Widgets::linkButton("Show folder")) openInShell(state.status, panel.lastOutputFolder);
    }
    if (result.errors.empty()) return;
    // 90 units high, matching the amount bottomReserve adds for this list.
    if (ImGui::BeginChild("##batcherrors", ImVec2(0.0f, units(90.0f)), true)) {
        ImGui::PushTextWrapPos(0.0f);
        for (const std::string& error : result.errors) ImGui::TextUnformatted(error.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
}

// h is one framed line plus spacing. A running job reserves the progress bar and the Cancel row.
// With no job and no result, only the Process row is reserved. A result adds its line, plus the
// error box when there are errors.
float bottomReserve(const BatchPanel& panel) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float s = style.ItemSpacing.y;
    const float h = 2.0f * style.FramePadding.y + ImGui::GetFontSize() + s;
    if (hasJob(panel)) return 2.0f * h + s;
    if (!panel.hasResult) return h + s;
    float reserve = 2.0f * (h + s);
    if (!panel.result.errors.empty()) reserve += units(90.0f) + s;
    return reserve;
}

}  // namespace

void draw(BatchPanel& panel, Application& app) {
    AppState& state = app.state;
    // Hooks are installed in every frame where isBatchRunning is empty.
    if (!state.services.isBatchRunning) installHooks(panel, app);
    // The job is polled before the open check, so it is still followed while the window is closed.
    pollJob(panel, state.status);
    takeInbox(panel, state.requests);
    NameTemplateEditor::commitIfNotDrawn(panel.nameTemplate, state.document, documentSettingsRefs(state),
                                         &app.undoHistory, ImGui::GetFrameCount() - 1);
    if (!state.windows.batchOpen) return;
    Widgets::setNextWindowDefaultRect(460.0f, 570.0f);
    const bool shown = ImGui::Begin(trLabel("Batch###Batch"), &state.windows.batchOpen);
    if (shown) {
        const bool running = hasJob(panel);
        // The options child gets the space left after the bottom reserve, but never less than 1
        // pixel.
        const float optionsHeight = std::max(1.0f, ImGui::GetContentRegionAvail().y - bottomReserve(panel));
        if (ImGui::BeginChild("##batchoptions", ImVec2(0.0f, optionsHeight), false)) {
            // All options are disabled while a job exists.
            ImGui::BeginDisabled(running);
            drawInputs(panel, state);
            drawOutputFolder(panel, state);
            drawSettings(panel, app);
            ImGui::EndDisabled();
        }
        ImGui::EndChild();
        drawRunRow(panel, app);
        drawResult(panel, state);
    }
    ImGui::End();
}

bool busy(const BatchPanel& panel) { return hasJob(panel); }

void shutdown(BatchPanel& panel) {
    // When beginShutdown returns false nothing more is done; otherwise the window is hidden before
    // the blocking wait for the job.
    if (!beginShutdown(panel)) return;
    Window::hide();
    waitForJob(panel);
}

void installHooks(BatchPanel& panel, Application& app) {
    // Both lambdas capture panel by reference, so the panel must outlive every use of these
    // services.
    app.state.services.isBatchRunning = [&panel]() { return isRunning(panel); };
    app.state.services.cancelBatch = [&panel]() { requestCancel(panel); };
}

}  // namespace BatchWindow
