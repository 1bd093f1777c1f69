#pragma once
// Four buttons of the home screen that open the maker's pages in the system browser; the addresses are
// the settings "socialFacebook", "socialTwitter", "socialInstagram" and "socialYoutube".
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class OpenSocialMedia : public Component {
 public:
  void openFacebook();
  void openTwitter();
  void openInstagram();
  void openYoutube();

  static void reflect(TypeBuilder<OpenSocialMedia>& t);

 private:
  void open(const char* setting);
};

}  // namespace zephlan
