/*
 * Runs a flight as a one-way sequence driven by onUpdate(): wait for take-off, record, finish.
 * begin() opens the IGC file and writes its header, writeFix() adds each position to both that
 * file and track_, and finish() closes the file and turns track_ into figures, pictures and a log
 * book entry. isRecording and isFinished hold the stage; isFinished is not cleared again, so one
 * component keeps at most one flight. igcPath, set in begin(), gives finish() the folder and base
 * name for the files it puts beside the track.
 */
#include "flightlog/FlightRecorder.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/GlobalVariables.hpp"
#include "engine/input/Replay.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/loop/WallClock.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/World.hpp"
#include "flightlog/FlightCharts.hpp"
#include "flightlog/Igc.hpp"
#include "flightlog/LogBook.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

namespace fs = std::filesystem;

std::string FlightRecorder::flightsFolder(const std::string& folderName) {
  return (fs::path(Paths::persistentDataPath()) / folderName).string();
}

void FlightRecorder::onStart() {
  if (!mainMenuControllerScript) {
    if (Object* hub = world().findWithTag("mainMenu"))
      if (auto* m = hub->getComponent<MainMenuController>()) mainMenuControllerScript = m->ref<MainMenuController>();
  }
  // Only a warning, since onUpdate() returns at once while the reference is empty and then nothing
  // is recorded.
  if (!mainMenuControllerScript) Log::warning("FlightRecorder on '" + object().path() + "' finds no session hub");
}

void FlightRecorder::onUpdate() {
  MainMenuController* hub = mainMenuControllerScript.get();
  if (!hub || isFinished) return;
  if (!isRecording) {
    if (hub->mainPlayer_IsOnGround || hub->isPaused || hub->isSlewMode) return;
    begin();
    // begin() can fail and set isFinished; going on would count time and write fixes to a file
    // that is not open.
    if (!isRecording) return;
  }
  // Latched, so a bounce back into the air does not undo the landing, and a pause before any
  // ground contact does not end the flight.
  if (hub->mainPlayer_IsOnGround) touchedDown_ = true;
  // The menu opens by itself a while after touch-down: that is where the flight ends.
  if (touchedDown_ && hub->isPaused) {
    finish();
    return;
  }
  // Has to come after the landing check, because the flight ends on a paused frame and this return
  // would skip finish().
  if (hub->isPaused || hub->isSlewMode) return;
  elapsed_ += world().time.deltaTime;
  flightSeconds = static_cast<float>(elapsed_);
  // A long frame can owe several fixes: if elapsed_ goes from 0.5 to 3.0, fixes 1, 2 and 3 are
  // written now, with their own times but the same position.
  while (elapsed_ >= nextFix_) {
    writeFix();
    nextFix_ += 1;
  }
}

void FlightRecorder::onDestroy() {
  // The scene is going (a restart in the air, or the end of the run): keep what was flown, but draw no
  // map, since the terrain goes with it.
  if (isRecording && !isFinished) finish(false);
}

void FlightRecorder::begin() {
  const WallClock* clock = world().service<WallClock>();
  // World time is floored to whole seconds and added to the clock's start. Without a clock service
  // the count begins at the Unix epoch, so the file still gets a valid date.
  startUnix_ = (clock ? clock->startUnixSeconds : 0) + static_cast<int64_t>(std::floor(world().time.time));
  const CivilTime day = civilTime(startUnix_);

  std::error_code ec;
  // A replayed flight is kept apart, and not in the log book, so replays never look like new flights.
  replaying_ = world().service<ReplayPlayer>() != nullptr;
  const fs::path folder = flightsFolder(replaying_ ? folderName + "/replays" : folderName);
  fs::create_directories(folder, ec);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year, day.month, day.day);
  int sequence = 1;
  fs::path file;
  // Takes the first free number of the day, so a deleted flight's number is used again. The number
  // also goes into the header as flightOfDay, which has two digits there.
  for (; sequence <= 99; ++sequence) {
    char name[48];
    std::snprintf(name, sizeof name, "%s-XZL-SIM-%02d.igc", date, sequence);
    file = folder / name;
    if (!fs::exists(file, ec)) break;
  }
  if (sequence > 99) {
    Log::error("FlightRecorder: 99 flights on " + std::string(date) + " already; this one is not kept");
    // Marked finished although nothing was recorded, so that onUpdate() does not try again on
    // every airborne frame. fixCount stays 0, which keeps the summary panel hidden.
    isFinished = true;
    return;
  }
  igc_.open(file, std::ios::binary | std::ios::trunc);
  if (!igc_) {
    Log::error("FlightRecorder: could not write '" + file.string() + "'");
    isFinished = true;
    return;
  }
  igcPath = file.string();
  IgcHeader h;
  h.year = day.year;
  h.month = day.month;
  h.day = day.day;
  h.flightOfDay = sequence;
  h.gliderType = gliderType;
  h.site = siteName;
  if (Object* gv = world().findWithTag("globalVariables"))
    if (auto* g = gv->getComponent<GlobalVariables>()) {
      h.pilot = g->userName;
      h.firmware = g->versionNum;
    }
  igc_ << igcARecord() << "\r\n";
  for (const std::string& line : igcHRecords(h)) igc_ << line << "\r\n";
  // Puts the header on disk at once, as the first fix comes only after a full second of flight.
  igc_.flush();
  isRecording = true;
  Log::info("FlightRecorder: recording to '" + igcPath + "'");
}

