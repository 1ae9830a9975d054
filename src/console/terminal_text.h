#pragma once
// Text from outside the program (file and directory names, the environment)
// on a line of its own output, such as standard error once the terminal is
// given back. The screen draws every byte as a glyph; here no control byte,
// and no byte the terminal's character set cannot take, ever reaches the
// terminal either: such a byte is written as \xHH and a backslash as \\, so
// the line stays visible and tells every name apart.
#include <string>
#include <string_view>

namespace velk {

// The length of the valid multi-byte UTF-8 character at the start of `text`
// (shortest form, no surrogates, at most U+10FFFF), with the character in
// `ch`; 0 for anything else, a single byte included.
size_t Utf8Length(std::string_view text, char32_t& ch);

// The UTF-8 bytes of a character.
std::string Utf8Of(char32_t ch);

// `utf8`: the terminal takes UTF-8, so valid UTF-8 characters other than
// the C1 controls (U+0080-U+009F) pass as they are; otherwise every byte
// above 0x7E is written as \xHH.
std::string EscapedForTerminal(std::string_view text, bool utf8);

// The same for the character set of the locale in effect.
std::string EscapedForTerminal(std::string_view text);

}  // namespace velk
