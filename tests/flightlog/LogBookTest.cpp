// The log book survives a restart and a last line cut short by a crash of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Image.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/ProgramLauncher.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiPicture.hpp"
#include "flightlog/LogBook.hpp"
#include "flightlog/LogBookPanel.hpp"

using namespace zephlan;
namespace fs = std::filesystem;

namespace {

// Flights are written to a log book file and read back through new LogBook objects, then listed,
// selected and replayed through the panel. Every test works in a temporary folder that is deleted
// when the test ends. In the first test the file is the only state carried from one LogBook to the
// next. The panel test puts the book, one replay and one picture under the persistent data path
// before it builds the widgets, then drives the panel by direct calls.
struct TempFolder {
  fs::path path = fs::path(::testing::TempDir()) / ("zephlan_logbook_" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  // The name depends on the process id alone, so tests in one process share it; removing the
  // folder gives the next one an empty start.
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
  // Nothing ends the half line, so the file stops in mid-record. The temporary stream closes at
  // the end of this statement, which puts the bytes in the file before the next read.
  std::ofstream(path, std::ios::binary | std::ios::app) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(LogBook(path).read().size(), 1u);
  // The append has to cope with the unfinished line before it: run together, the two could be lost
  // as one bad line.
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
  // The parent folders do not exist, and append is expected to return false.
  EXPECT_FALSE(LogBook((dir.path / "no" / "such" / "folder.txt").string()).append({}));
}

}  // namespace

// The home screen's log book panel, in a small world of its own widgets.
namespace {

// Members are initialised in the order declared, so the world must come first and the panel before
// the widgets created under it.
struct PanelWorld {
  zl::World world;
  zl::RecordingLauncher launcher;
  zl::Object* home = world.createObject("Home");
  zl::Object* panel = world.createObject("LogBook");
  zl::Text* entries = world.createObject("Entries", panel)->addComponent<zl::Text>();
  zl::Text* selected = world.createObject("Selected", panel)->addComponent<zl::Text>();
  zl::UiPicture* barogram = world.createObject("Barogram", panel)->addComponent<zl::UiPicture>();
  LogBookPanel* book = world.createObject("Book")->addComponent<LogBookPanel>();
  PanelWorld() {
    world.setService<zl::ProgramLauncher>(&launcher);
    book->panel_LogBook = panel->ref();
    book->panel_HomeScreen = home->ref();
    book->text_Entries = entries->ref<zl::Text>();
    book->text_Selected = selected->ref<zl::Text>();
    book->picture_Barogram = barogram->ref<zl::UiPicture>();
    // The references are set before this first frame. After it the panel is expected to be hidden,
    // though nothing here switches it off.
    world.frame(0.02);
  }
};

TEST(LogBookPanel, ListsNewestFirstShowsTheChosenFlightAndReplaysIt) {
  TempFolder dir;
  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath(dir.path.string());
  const fs::path flights = dir.path / "flights";
  fs::create_directories(flights);
  LogBook book((flights / "logbook.txt").string());
  book.append({"2026-12-20", "2026-12-20-XZL-SIM-01.igc", 2710, 21400, 3950, 1650, 3.1f});
  book.append({"2026-12-22", "2026-12-22-XZL-SIM-01.igc", 1244, 9800, 3120, 820, 2.2f});
  // Only the older flight gets a replay and only the newer one a picture, so each selection meets
  // one file that exists and one that does not.
  std::ofstream(flights / "2026-12-20-XZL-SIM-01.replay") << "{}";
  Image tiny;
  tiny.width = tiny.height = 2;
  // 2 x 2 pixels of 4 bytes each make 16.
  tiny.rgba.assign(16, 200);
  ASSERT_TRUE(tiny.savePng((flights / "2026-12-22-XZL-SIM-01-barogram.png").string()));

  PanelWorld w;
  EXPECT_FALSE(w.panel->activeSelf());
  w.book->open();
  EXPECT_TRUE(w.panel->activeSelf());
  EXPECT_FALSE(w.home->activeSelf());
  EXPECT_EQ(w.book->entryCount, 2);
  const std::string& list = w.entries->text;
  // Searching backwards from position 0 can match only at the start, so 0 means the list begins
  // with the marked newest flight.
  EXPECT_EQ(list.rfind("> 2026-12-22", 0), 0u) << list;
  EXPECT_LT(list.find("2026-12-22"), list.find("2026-12-20"));
  EXPECT_EQ(w.barogram->pixelWidth(), 2);

  // The newest has no replay: said so, nothing started.
  w.book->replaySelected();
  EXPECT_EQ(w.selected->text, "This flight has no replay.");
  EXPECT_TRUE(w.launcher.launched.empty());

  w.book->selectPrevious();
  w.book->selectPrevious();  // stays on the oldest
  EXPECT_EQ(w.book->selectedIndex, 1);
  EXPECT_EQ(w.barogram->pixelWidth(), 0) << "the older flight has no picture";
  w.book->replaySelected();
  ASSERT_EQ(w.launcher.launched.size(), 1u);
  EXPECT_EQ(w.launcher.launched[0][0], "--replay");
  EXPECT_EQ(w.launcher.launched[0][1], (flights / "2026-12-20-XZL-SIM-01.replay").string());

  w.book->close();
  EXPECT_TRUE(w.home->activeSelf());
  // The path is shared by the whole process, so it is cleared before the folder goes.
  zl::Paths::setPersistentDataPath("");
}

}  // namespace