void FlightRecorder::writeFix() {
  MainMenuController* hub = mainMenuControllerScript.get();
  const Vec3 p = transform().position();
  const float altitude = p.y + (hub ? hub->terrainAltitude : 0.0f);
  // World y counts from terrainAltitude, so the plane's origin is raised by the same amount that
  // is added to p.y for the altitude.
  const LocalTangentPlane plane(originLatitude, originLongitude, hub ? hub->terrainAltitude : 0.0);
  IgcFix f;
  f.position = plane.toGeodetic(p.x, p.y, p.z);
  // The time is the start plus seconds flown, not the moment of the frame, so fixes stay one
  // second apart across a pause. Past midnight secondOfDay starts again from 0 while the header
  // keeps the starting date.
  f.secondOfDay = civilTime(startUnix_ + static_cast<int64_t>(nextFix_)).secondOfDay;
  f.valid = true;
  // No weather pressure model: the standard atmosphere's pressure altitude is the height itself.
  f.pressureAltitude = f.gnssAltitude = static_cast<int>(std::lround(altitude));
  igc_ << igcBRecord(f) << "\r\n";
  igc_.flush();  // a crash of the program loses at most the last second
  track_.push_back({static_cast<float>(nextFix_), p, altitude});
  ++fixCount;
}

void FlightRecorder::finish(bool withMap) {
  isFinished = true;
  if (!isRecording) return;
  isRecording = false;
  igc_.close();
  // A flight shorter than one second has no points: the figures are then all zero and no pictures
  // are drawn, but a flight that is not a replay still gets its log book line.
  const FlightFigures s = summarize(track_);
  const fs::path igc(igcPath);
  if (!track_.empty()) {
    barogram_ = drawBarogram(track_, 640, 240);
    if (withMap) trackMap_ = drawTrackMap(world(), track_, 480);
    if (writePictures) {
      const std::string stem = (igc.parent_path() / igc.stem()).string();
      barogram_.savePng(stem + "-barogram.png");
      if (withMap) trackMap_.savePng(stem + "-track.png");
    }
  }
  // A replay keeps its track and pictures in its own folder, but ends here without a replay file
  // or a log book line.
  if (replaying_) return;
  // What reproduces the flight goes beside its track; saved again with every frame when the run ends.
  if (auto* replay = world().service<ReplayRecorder>(); replay && replay->isRecording()) {
    std::string error;
    replay->savedPath = (igc.parent_path() / igc.stem()).string() + ".replay";
    if (!replay->save(replay->savedPath, &error)) Log::error("FlightRecorder: " + error);
  }
  LogBookEntry e;
  // The file name begins with the date as YYYY-MM-DD, exactly the ten characters that
  // LogBook::parseLine() demands.
  e.date = igc.filename().string().substr(0, 10);
  e.igcFile = igc.filename().string();
  e.duration = s.duration;
  e.distance = s.distance;
  e.maxAltitude = s.maxAltitude;
  e.maxAboveLaunch = s.maxAboveLaunch;
  e.bestClimb = s.bestClimb;
  LogBook((igc.parent_path() / "logbook.txt").string()).append(e);
  Log::info("FlightRecorder: " + std::to_string(fixCount) + " fixes in '" + igcPath + "'");
}

void FlightRecorder::reflect(TypeBuilder<FlightRecorder>& t) {
  using R = FlightRecorder;
  t.field("mainMenuControllerScript", &R::mainMenuControllerScript)
      .field("gliderType", &R::gliderType)
      .field("siteName", &R::siteName)
      .field("originLatitude", &R::originLatitude)
      .field("originLongitude", &R::originLongitude)
      .field("folderName", &R::folderName)
      .field("writePictures", &R::writePictures)
      .field("isRecording", &R::isRecording)
      .field("isFinished", &R::isFinished)
      .field("fixCount", &R::fixCount)
      .field("flightSeconds", &R::flightSeconds);
}

}  // namespace zephlan
