#include "src/RunOptions.hpp"

#include <stdexcept>
#include <string>

namespace zephlan {

const char* runOptionsUsage() {
  return "usage: zephlan [options]\n"
         "  --scene NAME          start in the named scene (default: the first scene)\n"
         "  --headless            no window and no sound device\n"
         "  --frame-time SECONDS  fixed frame time (headless default 1/60; a window uses real time unless given)\n"
         "  --seed N              random seed (default 1)\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds of frame time\n"
         "  --dump PATH           write every object's fields as JSON at exit\n"
         "  --input PATH          input script (timed axis values, keys, pointer events)\n"
         "  --screenshot PATH     write a PNG of frame --screenshot-frame (default 60), then go on\n"
         "  --screenshot-frame N\n"
         "  --data-dir PATH       where settings and the log are kept (default: XDG data directory)\n"
         "  --platform desktop|mobile  the build's platform (shared state flags, quality presets, device emulation)\n"
         "  --store NAME          store override (googleplay or none)\n"
         "  --server URL          the version and statistics server\n"
         "  --ca-file PATH        also trust this CA (PEM) for the server's certificate\n"
         "  --size WxH            window size (default 1280x720)\n";
}

RunOptions parseRunOptions(int argc, char** argv) {
  RunOptions o;
  auto need = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  auto number = [](const std::string& flag, const std::string& v) {
    size_t used = 0;
    double d = 0;
    try {
      d = std::stod(v, &used);
    } catch (...) {
      used = 0;
    }
    if (used != v.size() || !(d >= 0)) throw std::invalid_argument(flag + ": '" + v + "' is not a non-negative number");
    return d;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--scene")
      o.scene = need(i);
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--frame-time") {
      o.frameTime = number(a, need(i));
      if (o.frameTime <= 0) throw std::invalid_argument("--frame-time must be above 0");
      o.frameTimeGiven = true;
    } else if (a == "--seed")
      o.seed = static_cast<uint64_t>(number(a, need(i)));
    else if (a == "--frames")
      o.frames = static_cast<uint64_t>(number(a, need(i)));
    else if (a == "--seconds")
      o.seconds = number(a, need(i));
    else if (a == "--dump")
      o.dumpPath = need(i);
    else if (a == "--input")
      o.inputScript = need(i);
    else if (a == "--screenshot")
      o.screenshotPath = need(i);
    else if (a == "--screenshot-frame")
      o.screenshotFrame = static_cast<uint64_t>(number(a, need(i)));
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
    else if (a == "--size") {
      std::string v = need(i);
      auto x = v.find('x');
      if (x == std::string::npos) throw std::invalid_argument("--size is WIDTHxHEIGHT");
      o.width = static_cast<int>(number(a, v.substr(0, x)));
      o.height = static_cast<int>(number(a, v.substr(x + 1)));
      if (o.width < 64 || o.height < 64) throw std::invalid_argument("--size: at least 64x64");
    } else
      throw std::invalid_argument("unknown option '" + a + "'");
  }
  return o;
}

}  // namespace zephlan
