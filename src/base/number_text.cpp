#include "base/number_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velk {

namespace {

// The decimal digits of |value| without leading zeros and k, the number of
// digits before the decimal point: value = 0.digits * 10^k.
struct Decimal {
  std::string digits;
  int k = 0;
};

// `significant` digits of the value, correctly rounded.
Decimal DecimalDigits(double value, int significant) {
  char text[800];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, significant - 1);
  std::string_view form(text, static_cast<size_t>(result.ptr - text));  // d[.ddd]e±xx
  size_t e = form.find('e');
  Decimal out;
  for (char ch : form.substr(0, e))
    if (ch != '.') out.digits.push_back(ch);
  out.k = std::atoi(std::string(form.substr(e + 1)).c_str()) + 1;
  return out;
}

// The decimal digits of the value, enough of them that rounding to the
// shown precision gives what rounding the exact value gives: the digits are
// rounded once, never from an already rounded shorter form. Values printed
// with single precision are taken as the float they are stored in: 0.1f is
// 0.100000001490116..., which rounds to "1" with k 0.
Decimal ExactEnoughDecimal(double magnitude, int precision) {
  if (precision <= SingleDigits && magnitude <= FLT_MAX) magnitude = static_cast<float>(magnitude);
  if (magnitude < 0x1p53 && magnitude == std::floor(magnitude)) {
    // Whole numbers, the common case (every player statistic): their digits
    // are exact as they stand.
    char text[20];
    auto result = std::to_chars(text, text + sizeof text, static_cast<uint64_t>(magnitude));
    Decimal whole;
    whole.digits.assign(text, result.ptr);
    whole.k = static_cast<int>(whole.digits.size());
    return whole;
  }
  // Correctly rounded to 30 digits, these decide the rounding at `precision`
  // digits except when they continue with exactly 5 and zeros; then the
  // exact expansion (at most 767 significant digits) decides.
  Decimal d = DecimalDigits(magnitude, 30);
  const std::string_view rest =
      std::string_view(d.digits).substr(std::min(d.digits.size(), static_cast<size_t>(precision)));
  if (!rest.empty() && rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos)
    d = DecimalDigits(magnitude, 780);
  return d;
}

