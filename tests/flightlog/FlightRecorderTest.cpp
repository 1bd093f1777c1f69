// A real flight of the Sun Valley scene, headless: the glide from the launch is kept as an IGC file whose
// every line reads back strictly, one fix per whole second flown, with its pictures and a log book line.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/ui/Text.hpp"
#include "engine/ui/UiPicture.hpp"
#include "flightlog/FlightRecorder.hpp"
#include "flightlog/Igc.hpp"
#include "flightlog/LogBook.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs a program with its arguments, no shell between; its exit status, or -1 when it could not start.
int runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (::access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
  return false;
}

TEST(FlightRecorder, GlideFromTheLaunchIsKeptAsAStrictIgcFileWithPicturesAndALogBookLine) {
  SunValleyFlight f;
  f.stillAir();  // the glide's length below is that of still air
  fs::remove_all(FlightRecorder::flightsFolder("flights"));
  f.services->clock.startUnixSeconds = 1782907200;  // 2026-07-01 12:00:00 UTC
  auto* rec = f.gliderObject->getComponent<FlightRecorder>();
  ASSERT_NE(rec, nullptr);

  ASSERT_TRUE(f.flyUntilDown(900));
  f.run(f.hub->timeToActivateMenu + 0.5);
  ASSERT_TRUE(f.hub->isPaused) << "the menu opens after the ground time";
  ASSERT_TRUE(rec->isFinished);
  // The menu shows the flight's figures and pictures beside it.
  zl::Object* summary = f.world.find("Menu/Summary");
  ASSERT_NE(summary, nullptr);
  f.run(0.1);
  EXPECT_TRUE(summary->activeInHierarchy());
  const std::string figures = f.world.find("Menu/Summary/Figures")->getComponent<zl::Text>()->text;
  // About eight minutes: the lift components' smoothing never rests, which leaves a few metres of
  // drift over the glide, enough to move its end across the minute.
  EXPECT_TRUE(figures.rfind("Flight time 00:07:", 0) == 0 || figures.rfind("Flight time 00:08:", 0) == 0) << figures;
  EXPECT_GT(f.world.find("Menu/Summary/Track")->getComponent<zl::UiPicture>()->pixelWidth(), 0);
  EXPECT_NEAR(rec->flightSeconds, f.time() - 0.6, 0.1);  // the menu opened 0.6 s ago

  const std::string text = readAll(rec->igcPath);
  EXPECT_EQ(fs::path(rec->igcPath).filename(), "2026-07-01-XZL-SIM-01.igc");
  std::string error;
  auto flight = parseIgc(text, &error);
  ASSERT_TRUE(flight) << error;
  EXPECT_EQ(static_cast<int>(flight->fixes.size()), static_cast<int>(rec->flightSeconds));
  EXPECT_EQ(static_cast<int>(flight->fixes.size()), rec->fixCount);
  EXPECT_EQ(flight->header.year, 2026);
  EXPECT_EQ(flight->header.month, 7);
  EXPECT_EQ(flight->fixes.front().secondOfDay, 12 * 3600 + 1);
  EXPECT_EQ(flight->fixes[1].secondOfDay - flight->fixes[0].secondOfDay, 1);
  // Launch on the north ridge, about 40 m above it, and a landing far out in the valley below.
  const IgcFix& first = flight->fixes.front();
  const IgcFix& last = flight->fixes.back();
  EXPECT_NEAR(first.position.latitude, 43.68 + 2150 / 111100.0, 0.002);
  EXPECT_NEAR(first.gnssAltitude, 1750 + f.valley->launchSitePosition.y + 40, 15);
  EXPECT_LT(last.gnssAltitude, first.gnssAltitude - 400);
  EXPECT_LT(last.position.latitude, first.position.latitude);

  const fs::path stem = fs::path(rec->igcPath).replace_extension();
  EXPECT_TRUE(fs::exists(stem.string() + "-barogram.png"));
  EXPECT_TRUE(fs::exists(stem.string() + "-track.png"));
  auto book = LogBook((fs::path(rec->igcPath).parent_path() / "logbook.txt").string()).read();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].igcFile, "2026-07-01-XZL-SIM-01.igc");
  EXPECT_NEAR(book[0].duration, rec->flightSeconds, 1.0);
  EXPECT_GT(book[0].distance, 3000);

  // A standard reader takes it too: gpsbabel lists the fixes, once for each of the two altitudes.
  if (!onPath("gpsbabel")) {
    fs::remove_all(FlightRecorder::flightsFolder("flights"));
    GTEST_SKIP() << "gpsbabel is not installed (scripts/packages.txt installs it)";
  }
  const std::string csv = stem.string() + ".csv";
  ASSERT_EQ(runProgram({"gpsbabel", "-t", "-i", "igc", "-f", rec->igcPath, "-o", "unicsv", "-F", csv}), 0);
  std::ifstream in(csv);
  int rows = -1;  // less the column names
  for (std::string line; std::getline(in, line);) ++rows;
  EXPECT_EQ(rows, 2 * rec->fixCount);
  fs::remove_all(FlightRecorder::flightsFolder("flights"));
}

}  // namespace
