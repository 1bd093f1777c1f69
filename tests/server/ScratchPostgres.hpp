#pragma once
// A real PostgreSQL for tests. Under ctest the instance is started once for the whole run by
// scripts/pg-scratch.sh (ZEPHLAN_TEST_PG_DIR names its folder); a test binary run by hand starts its own the
// same way and stops it at exit. Each test gets a schema of its own, so tests running side by side never
// see each other's records.
#include <string>
#include <vector>

namespace zephlan::testing {

class ScratchPostgres {
 public:
  static ScratchPostgres& instance();  // throws std::runtime_error when no instance can be had
  ~ScratchPostgres();

  const std::string& baseUri() const { return uri_; }  // no password: libpq reads it from PGPASSFILE
  // A connection URI whose tables land in a new, empty schema, dropped when the process ends.
  std::string freshDatabaseUri();

 private:
  ScratchPostgres();
  std::string uri_;
  std::string ownDir_;  // set when this process started the instance itself
  std::vector<std::string> schemas_;
};

}  // namespace zephlan::testing
