/*
 * Posts one record about the player, platform, version and graphics choice when its scene starts.
 * onStart launches upload, which finds the shared state, builds the body from it and waits for the
 * reply without blocking the frame. The server is the one Login uses.
 */
#include "app/Upload_LoadingStat.hpp"

#include "app/Login.hpp"
#include "app/RecordForm.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void Upload_LoadingStat::onStart() { world().startTask(*this, upload()); }

std::string Upload_LoadingStat::recordBody(const GlobalVariables& gv) {
  // body() refers into the temporary form; returning by value copies the text before the form is
  // destroyed.
  return RecordForm()
      .add("userId", gv.userId)
      .add("userName", gv.userName)
      .add("platform", gv.platform_IsPC ? "PC" : "mobile")
      .add("store", gv.store_GooglePlay ? "GooglePlay" : "none")
      .add("versionNumber", gv.versionNum)
      .add("graphicSettings", gv.settings_Graphics)
      .body();
}

Task Upload_LoadingStat::upload() {
  Object* gv = world().findWithTag("globalVariables");
  GlobalVariables* script = gv ? gv->getComponent<GlobalVariables>() : nullptr;
  auto* http = world().service<HttpClient>();
  if (!script || !http) {
    hasUploaded = true;  // nothing to send it with
    co_return;
  }
  globalVariables = gv->ref();
  globalVariablesScript = script->ref<GlobalVariables>();
  // Held by this task alone: released when it ends, also when the loading screen goes first.
  HttpRequestPtr request = http->postForm(Login::serverAddress(world()) + kPath, recordBody(*script));
  co_await request->wait();
  // Set whatever the outcome, so it means the attempt has ended, not that the server accepted the
  // record; the log tells which.
  hasUploaded = true;
  logRecordOutcome("Submit_LoadingStat.aspx", *request);
}

void Upload_LoadingStat::reflect(TypeBuilder<Upload_LoadingStat>& t) {
  t.field("hasUploaded", &Upload_LoadingStat::hasUploaded);
}

}  // namespace zephlan
