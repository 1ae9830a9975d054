#pragma once
// Code page 437 as the terminal shows it: every byte of a cell has exactly one
// printable glyph, so no data byte ever reaches the terminal as a control.
#include <cstdint>
#include <optional>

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

}  // namespace velk
