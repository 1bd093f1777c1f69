// The command line read strictly (every number in full and in range, no empty values, the whole
// 64-bit seed), the program's answer to a bad one, and a dump that stays valid JSON whatever bytes the
// settings file holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"

namespace fs = std::filesystem;
using zephlan::RunOptions;

namespace {

RunOptions parse(std::vector<std::string> args) {
  args.insert(args.begin(), "zephlan");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return zephlan::parseRunOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(RunOptions, BadValuesAreRejected) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frames", "1e30"},
      {"--frames", "18446744073709551616"},
      {"--frames", "2147483648"},  // past the window loop's int
      {"--frames", ""},
      {"--frames", "0"},  // a window would read it as "until closed"
      {"--frames", "-1"},
      {"--frames", "12abc"},
      {"--frames", " 12"},
      {"--frames", "1.5"},
      {"--seconds", "inf"},
      {"--seconds", "nan"},
      {"--seconds", "1e308"},
      {"--seconds", "0"},
      {"--seconds", "0x10"},
      {"--seed", "18446744073709551616"},
      {"--seed", "-1"},
      {"--seed", "1e3"},
      {"--seed", ""},
      {"--screenshot-frame", "1e99"},
      {"--screenshot-frame", "0"},
      {"--size", "1e9x720"},
      {"--size", "1280x99999999999"},
      {"--size", "1280x"},
      {"--size", "32x32"},
      {"--frame-time", "1e-300"},
      {"--frame-time", "0"},
      {"--frame-time", "inf"},
      {"--frame-time", "2"},
      {"--frame-time", ""},
      {"--data-dir", ""},
      {"--dump", ""},
      {"--input", ""},
      {"--scene", ""},
      {"--seconds", "1e9", "--frame-time", "0.0001"},  // more frames than a run can count
  };
  for (const auto& args : bad) {
    std::string line;
    for (auto& a : args) line += "'" + a + "' ";
    EXPECT_THROW(parse(args), std::invalid_argument) << line;
  }
}

TEST(RunOptions, GoodValuesAreReadInFull) {
  RunOptions o = parse({"--seed", "18446744073709551615", "--frames", "2147483647", "--screenshot-frame", "7",
                        "--frame-time", "0.02", "--size", "800x600"});
  EXPECT_EQ(o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.frames, 2147483647u);
  EXPECT_EQ(o.screenshotFrame, 7u);
  EXPECT_DOUBLE_EQ(o.frameTime, 0.02);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  // Seconds count in the frame time, wherever it stands on the line.
  EXPECT_EQ(parse({"--seconds", "2", "--frame-time", "0.25"}).framesToRun(600), 8u);
  EXPECT_EQ(parse({"--seconds", "1.5e1"}).framesToRun(600), 900u);
  EXPECT_EQ(parse({}).framesToRun(600), 600u);
}

// The program itself: a bad value gives the usage and a non-zero exit, before anything runs.
TEST(RunOptions, TheProgramAnswersABadValueWithTheUsage) {
  for (const char* args : {"--frames 1e30", "--seed 18446744073709551616", "--frame-time 1e-300", "--data-dir ''"}) {
    const std::string cmd = std::string("'") + ZEPHLAN_EXE + "' --headless " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 64) << args << "\n" << out;
    EXPECT_NE(out.find("usage: zephlan"), std::string::npos) << args << "\n" << out;
  }
}

// A settings line that is not UTF-8: the dump is valid JSON with replacement characters, and the
// settings file keeps its raw bytes.
TEST(Dump, TextThatIsNotUtf8StillGivesValidJson) {
  const fs::path dir = fs::path(::testing::TempDir()) / "zl_dump_test";
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  const std::string raw = "graphics=\xff\xfehigh\nunits=metric\n";
  const fs::path settings = dir / "data\\mainSettings.txt";  // beside the data folder, as the game names it
  std::ofstream(settings, std::ios::binary) << raw;

  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath((dir / "data").string());
  zephlan::registerAllTypes();
  RunOptions opt;
  opt.headless = true;
  opt.frames = 3;
  opt.dumpPath = (dir / "dump.json").string();
  EXPECT_EQ(zephlan::run(opt), 0);
  zl::Paths::setPersistentDataPath("");

  std::ifstream in(opt.dumpPath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  ASSERT_FALSE(text.empty());
  nlohmann::json j;
  ASSERT_NO_THROW(j = nlohmann::json::parse(text));
  EXPECT_NE(text.find("graphics=\xEF\xBF\xBD\xEF\xBF\xBDhigh"), std::string::npos);  // two U+FFFD
  std::ifstream back(settings, std::ios::binary);
  std::stringstream bs;
  bs << back.rdbuf();
  EXPECT_EQ(bs.str(), raw);
  fs::remove_all(dir);
}

}  // namespace
