#pragma once
// The desktop's browser through SDL (xdg-open on Linux, without a shell).
#include "engine/services/Browser.hpp"

namespace zl {

class SdlBrowser : public Browser {
 protected:
  bool openWebAddress(const std::string& url) override;
};

}  // namespace zl
