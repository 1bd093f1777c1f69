/*
 * Watches the recorder and the session hub each frame and shows the summary panel while a finished
 * flight with at least one fix is paused. The first time that holds, fill() writes the text and
 * hands over the pictures; later showings only switch the panel on again. The figures come from
 * summarize() over the recorder's track, the same call that feeds the log book. The static text
 * functions hold the unit conversions and use no component state.
 */
#include "flightlog/FlightSummary.hpp"

#include <cmath>
#include <cstdio>

#include "engine/loop/Log.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiPicture.hpp"
#include "flightlog/FlightRecorder.hpp"
#include "session/FlightInstruments.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

namespace {

void show(UiPicture* p, const Image& img) {
  // A scene may leave a picture out; the rest of the summary is still filled.
  if (p) p->setPixels(img.width, img.height, img.rgba);
}

}  // namespace

void FlightSummary::onStart() {
  if (!mainMenuControllerScript)
    if (Object* hub = world().findWithTag("mainMenu"))
      if (auto* m = hub->getComponent<MainMenuController>()) mainMenuControllerScript = m->ref<MainMenuController>();
  if (!flightRecorderScript)
    if (Object* glider = world().findWithTag("mainPlayer"))
      if (auto* r = glider->getComponent<FlightRecorder>()) flightRecorderScript = r->ref<FlightRecorder>();
  if (!mainMenuControllerScript || !flightRecorderScript)
    Log::warning("FlightSummary on '" + object().path() + "' finds no session hub or flight recorder");
  // Hidden at the start to agree with isShown being false, since onUpdate() touches the panel only
  // when the wanted state changes.
  if (Object* p = panel_Summary.get()) p->setActive(false);
}

void FlightSummary::onUpdate() {
  MainMenuController* hub = mainMenuControllerScript.get();
  FlightRecorder* rec = flightRecorderScript.get();
  if (!hub || !rec) return;
  // Shown with the menu once the flight is over; hidden while the pilot looks at the valley again.
  const bool want = rec->isFinished && rec->fixCount > 0 && hub->isPaused;
  // Filled before the panel is activated, so it does not appear with old or empty content.
  if (want && !filled_) fill();
  if (want != isShown) {
    isShown = want;
    if (Object* p = panel_Summary.get()) p->setActive(want);
  }
}

void FlightSummary::fill() {
  // Called only from onUpdate(), which has checked both references, so they are used here without
  // a test. The text keeps the units in force at this moment.
  filled_ = true;
  FlightRecorder* rec = flightRecorderScript.get();
  const bool metric = mainMenuControllerScript->metricUnits;
  const FlightFigures f = summarize(rec->track());
  if (Text* t = text_Summary.get())
    t->text = "Flight time " + FlightInstruments::flightTimeText(f.duration) + "\nDistance " +
              distanceText(f.distance, metric, 2) + "\nHighest " + heightText(f.maxAltitude, metric) + " (" +
              heightText(f.maxAboveLaunch, metric) + " above the launch)\nBest climb over 20 s " +
              climbText(f.bestClimb, metric, 0);
  show(picture_Barogram.get(), rec->barogram());
  show(picture_Track.get(), rec->trackMap());
}

// Heights in metres or feet, distance in kilometres or miles, climb in m/s or ft/min, as the instruments.
std::string FlightSummary::heightText(float m, bool metric) {
  // 1840 m times 3.28084 is 6036.7, shown as "6037 ft".
  return metric ? formatFixed(m, 0) + " m" : formatFixed(m * 3.28084f, 0) + " ft";
}

std::string FlightSummary::distanceText(float m, bool metric, int decimals) {
  // Both constants turn metres into the larger unit: 12340 m is 12.34 km, or 7.67 miles at two
  // decimals.
  return metric ? formatFixed(m / 1000, decimals) + " km" : formatFixed(m / 1609.344f, decimals) + " mi";
}

std::string FlightSummary::climbText(float mps, bool metric, int imperialDecimals) {
  // One m/s is 196.85 ft/min, so 2.5 m/s reads "492 ft/min" without decimals. The metric form has
  // one decimal whatever imperialDecimals says.
  return metric ? formatFixed(mps, 1) + " m/s" : formatFixed(mps * 196.85f, imperialDecimals) + " ft/min";
}

void FlightSummary::reflect(TypeBuilder<FlightSummary>& t) {
  using S = FlightSummary;
  t.field("mainMenuControllerScript", &S::mainMenuControllerScript)
      .field("flightRecorderScript", &S::flightRecorderScript)
      .field("panel_Summary", &S::panel_Summary)
      .field("text_Summary", &S::text_Summary)
      .field("picture_Barogram", &S::picture_Barogram)
      .field("picture_Track", &S::picture_Track)
      .field("isShown", &S::isShown);
}

}  // namespace zephlan
