// The UI fonts: a regular font (the atlas's default) and a medium-weight
// heading font, both 18 pixels at UI scale 1, each with the language-names
// font and, for Chinese and Japanese, a language font from "assets/fonts/"
// merged in. This UI layer has no glyphs loaded on demand, so the atlas is
// built for the glyph ranges the active language needs (the built-in
// coverage, the language names and every character of the language's
// translations) and rebuilt between frames when they change.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

struct ImFont;

namespace UiFonts {

constexpr size_t maxFontFileBytes = 32u * 1024u * 1024u;

// "assets/fonts/" + id + ".ttf".
std::string fontFilePath(const std::string& id);

// True when `bytes` is a single font whose table directory lies inside the
// data: TrueType (00 01 00 00 or "true") or "OTTO", at least one table, each
// table's offset + length within the size. Collections are refused.
bool isUsableFontFile(std::string_view bytes);

// True when the font `id` is cached or its file could be read (1 byte to
// 32 MiB) and passes isUsableFontFile; the bytes then stay cached for the
// run. Only "noto-sc" and "noto-jp" are ever asked for.
bool loadFontFile(const std::string& id);

// The characters of `text` (UTF-8) outside the coverage of the built-in
// fonts, added to `into`. Malformed bytes are skipped.
void collectExtraCodepoints(std::string_view text, std::set<uint32_t>& into);

// Start-up: the atlas holds the two UI fonts with only the language names
// merged; no language font.
void buildUiFonts();

// Rebuilds the atlas when the language font or the extra characters differ
// from the current ones (no-op otherwise) and recreates the font texture
// when the renderer is up. `fontId` must be loaded (loadFontFile) or empty.
void useLanguageFonts(const std::string& fontId, const std::set<uint32_t>& extraCodepoints);

// The id of the language font merged into the current fonts; empty for none.
const std::string& currentFontId();

// The current heading font (null before buildUiFonts).
ImFont* headingFont();

}  // namespace UiFonts
