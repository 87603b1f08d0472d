// Helpers shared by the widget kit's files; not for other windows.
#pragma once

namespace Widgets {

// One 18-px unit at the current font size.
float unit();
// 2 x frame padding y + font size.
float frameLineHeight();
// The last item has been hovered (also when disabled) for `seconds`.
bool hoveredAfter(float seconds);

}  // namespace Widgets
