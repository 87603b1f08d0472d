// The program's frame with the tool windows drawn in it as main draws them,
// and shut down at the end as the program shuts them down.
#pragma once

#include "gpu/window.h"
#include "tools/tool_windows.h"
#include "ui/program_frame.h"

class ToolWindowsProgram : public ProgramFrameTest {
protected:
    void SetUp() override {
        ProgramFrameTest::SetUp();
        drawTools = [this](Application& a, const MainUi::ToolFrame& frame) { ToolWindowsUi::draw(tools, a, frame); };
    }
    void TearDown() override {
        if (inPrivateDisplayChild() && Window::isOpen()) ToolWindowsUi::shutdown(tools, app, panels.modelView);
        ProgramFrameTest::TearDown();
    }

    ToolWindows tools;
};
