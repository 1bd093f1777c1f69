// The log book survives a restart and a last line cut short by a crash of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/loop/Log.hpp"
#include "flightlog/LogBook.hpp"

using namespace zephlan;
namespace fs = std::filesystem;

namespace {

struct TempFolder {
  fs::path path = fs::path(::testing::TempDir()) / ("zephlan_logbook_" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
};

TEST(LogBook, KeepsFlightsAcrossRestartsAndSkipsACutLine) {
  TempFolder dir;
  const std::string path = (dir.path / "logbook.txt").string();
  LogBookEntry a{"2026-12-24", "2026-12-24-XZL-SIM-01.igc", 456.0f, 4800.5f, 2300.0f, 40.0f, 0.0f};
  LogBookEntry b{"2026-12-24", "2026-12-24-XZL-SIM-02.igc", 1800.0f, 12000.0f, 4100.0f, 1600.0f, 2.4f};
  ASSERT_TRUE(LogBook(path).append(a));

  // A second run of the program reads the first one's flight.
  auto book = LogBook(path).read();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].igcFile, a.igcFile);
  EXPECT_FLOAT_EQ(book[0].duration, 456.0f);

  // The program dies halfway through writing a line: that line is skipped, and the next flight is whole.
  const std::string whole = LogBook::formatLine(b);
  std::ofstream(path, std::ios::binary | std::ios::app) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(LogBook(path).read().size(), 1u);
  ASSERT_TRUE(LogBook(path).append(b));
  book = LogBook(path).read();
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[1].igcFile, b.igcFile);
  EXPECT_FLOAT_EQ(book[1].bestClimb, 2.4f);
}

TEST(LogBook, MissingFileIsAnEmptyBookAndAnUnwritableOneSaysSo) {
  TempFolder dir;
  Log::setQuiet(true);
  EXPECT_TRUE(LogBook((dir.path / "none.txt").string()).read().empty());
  EXPECT_FALSE(LogBook((dir.path / "no" / "such" / "folder.txt").string()).append({}));
}

}  // namespace
