/*
 * Builds the SQL text for creating, filling and querying the two record tables in either dialect.
 * Table and column names come from recordTable and recordFields, and the order of recordFields is
 * the contract: the insert and the newest-records query list the columns in that order, and a
 * backend must bind and read them the same way. The stats queries share one five-column shape, so
 * a single row reader can serve them all.
 */
#include "server/SqlSchema.hpp"

namespace zephlan::server {

namespace {

std::string param(SqlDialect d, int n) {
  return d == SqlDialect::Sqlite ? "?" + std::to_string(n) : "$" + std::to_string(n);
}

// Field values are bytes as sent (a settings file can hold any bytes), so they are blobs, not text: the
// database never rejects or re-encodes them.
const char* bytesType(SqlDialect d) { return d == SqlDialect::Sqlite ? "BLOB" : "BYTEA"; }

// Each name brings its own leading comma, so the result can follow another column directly and an
// empty list adds nothing.
std::string fieldColumns(RecordKind kind) {
  std::string s;
  for (const auto& f : recordFields(kind)) s += std::string(", ") + f.column;
  return s;
}

// Loads have no time or distance columns; the two NULLs keep the averages at the same column
// positions as for flights.
std::string averages(RecordKind kind) {
  return kind == RecordKind::Flight ? "AVG(time_s), AVG(distance_m)" : "NULL, NULL";
}

}  // namespace

// Each statement is a separate string because SQLite prepares one statement at a time. IF NOT
// EXISTS leaves an existing table as it is, so a field added to recordFields does not reach a
// database created earlier.
std::vector<std::string> SqlSchema::createStatements(SqlDialect d) {
  std::vector<std::string> out;
  for (RecordKind kind : {RecordKind::Loading, RecordKind::Flight}) {
    std::string t = recordTable(kind);
    std::string sql = "CREATE TABLE IF NOT EXISTS " + t + " (id " +
                      (d == SqlDialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY") +
                      ", received_at TEXT NOT NULL, received_day TEXT NOT NULL, remote_addr TEXT NOT NULL";
    for (const auto& f : recordFields(kind)) sql += std::string(", ") + f.column + " " + bytesType(d) + " NOT NULL";
    sql += std::string(", extra ") + bytesType(d) + " NOT NULL";
    // These two may be NULL, unlike the columns above: AVG skips NULLs, so a flight without a
    // readable number does not pull the average down.
    if (kind == RecordKind::Flight)
      sql += d == SqlDialect::Sqlite ? ", time_s REAL, distance_m REAL"
                                     : ", time_s DOUBLE PRECISION, distance_m DOUBLE PRECISION";
    sql += ")";
    out.push_back(sql);
    // Only the server's own short columns are indexed: a client's field may be 100 KB, past an index's key size.
    out.push_back("CREATE INDEX IF NOT EXISTS " + t + "_day ON " + t + " (received_day)");
  }
  return out;
}

// Must agree with the column list in insert(). With ten fields, for example, a load takes 3 + 10 +
// 1 = 14 parameters and a flight 16.
int SqlSchema::insertParameterCount(RecordKind kind) {
  return 3 + static_cast<int>(recordFields(kind).size()) + 1 + (kind == RecordKind::Flight ? 2 : 0);
}

std::string SqlSchema::insert(SqlDialect d, RecordKind kind) {
  std::string sql = std::string("INSERT INTO ") + recordTable(kind) + " (received_at, received_day, remote_addr" +
                    fieldColumns(kind) + ", extra" + (kind == RecordKind::Flight ? ", time_s, distance_m" : "") +
                    ") VALUES (";
  int n = insertParameterCount(kind);
  for (int i = 1; i <= n; ++i) sql += (i > 1 ? ", " : "") + param(d, i);
  return sql + ")";
}

std::string SqlSchema::recent(SqlDialect d, RecordKind kind) {
  return std::string("SELECT received_at, remote_addr") + fieldColumns(kind) + ", extra FROM " + recordTable(kind) +
         " ORDER BY id DESC LIMIT " + param(d, 1);
}

std::string SqlSchema::count(SqlDialect, RecordKind kind) {
  return std::string("SELECT COUNT(*) FROM ") + recordTable(kind);
}

// Without GROUP BY this returns one row even for an empty table: a count of 0 and NULL averages.
std::string SqlSchema::totals(SqlDialect, RecordKind kind) {
  return std::string("SELECT NULL, NULL, COUNT(*), ") + averages(kind) + " FROM " + recordTable(kind);
}

// Days are compared as text, which matches calendar order because they are written year first with
// fixed widths.
std::string SqlSchema::perDay(SqlDialect d, RecordKind kind) {
  return std::string("SELECT received_day, NULL, COUNT(*), ") + averages(kind) + " FROM " + recordTable(kind) +
         " WHERE received_day >= " + param(d, 1) + " GROUP BY received_day ORDER BY received_day";
}

// The version breaks ties between equal counts, so the rows that LIMIT keeps do not vary from run
// to run.
std::string SqlSchema::perVersion(SqlDialect d, RecordKind kind) {
  return std::string("SELECT version_number, NULL, COUNT(*), ") + averages(kind) + " FROM " + recordTable(kind) +
         " GROUP BY version_number ORDER BY COUNT(*) DESC, version_number LIMIT " + param(d, 1);
}

std::string SqlSchema::perPlatform(SqlDialect d, RecordKind kind) {
  return std::string("SELECT platform, store, COUNT(*), ") + averages(kind) + " FROM " + recordTable(kind) +
         " GROUP BY platform, store ORDER BY COUNT(*) DESC, platform, store LIMIT " + param(d, 1);
}

}  // namespace zephlan::server
