#pragma once
// Code page 437 as the terminal shows it: every byte of a cell has exactly one
// printable glyph, so no data byte ever reaches the terminal as a control.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// The Unicode character a CP437 byte is drawn as: 0x00 as a blank, 0x01-0x1F
// and 0x7F as their graphic symbols, 0x80-0xFF as the code page has them
// (0xFF is the no-break space, also a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte a typed Unicode character stands for, if the code page has
// it. The blank gives 0x20 (never 0x00); control characters give nothing.
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);

// The letter of the VT100 line-drawing set that draws a CP437 line, block
// or symbol byte ('q' for a horizontal line), or 0 where none fits.
char LineDrawingLetter(uint8_t byte);

// A data file's text as UTF-8, every byte as the character the code page
// shows for it, except byte 0: shown as a blank, it is written U+0000 so
// that it stays apart from the blank. Cp437TextFromUtf8 gives the bytes back.
std::string Cp437TextToUtf8(std::string_view bytes);

// UTF-8 text as code page 437 bytes (U+0000 as byte 0). Text that is not
// UTF-8, or holds a character the code page lacks, gives nothing, with
// `problem` saying which character it is and where.
std::optional<std::string> Cp437TextFromUtf8(std::string_view utf8, std::string& problem);

}  // namespace velk
