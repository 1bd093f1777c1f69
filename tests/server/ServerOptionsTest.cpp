// The server's command line: what it takes and what it refuses with a message.
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/ServerOptions.hpp"

using namespace zephlan::server;

namespace {
ServerOptions parse(std::vector<std::string> args) {
  // The program name takes index 0, as in a real argv. It goes in before the pointers are
  // gathered, since an insert can move the strings.
  args.insert(args.begin(), "zephlan-server");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return parseServerOptions(static_cast<int>(argv.size()), argv.data());
}
}  // namespace

TEST(ServerOptions, TakesVersionsUpToTheNextOption) {
  auto o = parse({"--admit", "0.1", "1.0 beta", "", "--db", "r.sqlite", "--port", "0", "--admit", "2"});
  // An empty string counts as a value, and the second --admit adds to the list where it could have
  // replaced it.
  EXPECT_EQ(o.admit, (std::vector<std::string>{"0.1", "1.0 beta", "", "2"}));
  EXPECT_EQ(o.db, "r.sqlite");
  EXPECT_EQ(o.port, 0);
  // No --host was given, so this is the default.
  EXPECT_EQ(o.host, "127.0.0.1");
}

TEST(ServerOptions, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> bad = {
      {},  // no database
      {"--db", "r", "--port", "65536"},
      {"--db", "r", "--port", "80x"},
      {"--db", "r", "--admit"},
      {"--db", "r", "--admit", "--port", "1"},
      {"--db", "r", "--cert", "c.pem"},  // a certificate needs its key
      {"--db", "r", "--max-body", "-1"},
      {"--db", "r", "--threads", "0"},
      {"--db", "r", "--verbose"},
      {"--db"},
  };
  for (const auto& args : bad) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    // The joined arguments name the failing row, as all rows share one expectation.
    SCOPED_TRACE(line);
    EXPECT_THROW(parse(args), std::invalid_argument);
  }
}
