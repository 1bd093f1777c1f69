/*
 * Stores loading and flight records in PostgreSQL and reads them back for counts, recent lists and
 * statistics. A public call gathers its values in Params, borrows a Connection through a Lease,
 * runs one statement and unpacks the binary result by column position. The mutex guards the idle
 * list and the count of open connections, but is not held while a statement runs. SQL text comes
 * from SqlSchema except for the size query and transaction control, so parameter and column order
 * here must match it. Failures from libpq surface as StoreError.
 */
#include "server/PostgresRecordStore.hpp"

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

namespace zephlan::server {

namespace {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// PQerrorMessage ends its text with a newline, which is trimmed so the message can sit inside a
// longer one. A null connection means libpq could not even allocate it.
std::string connError(PGconn* c) {
  std::string m = c ? PQerrorMessage(c) : "out of memory";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// A statement's parameters: text, binary bytes or NULL.
struct Params {
  std::deque<std::string> storage;  // a deque never moves what it holds, so `values` stay valid
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  void text(const std::string& v) { push(v, 0); }
  void bytes(const std::string& v) { push(v, 1); }
  // The three vectors run in parallel, one entry per parameter, so a NULL still takes a length and
  // a format.
  void null() {
    values.push_back(nullptr);
    lengths.push_back(0);
    formats.push_back(0);
  }
  // Seventeen significant digits are enough for a double to come back from its text exactly as it
  // was. No value becomes NULL, not 0.
  void real(const std::optional<double>& v) {
    if (!v) return null();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", *v);
    text(buf);
  }
  int size() const { return static_cast<int>(values.size()); }

 private:
  // The value is copied first, so a caller may pass a temporary. Format 0 is text, which libpq
  // reads up to the terminating NUL; format 1 is binary, where the length counts and a NUL byte is
  // data.
  void push(const std::string& v, int format) {
    storage.push_back(v);
    values.push_back(storage.back().data());
    lengths.push_back(static_cast<int>(storage.back().size()));
    formats.push_back(format);
  }
};

// Results come back in binary: bytes as they are, bigint and double precision in network order.
std::string bytesAt(PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col)) return {};
  return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
}
// The first byte is the most significant: six zero bytes, then 01 and 2C, give 1 * 256 + 44 = 300.
// Without the unsigned cast a byte of 0x80 or more could be sign-extended and overwrite the higher
// bits.
uint64_t be64(const char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
// Only an eight-byte column is decoded; a NULL or a narrower integer reads as 0, so queries must
// deliver bigint.
int64_t int8At(PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col) || PQgetlength(r, row, col) != 8) return 0;
  return static_cast<int64_t>(be64(PQgetvalue(r, row, col)));
}
// Unlike int8At, a NULL stays distinguishable from zero: it gives no value. The bits are copied
// with memcpy because reading them through a cast pointer would break the aliasing rules.
std::optional<double> float8At(PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col) || PQgetlength(r, row, col) != 8) return std::nullopt;
  uint64_t bits = be64(PQgetvalue(r, row, col));
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

