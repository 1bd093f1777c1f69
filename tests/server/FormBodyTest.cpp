// Form decoding and the record a body describes: what is accepted, what is refused and why.
#include <gtest/gtest.h>

#include "server/FormBody.hpp"
#include "server/Record.hpp"

using namespace zephlan::server;

TEST(FormBody, DecodesEscapesPlusAndEveryByte) {
  auto f = FormBody::decode("a=%3d%3D&user%20Name=Zo%c3%ab+x&b=%00%ff%2B&c=&d=a=b");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].name, "a");
  EXPECT_EQ(f[0].value, "==");
  EXPECT_EQ(f[1].name, "user Name");
  EXPECT_EQ(f[1].value, "Zo\xc3\xab x");
  EXPECT_EQ(f[2].value, std::string("\0\xff+", 3));
  EXPECT_EQ(f[3].value, "");
  EXPECT_EQ(f[4].value, "a=b");  // only the first "=" splits
  EXPECT_EQ(f[1].raw, "user%20Name=Zo%c3%ab+x");
}

TEST(FormBody, RefusesWhatNoSenderWrites) {
  for (const char* body : {"", "a", "a=1&", "&a=1", "a=1&&b=2", "=1", "a=%zz", "a=%4", "a=%", "a%2=1"}) {
    SCOPED_TRACE(body);
    EXPECT_THROW(FormBody::decode(body), FormError);
  }
}

TEST(FormBody, RecordTakesEachFieldOnceInAnyOrderAndKeepsTheRest) {
  const std::string loading =
      "graphicSettings=graphics%3dmedium&userId=1&userName=A&platform=PC&store=none&versionNumber=0.1&x%20y=%2c";
  Record r = Record::fromForm(RecordKind::Loading, loading);
  EXPECT_EQ(r.values, (std::vector<std::string>{"1", "A", "PC", "none", "0.1", "graphics=medium"}));
  EXPECT_EQ(r.value("graphicSettings"), "graphics=medium");
  EXPECT_EQ(r.extra, "x%20y=%2c");

  EXPECT_THROW(Record::fromForm(RecordKind::Loading, "userId=1&userName=A&platform=PC&store=none&versionNumber=0.1"),
               FormError);                                                                // graphicSettings missing
  EXPECT_THROW(Record::fromForm(RecordKind::Loading, loading + "&userId=2"), FormError);  // given twice
  EXPECT_THROW(Record::fromForm(RecordKind::Flight, loading), FormError);  // a loading record is no flight
}

TEST(FormBody, DeviceNumbersInEitherDecimalFormat) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"12", 12},
               {"3.50", 3.5},
               {"3,50", 3.5},
               {"-0,25", -0.25},
               {"0", 0},
               {"1234567.89", 1234567.89},
               {"", std::nullopt},
               {"abc", std::nullopt},
               {"1.2.3", std::nullopt},
               {"1 000", std::nullopt},
               {"--1", std::nullopt},
               {".", std::nullopt},
               {"NaN", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parseDeviceNumber(c.text);
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.value);
    }
  }
}
