/*
 * Puts ten component classes into the shared TypeRegistry, each under a string equal to its class
 * name, and does so once however often it is called.
 */
#include "app/AppTypes.hpp"

#include "app/GeneralSettings.hpp"
#include "app/GraphicSettings.hpp"
#include "app/HomeScreenController.hpp"
#include "app/LoadScene.hpp"
#include "app/Login.hpp"
#include "app/OpenSocialMedia.hpp"
#include "app/QuitApplication.hpp"
#include "app/ShowAdd.hpp"
#include "app/Upload_LoadingStat.hpp"
#include "app/Upload_SessionStats.hpp"
#include "core/Zephlan.hpp"

namespace zephlan {

void registerAppTypes() {
  auto& r = TypeRegistry::instance();
  // Login is the first type added, so its presence stands for the whole list; a second call
  // returns here without adding anything twice.
  if (r.has<Login>()) return;
  r.add<Login>("Login");
  r.add<HomeScreenController>("HomeScreenController");
  r.add<GraphicSettings>("GraphicSettings");
  r.add<GeneralSettings>("GeneralSettings");
  r.add<LoadScene>("LoadScene");
  r.add<ShowAdd>("ShowAdd");
  r.add<OpenSocialMedia>("OpenSocialMedia");
  r.add<QuitApplication>("QuitApplication");
  r.add<Upload_LoadingStat>("Upload_LoadingStat");
  r.add<Upload_SessionStats>("Upload_SessionStats");
}

}  // namespace zephlan
