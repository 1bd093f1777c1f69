#pragma once
// Where the server keeps its records. Two backends: SQLite (a file, the embedded default) and PostgreSQL
// (a shared database, so several stateless server processes can stand behind one load balancer).
// Every method may be called from many request threads at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Record.hpp"
#include "server/SqlSchema.hpp"

namespace zephlan::server {

// The database could not be opened, read or written. The message never holds a password.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line of a stats table: a day, a version or a platform with its counts.
struct StatsRow {
  std::string key;   // the day ("2026-12-24"), the version or the platform, as the records sent it
  std::string key2;  // the store, for the platform lines; empty otherwise
  int64_t loads = 0;
  int64_t flights = 0;
  std::optional<double> avgFlightSeconds;  // over the flights whose time reads as a number
  std::optional<double> avgDistanceMetres;
};

struct Stats {
  int64_t loads = 0;
  int64_t flights = 0;
  std::optional<double> avgFlightSeconds;
  std::optional<double> avgDistanceMetres;
  std::vector<StatsRow> perDay;       // each of the last `days` days (UTC), oldest first, with or without records
  std::vector<StatsRow> perVersion;   // most records first, at most `topN`
  std::vector<StatsRow> perPlatform;  // platform and store, most records first, at most `topN`
};

struct StatsQuery {
  int days = 14;  // the per-day table ends today (UTC)
  int topN = 20;  // the most versions and platforms listed
};

class RecordStore {
 public:
  virtual ~RecordStore() = default;
  virtual const char* backendName() const = 0;  // "sqlite" or "postgresql"
  virtual std::string describe() const = 0;     // where the data is, for the start-up line (no secrets)

  virtual void add(const Record& record) = 0;  // throws StoreError
  virtual int64_t count(RecordKind kind) = 0;
  // The newest `limit` records of a kind, newest first, read back exactly as stored.
  virtual std::vector<Record> recent(RecordKind kind, int limit) = 0;
  Stats stats(const StatsQuery& query);  // read-only

  // One stats statement (SqlSchema) with at most one parameter: a day text or a limit. A row's key columns
  // come back as bytes; its count and averages as numbers.
  struct StatsParam {
    std::string text;
    int64_t number = 0;
    bool isText = false;
  };
  struct StatsLine {
    std::string key, key2;
    int64_t count = 0;
    std::optional<double> avgSeconds, avgMetres;
  };

  virtual int64_t sizeBytes() = 0;  // the database's size on disk

 protected:
  virtual std::vector<StatsLine> statsRows(const std::string& sql, const StatsParam* param) = 0;
  virtual SqlDialect dialect() const = 0;
};

// `db` is a file path for SQLite, or a "postgresql://" (or "postgres://") connection URI. A password in the
// URI works but shows in process listings; give it through PGPASSFILE or PGPASSWORD instead.
// `connections` bounds the PostgreSQL connection pool (the request threads that may query at once).
std::unique_ptr<RecordStore> openRecordStore(const std::string& db, int connections = 8);

bool isPostgresUri(const std::string& db);

// Per-day keys: "YYYY-MM-DD" of an ISO time, and the day `daysBack` days before today (UTC).
std::string dayOf(const std::string& isoTime);
std::string utcDayBefore(int daysBack);

}  // namespace zephlan::server
