// Both notations start from the shortest scientific form that std::to_chars guarantees to read
// back exactly (for example "3.0000001192092896e-01"); its digits and exponent are then laid out
// again.

#include "settings/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tavel {
namespace {

// value = (negative ? -1 : 1) × 0.d1d2d3… × 10^point
struct Decimal {
  bool negative = false;
  // These are the significant digits with the sign and the point removed. Zero prints as "0e+00",
  // so 0.0 becomes digits "0" with point 1, which prints as 0.0.
  std::string digits;
  int point = 0;
};

template <typename Float>
Decimal shortest_decimal(Float value) {
  // The longest shortest form of a double, such as "-2.2250738585072014e-308", is 24 characters.
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  Decimal decimal;
  std::size_t pos = 0;
  if (text[pos] == '-') {
    decimal.negative = true;
    ++pos;
  }
  const std::size_t e = text.find('e');
  for (; pos < e; ++pos) {
    if (text[pos] != '.') decimal.digits += text[pos];
  }
  std::size_t exponent_start = e + 1;
  // std::from_chars rejects a leading plus sign but accepts a minus sign.
  if (text[exponent_start] == '+') ++exponent_start;
  int exponent = 0;
  std::from_chars(text.data() + exponent_start, text.data() + text.size(), exponent);
  // The scientific form d.ddd×10^e equals 0.dddd×10^(e+1). For example, "3.0000001192092896e-01"
  // gives digits "30000001192092896" and point 0.
  decimal.point = exponent + 1;
  return decimal;
}

std::string laid_out_plainly(const Decimal& d) {
  const int length = static_cast<int>(d.digits.size());
  std::string out = d.negative ? "-" : "";
  // 1e-7 has point -6, so six zeros follow "0." and the result is 0.0000001.
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
    out += ".0";
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

template <typename Float>
std::string json_text(Float value) {
  if (!std::isfinite(value)) return "null";
  const Decimal d = shortest_decimal(value);
  constexpr int kMaxPlainPoint = 16;
  constexpr int kLowestPlainPoint = -4;  // 0.00001 has its point at -4
  // 1e-5 (point -4) and 1e15 (point 16) stay plain. 1e-6 (point -5) and 1e16 (point 17) take an
  // exponent.
  if (d.point >= kLowestPlainPoint && d.point <= kMaxPlainPoint) return laid_out_plainly(d);
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  // The exponent is point - 1 again, and std::to_string writes no plus sign. So 1.5e-7 (digits
  // "15", point -6) prints as 1.5e-7.
  out += std::to_string(d.point - 1);
  return out;
}

}  // namespace

std::string plain_float_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return laid_out_plainly(shortest_decimal(value));
}

std::string json_float_text(double value) { return json_text(value); }
std::string json_float_text(float value) { return json_text(value); }

}  // namespace tavel
