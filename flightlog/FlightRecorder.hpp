#pragma once
// Keeps every flight: from the first airborne frame to the stop after landing or crash it writes an IGC
// track (one fix a second of flight, flushed as it goes), then the barogram and track pictures and a log
// book line. Reads the session hub only, so it serves either flight model.
#include <fstream>
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/platform/Image.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "flightlog/FlightTrack.hpp"
#include "flightlog/Geodesy.hpp"

namespace zephlan {

class MainMenuController;

class FlightRecorder : public Component {
 public:
  Ref<MainMenuController> mainMenuControllerScript;  // found by tag "mainMenu" when not given
  std::string gliderType = "Zephlan intermediate wing";
  std::string siteName = "Sun Valley, Idaho";
  float originLatitude = static_cast<float>(LocalTangentPlane::kSunValleyLatitude);
  float originLongitude = static_cast<float>(LocalTangentPlane::kSunValleyLongitude);
  std::string folderName = "flights";  // inside the persistent data directory
  bool writePictures = true;

  bool isRecording = false;
  bool isFinished = false;
  int fixCount = 0;
  float flightSeconds = 0;  // flown so far, paused time excluded
  std::string igcPath;      // the file being written, once the flight has begun (not in dumps: it holds the date)

  void onStart() override;
  void onUpdate() override;
  void onDestroy() override;

  const std::vector<TrackPoint>& track() const { return track_; }
  const Image& barogram() const { return barogram_; }  // drawn when the flight ends
  const Image& trackMap() const { return trackMap_; }
  static std::string flightsFolder(const std::string& folderName);

  static void reflect(TypeBuilder<FlightRecorder>& t);

 private:
  void begin();
  void writeFix();
  void finish(bool withMap = true);

  std::ofstream igc_;
  Image barogram_, trackMap_;
  std::vector<TrackPoint> track_;
  double elapsed_ = 0;     // seconds of flight, paused time excluded
  double nextFix_ = 1;     // a fix at each whole second flown
  int64_t startUnix_ = 0;  // UTC of the first airborne frame
  bool touchedDown_ = false;
  bool replaying_ = false;
};

}  // namespace zephlan
