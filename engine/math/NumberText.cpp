#include "engine/math/NumberText.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace zl {

namespace {
std::string& separator() {
  static std::string sep = ".";
  return sep;
}
std::string localise(std::string s) {
  const std::string& sep = separator();
  if (sep == ".") return s;
  auto p = s.find('.');
  if (p != std::string::npos) s.replace(p, 1, sep);
  return s;
}
}  // namespace

void NumberFormat::setDecimalSeparator(std::string sep) { separator() = std::move(sep); }
const std::string& NumberFormat::decimalSeparator() { return separator(); }

void NumberFormat::useSystemLocale() {
  const char* was = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = was ? was : "C";
  if (std::setlocale(LC_NUMERIC, "")) {
    const lconv* lc = std::localeconv();
    if (lc && lc->decimal_point && *lc->decimal_point) separator() = lc->decimal_point;
  }
  // Keep the C library itself on "C" so parsing of data files never depends on the user's locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

double roundHalfEven(double v) { return std::nearbyint(v); }  // default rounding mode is to-nearest-even

std::string formatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
  double p = std::pow(10.0, decimals);
  double r = std::round(v * p) / p;  // halves away from zero, as fixed-point display does
  if (r == 0) r = 0;                 // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
  return localise(buf);
}

std::string formatGeneral(float v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  auto e = s.find('e');
  if (e != std::string::npos) {
    // 1e-05 style: upper-case E, sign and at least two exponent digits.
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    char sign = '+';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) {
      sign = ex[0];
      ex = ex.substr(1);
    }
    if (ex.size() < 2) ex = "0" + ex;
    s = mant + "E" + sign + ex;
  }
  return localise(s);
}

std::string formatNumber(double v, std::string_view f) {
  if (f.size() >= 2 && (f[0] == 'F' || f[0] == 'f')) return formatFixed(v, std::stoi(std::string(f.substr(1))));
  return formatGeneral(static_cast<float>(v));
}

}  // namespace zl
