/*
 * Turns the argument list into a checked RunOptions, or throws std::invalid_argument with a
 * message for the user. Parsing is one pass from left to right: an option that takes a value pulls
 * the next argument through one helper, and numbers then go through two strict readers that throw
 * outside their range. A repeated option overwrites its earlier value, except for the two that
 * append to lists. The check that joins seconds to the frame time waits until the whole line is
 * read. framesToRun later repeats the same rounding, so for parsed options its result is already
 * known to be in range.
 */
#include "src/RunOptions.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zephlan {

// main prints this to stdout for --help and to stderr after a bad option. The ranges and defaults
// are written out by hand, so a limit changed in parseRunOptions, such as the 64 to 16384 of
// --size, has to be changed here too.
const char* runOptionsUsage() {
  return "usage: zephlan [options]\n"
         "  --scene NAME          start in the named scene (default: the first scene)\n"
         "  --headless            no window and no sound device\n"
         "  --frame-time SECONDS  fixed frame time, 0.0001 to 1/3 (headless default 1/60; a window uses real time "
         "unless\n"
         "                        given)\n"
         "  --seed N              random seed, 0 to 18446744073709551615 (default 1)\n"
         "  --frames N            stop after N frames (at least 1)\n"
         "  --seconds S           stop after S seconds of frame time\n"
         "  --dump PATH           write every object's fields as JSON at exit\n"
         "  --input PATH          input script (timed axis values, keys, pointer events)\n"
         "  --screenshot PATH     write a PNG of frame --screenshot-frame (default 60), then go on\n"
         "  --screenshot-frame N\n"
         "  --screenshot-at N:PATH  also a PNG of frame N (may be given more than once)\n"
         "  --data-dir PATH       where settings and the log are kept (default: XDG data directory)\n"
         "  --platform desktop|mobile  the build's platform (shared state flags, quality presets, device emulation)\n"
         "  --store NAME          store override (googleplay or none)\n"
         "  --server URL          the version and statistics server\n"
         "  --ca-file PATH        also trust this CA (PEM) for the server's certificate\n"
         "  --signin RESULT       the emulated Google Play sign-in: success (default), failure or error\n"
         "  --set KEY=VALUE       a build setting over assets/settings.json (server, adGameId, adSeconds, ...)\n"
         "  --size WxH            window size, 64 to 16384 each way (default 1280x720)\n"
         "  --replay PATH         fly a recorded flight (.replay beside its IGC file) again, headless or in a window\n"
         "  --frame-stats PATH    a window run writes each frame's update, render, swap and sleep times and a\n"
         "                        summary (mean FPS, median, 99th percentile, worst, frames over 33 ms) as JSON\n"
         "  --quality LEVEL       start at quality level 0 (very low) to 4 (very high); the menu's choice still\n"
         "                        applies when the menu opens\n"
         "  --glider NAME         fly this glider template: glider (default) or glider_early (the earlier model)\n";
}

namespace {

// Frame counts end up in the window loop's int; past this a run would wrap or never stop.
constexpr uint64_t kMaxFrames = 2147483647;
// Below this a frame time turns to 0 in the components' float arithmetic; above it the clock's cap
// (a third of a second) would quietly shorten every frame.
constexpr double kMinFrameTime = 1e-4, kMaxFrameTime = 1.0 / 3;

// Never returns, so the readers below can call it as a plain statement and go on as if the value
// were good. A message comes out as: --frames: 'x' is not a whole number from 1 to 2147483647.
[[noreturn]] void bad(const std::string& flag, const std::string& value, const std::string& what) {
  throw std::invalid_argument(flag + ": '" + value + "' is not " + what);
}

// Digits only (no sign, no spaces), the whole text, within [lo, hi].
uint64_t wholeNumber(const std::string& flag, const std::string& v, uint64_t lo, uint64_t hi) {
  const std::string what = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) bad(flag, v, what);
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // Digits alone can still overflow: 18446744073709551616 passes the test above, but from_chars
  // reports it out of range and leaves n at 0. Without the ec test that 0 would count as a valid
  // --seed.
  if (ec != std::errc() || end != v.data() + v.size() || n < lo || n > hi) bad(flag, v, what);
  return n;
}

// A plain decimal number (digits, point, exponent; no "inf", "nan" or hex), the whole text, finite
// and within [lo, hi].
double decimal(const std::string& flag, const std::string& v, double lo, double hi, const std::string& what) {
  // The set has '+' for exponents such as 1e+3, so a leading one is refused separately. A leading
  // '-' gets through here and is left to the range test.
  if (v.empty() || v.find_first_not_of("0123456789.eE+-") != std::string::npos || v[0] == '+') bad(flag, v, what);
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // The end test catches text that is only a number at its start: of 1.2.3, from_chars reads 1.2
  // and stops at the second point.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d) || d < lo || d > hi) bad(flag, v, what);
  return d;
}

// For messages only, since %g rounds to six significant digits: 1/60 reads 0.0166667 and 1e-4
// reads 0.0001.
std::string fmt(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

}  // namespace

