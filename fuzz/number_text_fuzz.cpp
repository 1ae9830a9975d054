// TextToNumber and NumberText. For any text, or any double given by its bits
// (input 0xFF followed by 8 bytes):
// - a plain decimal text converts exactly as the C library's strtod does;
// - NumberText with 7 and 15 digits has the documented form, reads back
//   within the precision of its digits, and writing the value read back
//   gives the same text again (what a load-save-load of a data file needs),
//   or, for seven digits where floats lie further apart than the last digit,
//   a neighbouring text that then stays;
// - RoundToInt32 rounds to the nearest whole number, halves to even.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"
#include "fuzz_support.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

std::string Show(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// True for [ \t\n]*[+-]?(digits[.digits]|.digits)([EeDd][+-]?digits)? with an
// exponent of at most 5 digits (the converter stops counting beyond that).
bool PlainDecimal(std::string_view t, std::string& forStrtod) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
  size_t start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  forStrtod.assign(t.substr(start, i - start));
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    forStrtod += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) forStrtod += t[i++];
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) forStrtod += t[i++], ++expDigits;
    if (expDigits == 0 || expDigits > 5) return false;
  }
  return i == t.size();
}

bool AllDigits(std::string_view s) {
  for (char ch : s)
    if (!IsDigit(ch)) return false;
  return true;
}

// The digits part of NumberText, one of: "0"; whole digits (at most
// `precision`, the first not 0); digits, a point and digits; a point, zeros
// and digits; d[.ddd]E+n or E-n. At most `precision` significant digits, no
// zero at the end of a fraction, none before the point of a value below 1.
bool WellFormed(std::string_view d, int precision) {
  if (d == "0") return true;
  if (d.empty()) return false;
  const size_t p = static_cast<size_t>(precision);
  const size_t e = d.find('E');
  if (e != std::string_view::npos) {
    std::string_view m = d.substr(0, e), x = d.substr(e + 1);
    if (x.size() < 2 || (x[0] != '+' && x[0] != '-') || x[1] == '0' || !AllDigits(x.substr(1))) return false;
    if (m.empty() || m[0] < '1' || m[0] > '9') return false;
    if (m.size() == 1) return true;
    return m.size() >= 3 && m[1] == '.' && AllDigits(m.substr(2)) && m.back() != '0' && m.size() - 1 <= p;
  }
  const size_t point = d.find('.');
  if (point == std::string_view::npos) return d[0] != '0' && AllDigits(d) && d.size() <= p;
  std::string_view whole = d.substr(0, point), fraction = d.substr(point + 1);
  if (fraction.empty() || !AllDigits(whole) || !AllDigits(fraction) || fraction.back() == '0') return false;
  if (!whole.empty()) return whole[0] != '0' && whole.size() + fraction.size() <= p;
  return fraction.size() <= p;
}

void CheckNumberText(double v, int precision) {
  const std::string t = NumberText(v, precision);
  const std::string where = "NumberText(" + Show(v) + ", " + std::to_string(precision) + ") = \"" + t + "\"";
  Check(t.size() >= 3 && t.back() == ' ', where + ": no trailing blank");
  // A value shown as 0 has no minus sign.
  Check(t[0] == (v < 0 && t.substr(1) != "0 " ? '-' : ' '), where + ": wrong sign position");
  Check(WellFormed(std::string_view(t).substr(1, t.size() - 2), precision), where + ": malformed digits");

  const double y = TextToNumber(t);
  const bool single = precision <= SingleDigits;
  if (std::isnan(v)) {
    Check(y == 0, where + " does not read back as 0");
  } else if (std::isinf(v)) {
    double largest = single ? 3.402823e38 : 1.79769313486231e308;
    Check(y == (v < 0 ? -largest : largest), where + " does not read back as the largest value");
  } else {
    // Single-precision values are written as the float they are held in.
    const bool asFloat = single && std::fabs(v) <= FLT_MAX;
    const double ref = asFloat ? static_cast<double>(static_cast<float>(v)) : v;
    const double relative = single ? 6e-7 : 6e-15;
    const double absolute = asFloat ? 1e-45 : 5e-324;
    Check(std::isfinite(y), where + " reads back as " + Show(y));
    Check(std::fabs(y - ref) <= relative * std::fabs(ref) + absolute, where + " reads back as " + Show(y));
  }
  const std::string again = NumberText(y, precision);
  if (again != t && single && std::isfinite(v) && !std::isnan(v)) {
    // Seven digits round the exact value of the float. Where floats lie
    // further apart than the last of seven digits (just below 10^10 or 10^28,
    // say), the float nearest to a text may round to the neighbouring text;
    // that text is then written again unchanged, so a second save keeps it.
    const float g = std::fabs(ToSingle(y));
    const double spacing = std::max(static_cast<double>(std::nextafter(g, INFINITY)) - g,
                                    g - static_cast<double>(std::nextafter(g, 0.0f)));
    const double unit = std::pow(10.0, std::floor(std::log10(static_cast<double>(g))) - 6);
    Check(spacing > unit, where + " reads back as " + Show(y) + ", written again as \"" + again + "\"");
    const std::string third = NumberText(TextToNumber(again), precision);
    Check(third == again, where + " is written again as \"" + again + "\", then as \"" + third + "\"");
    return;
  }
  Check(again == t, where + " reads back as " + Show(y) + ", written again as \"" + again + "\"");
}

void CheckRound(double v) {
  const int r = RoundToInt32(v);
  if (std::isnan(v)) {
    Check(r == 0, "RoundToInt32(NaN) is not 0");
    return;
  }
  if (v >= INT_MAX) {
    Check(r == INT_MAX, "RoundToInt32(" + Show(v) + ") is not clamped");
  } else if (v <= INT_MIN) {
    Check(r == INT_MIN, "RoundToInt32(" + Show(v) + ") is not clamped");
  } else {
    const double diff = static_cast<double>(r) - v;
    Check(std::fabs(diff) <= 0.5, "RoundToInt32(" + Show(v) + ") = " + std::to_string(r));
    if (std::fabs(diff) == 0.5) Check(r % 2 == 0, "RoundToInt32(" + Show(v) + ") does not round a half to even");
  }
  (void)ToSingle(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double v;
  if (size == 9 && data[0] == 0xFF) {
    std::memcpy(&v, data + 1, sizeof v);
  } else {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    v = TextToNumber(text);
    std::string plain;
    if (PlainDecimal(text, plain)) {
      const double expected = std::strtod(plain.c_str(), nullptr);
      // Below the normal range the converter may give zero instead of a
      // subnormal value; no value the system keeps is that small.
      const bool tiny = std::fabs(expected) < DBL_MIN;
      Check(std::memcmp(&v, &expected, sizeof v) == 0 || (tiny && (v == 0 || v == expected)),
            "TextToNumber(\"" + plain + "\") = " + Show(v) + ", strtod gives " + Show(expected));
    }
  }
  CheckNumberText(v, SingleDigits);
  CheckNumberText(v, StatDigits);
  CheckRound(v);
  return 0;
}
