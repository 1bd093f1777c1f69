// The build's settings file: texts and numbers are read, anything else is an error naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/loop/Config.hpp"

using zl::Config;

namespace {
// The stream is a temporary, closed at the end of its statement, so the text is on disk before the
// caller opens the path.
std::string write(const std::string& name, const std::string& text) {
  auto path = (std::filesystem::path(::testing::TempDir()) / name).string();
  std::ofstream(path) << text;
  return path;
}
}  // namespace

TEST(Config, ReadsTextsAndNumbersAndLaterValuesWin) {
  Config c;
  c.set("server", "https://old.example");
  // The file is loaded after set(), so its server replaces the earlier one. The boolean is kept as
  // text, and the "comment" key is left out.
  c.loadFile(write("ok.json", R"({"comment": "x", "server": "https://a.example", "adSeconds": 4.5, "flag": true})"));
  EXPECT_EQ(c.get("server"), "https://a.example");
  EXPECT_DOUBLE_EQ(c.getNumber("adSeconds", 0), 4.5);
  EXPECT_EQ(c.get("flag"), "true");
  EXPECT_FALSE(c.has("comment"));
  EXPECT_EQ(c.get("missing", "fallback"), "fallback");
  EXPECT_DOUBLE_EQ(c.getNumber("server", 7), 7);  // not a number
  // The whole text has to be a number: reading only the leading part would give 4.5 here instead
  // of the fallback 2.
  c.set("adSeconds", "4.5s");
  EXPECT_DOUBLE_EQ(c.getNumber("adSeconds", 2), 2);
}

TEST(Config, BadFilesAreErrorsThatNameTheFile) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"broken.json", "{\"server\": "}, {"array.json", "[1, 2]"}, {"nested.json", "{\"a\": {\"b\": 1}}"}};
  // Three different refusals: text that ends too early, a top level that is no object, and a value
  // that is neither text, number nor boolean.
  for (const Case& k : cases) {
    Config c;
    std::string path = write(k.name, k.text);
    try {
      c.loadFile(path);
      ADD_FAILURE() << k.name << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  Config c;
  EXPECT_THROW(c.loadFile(::testing::TempDir() + "/none.json"), std::runtime_error);
}
