/*
 * Watches the hub's ground flag frame by frame and, when it turns true, sends one form with the
 * flight's figures to the statistics server. onStart looks up the hub, onUpdate compares the flag
 * with the previous frame's and starts upload as a task, and upload builds the whole body before
 * it first waits.
 */
#include "app/Upload_SessionStats.hpp"

#include "app/Login.hpp"
#include "app/RecordForm.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/scene/World.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

void Upload_SessionStats::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* c = hub->getComponent<MainMenuController>()) mainMenuScript = c->ref<MainMenuController>();
  }
}

void Upload_SessionStats::onUpdate() {
  MainMenuController* hub = mainMenuScript.get();
  if (!hub) return;
  // One record per change from airborne to on the ground: a landing, a crash, each touch of a touch-and-go.
  if (hub->mainPlayer_IsOnGround && !isOnGround_LastFrame) world().startTask(*this, upload());
  // Stored after the comparison; stored before it, both flags would be equal and no record would
  // ever start.
  isOnGround_LastFrame = hub->mainPlayer_IsOnGround;
}

std::string Upload_SessionStats::recordBody(const GlobalVariables& gv, const MainMenuController& hub,
                                            const std::string& level) {
  const char* platform = gv.platform_IsPC ? "PC" : "mobile";
  // Time and frame rate go out as whole numbers with halves rounded to the even one, so 12.5 is
  // sent as 12; distance keeps two decimals.
  return RecordForm()
      .add("userId", gv.userId)
      .add("userName", gv.userName)
      .add("platform", platform)
      .add("store", gv.store_GooglePlay ? "GooglePlay" : "none")
      .add("flightMethod", platform)
      .add("levelPlayed", level)
      .add("timeInGame", formatFixed(roundHalfEven(hub.flight_Time), 0))
      .add("versionNumber", gv.versionNum)
      .add("score", "0")
      .add("distanceTraveled", formatFixed(hub.flight_Distance, 2))
      .add("frameRate", formatFixed(roundHalfEven(hub.frameRate), 0))
      .body();
}

Task Upload_SessionStats::upload() {
  // This part runs at once, in the frame of the landing, so the values are the landing's.
  Object* gv = world().findWithTag("globalVariables");
  GlobalVariables* script = gv ? gv->getComponent<GlobalVariables>() : nullptr;
  MainMenuController* hub = mainMenuScript.get();
  auto* http = world().service<HttpClient>();
  if (!script || !hub || !http) co_return;
  globalVariables = gv->ref();
  globalVariablesScript = script->ref<GlobalVariables>();
  HttpRequestPtr request =
      http->postForm(Login::serverAddress(world()) + kPath, recordBody(*script, *hub, world().activeSceneName()));
  // Other frames run during this wait and may destroy objects, so the raw pointers above are not
  // used after it; the request is held by the task itself.
  co_await request->wait();
  logRecordOutcome("SubmitSession.aspx", *request);
}

void Upload_SessionStats::reflect(TypeBuilder<Upload_SessionStats>&) {}

}  // namespace zephlan
