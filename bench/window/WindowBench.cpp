// The real flight scene in a window, at each quality level and with each number of software rasteriser
// threads: runs the simulator with --frame-stats and prints a table of what it reports. Give --exe more
// than once (NAME=PATH) to compare builds in one run, interleaved so both see the same machine load.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/window/window_bench --exe build/src/zephlan
//       --threads 2,15 --levels 0-4 --frames 600
//
// The flight runs on real frame times, so a slow frame moves it on farther and the next frames draw
// another view. --frame-time S fixes the step (passed on to the simulator), so every build and repeat
// draws the same frames and the figures compare what each build costs for the same pictures.
//
// Prints figures only; nothing here judges them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Build {
  std::string name, path;
};

struct Result {
  bool ok = false;
  double meanFps = 0, medianMs = 0, p99Ms = 0, worstMs = 0, update = 0, render = 0, swap = 0;
  long over33 = 0, frames = 0;
  double firstFrameMs = 0, peakMb = 0, triangles = 0, drawCalls = 0, billboards = 0;
};

std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t comma = text.find(',', i);
    std::string part = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    size_t dash = part.find('-');
    if (dash != std::string::npos)
      for (int v = std::stoi(part.substr(0, dash)); v <= std::stoi(part.substr(dash + 1)); ++v) out.push_back(v);
    else
      out.push_back(std::stoi(part));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return out;
}

// Runs one build without a shell (the paths are passed as they are), in a data folder of its own.
Result runOnce(const Build& b, int level, int threads, int frames, const std::string& frameTime,
               const std::filesystem::path& scratch) {
  std::filesystem::path data = scratch / ("data-" + std::to_string(level) + "-" + std::to_string(threads));
  std::filesystem::create_directories(data);
  std::filesystem::path stats = scratch / "stats.json";
  std::filesystem::remove(stats);
  std::vector<std::string> args = {b.path,
                                   "--scene",
                                   "Map_SunValley",
                                   "--quality",
                                   std::to_string(level),
                                   "--frames",
                                   std::to_string(frames),
                                   "--frame-stats",
                                   stats.string(),
                                   "--data-dir",
                                   data.string()};
  if (!frameTime.empty()) args.insert(args.end(), {"--frame-time", frameTime});
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("LP_NUM_THREADS=", 0) != 0 && v.rfind("LIBGL_ALWAYS_SOFTWARE=", 0) != 0) env.push_back(v);
  }
  env.push_back("LP_NUM_THREADS=" + std::to_string(threads));
  env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  Result r;
  int rc = posix_spawn(&pid, b.path.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(stats);
  if (!in) return r;
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.contains("summary")) return r;
  const auto& s = j["summary"];
  r.ok = true;
  r.frames = s.value("frames", 0L);
  r.meanFps = s.value("meanFps", 0.0);
  r.medianMs = s.value("medianMs", 0.0);
  r.p99Ms = s.value("p99Ms", 0.0);
  r.worstMs = s.value("worstMs", 0.0);
  r.over33 = s.value("over33Ms", 0L);
  r.firstFrameMs = s.value("firstFrameMs", 0.0);
  r.peakMb = s.value("peakMemoryMb", 0.0);
  // Mean split of a frame past the first, so a reader sees where the time goes.
  const auto& f = j["frames"];
  size_t n = 0;
  for (size_t i = 1; i < f.size(); ++i, ++n) {
    r.update += f[i].value("update", 0.0);
    r.render += f[i].value("render", 0.0);
    r.swap += f[i].value("swap", 0.0);
    r.triangles += f[i].value("triangles", 0.0);
    r.drawCalls += f[i].value("drawCalls", 0.0);
    r.billboards += f[i].value("billboards", 0.0);
  }
  if (n) {
    for (double* v : {&r.update, &r.render, &r.swap, &r.triangles, &r.drawCalls, &r.billboards}) *v /= double(n);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Build> builds;
  std::vector<int> threads = {1, 2}, levels = {0, 1, 2, 3, 4};
  int frames = 600, repeats = 1;
  std::string frameTime;  // empty: real frame times
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--exe") {
      std::string v = next();
      auto eq = v.find('=');
      builds.push_back(eq == std::string::npos ? Build{"zephlan", v} : Build{v.substr(0, eq), v.substr(eq + 1)});
    } else if (a == "--threads")
      threads = numbers(next());
    else if (a == "--levels")
      levels = numbers(next());
    else if (a == "--frames")
      frames = std::stoi(next());
    else if (a == "--repeats")
      repeats = std::stoi(next());
    else if (a == "--frame-time")
      frameTime = next();
    else {
      std::fprintf(stderr,
                   "usage: window_bench --exe [NAME=]PATH ... [--threads 1,2] [--levels 0-4] [--frames 600] "
                   "[--repeats 1] [--frame-time SECONDS]\n");
      return 2;
    }
  }
  if (builds.empty()) builds.push_back({"zephlan", "src/zephlan"});
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "window_bench: no display (run it under xvfb-run -a)\n");
    return 2;
  }
  auto scratch = std::filesystem::temp_directory_path() / ("zephlan-window-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  static const char* names[5] = {"very low", "low", "medium", "high", "very high"};
  std::printf("%-10s %-10s %3s %9s %9s %8s %8s %6s %8s %8s %8s\n", "build", "level", "thr", "mean FPS", "median", "p99",
              "worst", ">33ms", "update", "render", "swap");
  for (int level : levels)
    for (int t : threads)
      for (int rep = 0; rep < repeats; ++rep)
        for (const Build& b : builds) {
          Result r = runOnce(b, level, t, frames, frameTime, scratch);
          if (!r.ok) {
            std::printf("%-10s %-10s %3d  failed\n", b.name.c_str(), names[level % 5], t);
            continue;
          }
          std::printf(
              "%-10s %-10s %3d %9.1f %7.1fms %6.1fms %6.1fms %6ld %6.1fms %6.1fms %6.1fms %6.0fms %5.0fMB %7.0f %6.0f "
              "%6.0f\n",
              b.name.c_str(), names[level % 5], t, r.meanFps, r.medianMs, r.p99Ms, r.worstMs, r.over33, r.update,
              r.render, r.swap, r.firstFrameMs, r.peakMb, r.triangles, r.drawCalls, r.billboards);
          std::fflush(stdout);
        }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return 0;
}
