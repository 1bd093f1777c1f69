/*
 * Turns the recorded frame times into a summary and a JSON report, and reads two figures of the
 * whole process: the time since launch and the peak memory. write() takes its summary with the
 * default skip, so the report's summary normally leaves out the first frame while its "frames"
 * array still lists it.
 */
#include "engine/platform/FrameStats.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace zl {

namespace {
// Set during static initialisation, before main runs; a steady clock, so setting the system's time
// does not shift the result.
const std::chrono::steady_clock::time_point kLaunch = std::chrono::steady_clock::now();
}  // namespace

double FrameStats::sinceLaunchMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLaunch).count();
}

double FrameStats::peakMemoryMb() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kB on Linux
}

FrameSummary FrameStats::summary(size_t skip) const {
  FrameSummary s;
  // With one frame and a skip of 1, skip becomes 0 and that frame is summed up. No frames is a
  // case of its own, as size() - 1 would wrap round.
  if (skip >= frames_.size()) skip = frames_.empty() ? 0 : frames_.size() - 1;  // never an empty summary of a run
  std::vector<double> t;
  for (size_t i = skip; i < frames_.size(); ++i) t.push_back(frames_[i].totalMs);
  s.frames = t.size();
  if (t.empty()) return s;
  double sum = 0;
  for (double v : t) {
    sum += v;
    if (v > 33.0) ++s.over33Ms;
  }
  // Frames over total time, not the mean of each frame's rate: 10 ms and 30 ms give 2000 / 40 = 50
  // FPS, where averaging 100 and 33.3 would give 66.7.
  s.meanFps = sum > 0 ? 1000.0 * double(t.size()) / sum : 0;
  std::sort(t.begin(), t.end());
  // Nearest rank: the value at or below which the given share of frames lies.
  auto rank = [&](double q) { return t[std::min(t.size() - 1, size_t(std::ceil(q * double(t.size()))) - 1)]; };
  s.medianMs = t.size() % 2 ? t[t.size() / 2] : 0.5 * (t[t.size() / 2 - 1] + t[t.size() / 2]);
  // With 150 frames, 148.5 rounds up to rank 149, the second slowest; with 50 it is rank 50, the
  // same as the worst.
  s.p99Ms = rank(0.99);
  s.worstMs = t.back();
  return s;
}

bool FrameStats::write(const std::string& path, std::string* error) const {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) {
    if (error) *error = "cannot write frame stats to '" + path + "'";
    return false;
  }
  FrameSummary s = summary();
  std::fprintf(f.get(),
               "{\"summary\": {\"frames\": %zu, \"meanFps\": %.3f, \"medianMs\": %.3f, \"p99Ms\": %.3f, "
               "\"worstMs\": %.3f, \"over33Ms\": %zu, \"firstFrameMs\": %.1f, \"peakMemoryMb\": %.1f},\n \"frames\": [",
               s.frames, s.meanFps, s.medianMs, s.p99Ms, s.worstMs, s.over33Ms, firstFrameMs_, peakMemoryMb());
  for (size_t i = 0; i < frames_.size(); ++i) {
    const FrameTiming& t = frames_[i];
    std::fprintf(f.get(),
                 "%s\n  {\"update\": %.3f, \"render\": %.3f, \"swap\": %.3f, \"sleep\": %.3f, \"total\": %.3f, "
                 "\"triangles\": %zu, \"drawCalls\": %zu, \"billboards\": %zu, \"scene\": [%d, %d]}",
                 i ? "," : "", t.updateMs, t.renderMs, t.swapMs, t.sleepMs, t.totalMs, t.triangles, t.drawCalls,
                 t.billboards, t.sceneWidth, t.sceneHeight);
  }
  std::fprintf(f.get(), "\n]}\n");
  // Flushed here because a full disk may show only when the buffer is written out, and the result
  // of the closing fclose is not seen.
  if (std::ferror(f.get()) || std::fflush(f.get()) != 0) {
    if (error) *error = "cannot write frame stats to '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace zl
