/*
 * Provides throwaway PostgreSQL schemas for tests. The constructor takes the folder named by
 * ZEPHLAN_TEST_PG_DIR or starts an instance itself through the script, then reads the connection
 * URI from that folder. New schemas are noted in schemas_, which the destructor walks to drop them
 * before it stops an instance this process started.
 */
#include "tests/server/ScratchPostgres.hpp"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef ZEPHLAN_SOURCE_DIR
#define ZEPHLAN_SOURCE_DIR "."
#endif

namespace zephlan::testing {

namespace {

std::string readLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

void adminCommand(const std::string& uri, const std::string& sql) {
  PGconn* c = PQconnectdb(uri.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string m = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("scratch PostgreSQL: " + m);
  }
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  // Copied here because PQclear frees the text it points to.
  std::string m = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("scratch PostgreSQL: " + m);
}

}  // namespace

ScratchPostgres& ScratchPostgres::instance() {
  // Built on the first call and destroyed at normal exit; if the constructor throws, the next call
  // tries again.
  static ScratchPostgres p;
  return p;
}

ScratchPostgres::ScratchPostgres() {
  std::string dir;
  if (const char* d = std::getenv("ZEPHLAN_TEST_PG_DIR"); d && *d) {
    dir = d;
  } else {
    ownDir_ = (std::filesystem::temp_directory_path() / ("zephlan-pg-test-" + std::to_string(getpid()))).string();
    std::string cmd = std::string(ZEPHLAN_SOURCE_DIR) + "/scripts/pg-scratch.sh start '" + ownDir_ + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("scratch PostgreSQL did not start");
    dir = ownDir_;
  }
  uri_ = readLine(dir + "/uri");
  if (uri_.empty()) throw std::runtime_error("no scratch PostgreSQL in '" + dir + "' (scripts/pg-scratch.sh start)");
  // Set for the whole process, so later libpq connections find the password although the URI has
  // none.
  setenv("PGPASSFILE", (dir + "/pgpass").c_str(), 1);
}

ScratchPostgres::~ScratchPostgres() {
  for (const auto& s : schemas_) {
    // An exception must not leave a destructor, so a failed drop is swallowed and the next schema
    // still gets its turn.
    try {
      adminCommand(uri_, "SET client_min_messages = warning; DROP SCHEMA IF EXISTS " + s + " CASCADE");
    } catch (...) {
    }
  }
  if (!ownDir_.empty()) {
    std::string cmd = std::string(ZEPHLAN_SOURCE_DIR) + "/scripts/pg-scratch.sh stop '" + ownDir_ + "' >/dev/null";
    (void)std::system(cmd.c_str());
    // With an error code, a failed removal is reported there and not thrown.
    std::error_code ec;
    std::filesystem::remove_all(ownDir_, ec);
  }
}

std::string ScratchPostgres::freshDatabaseUri() {
  // Only digits and our own prefix go into the name, so it needs no quoting.
  std::string schema = "t_" + std::to_string(getpid()) + "_" + std::to_string(schemas_.size() + 1);
  adminCommand(uri_, "CREATE SCHEMA " + schema);
  // Noted only once the CREATE has succeeded. The size also numbers the names: in process 4321 the
  // first two are t_4321_1 and t_4321_2.
  schemas_.push_back(schema);
  // %20 and %3D are an encoded space and equals sign, so the server gets "-c
  // search_path=t_4321_1". The base URI must not have a query part already.
  return uri_ + "?options=-c%20search_path%3D" + schema;
}

}  // namespace zephlan::testing
