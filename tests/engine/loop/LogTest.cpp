// The log file: a file that cannot be opened is said once on standard error, and the log goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/loop/Log.hpp"

using namespace zl;

namespace {

// The search moves on by one character after a hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Log, AFileThatCannotBeOpenedIsSaidOnceOnStandardError) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "zl_log_test";
  fs::create_directories(dir);
  // The folder in between is not created, so opening the file for writing fails although dir
  // itself exists.
  const std::string blocked = (dir / "no-such-folder" / "zephlan.log").string();
  // Quiet is set by a static call and may carry over from another test; the check for "still
  // logged" needs it off.
  Log::setQuiet(false);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Log::setFile(blocked));
  EXPECT_FALSE(Log::setFile(blocked));  // the same file again: no second word
  Log::info("still logged");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, blocked), 1u) << err;
  EXPECT_NE(err.find("cannot open the log file"), std::string::npos) << err;
  EXPECT_NE(err.find("still logged"), std::string::npos);

  const fs::path good = dir / "zephlan.log";
  ::testing::internal::CaptureStderr();
  // Earlier failures do not stop a later call with a usable path.
  EXPECT_TRUE(Log::setFile(good.string()));
  Log::warning("into the file");
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("cannot open"), std::string::npos);
  Log::setFile("");
  std::ifstream in(good);
  std::stringstream ss;
  ss << in.rdbuf();
  // The comparison is exact: nothing logged before the file was opened may turn up in it.
  EXPECT_EQ(ss.str(), "[warning] into the file\n");
  fs::remove_all(dir);
}

}  // namespace
