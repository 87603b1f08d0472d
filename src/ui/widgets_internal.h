// Helpers shared by the widget kit's files; not for other windows.
#pragma once

namespace Widgets {

// 2 x frame padding y + font size.
float frameLineHeight();
// The last item has been hovered (also when disabled) for `seconds`.
bool hoveredAfter(float seconds);

}  // namespace Widgets
