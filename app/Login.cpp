/*
 * Takes the player from an identity to the main menu. onStart either leaves the scene's identity
 * in place or begins a sign-in, whose answer arrives later in onSignInResult. onUpdate waits for
 * isLoggedIn, publishes the identity to the shared state and starts a one-second timer on
 * loginCountDown. When the count is used up, that method starts GetRequest, which compares the
 * server's page with this build's version. Progress and failures appear in the one status text.
 */
#include "app/Login.hpp"

#include <stdexcept>

#include "core/GlobalVariables.hpp"
#include "engine/loop/Config.hpp"
#include "engine/loop/Log.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/GameServices.hpp"
#include "engine/ui/Text.hpp"

namespace zephlan {

namespace {
// Used when no "server" setting is given: a reserved name that never resolves, so an unconfigured build
// reaches nobody and shows the offline message.
constexpr const char* kNoServer = "https://zephlan.example";
}  // namespace

void Login::show(const std::string& message) {
  if (Text* t = text_LoginStatus.get()) t->text = message;
}

std::string Login::serverAddress(const World& world) {
  const Config* config = world.service<Config>();
  std::string s = config ? config->get("server", kNoServer) : kNoServer;
  if (s.empty()) s = kNoServer;
  if (s.find("://") == std::string::npos) s = "https://" + s;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string Login::hostName(const std::string& address) {
  size_t start = address.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = address.find_first_of(":/?#", start);
  return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Login::versionPageAddress() const {
  std::string version = globalVariablesScript ? globalVariablesScript->versionNum : std::string();
  return serverAddress(world()) + "/Zephlan/Version_" + version + ".html";
}

void Login::onStart() {
  // If the shared state isn't found, store_GooglePlay keeps the value the scene gave it.
  if (Object* gv = world().findWithTag("globalVariables")) {
    globalVariables = gv->ref();
    if (auto* s = gv->getComponent<GlobalVariables>()) {
      globalVariablesScript = s->ref<GlobalVariables>();
      store_GooglePlay = s->store_GooglePlay;
    }
  }
  // A desktop build signs nobody in: the identity (and isLoggedIn) come from the scene data.
  if (!store_GooglePlay) return;
  show("Logging into Google Play");
  auto* games = world().service<GameServices>();
  if (games) games->initialize(GameServicesClientConfig{});
  show("Logging into Google Play - Initialzing Config");
  if (games) games->activate();
  show("Logging into Google Play Services...");
  if (skipLogin) {
    isLoggedIn = true;
    userName = "Anonymous User";
    userId = "000001";
  } else {
    loginUser();
  }
}

void Login::loginUser() {
  try {
    auto* games = world().service<GameServices>();
    if (!games) throw std::runtime_error("no game services on this platform");
    // The answer may come after this component is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    Ref<Login> self = ref<Login>();
    games->authenticate([self](bool success) {
      if (Login* l = self.get()) l->onSignInResult(success);
    });
  } catch (const std::exception& e) {
    show(std::string("Authenticate Error: ") + e.what());
    Log::error("Authenticate Error");
  }
}

void Login::onSignInResult(bool success) {
  // A refusal leaves isLoggedIn as it was, so it does not start the countdown.
  if (!success) {
    show("Google Play Login Failed");
    return;
  }
  auto* games = world().service<GameServices>();
  // The name and id are set along with isLoggedIn because onUpdate copies them just once, in the
  // first frame that sees the flag true.
  userName = games ? games->localUserName() : std::string();
  userId = games ? games->localUserId() : std::string();
  isLoggedIn = true;
  show("Welcome " + userName + "!");
}

void Login::onUpdate() {
  // hasStartedConnecting keeps later frames from starting a second timer.
  if (!isLoggedIn || hasStartedConnecting) return;
  hasStartedConnecting = true;
  if (GlobalVariables* gv = globalVariablesScript.get()) {
    gv->userId = userId;
    gv->userName = userName;
  }
  countdownTimer_ = world().invokeRepeating(
      *this, [this] { loginCountDown(); }, 1.0, 1.0);
}

// Called once per timer tick. With secToCountdown at 3, the first three calls show 2, 1 and 0, and
// the fourth stops the timer and sends the request.
void Login::loginCountDown() {
  if (secToCountdown != 0) {
    --secToCountdown;
    show("Welcome " + userName + "\n Connecting... " + std::to_string(secToCountdown));
    return;
  }
  world().cancelInvoke(countdownTimer_);
  if (!isLoggedIn) return;
  try {
    // GetRequest uses the client without a check of its own, so a missing one has to be caught
    // here.
    if (!world().service<HttpClient>()) throw std::runtime_error("no HTTP client");
    world().startTask(*this, GetRequest(versionPageAddress()));
  } catch (const std::exception& e) {
    show(std::string("Server Error: ") + e.what());
  }
}

// The address is taken by value because the task outlives the caller's temporary string; a
// reference would dangle after the first suspension.
Task Login::GetRequest(std::string uri) {
  // The request is released when this task ends, however it ends.
  HttpRequestPtr request = world().service<HttpClient>()->get(uri);
  co_await request->wait();
  // The part after the last slash, such as "Version_1.4.html", labels the log lines.
  std::string page = uri.substr(uri.rfind('/') + 1);
  if (request->isNetworkError) {
    Log::error(page + ": Error: " + request->error);
    show(
        "Zephlan requires an internet conection to run. \n Make sure you are connected to the internet. If that "
        "doesn't work it could be " +
        hostName(uri) + " server might be down.");
    co_return;
  }
  Log::info(page + ":\nReceived: " + request->text);
  std::string version = globalVariablesScript ? globalVariablesScript->versionNum : std::string();
  // Only the beginning has to match, so a line break or further text after the version does no
  // harm: for version 1.4, "1.4\n" is accepted and "1.5" is not.
  if (request->text.starts_with(version))
    world().loadScene("MainMenu");
  else
    show("This version is out of date! \n Please update to the latest version.");
}

void Login::reflect(TypeBuilder<Login>& t) {
  t.field("userId", &Login::userId)
      .field("userName", &Login::userName)
      .field("isLoggedIn", &Login::isLoggedIn)
      .field("store_GooglePlay", &Login::store_GooglePlay)
      .field("secToCountdown", &Login::secToCountdown)
      .field("text_LoginStatus", &Login::text_LoginStatus)
      .field("skipLogin", &Login::skipLogin)
      .op("loginUser", &Login::loginUser)
      .op("loginCountDown", &Login::loginCountDown);
}

}  // namespace zephlan