// Keeps `precision` significant digits, a following digit of 5 or more
// rounding up (unless `mayRoundUp` is false), then drops trailing zeros.
void RoundDigits(Decimal& d, int precision, bool mayRoundUp = true) {
  if (static_cast<int>(d.digits.size()) > precision) {
    bool up = mayRoundUp && d.digits[static_cast<size_t>(precision)] >= '5';
    d.digits.resize(static_cast<size_t>(precision));
    if (up) {
      int i = precision - 1;
      for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i) d.digits[static_cast<size_t>(i)] = '0';
      if (i >= 0) {
        ++d.digits[static_cast<size_t>(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        d.digits.pop_back();
        ++d.k;
      }
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// True when 0.digits * 10^k is larger than the largest double.
bool BeyondDouble(const Decimal& d) {
  const std::string text = "." + d.digits + "e" + std::to_string(d.k);
  double value = 0;
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range;
}

std::string ExponentForm(const std::string& digits, char sign, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) {
    text += '.';
    text.append(digits, 1);
  }
  text += 'E';
  text += sign;
  text += std::to_string(exponent);
  return text;
}

std::string Digits(double magnitude, int precision) {
  if (magnitude == 0) return "0";
  const Decimal exact = ExactEnoughDecimal(magnitude, precision);
  Decimal d = exact;
  RoundDigits(d, precision);
  if (d.k > DBL_MAX_10_EXP && BeyondDouble(d)) {
    // Rounded up past the largest double, the text would read back as an
    // infinity; cut the digits instead.
    d = exact;
    RoundDigits(d, precision, false);
  }
  const int s = static_cast<int>(d.digits.size());
  const int k = d.k;
  if (k >= s) {
    if (k <= precision) return d.digits + std::string(static_cast<size_t>(k - s), '0');
    return ExponentForm(d.digits, '+', k - 1);
  }
  const int f = s - k;
  if (f > precision) return ExponentForm(d.digits, '-', f - s + 1);
  if (k > 0) return d.digits.substr(0, static_cast<size_t>(k)) + "." + d.digits.substr(static_cast<size_t>(k));
  return "." + std::string(static_cast<size_t>(-k), '0') + d.digits;
}

bool IsDigitOfBase(char ch, int base, int& value) {
  if (ch >= '0' && ch <= '9') {
    value = ch - '0';
  } else if (ch >= 'a' && ch <= 'f') {
    value = ch - 'a' + 10;
  } else if (ch >= 'A' && ch <= 'F') {
    value = ch - 'A' + 10;
  } else {
    return false;
  }
  return value < base;
}

// "&H1F", "&O17", "&Q17", "&B101" and "&17" (octal, the classic reading of a
// bare "&"). The value is the plain, non-negative number the digits spell;
// no word-size wrap-around is applied.
double BasedNumber(std::string_view text) {
  size_t i = 1;
  int base = 8;
  if (i < text.size()) {
    switch (text[i]) {
      case 'H':
      case 'h':
        base = 16;
        ++i;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        base = 8;
        ++i;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++i;
        break;
      default:
        break;
    }
  }
  double value = 0;
  int digit = 0;
  for (; i < text.size() && IsDigitOfBase(text[i], base, digit); ++i) value = value * base + digit;
  return value;
}

}  // namespace

std::string NumberText(double value, int digits) {
  // No value the system stores is infinite or NaN; should one arise, it is
  // written as the largest finite value of its precision (or 0), so the
  // file still reads back as numbers.
  double magnitude = std::fabs(value);
  if (std::isnan(value)) magnitude = 0;
  // (Rounded down, so the text itself does not overflow when read back.)
  if (std::isinf(value)) magnitude = digits <= SingleDigits ? 3.402823e38 : 1.79769313486231e308;
  const std::string shown = Digits(magnitude, digits);
  // A negative value too small for the precision shows as 0, and 0 has no
  // minus sign.
  std::string text(1, value < 0 && shown != "0" ? '-' : ' ');
  text += shown;
  text += ' ';
  return text;
}

double TextToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text[0] == '&') return BasedNumber(text);

  bool negative = false;
  i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Plain digits, the form of nearly every number in the files: exact as
  // they stand (15 digits fit a double), without the general conversion.
  if (text.size() - i <= 15 && i < text.size() && text.find_first_not_of("0123456789", i) == std::string_view::npos) {
    double value = 0;
    for (; i < text.size(); ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
  }
  std::string mantissa;
  bool point = false;
  bool anyDigit = false;
  int intDigits = 0;
  for (; i < text.size(); ++i) {
    char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      mantissa += ch;
      anyDigit = true;
      if (!point) ++intDigits;
    } else if (ch == '.' && !point) {
      mantissa += ch;
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;

  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }

  std::string form = mantissa + "e" + std::to_string(exponent);
  double value = 0;
  auto [ptr, ec] = std::from_chars(form.data(), form.data() + form.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Too large gives infinity, too small zero; the first significant digit
    // tells which.
    long scale = exponent + intDigits;
    for (char ch : mantissa) {
      if (ch == '.') continue;
      --scale;
      if (ch != '0') break;
    }
    value = scale > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

int RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  double below = std::floor(value);
  double rest = value - below;
  double whole = below;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0)) whole = below + 1;
  return static_cast<int>(whole);
}

float ToSingle(double value) {
  // From FLT_MAX plus half a step on, the nearest single value is an infinity.
  constexpr double Overflow = 0x1.ffffffp127;
  if (value >= Overflow) return INFINITY;
  if (value <= -Overflow) return -INFINITY;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace velk
