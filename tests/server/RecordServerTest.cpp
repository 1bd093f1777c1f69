// The reference server over real HTTP on loopback: version pages, both record posts stored and read back
// byte for byte, refused bodies, the stats page, TLS; the storage cases on SQLite and on a real PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/RecordServer.hpp"
#include "server/RecordStore.hpp"
#include "server/StatsPage.hpp"
#include "tests/server/ScratchPostgres.hpp"
#include "tests/server/TestCertificate.hpp"

using namespace zephlan::server;
namespace fs = std::filesystem;

namespace {

// The folder of this test process, removed at exit.
const fs::path& tempDir() {
  struct Dir {
    fs::path path = fs::temp_directory_path() / ("zephlan-server-test-" + std::to_string(getpid()));
    Dir() { fs::create_directories(path); }
    ~Dir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static Dir d;
  return d.path;
}

// Escapes every byte but letters and digits, in upper-case hex, as any form encoder may.
std::string encode(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string formOf(RecordKind kind, const std::vector<std::string>& values) {
  const auto& fields = recordFields(kind);
  std::string body;
  for (size_t i = 0; i < fields.size(); ++i)
    body += (i ? "&" : "") + std::string(fields[i].formName) + "=" + encode(values[i]);
  return body;
}

std::vector<std::string> loadingValues(const std::string& version = "0.1", const std::string& platform = "PC") {
  return {"000001", "Anonymous User", platform, "none", version, "graphics=medium"};
}
std::vector<std::string> flightValues(const std::string& time = "12", const std::string& distance = "3.50",
                                      const std::string& version = "0.1", const std::string& platform = "PC") {
  return {"000001", "Anonymous User", platform, "none", platform, "Map_SunValley", time, version, "0", distance, "60"};
}

const char* kForm = "application/x-www-form-urlencoded";
const char* kLoadingPath = "/Zephlan/ajax/Submit_LoadingStat.aspx";
const char* kFlightPath = "/Zephlan/ajax/SubmitSession.aspx";

std::string dbFor(const std::string& backend) {
  static int n = 0;
  if (backend == "postgresql") return zephlan::testing::ScratchPostgres::instance().freshDatabaseUri();
  return (tempDir() / ("records-" + std::to_string(++n) + ".sqlite")).string();
}

// A store and a server on a free loopback port.
struct Running {
  std::unique_ptr<RecordStore> store;
  std::unique_ptr<RecordServer> server;
  std::unique_ptr<httplib::Client> client;

  explicit Running(const std::string& backend, ServerOptions opt = {}) : Running(dbFor(backend), opt, true) {}
  Running(const std::string& db, ServerOptions opt, bool) {
    opt.db = db;
    opt.port = 0;
    opt.threads = 8;
    store = openRecordStore(db, 4);
    server = std::make_unique<RecordServer>(opt, *store);
    server->start();
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
  }
  httplib::Result post(const char* path, const std::string& body, const char* type = kForm) {
    return client->Post(path, body, type);
  }
};

class StoreTest : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST(RecordServer, VersionPagesOnlyForAdmittedVersions) {
  ServerOptions opt;
  opt.admit = {"1.2.3", "0.1", "1.0 beta"};
  Running r("sqlite", opt);
  struct Case {
    const char* path;
    int status;
    const char* version;  // the version the reply's text must begin with, or none
  } cases[] = {
      {"/Zephlan/Version_1.2.3.html", 200, "1.2.3"},
      {"/Zephlan/Version_0.1.html", 200, "0.1"},
      {"/Zephlan/Version_1.0%20beta.html", 200, "1.0 beta"},
      {"/Zephlan/Version_1.2.html", 404, nullptr},  // a prefix of an admitted version is not admitted
      {"/Zephlan/Version_1.2.3.4.html", 404, nullptr},
      {"/Zephlan/Version_.html", 404, nullptr},  // the empty version is admitted only when listed
      {"/Zephlan/Version_0.1.htm", 404, nullptr},
      {"/zephlan/Version_0.1.html", 404, nullptr},  // paths are compared with letter case
      {"/", 404, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = r.client->Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.version) {
      EXPECT_EQ(res->body.rfind(c.version, 0), 0u) << res->body;
    } else {
      // The not-found page begins with "<", which no version a build carries begins with: it refuses them all.
      ASSERT_FALSE(res->body.empty());
      EXPECT_EQ(res->body[0], '<');
    }
  }
}

TEST_P(StoreTest, BothRecordsStoredAndReadBackLiterally) {
  ServerOptions opt;
  opt.maxBodyBytes = 4 << 20;
  Running r(GetParam(), opt);
  std::string big(100 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(1 + i % 255);  // every byte but NUL
  const std::vector<std::string> hostile = {
      "'",
      "\"quoted\" and 'single'",
      "x'; DROP TABLE flight_records; --",
      "Robert'); DELETE FROM loading_records; --",
      "a;b;;c;",
      "SELECT * FROM pg_user UNION SELECT sqlite_version()",
      std::string("\x01\x02\x7f\x80\xfe\xff\xc3\x28 \\x00 %00", 16),  // binary-looking, not UTF-8
      "Zo\xc3\xab \xe9\xa3\x9b\xe8\xa1\x8c \xf0\x9f\xaa\x82",
      "%41 + &amp; <script>alert(1)</script> \\ /",
      "",
      big,
  };
  for (const auto& h : hostile) {
    auto lv = loadingValues();
    lv[1] = h;
    lv[5] = h;
    auto fv = flightValues();
    fv[0] = h;
    fv[7] = h;
    fv[9] = h;
    auto a = r.post(kLoadingPath, formOf(RecordKind::Loading, lv));
    auto b = r.post(kFlightPath, formOf(RecordKind::Flight, fv) + "&unknown%3bfield=" + encode(h));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->status, 200) << a->body;
    ASSERT_EQ(b->status, 200) << b->body;
    auto loads = r.store->recent(RecordKind::Loading, 1);
    auto flights = r.store->recent(RecordKind::Flight, 1);
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_TRUE(loads[0].values == lv) << "loading record changed for a value of " << h.size() << " bytes";
    EXPECT_TRUE(flights[0].values == fv) << "flight record changed for a value of " << h.size() << " bytes";
    EXPECT_EQ(flights[0].extra, "unknown%3bfield=" + encode(h));
    EXPECT_EQ(flights[0].remoteAddr, "127.0.0.1");
    EXPECT_EQ(flights[0].receivedAt.size(), 24u);  // 2026-12-24T09:30:00.123Z
  }
  // "+" in a body is a space, as every form decoder reads it.
  auto lv = loadingValues();
  std::string body = formOf(RecordKind::Loading, lv);
  auto res = r.post(kLoadingPath, body.replace(body.find("%20"), 3, "+"));
  ASSERT_TRUE(res);
  EXPECT_EQ(r.store->recent(RecordKind::Loading, 1)[0].value("userName"), "Anonymous User");
  // Both tables are still there and hold every record.
  EXPECT_EQ(r.store->count(RecordKind::Loading), static_cast<int64_t>(hostile.size() + 1));
  EXPECT_EQ(r.store->count(RecordKind::Flight), static_cast<int64_t>(hostile.size()));
}

TEST_P(StoreTest, MalformedBodiesGet400AndLongOnes413AndNothingIsStored) {
  ServerOptions opt;
  opt.maxBodyBytes = 4096;
  Running r(GetParam(), opt);
  std::string good = formOf(RecordKind::Flight, flightValues());
  struct Case {
    std::string body;
    const char* type;
    int status;
  } cases[] = {
      {"", kForm, 400},
      {"userId", kForm, 400},
      {good + "&", kForm, 400},
      {good + "&userName=twice", kForm, 400},
      {formOf(RecordKind::Loading, loadingValues()), kForm, 400},  // fields of the other record
      {good.substr(0, good.size() - 1) + "%6", kForm, 400},
      {good + "&x=%zz", kForm, 400},
      {good, "text/plain", 415},
      {good, "multipart/form-data; boundary=x", 415},
      {good + "&pad=" + std::string(5000, 'a'), kForm, 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60) + " as " + c.type);
    auto res = r.post(kFlightPath, c.body, c.type);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
  }
  // A long body without a length, in chunks, is cut off as well.
  httplib::Client chunked("127.0.0.1", r.server->port());
  auto res = chunked.Post(
      kFlightPath,
      [&](size_t offset, httplib::DataSink& sink) {
        std::string part(1024, 'a');
        if (offset < 64 * 1024)
          sink.write(part.data(), part.size());
        else
          sink.done();
        return true;
      },
      kForm);
  // The server answers 413 and hangs up as soon as the limit is passed; a client still writing may only
  // see its write fail.
  EXPECT_TRUE(res ? res->status == 413 : res.error() == httplib::Error::Write) << httplib::to_string(res.error());
  EXPECT_EQ(r.store->count(RecordKind::Flight), 0);
  // The server goes on answering.
  httplib::Client after("127.0.0.1", r.server->port());
  auto ok = after.Post(kFlightPath, good, kForm);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(r.store->count(RecordKind::Flight), 1);
}

TEST_P(StoreTest, StatsPageAndJsonAfterAFewRecords) {
  Running r(GetParam());
  const std::string hostileVersion = "<b>9</b>\xff";
  for (const auto& v : {loadingValues("0.1", "PC"), loadingValues("0.1", "mobile"), loadingValues(hostileVersion)})
    ASSERT_EQ(r.post(kLoadingPath, formOf(RecordKind::Loading, v))->status, 200);
  for (const auto& v : {flightValues("12", "3.50"), flightValues("14", "3,50", "0.1", "mobile"),
                        flightValues("13", "5.00", "0.2"), flightValues("n/a", "n/a", "0.2")})
    ASSERT_EQ(r.post(kFlightPath, formOf(RecordKind::Flight, v))->status, 200);

  auto res = r.client->Get("/Zephlan/stats.json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  auto j = nlohmann::json::parse(res->body);
  EXPECT_EQ(j["storage"], GetParam());
  EXPECT_EQ(j["loads"], 3);
  EXPECT_EQ(j["flights"], 4);
  EXPECT_DOUBLE_EQ(j["avgFlightSeconds"].get<double>(), 13.0);  // a time that is no number is left out
  EXPECT_DOUBLE_EQ(j["avgDistanceMetres"].get<double>(), 4.0);
  ASSERT_EQ(j["perDay"].size(), 14u);
  EXPECT_EQ(j["perDay"].back()["day"], utcDayBefore(0));
  EXPECT_EQ(j["perDay"].back()["loads"], 3);
  EXPECT_EQ(j["perDay"].back()["flights"], 4);
  EXPECT_EQ(j["perDay"].front()["loads"], 0);
  // Versions, most records first: 0.1 (2 loads, 2 flights), 0.2 (2 flights), the hostile one (1 load).
  ASSERT_EQ(j["perVersion"].size(), 3u);
  EXPECT_EQ(j["perVersion"][0]["version"], "0.1");
  EXPECT_EQ(j["perVersion"][0]["loads"], 2);
  EXPECT_EQ(j["perVersion"][0]["flights"], 2);
  EXPECT_DOUBLE_EQ(j["perVersion"][0]["avgFlightSeconds"].get<double>(), 13.0);
  EXPECT_EQ(j["perVersion"][1]["version"], "0.2");
  EXPECT_EQ(j["perVersion"][2]["version"], "<b>9</b>\xef\xbf\xbd");  // JSON is UTF-8: the bad byte is replaced
  EXPECT_EQ(j["perVersion"][2]["avgFlightSeconds"], nullptr);
  ASSERT_EQ(j["perPlatform"].size(), 2u);
  EXPECT_EQ(j["perPlatform"][0]["platform"], "PC");
  EXPECT_EQ(j["perPlatform"][0]["store"], "none");
  EXPECT_EQ(j["perPlatform"][0]["loads"], 2);
  EXPECT_EQ(j["perPlatform"][0]["flights"], 3);

  auto page = r.client->Get("/Zephlan/stats?days=3");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const std::string& h = page->body;
  EXPECT_NE(h.find("<svg"), std::string::npos);
  EXPECT_NE(h.find("&lt;b&gt;9&lt;/b&gt;\xef\xbf\xbd"), std::string::npos);
  EXPECT_EQ(h.find("<b>9"), std::string::npos);  // a record's text never becomes markup
  EXPECT_NE(h.find("<b>13.0 s</b>"), std::string::npos);
  EXPECT_NE(h.find("<b>4.0 m</b>"), std::string::npos);
  EXPECT_NE(h.find(utcDayBefore(0).substr(5)), std::string::npos);  // the chart labels today
  EXPECT_EQ(r.client->Get("/Zephlan/stats?days=x")->status, 400);
  // Read-only: nothing posted to the stats page is taken.
  EXPECT_EQ(r.client->Post("/Zephlan/stats", "a=1", kForm)->status, 404);
}

TEST_P(StoreTest, ManyClientsAtOnceLoseNothing) {
  Running r(GetParam());
  const int threads = 8, each = 40;
  std::atomic<int> ok{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", r.server->port());
      for (int i = 0; i < each; ++i) {
        auto v = flightValues(std::to_string(t * 1000 + i));
        auto res = c.Post(kFlightPath, formOf(RecordKind::Flight, v), kForm);
        if (res && res->status == 200) ++ok;
      }
    });
  for (auto& t : pool) t.join();
  EXPECT_EQ(ok.load(), threads * each);
  EXPECT_EQ(r.store->count(RecordKind::Flight), threads * each);
  EXPECT_GT(r.store->sizeBytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(RecordServer, TwoServerProcessesShareOnePostgresDatabase) {
  std::string db = dbFor("postgresql");
  Running a(db, {}, true), b(db, {}, true);
  ASSERT_EQ(a.post(kLoadingPath, formOf(RecordKind::Loading, loadingValues()))->status, 200);
  ASSERT_EQ(b.post(kFlightPath, formOf(RecordKind::Flight, flightValues()))->status, 200);
  for (auto* r : {&a, &b}) {
    auto j = nlohmann::json::parse(r->client->Get("/Zephlan/stats.json")->body);
    EXPECT_EQ(j["loads"], 1);
    EXPECT_EQ(j["flights"], 1);
  }
}

TEST(RecordServer, UnreachableOrUnwritableDatabaseIsAClearErrorWithoutThePassword) {
  try {
    openRecordStore("postgresql://zephlan:s3cret-word@127.0.0.1:1/zephlan?connect_timeout=2");
    FAIL() << "connected to nothing";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot connect"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("s3cret-word"), std::string::npos) << e.what();
  }
  EXPECT_THROW(openRecordStore((tempDir() / "no-such-folder" / "r.sqlite").string()), StoreError);
}

TEST(RecordServer, TlsWithATestCertificate) {
  auto cert = zephlan::testing::makeTestCertificate(tempDir().string(), "loopback");
  ServerOptions opt;
  opt.admit = {"0.1"};
  opt.certFile = cert.certFile;
  opt.keyFile = cert.keyFile;
  Running r("sqlite", opt);
  EXPECT_EQ(r.server->url().rfind("https://127.0.0.1:", 0), 0u);

  httplib::SSLClient trusting("127.0.0.1", r.server->port());
  trusting.set_ca_cert_path(cert.certFile.c_str());
  trusting.enable_server_certificate_verification(true);
  auto page = trusting.Get("/Zephlan/Version_0.1.html");
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  EXPECT_EQ(page->body, "0.1\n");
  auto rec = trusting.Post(kFlightPath, formOf(RecordKind::Flight, flightValues()), kForm);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->status, 200);
  EXPECT_EQ(r.store->count(RecordKind::Flight), 1);

  // A client that does not trust the certificate refuses the server; plain HTTP gets no answer.
  auto other = zephlan::testing::makeTestCertificate(tempDir().string(), "stranger");
  httplib::SSLClient wary("127.0.0.1", r.server->port());
  wary.set_ca_cert_path(other.certFile.c_str());
  wary.enable_server_certificate_verification(true);
  auto refused = wary.Get("/Zephlan/Version_0.1.html");
  EXPECT_FALSE(refused);
  httplib::Client plainHttp("127.0.0.1", r.server->port());
  plainHttp.set_read_timeout(2);
  auto nothing = plainHttp.Get("/Zephlan/Version_0.1.html");
  EXPECT_TRUE(!nothing || nothing->status >= 400);
  // And the server still serves the trusting client.
  EXPECT_TRUE(trusting.Get("/Zephlan/stats.json"));

  ServerOptions broken = opt;
  broken.keyFile = other.keyFile;  // a key that does not belong to the certificate
  auto store = openRecordStore((tempDir() / "tls-broken.sqlite").string());
  EXPECT_THROW(RecordServer(broken, *store), std::runtime_error);
}
