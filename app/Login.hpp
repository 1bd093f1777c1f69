#pragma once
// The sign-in scene's controller: signs the player in through the game services (Google Play builds) or
// takes the identity from the scene data, counts down, then admits the build only if the maker's server
// serves a version page that begins with this build's version; the home screen follows.
#include <cstdint>
#include <string>

#include "core/Zephlan.hpp"
#include "engine/loop/Task.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Text;
}  // namespace zl

namespace zephlan {

class GlobalVariables;

class Login : public Component {
 public:
  std::string userId;
  std::string userName;
  bool isLoggedIn = false;        // the countdown starts in the first frame it is true
  bool store_GooglePlay = false;  // copied from the shared state at start
  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;
  int secToCountdown = 0;  // seconds before the version request
  Ref<Text> text_LoginStatus;
  bool hasStartedConnecting = false;
  bool skipLogin = false;  // Google Play builds: sign in as the anonymous player

  void onStart() override;
  void onUpdate() override;
  void loginUser();
  void loginCountDown();

  // The version page of this build on the configured server ("/Zephlan/Version_" + version + ".html").
  std::string versionPageAddress() const;
  static std::string serverAddress(const World& world);  // the "server" setting, https:// when no scheme
  static std::string hostName(const std::string& address);

  static void reflect(TypeBuilder<Login>& t);

 private:
  void onSignInResult(bool success);
  Task GetRequest(std::string uri);
  void show(const std::string& message);
  uint64_t countdownTimer_ = 0;
};

}  // namespace zephlan
