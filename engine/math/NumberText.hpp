#pragma once
// Numbers as text in the user's number format: fixed-point "F0".."F9" and the shortest general form.
#include <string>
#include <string_view>

namespace zl {

class NumberFormat {
 public:
  static void setDecimalSeparator(std::string sep);  // "." or "," (tests set a comma locale this way)
  static const std::string& decimalSeparator();
  static void useSystemLocale();  // reads LC_NUMERIC of the environment
};

std::string formatFixed(double value, int decimals);              // "F<n>": halves away from zero, no grouping
std::string formatNumber(double value, std::string_view format);  // "F0", "F1", "F2", "" or "G" (shortest)
std::string formatGeneral(float value);                           // shortest text that reads back as the same float
double roundHalfEven(double value);                               // 12.5 -> 12, 13.5 -> 14

}  // namespace zl
