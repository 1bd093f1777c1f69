/*
 * Passes the address to SDL, whose 0 means success.
 */
#include "engine/platform/SdlBrowser.hpp"

#include <SDL.h>

namespace zl {

bool SdlBrowser::openWebAddress(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

}  // namespace zl
