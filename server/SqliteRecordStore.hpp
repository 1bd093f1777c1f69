#pragma once
// Records in one SQLite file, in WAL mode so the stats page reads while posts are written. One writing
// connection and one reading connection, each behind its own lock; every statement is prepared once.
#include <memory>
#include <mutex>
#include <string>

#include "server/RecordStore.hpp"

struct sqlite3;

namespace zephlan::server {

class SqliteRecordStore : public RecordStore {
 public:
  explicit SqliteRecordStore(const std::string& path);  // creates the file and its tables if missing
  ~SqliteRecordStore() override;

  const char* backendName() const override { return "sqlite"; }
  std::string describe() const override { return "SQLite file " + path_; }
  void add(const Record& record) override;
  int64_t count(RecordKind kind) override;
  std::vector<Record> recent(RecordKind kind, int limit) override;
  int64_t sizeBytes() override;

 protected:
  std::vector<StatsLine> statsRows(const std::string& sql, const StatsParam* param) override;
  SqlDialect dialect() const override { return SqlDialect::Sqlite; }

 private:
  struct Connection;
  std::string path_;
  std::unique_ptr<Connection> writer_;
  std::unique_ptr<Connection> reader_;
};

}  // namespace zephlan::server
