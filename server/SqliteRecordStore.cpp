/*
 * Stores and queries records through two SQLite connections to the same file, one for inserts and
 * one for reads. Each operation locks its connection, fetches a cached prepared statement by its
 * SQL text, binds, steps through the rows and resets the statement before the lock is released.
 * SQLite errors on these paths become StoreError. The writer must be set up first, since it
 * creates the file and the tables that the reader expects.
 */
#include "server/SqliteRecordStore.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <map>

namespace zephlan::server {

namespace {

// The error text belongs to the connection and changes with later calls on it, so it is copied
// into the exception at once.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A prepared statement, reset after each use so it can be run again.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      fail(db, "cannot prepare '" + sql + "'");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same handle twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() { return stmt_; }
  void bindBytes(int i, const std::string& v) {
    // An empty blob must still be a blob, not NULL: give it a non-null pointer.
    check(sqlite3_bind_blob64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT));
  }
  // SQLITE_TRANSIENT makes SQLite take its own copy. add() needs that: the day text it passes is a
  // temporary, gone before step() runs.
  void bindText(int i, const std::string& v) {
    check(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  // No value is bound as NULL, not 0, so times of 10, none and 20 average 15 and not 10.
  void bindReal(int i, const std::optional<double>& v) {
    check(v ? sqlite3_bind_double(stmt_, i, *v) : sqlite3_bind_null(stmt_, i));
  }
  void bindInt(int i, int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "statement failed");
  }
  // sqlite3_reset keeps the bound values, so they are cleared separately; otherwise a parameter
  // left unbound next time would silently reuse the old value.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // SQLite returns a null pointer for an empty blob as well as for NULL, so both read as an empty
  // string. The pointer is fetched before the length, the order SQLite asks for.
  std::string bytes(int col) {
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  // The type is tested first because sqlite3_column_double turns NULL into 0.0.
  std::optional<double> real(int col) {
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(stmt_, col);
  }
  int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, "cannot bind a value");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets the statement however the use ends, so a failed step never leaves it half-run.
struct ResetOnExit {
  Statement& s;
  ~ResetOnExit() { s.reset(); }
};

}  // namespace

// The caller must hold the mutex from fetching a statement until its reset. The open flags turn
// off SQLite's own connection lock, so this one is all that keeps threads apart.
struct SqliteRecordStore::Connection {
  sqlite3* db = nullptr;
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Statement>> statements;

  Connection(const std::string& path, bool write) {
    int flags = (write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      // A failed open may still leave a handle that must be closed. The message is copied out
      // first, as it lives in that handle, and the destructor does not run when a constructor
      // throws.
      std::string msg = "cannot open the database '" + path + "': " + (db ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close(db);
      throw StoreError(msg);
    }
    // A lock held by another connection is waited for up to 5000 ms before the statement fails.
    sqlite3_busy_timeout(db, 5000);
  }
  ~Connection() {
    // Statements must be finalized before the close, since sqlite3_close refuses while any remain;
    // the map itself would be destroyed only after this body.
    statements.clear();
    sqlite3_close(db);
  }
  // The reference stays valid as the map grows, because the map holds pointers. A failed prepare
  // leaves an empty entry, and the next call tries again.
  Statement& statement(const std::string& sql) {
    auto& s = statements[sql];
    if (!s) s = std::make_unique<Statement>(db, sql);
    return *s;
  }
  void run(const std::string& sql) {
    Statement s(db, sql);
    while (s.step()) {
    }
  }
};

SqliteRecordStore::SqliteRecordStore(const std::string& path) : path_(path) {
  writer_ = std::make_unique<Connection>(path, true);
  writer_->run("PRAGMA journal_mode=WAL");
  // In WAL mode NORMAL still survives a crash of the process; only a power loss may drop the newest posts.
  writer_->run("PRAGMA synchronous=NORMAL");
  for (const auto& sql : SqlSchema::createStatements(SqlDialect::Sqlite)) writer_->run(sql);
  reader_ = std::make_unique<Connection>(path, false);
}

// Defined here because unique_ptr needs the complete Connection type to delete it.
SqliteRecordStore::~SqliteRecordStore() = default;

void SqliteRecordStore::add(const Record& r) {
  const auto& fields = recordFields(r.kind);
  // A wrong count would shift the later values onto other columns' parameters.
  if (r.values.size() != fields.size()) throw StoreError("a record with the wrong number of fields");
  std::lock_guard lock(writer_->mutex);
  Statement& s = writer_->statement(SqlSchema::insert(SqlDialect::Sqlite, r.kind));
  // Declared after the lock, so it is destroyed first and the reset happens while the mutex is
  // still held.
  ResetOnExit reset{s};
  int i = 1;
  s.bindText(i++, r.receivedAt);
  s.bindText(i++, dayOf(r.receivedAt));
  s.bindText(i++, r.remoteAddr);
  for (const auto& v : r.values) s.bindBytes(i++, v);
  s.bindBytes(i++, r.extra);
  if (r.kind == RecordKind::Flight) {
    s.bindReal(i++, parseDeviceNumber(r.value("timeInGame")));
    s.bindReal(i++, parseDeviceNumber(r.value("distanceTraveled")));
  }
  s.step();
}

int64_t SqliteRecordStore::count(RecordKind kind) {
  std::lock_guard lock(reader_->mutex);
  Statement& s = reader_->statement(SqlSchema::count(SqlDialect::Sqlite, kind));
  ResetOnExit reset{s};
  return s.step() ? s.integer(0) : 0;
}

std::vector<Record> SqliteRecordStore::recent(RecordKind kind, int limit) {
  std::lock_guard lock(reader_->mutex);
  Statement& s = reader_->statement(SqlSchema::recent(SqlDialect::Sqlite, kind));
  ResetOnExit reset{s};
  s.bindInt(1, limit);
  std::vector<Record> out;
  size_t n = recordFields(kind).size();
  while (s.step()) {
    Record r;
    r.kind = kind;
    r.receivedAt = s.bytes(0);
    r.remoteAddr = s.bytes(1);
    // With ten fields, columns 2 to 11 are the fields and column 12 is extra.
    for (size_t i = 0; i < n; ++i) r.values.push_back(s.bytes(static_cast<int>(2 + i)));
    r.extra = s.bytes(static_cast<int>(2 + n));
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<RecordStore::StatsLine> SqliteRecordStore::statsRows(const std::string& sql, const StatsParam* p) {
  std::lock_guard lock(reader_->mutex);
  Statement& s = reader_->statement(sql);
  ResetOnExit reset{s};
  if (p) p->isText ? s.bindText(1, p->text) : s.bindInt(1, p->number);
  std::vector<StatsLine> out;
  while (s.step()) out.push_back({s.bytes(0), s.bytes(1), s.integer(2), s.real(3), s.real(4)});
  return out;
}

// The -wal file holds commits not yet moved into the main file, so it counts too. A file that is
// missing or cannot be measured adds 0.
int64_t SqliteRecordStore::sizeBytes() {
  int64_t total = 0;
  for (const char* suffix : {"", "-wal"}) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path_ + suffix, ec);
    if (!ec) total += static_cast<int64_t>(n);
  }
  return total;
}

}  // namespace zephlan::server
