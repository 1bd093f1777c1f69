#pragma once
// The SQL both backends share: the tables of the two records and the statements on them, written once with
// numbered placeholders; each backend renders the placeholders its own way. No statement is ever built
// from a record's content: every value goes in as a bound parameter.
#include <string>
#include <vector>

#include "server/Record.hpp"

namespace zephlan::server {

enum class SqlDialect { Sqlite, Postgres };

class SqlSchema {
 public:
  // CREATE TABLE / INDEX statements, each safe to run again on an existing database.
  static std::vector<std::string> createStatements(SqlDialect d);
  // INSERT of one record: parameters received_at, received_day, remote_addr, the record's fields in order,
  // extra, then (flights) time_s and distance_m.
  static std::string insert(SqlDialect d, RecordKind kind);
  // received_at, remote_addr, the fields in order, extra; newest first; parameter 1 is the limit.
  static std::string recent(SqlDialect d, RecordKind kind);
  static std::string count(SqlDialect d, RecordKind kind);
  // Stats: columns key, key2, count, avg(time_s), avg(distance_m) (the last two NULL for loads).
  static std::string totals(SqlDialect d, RecordKind kind);
  static std::string perDay(SqlDialect d, RecordKind kind);       // parameter 1: the first day
  static std::string perVersion(SqlDialect d, RecordKind kind);   // parameter 1: the limit
  static std::string perPlatform(SqlDialect d, RecordKind kind);  // parameter 1: the limit
  static int insertParameterCount(RecordKind kind);
};

}  // namespace zephlan::server
