#pragma once
// Numbers as text: the one form every number takes on screen and in files,
// and the conversion of typed or stored text back to a number.
#include <string>
#include <string_view>

namespace velk {

// Significant digits: 7 for single-precision values, 15 for the 32-bit
// player statistics.
constexpr int SingleDigits = 7;
constexpr int StatDigits = 15;

// Sign position (blank or "-"), the digits rounded to `digits` significant
// digits (plain or exponent form), one trailing blank: 15 -> " 15 ".
std::string NumberText(double value, int digits);

// Leading blanks, tabs and line feeds skipped; optional sign, digits with at
// most one point, optional exponent (E or D); "&H", "&O"/"&Q", "&B" for based
// numbers. Stops at the first byte that does not fit; no digits give 0.
double TextToNumber(std::string_view text);

// The nearest single-precision value, in which the game keeps its settings
// and monster values; beyond the single range an infinity (a defined
// conversion, unlike a plain cast).
float ToSingle(double value);

// Rounds to the nearest whole number, halves to the even neighbour, and
// clamps into the signed 32-bit range.
int RoundToInt32(double value);

}  // namespace velk
