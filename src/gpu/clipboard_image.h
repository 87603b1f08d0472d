// Images on the X11 clipboard (the CLIPBOARD selection, target image/png),
// on connections of our own so background tasks can use them while the
// window runs. Reading follows INCR transfers; owning the clipboard runs a
// small server thread that hands the PNG to whoever asks (INCR for large
// images) until another program takes the clipboard over.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ClipboardImage {

// The PNG offered on the clipboard; nullopt when none is offered (text
// only, empty clipboard, no display) or the owner does not answer within
// `timeoutSeconds`.
std::optional<std::vector<uint8_t>> readPng(double timeoutSeconds = 1.2);

// Takes the clipboard with `png` offered as image/png; false when there is
// no display or the ownership could not be taken.
bool writePng(std::vector<uint8_t> png);

// Stops serving (the clipboard is given up); at program end.
void shutdown();

}  // namespace ClipboardImage
