/*
 * Looks up a page address by setting name and hands it to the system browser. The four public
 * methods differ only in the setting they pass to open.
 */
#include "app/OpenSocialMedia.hpp"

#include "engine/loop/Config.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Browser.hpp"

namespace zephlan {

void OpenSocialMedia::open(const char* setting) {
  auto* config = world().service<Config>();
  auto* browser = world().service<Browser>();
  std::string url = config ? config->get(setting) : std::string();
  // A missing config has already become an empty address, so one test covers both. If the browser
  // and the address are both missing, the warning names the browser.
  if (url.empty() || !browser) {
    Log::warning(std::string("OpenSocialMedia: no ") + (browser ? "address in the setting " : "browser for ") +
                 setting);
    return;
  }
  browser->open(url);
}

void OpenSocialMedia::openFacebook() { open("socialFacebook"); }
void OpenSocialMedia::openTwitter() { open("socialTwitter"); }
void OpenSocialMedia::openInstagram() { open("socialInstagram"); }
void OpenSocialMedia::openYoutube() { open("socialYoutube"); }

void OpenSocialMedia::reflect(TypeBuilder<OpenSocialMedia>& t) {
  t.op("openFacebook", &OpenSocialMedia::openFacebook)
      .op("openTwitter", &OpenSocialMedia::openTwitter)
      .op("openInstagram", &OpenSocialMedia::openInstagram)
      .op("openYoutube", &OpenSocialMedia::openYoutube);
}

}  // namespace zephlan
