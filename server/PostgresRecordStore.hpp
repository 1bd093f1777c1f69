#pragma once
// Records in a PostgreSQL database shared by any number of server processes. A small pool of libpq
// connections serves the request threads; every statement is prepared once per connection and every value
// goes in as a parameter (field values as binary bytea, so any byte arrives unchanged).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/RecordStore.hpp"

namespace zephlan::server {

class PostgresRecordStore : public RecordStore {
 public:
  // `uri` is a libpq connection URI; the password, if any, best comes from PGPASSFILE or PGPASSWORD.
  PostgresRecordStore(const std::string& uri, int connections);
  ~PostgresRecordStore() override;

  const char* backendName() const override { return "postgresql"; }
  std::string describe() const override { return description_; }
  void add(const Record& record) override;
  int64_t count(RecordKind kind) override;
  std::vector<Record> recent(RecordKind kind, int limit) override;
  int64_t sizeBytes() override;

  class Connection;  // one libpq connection and the statements prepared on it

 protected:
  std::vector<StatsLine> statsRows(const std::string& sql, const StatsParam* param) override;
  SqlDialect dialect() const override { return SqlDialect::Postgres; }

 private:
  class Lease;
  std::string uri_;
  std::string description_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  int max_ = 1;
};

}  // namespace zephlan::server
