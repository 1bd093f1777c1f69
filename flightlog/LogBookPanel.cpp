/*
 * Opening the panel reads the whole log book into entries_ and swaps the home screen for the
 * panel. From then on the buttons work on that copy: they move selectedIndex and call refresh(),
 * which rebuilds the list, the details and both pictures from it. Flights logged while the panel
 * is open therefore appear at the next open(). A replay is handed to the program launcher and
 * changes nothing in the panel's own state.
 */
#include "flightlog/LogBookPanel.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/GlobalVariables.hpp"
#include "engine/loop/Log.hpp"
#include "engine/platform/Image.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/ProgramLauncher.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiPicture.hpp"
#include "flightlog/FlightRecorder.hpp"
#include "flightlog/FlightSummary.hpp"
#include "session/FlightInstruments.hpp"

namespace zephlan {

namespace fs = std::filesystem;

namespace {

// When the load fails, the picture is emptied to 0 by 0 pixels, so the image of the flight chosen
// before does not stay beside the new one's text.
void showPicture(UiPicture* p, const std::string& path) {
  if (!p) return;
  Image img;
  if (Image::loadPng(path, img))
    p->setPixels(img.width, img.height, std::move(img.rgba));
  else
    p->setPixels(0, 0, {});
}

}  // namespace

void LogBookPanel::onStart() {
  if (Object* p = panel_LogBook.get()) p->setActive(false);
}

void LogBookPanel::open() {
  const fs::path folder = FlightRecorder::flightsFolder(folderName);
  entries_ = LogBook((folder / "logbook.txt").string()).read();
  std::reverse(entries_.begin(), entries_.end());
  // The bounds checks below use entryCount rather than the vector's size, so the two must change
  // together.
  entryCount = static_cast<int>(entries_.size());
  selectedIndex = 0;
  if (Object* home = panel_HomeScreen.get()) home->setActive(false);
  if (Object* p = panel_LogBook.get()) p->setActive(true);
  refresh();
}

// entries_ is kept, but the next open() reads the file again and goes back to the newest flight.
void LogBookPanel::close() {
  if (Object* p = panel_LogBook.get()) p->setActive(false);
  if (Object* home = panel_HomeScreen.get()) home->setActive(true);
}

void LogBookPanel::selectPrevious() {
  // Going back in time adds one because the list is newest first. At the oldest flight, or in an
  // empty book (0 + 1 < 0 is false), the index stays.
  if (selectedIndex + 1 < entryCount) ++selectedIndex;
  refresh();
}

void LogBookPanel::selectNext() {
  if (selectedIndex > 0) --selectedIndex;
  refresh();
}

void LogBookPanel::replaySelected() {
  // In an empty book both numbers are 0, so this returns before entries_ is indexed.
  if (selectedIndex < 0 || selectedIndex >= entryCount) return;
  const fs::path igc = fs::path(FlightRecorder::flightsFolder(folderName)) / entries_[selectedIndex].igcFile;
  // The replay lies beside the track file under the same stem: "a.igc" gives "a.replay".
  const std::string replay = fs::path(igc).replace_extension(".replay").string();
  std::error_code ec;
  // With the error code passed in, a file system error counts as a missing replay instead of
  // throwing.
  if (!fs::exists(replay, ec)) {
    // The message takes the place of the flight's details until the next refresh() writes them
    // again.
    if (Text* t = text_Selected.get()) t->text = "This flight has no replay.";
    return;
  }
  if (auto* launcher = world().service<ProgramLauncher>())
    launcher->launch({"--replay", replay});
  else
    Log::warning("LogBookPanel: no program launcher to replay '" + replay + "'");
}

void LogBookPanel::refresh() {
  bool metric = false;
  if (Object* gv = world().findWithTag("globalVariables"))
    if (auto* g = gv->getComponent<GlobalVariables>()) metric = g->units_IsMetric;
  auto distance = [&](float m) { return FlightSummary::distanceText(m, metric, 1); };
  auto height = [&](float m) { return FlightSummary::heightText(m, metric); };

  std::string list;
  if (entries_.empty()) list = "No flights yet: fly, land, and your flights are kept here.";
  // A window of the list that keeps the chosen flight in view.
  const int first = std::clamp(selectedIndex - visibleEntries / 2, 0, std::max(0, entryCount - visibleEntries));
  // With 20 flights and 8 visible, index 10 starts the window at 6, and index 19 would start at 15
  // but is held to 12, so the last page stays full. With fewer flights than lines it starts at 0.
  for (int i = first; i < std::min(entryCount, first + visibleEntries); ++i) {
    const LogBookEntry& e = entries_[i];
    list += (i == selectedIndex ? "> " : "   ") + e.date + "   " + FlightInstruments::flightTimeText(e.duration) +
            "   " + distance(e.distance) + "   " + height(e.maxAltitude) + "\n";
  }
  if (Text* t = text_Entries.get()) t->text = list;

  const fs::path folder = FlightRecorder::flightsFolder(folderName);
  if (selectedIndex < entryCount) {
    const LogBookEntry& e = entries_[selectedIndex];
    // The extension is dropped first because the picture names add a suffix to the stem: "a.igc"
    // leads to "a-barogram.png" and "a-track.png".
    const fs::path stem = (folder / e.igcFile).replace_extension();
    if (Text* t = text_Selected.get())
      t->text = e.igcFile + "\nBest climb " + FlightSummary::climbText(e.bestClimb, metric, 1) + ", " +
                height(e.maxAboveLaunch) + " above the launch";
    showPicture(picture_Barogram.get(), stem.string() + "-barogram.png");
    showPicture(picture_Track.get(), stem.string() + "-track.png");
  } else {
    // An empty book clears the details and both pictures, so nothing from an earlier opening
    // remains.
    if (Text* t = text_Selected.get()) t->text = "";
    showPicture(picture_Barogram.get(), "");
    showPicture(picture_Track.get(), "");
  }
}

void LogBookPanel::reflect(TypeBuilder<LogBookPanel>& t) {
  using P = LogBookPanel;
  // entries_ is not registered, so its contents come from open() alone.
  t.field("panel_LogBook", &P::panel_LogBook)
      .field("panel_HomeScreen", &P::panel_HomeScreen)
      .field("text_Entries", &P::text_Entries)
      .field("text_Selected", &P::text_Selected)
      .field("picture_Barogram", &P::picture_Barogram)
      .field("picture_Track", &P::picture_Track)
      .field("folderName", &P::folderName)
      .field("visibleEntries", &P::visibleEntries)
      .field("selectedIndex", &P::selectedIndex)
      .field("entryCount", &P::entryCount)
      .op("open", &P::open)
      .op("close", &P::close)
      .op("selectPrevious", &P::selectPrevious)
      .op("selectNext", &P::selectNext)
      .op("replaySelected", &P::replaySelected);
}

}  // namespace zephlan