class PostgresRecordStore::Connection {
 public:
  explicit Connection(const std::string& uri) {
    // Keywords before the expanded URI are defaults the URI may override.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* vals[] = {"10", "zephlan-server", uri.c_str(), nullptr};
    // The final 1 makes libpq expand "dbname", so a whole URI can be passed there.
    conn_ = PQconnectdbParams(keys, vals, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
      // The message is copied out before PQfinish frees the connection that owns it. PQfinish is
      // needed here even after a failed connect, since a constructor that throws gets no
      // destructor call.
      std::string m = "cannot connect to PostgreSQL: " + connError(conn_);
      PQfinish(conn_);
      throw StoreError(m);
    }
    // Notices ("relation already exists, skipping") are not errors: keep them out of the server's output.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() { PQfinish(conn_); }
  PGconn* get() { return conn_; }

  bool healthy() { return PQstatus(conn_) == CONNECTION_OK; }

  // Runs a statement that takes no values (schema, transaction control).
  void command(const std::string& sql) {
    Result r(PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
    check(r.get(), sql);
  }

  // Runs `sql` as this connection's prepared statement, preparing it the first time.
  Result run(const std::string& sql, const Params& p) {
    // Statements are keyed by their full SQL text and named zs1, zs2 and so on. The name is
    // remembered only after the prepare succeeded, so a failed one is tried again next time. No
    // parameter types are given; the server infers them from the statement.
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      std::string name = "zs" + std::to_string(prepared_.size() + 1);
      Result prep(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
      check(prep.get(), sql);
      it = prepared_.emplace(sql, name).first;
    }
    Result r(
        PQexecPrepared(conn_, it->second.c_str(), p.size(), p.values.data(), p.lengths.data(), p.formats.data(), 1));
    check(r.get(), sql);
    return r;
  }

 private:
  // A null result means libpq could not produce one, and the reason is then on the connection.
  // Both success states pass: COMMAND_OK for statements without rows, TUPLES_OK for queries.
  void check(PGresult* r, const std::string& sql) {
    auto st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
    std::string m = r ? PQresultErrorMessage(r) : connError(conn_);
    while (!m.empty() && m.back() == '\n') m.pop_back();
    throw StoreError("PostgreSQL: " + m + " (in: " + sql.substr(0, 60) + ")");
  }
  PGconn* conn_ = nullptr;
  std::map<std::string, std::string> prepared_;
};

// A connection borrowed from the pool for one call; a broken one is dropped instead of returned.
class PostgresRecordStore::Lease {
 public:
  // Waits until a connection is idle or another may be opened. A call must not hold one Lease
  // while taking a second: with a pool of one it would wait forever.
  explicit Lease(PostgresRecordStore& store) : store_(store) {
    std::unique_lock lock(store.mutex_);
    store.freed_.wait(lock, [&] { return !store.idle_.empty() || store.open_ < store.max_; });
    if (!store.idle_.empty()) {
      conn_ = std::move(store.idle_.back());
      store.idle_.pop_back();
      if (conn_->healthy()) return;
      // The slot stays counted in open_, because the replacement made below takes it over.
      conn_.reset();  // the server went away since: connect afresh
    } else {
      ++store.open_;
    }
    // Connecting can take seconds, so it happens outside the lock; the slot is already reserved,
    // which keeps other threads from exceeding max_.
    lock.unlock();
    try {
      conn_ = std::make_unique<Connection>(store.uri_);
    } catch (...) {
      // The destructor does not run when the constructor throws, so the slot is given back here
      // and a waiting thread is woken to try.
      std::lock_guard relock(store.mutex_);
      --store.open_;
      store.freed_.notify_one();
      throw;
    }
  }
  ~Lease() {
    std::lock_guard lock(store_.mutex_);
    if (conn_ && conn_->healthy())
      store_.idle_.push_back(std::move(conn_));
    else
      --store_.open_;
    store_.freed_.notify_one();
  }
  Connection* operator->() { return conn_.get(); }

 private:
  PostgresRecordStore& store_;
  std::unique_ptr<Connection> conn_;
};

// Opening one connection at once makes a bad URI or an unreachable server fail here instead of on
// the first request. That connection then goes into the pool.
PostgresRecordStore::PostgresRecordStore(const std::string& uri, int connections)
    : uri_(uri), max_(connections < 1 ? 1 : connections) {
  Lease c(*this);
  char* host = PQhost(c->get());
  description_ = std::string("PostgreSQL database ") + PQdb(c->get()) + " on " + (host ? host : "?") + ":" +
                 PQport(c->get()) + " as " + PQuser(c->get());
  // Several server processes may start at once against an empty database: one creates the tables while
  // the others wait on the lock, then find them there.
  c->command("BEGIN");
  try {
    // The lock belongs to the transaction, so COMMIT or ROLLBACK releases it.
    c->command("SELECT pg_advisory_xact_lock(7262015)");
    for (const auto& sql : SqlSchema::createStatements(SqlDialect::Postgres)) c->command(sql);
    c->command("COMMIT");
  } catch (...) {
    // PQexec is called directly because command() could throw and replace the error being
    // reported.
    if (c->healthy()) PQclear(PQexec(c->get(), "ROLLBACK"));
    throw;
  }
}

// Defined here because destroying the idle list needs the complete Connection type, which the
// header only declares.
PostgresRecordStore::~PostgresRecordStore() = default;

// Parameters follow the insert's order: time, day, address, the fields, extra, then two numbers
// for a flight. A loading record thus sends 3 + 6 + 1 = 10 and a flight 3 + 11 + 1 + 2 = 17. The
// field count is checked first because a short list would shift what follows.
void PostgresRecordStore::add(const Record& r) {
  if (r.values.size() != recordFields(r.kind).size()) throw StoreError("a record with the wrong number of fields");
  Params p;
  p.text(r.receivedAt);
  p.text(dayOf(r.receivedAt));
  p.text(r.remoteAddr);
  for (const auto& v : r.values) p.bytes(v);
  p.bytes(r.extra);
  if (r.kind == RecordKind::Flight) {
    // The numbers are stored beside the original text, so an unreadable one becomes NULL without
    // losing what was sent.
    p.real(parseDeviceNumber(r.value("timeInGame")));
    p.real(parseDeviceNumber(r.value("distanceTraveled")));
  }
  Lease c(*this);
  c->run(SqlSchema::insert(SqlDialect::Postgres, r.kind), p);
}

int64_t PostgresRecordStore::count(RecordKind kind) {
  Lease c(*this);
  Result r = c->run(SqlSchema::count(SqlDialect::Postgres, kind), Params{});
  return PQntuples(r.get()) ? int8At(r.get(), 0, 0) : 0;
}

std::vector<Record> PostgresRecordStore::recent(RecordKind kind, int limit) {
  Params p;
  p.text(std::to_string(limit));
  Lease c(*this);
  Result r = c->run(SqlSchema::recent(SqlDialect::Postgres, kind), p);
  std::vector<Record> out;
  // Fields start at column 2 and extra follows them: with six loading fields they fill columns 2
  // to 7 and extra is column 8.
  int n = static_cast<int>(recordFields(kind).size());
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    Record rec;
    rec.kind = kind;
    rec.receivedAt = bytesAt(r.get(), row, 0);
    rec.remoteAddr = bytesAt(r.get(), row, 1);
    for (int i = 0; i < n; ++i) rec.values.push_back(bytesAt(r.get(), row, 2 + i));
    rec.extra = bytesAt(r.get(), row, 2 + n);
    out.push_back(std::move(rec));
  }
  return out;
}

// Expects five columns: two keys, a count and two averages. A null parameter pointer means the
// statement takes none.
std::vector<RecordStore::StatsLine> PostgresRecordStore::statsRows(const std::string& sql, const StatsParam* sp) {
  Params p;
  if (sp) p.text(sp->isText ? sp->text : std::to_string(sp->number));
  Lease c(*this);
  Result r = c->run(sql, p);
  std::vector<StatsLine> out;
  for (int row = 0; row < PQntuples(r.get()); ++row)
    out.push_back({bytesAt(r.get(), row, 0), bytesAt(r.get(), row, 1), int8At(r.get(), row, 2),
                   float8At(r.get(), row, 3), float8At(r.get(), row, 4)});
  return out;
}

int64_t PostgresRecordStore::sizeBytes() {
  Lease c(*this);
  Result r = c->run(
      "SELECT (pg_total_relation_size('loading_records'::regclass) + "
      "pg_total_relation_size('flight_records'::regclass))::bigint",
      Params{});
  return PQntuples(r.get()) ? int8At(r.get(), 0, 0) : 0;
}

}  // namespace zephlan::server
