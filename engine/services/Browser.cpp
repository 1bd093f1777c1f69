/*
 * Checks an address before the platform sees it: open passes only what isWebAddress accepts to the
 * subclass's openWebAddress, and logs either kind of failure.
 */
#include "engine/services/Browser.hpp"

#include "engine/loop/Log.hpp"

namespace zl {

bool Browser::isWebAddress(const std::string& url) {
  auto rest = [&](size_t n) { return url.size() > n; };
  bool web = (url.rfind("https://", 0) == 0 && rest(8)) || (url.rfind("http://", 0) == 0 && rest(7));
  // No blanks or control characters: an address is one word.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return web;
}

bool Browser::open(const std::string& url) {
  if (!isWebAddress(url)) {
    Log::warning("not opening '" + url + "': only http and https addresses are opened");
    return false;
  }
  if (!openWebAddress(url)) {
    Log::warning("the system browser could not open " + url);
    return false;
  }
  return true;
}

bool RecordingBrowser::openWebAddress(const std::string& url) {
  opened.push_back(url);
  Log::info("browser: " + url);
  return true;
}

}  // namespace zl
