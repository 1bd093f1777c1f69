/*
 * Checks number texts under two decimal separators, and a separate rounding to whole numbers. The
 * separator is shared state, so a guard sets it for one check and puts the dot back.
 */
#include <gtest/gtest.h>

#include "engine/math/NumberText.hpp"

using namespace zl;

namespace {
// The destructor sets a dot, not the separator it found, so guards must not be nested.
struct SeparatorGuard {
  explicit SeparatorGuard(const std::string& s) { NumberFormat::setDecimalSeparator(s); }
  ~SeparatorGuard() { NumberFormat::setDecimalSeparator("."); }
};
}  // namespace

TEST(NumberText, FixedAndGeneralForms) {
  struct Case {
    double v;
    const char* fmt;
    const char* dot;
    const char* comma;
  };
  // Ties go away from zero here (2.5 gives 3), and -0.04 loses its sign once it rounds to zero.
  const Case cases[] = {
      {12.345, "F0", "12", "12"},    {12.345, "F1", "12.3", "12,3"},
      {-0.04, "F1", "0.0", "0,0"},   {1750, "F2", "1750.00", "1750,00"},
      {2.5, "F0", "3", "3"},         {0.1f, "G", "0.1", "0,1"},
      {10, "G", "10", "10"},         {1e-5f, "G", "1E-05", "1E-05"},
      {-3.75, "F1", "-3.8", "-3,8"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(formatNumber(c.v, c.fmt), c.dot) << c.v << " " << c.fmt;
    SeparatorGuard g(",");
    EXPECT_EQ(formatNumber(c.v, c.fmt), c.comma) << c.v << " " << c.fmt;
  }
}

TEST(NumberText, WholeNumberRoundingGoesToEven) {
  // Unlike "F0", a tie goes to the even neighbour: 12.5 gives 12, 13.5 gives 14.
  const std::pair<double, double> cases[] = {{12.5, 12}, {13.5, 14}, {-2.5, -2}, {0.5, 0}, {2.51, 3}, {59.49, 59}};
  for (auto [v, want] : cases) EXPECT_EQ(roundHalfEven(v), want) << v;
}
