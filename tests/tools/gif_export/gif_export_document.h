// A document of one still texture whose processed result is its source, with
// the GIF Export window's state, the palette library and undo history its
// functions are given, and background exports, for the window's headless
// tests.
#pragma once

#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "support/test_images.h"
#include "tools/gif_export/gif_export_panel.h"

struct GifExportDocument {
    AppState state;
    PaletteLibrary library;
    UndoHistory history;
    GifExportPanelState panel;

    explicit GifExportDocument(int width = 16, int height = 16) {
        auto texture = std::make_unique<TextureEntry>();
        texture->name = "hero.png";
        // Four opaque quarters across, so no cell of a 4 x 1 slice is empty.
        TestImage image = TestImages::pattern(width, height);
        Image pixels = image.release();
        EXPECT_TRUE(adoptImage(texture->source, pixels));
        texture->processed.image = texture->source;
        texture->needsProcessing = false;
        state.document.textures.push_back(std::move(texture));
        state.document.activeTexture = 0;
        state.document.isImage = true;
        BackgroundExport::installHooks(state.exportJob, state.services);
    }
    ~GifExportDocument() {
        BackgroundExport::cancelAndWait(state.exportJob);
        GifExportPanel::shutdown(panel);
    }
    TextureEntry& texture() { return *state.document.textures[0]; }
    void waitForTask() {
        if (panel.cacheTask.valid()) panel.cacheTask.wait();
    }
};
