/*
 * Chooses the database backend and builds the statistics that the backends share.
 * RecordStore::stats asks the derived class for its dialect and rows, then merges loading and
 * flight lines, fills in empty days and ranks the rest. Days are UTC dates as text, so they
 * compare in calendar order.
 */
#include "server/RecordStore.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "server/PostgresRecordStore.hpp"
#include "server/SqliteRecordStore.hpp"

namespace zephlan::server {

bool isPostgresUri(const std::string& db) {
  // rfind with position 0 looks only at the start of the string. The test is case-sensitive.
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<RecordStore> openRecordStore(const std::string& db, int connections) {
  if (db.empty()) throw StoreError("no database given");
  if (isPostgresUri(db)) return std::make_unique<PostgresRecordStore>(db, connections);
  // Anything without a PostgreSQL prefix goes to SQLite, where the connection count plays no part.
  return std::make_unique<SqliteRecordStore>(db);
}

std::string dayOf(const std::string& isoTime) { return isoTime.substr(0, 10); }

// Zero gives today. Unix time has no daylight saving shifts, so stepping back 86400 seconds per
// day always lands on the intended UTC date.
std::string utcDayBefore(int daysBack) {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) -
                  static_cast<std::time_t>(daysBack) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace zephlan::server

namespace zephlan::server {

namespace {

// Joins the loading and flight lines of one table by key (and key2), adding up each side's counts.
using Lines = std::vector<RecordStore::StatsLine>;
std::vector<StatsRow> join(const Lines& loads, const Lines& flights) {
  std::vector<StatsRow> out;
  // Returns the row for a key pair, adding an empty one if needed. The reference is good only
  // until the next call, which may grow the vector and move its rows.
  auto find = [&](const RecordStore::StatsLine& r) -> StatsRow& {
    for (auto& o : out)
      if (o.key == r.key && o.key2 == r.key2) return o;
    out.push_back({r.key, r.key2, 0, 0, std::nullopt, std::nullopt});
    return out.back();
  };
  for (const auto& r : loads) find(r).loads += r.count;
  for (const auto& r : flights) {
    StatsRow& o = find(r);
    o.flights += r.count;
    // Counts add up but averages are overwritten, so a key pair should occur at most once among
    // the flights. A row with loads only keeps no average.
    o.avgFlightSeconds = r.avgSeconds;
    o.avgDistanceMetres = r.avgMetres;
  }
  return out;
}

void topFirst(std::vector<StatsRow>& rows, int topN) {
  std::stable_sort(rows.begin(), rows.end(), [](const StatsRow& a, const StatsRow& b) {
    // The busiest rows come first, and equal totals are ordered by key so that the result does not
    // vary between calls.
    if (a.loads + a.flights != b.loads + b.flights) return a.loads + a.flights > b.loads + b.flights;
    return std::tie(a.key, a.key2) < std::tie(b.key, b.key2);
  });
  // A negative topN keeps everything. Cutting is needed even after limited queries: two lists of
  // ten without a common key join into twenty rows.
  if (topN >= 0 && rows.size() > static_cast<size_t>(topN)) rows.resize(static_cast<size_t>(topN));
}

}  // namespace

Stats RecordStore::stats(const StatsQuery& q) {
  SqlDialect d = dialect();
  Stats s;
  int days = std::clamp(q.days, 1, 366);
  // Today counts as one of the days, so 7 days start 6 days back.
  StatsParam day{utcDayBefore(days - 1), 0, true};
  StatsParam limit{"", q.topN, false};
  for (RecordKind kind : {RecordKind::Loading, RecordKind::Flight}) {
    auto total = statsRows(SqlSchema::totals(d, kind), nullptr);
    if (!total.empty()) {
      if (kind == RecordKind::Loading) {
        s.loads = total[0].count;
      } else {
        s.flights = total[0].count;
        s.avgFlightSeconds = total[0].avgSeconds;
        s.avgDistanceMetres = total[0].avgMetres;
      }
    }
  }
  s.perDay = join(statsRows(SqlSchema::perDay(d, RecordKind::Loading), &day),
                  statsRows(SqlSchema::perDay(d, RecordKind::Flight), &day));
  // Days without records have no line in the results and get a zero row here, so the table has no
  // gaps. These rows land at the end, which is why the sort follows.
  for (int back = days - 1; back >= 0; --back) {
    std::string d = utcDayBefore(back);
    bool seen = std::any_of(s.perDay.begin(), s.perDay.end(), [&](const StatsRow& r) { return r.key == d; });
    if (!seen) s.perDay.push_back({d, "", 0, 0, std::nullopt, std::nullopt});
  }
  std::sort(s.perDay.begin(), s.perDay.end(), [](const StatsRow& a, const StatsRow& b) { return a.key < b.key; });
  s.perVersion = join(statsRows(SqlSchema::perVersion(d, RecordKind::Loading), &limit),
                      statsRows(SqlSchema::perVersion(d, RecordKind::Flight), &limit));
  topFirst(s.perVersion, q.topN);
  s.perPlatform = join(statsRows(SqlSchema::perPlatform(d, RecordKind::Loading), &limit),
                       statsRows(SqlSchema::perPlatform(d, RecordKind::Flight), &limit));
  topFirst(s.perPlatform, q.topN);
  return s;
}

}  // namespace zephlan::server