RunOptions parseRunOptions(int argc, char** argv) {
  RunOptions o;
  // Every option's value must be there and not empty: an empty path or name would silently mean the
  // default.
  auto need = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
    // Moves the caller's i onto the value, so the loop's own ++i goes on to the next option; the
    // option's name is then at i - 1. The value is taken whatever it looks like: "--scene
    // --headless" starts the scene named "--headless" in a window.
    std::string v = argv[++i];
    if (v.empty()) throw std::invalid_argument(std::string(argv[i - 1]) + " needs a value, not an empty text");
    return v;
  };
  // Starts at 1 because argv[0] is the program's name. --help only sets a flag, so a bad option
  // after it still throws.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--scene")
      o.scene = need(i);
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--frame-time") {
      o.frameTime = decimal(a, need(i), kMinFrameTime, kMaxFrameTime,
                            "a number of seconds from " + fmt(kMinFrameTime) + " to 1/3");
      // A given 1/60 looks the same as the default in frameTime; only this flag tells them apart.
      o.frameTimeGiven = true;
    } else if (a == "--seed")
      o.seed = wholeNumber(a, need(i), 0, UINT64_MAX);
    else if (a == "--frames")
      o.frames = wholeNumber(a, need(i), 1, kMaxFrames);
    else if (a == "--seconds")
      o.seconds = decimal(a, need(i), 0, 1e9, "a positive number of seconds");
    else if (a == "--dump")
      o.dumpPath = need(i);
    else if (a == "--input")
      o.inputScript = need(i);
    else if (a == "--screenshot")
      o.screenshotPath = need(i);
    else if (a == "--screenshot-frame")
      o.screenshotFrame = wholeNumber(a, need(i), 1, kMaxFrames);
    else if (a == "--data-dir")
      o.dataDir = need(i);
    else if (a == "--platform") {
      o.platform = need(i);
      o.platformGiven = true;
      if (o.platform != "desktop" && o.platform != "mobile")
        throw std::invalid_argument("--platform is desktop or mobile");
    } else if (a == "--store")
      o.store = need(i);
    else if (a == "--server")
      o.server = need(i);
    else if (a == "--ca-file")
      o.caFile = need(i);
    else if (a == "--signin") {
      o.signIn = need(i);
      if (o.signIn != "success" && o.signIn != "failure" && o.signIn != "error")
        throw std::invalid_argument("--signin is success, failure or error");
    } else if (a == "--screenshot-at") {
      std::string v = need(i);
      // The first colon splits, so the path may hold more of them: 120:a:b.png is frame 120 and
      // path a:b.png. An empty path is refused here, an empty frame number by wholeNumber.
      auto colon = v.find(':');
      if (colon == std::string::npos || colon + 1 == v.size())
        throw std::invalid_argument("--screenshot-at is FRAME:PATH, not '" + v + "'");
      o.moreScreenshots.emplace_back(wholeNumber(a, v.substr(0, colon), 1, kMaxFrames), v.substr(colon + 1));
    } else if (a == "--set") {
      std::string v = need(i);
      // The first '=' splits, so a value may contain '=' or be empty, but a key may not be empty.
      // Repeated keys are all kept, in the order given.
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) throw std::invalid_argument("--set is KEY=VALUE, not '" + v + "'");
      o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--replay")
      o.replayPath = need(i);
    else if (a == "--frame-stats")
      o.frameStatsPath = need(i);
    else if (a == "--quality")
      o.quality = static_cast<int>(wholeNumber(a, need(i), 0, 4));
    else if (a == "--size") {
      std::string v = need(i);
      auto x = v.find('x');
      // Only the presence of an 'x' is tested here. 1280x720x2 fails in the second wholeNumber
      // call, whose text is then "720x2".
      if (x == std::string::npos) throw std::invalid_argument("--size is WIDTHxHEIGHT");
      o.width = static_cast<int>(wholeNumber("--size (width)", v.substr(0, x), 64, 16384));
      o.height = static_cast<int>(wholeNumber("--size (height)", v.substr(x + 1), 64, 16384));
    } else if (a == "--glider") {
      o.glider = need(i);
      // A template name only: it becomes part of a file path.
      for (char ch : o.glider)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'))
          throw std::invalid_argument("--glider: '" + o.glider +
                                      "' is not a template name (letters, digits, '_', '-')");
    } else
      throw std::invalid_argument("unknown option '" + a + "'");
  }
  // Seconds become frames of the frame time, which may come after them on the line.
  if (o.seconds) {
    // 2 s at 1/60 is 120 frames; rounding keeps a quotient just under a whole number from losing a
    // frame. 0.001 s gives 0.06, which rounds to 0 and is refused, as is --seconds 0, which
    // decimal lets through. This is tested even when --frames is given as well.
    const double n = std::round(*o.seconds / o.frameTime);
    if (!(n >= 1 && n <= static_cast<double>(kMaxFrames)))
      throw std::invalid_argument("--seconds: " + fmt(*o.seconds) + " s at a frame time of " + fmt(o.frameTime) +
                                  " s is not from 1 to " + std::to_string(kMaxFrames) + " frames");
  }
  return o;
}

// --frames wins over --seconds when both are set. The cast needs a quotient that fits uint64_t:
// parseRunOptions has checked that, but options filled in by hand must see to it themselves.
uint64_t RunOptions::framesToRun(uint64_t otherwise) const {
  if (frames) return *frames;
  if (seconds) return static_cast<uint64_t>(std::round(*seconds / frameTime));
  return otherwise;
}

}  // namespace zephlan
