// The loading and flight records: bodies byte for byte as a loopback server receives them, one post per
// touch-down, and how each ends against servers that fail in every way a network can (no frame waits).
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>

#include "app/RecordForm.hpp"
#include "app/Upload_LoadingStat.hpp"
#include "app/Upload_SessionStats.hpp"
#include "engine/math/NumberText.hpp"
#include "server/RecordServer.hpp"
#include "server/RecordStore.hpp"
#include "session/MainMenuController.hpp"
#include "session/SessionTypes.hpp"
#include "tests/app/AppHarness.hpp"
#include "tests/server/TestCertificate.hpp"
#include "tests/support/LoopbackServer.hpp"
#include "tests/support/RealTimeFrames.hpp"

using namespace zephlan;
using apptest::AppHarness;
using zltest::LoopbackServer;
using zltest::RawServer;

namespace {

struct Post {
  std::string path, body, type;
};

// A server that keeps every post it receives and answers "stored".
struct Capture {
  LoopbackServer srv;
  std::mutex m;
  std::vector<Post> posts;
  Capture() {
    // The pattern ".*" matches every path, so a record posted to a wrong address still lands here
    // and fails a path check. The handler runs on a thread of httplib, hence the lock around
    // posts.
    srv.server().Post(".*", [this](const httplib::Request& q, httplib::Response& res) {
      std::lock_guard l(m);
      posts.push_back({q.path, q.body, q.get_header_value("Content-Type")});
      res.set_content("stored", "text/plain");
    });
    srv.start();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(srv.port()); }
  size_t count() {
    std::lock_guard l(m);
    return posts.size();
  }
};

// The flight scene's part that the flight record reads: the active scene "Map_SunValley", the hub (switched
// off, so only the test writes its fields) and the record's sender.
struct Flight {
  MainMenuController* hub = nullptr;
  Upload_SessionStats* sender = nullptr;
  // The sender is added last, when the hub already has its tag and frame rate; the 60 comes back
  // as "frameRate=60" at the end of the flight record.
  explicit Flight(AppHarness& h) {
    registerSessionTypes();
    h.world.loadSceneNow("Map_SunValley");
    Object* o = h.world.createObject("Hub");
    o->setTag("mainMenu");
    hub = o->addComponent<MainMenuController>();
    hub->setEnabled(false);
    hub->frameRate = 60;
    sender = h.world.createObject("Stats")->addComponent<Upload_SessionStats>();
  }
};

// The flags change places on the way: this helper takes mobile first, sharedState takes googlePlay
// first. The version and the strings set here reappear in the expected bodies, so change them
// together.
GlobalVariables* anonymousPlayer(AppHarness& h, bool mobile, bool googlePlay) {
  GlobalVariables* gv = h.sharedState("0.1", googlePlay, mobile);
  gv->userId = "000001";
  gv->userName = "Anonymous User";
  gv->settings_Graphics = "graphics=medium";
  return gv;
}

// The separator is a process-wide setting, so the destructor puts the point back even when a
// failed ASSERT leaves the test early. Otherwise later tests would write numbers with a comma.
struct CommaLocale {
  CommaLocale() { zl::NumberFormat::setDecimalSeparator(","); }
  ~CommaLocale() { zl::NumberFormat::setDecimalSeparator("."); }
};

}  // namespace

TEST(Records, LoadingRecordOfAPhoneOnTheStoreWithMediumQuality) {
  AppHarness h("loading_record");
  Capture cap;
  h.config.set("server", cap.address());
  anonymousPlayer(h, true, true);
  auto* sender = h.world.createObject("LoadingStat")->addComponent<Upload_LoadingStat>();
  ASSERT_TRUE(h.framesUntil([&] { return sender->hasUploaded; }));
  ASSERT_EQ(cap.count(), 1u);
  EXPECT_EQ(cap.posts[0].path, "/Zephlan/ajax/Submit_LoadingStat.aspx");
  EXPECT_EQ(cap.posts[0].type, "application/x-www-form-urlencoded");
  // The "=" inside the settings value is escaped as %3d, in lower-case hex, so it cannot pass for
  // the one after a field name. The two true flags give "mobile" and "GooglePlay".
  EXPECT_EQ(cap.posts[0].body,
            "userId=000001&userName=Anonymous%20User&platform=mobile&store=GooglePlay&versionNumber=0.1&"
            "graphicSettings=graphics%3dmedium");
  EXPECT_TRUE(h.logged("Submit_LoadingStat.aspx: stored"));
}

TEST(Records, NoSharedStateSendsNothing) {
  AppHarness h("no_shared_state");
  Capture cap;
  h.config.set("server", cap.address());
  auto* sender = h.world.createObject("LoadingStat")->addComponent<Upload_LoadingStat>();
  h.frames(2);
  EXPECT_TRUE(sender->hasUploaded);
  Flight f(h);
  f.hub->mainPlayer_IsOnGround = true;
  h.frames(10);
  EXPECT_EQ(cap.count(), 0u);
}

TEST(Records, FlightRecordRoundsTimeToEvenAndWritesDistanceInTheDeviceFormat) {
  struct Case {
    float time, distance;
    bool comma;
    const char *timeText, *distanceText;
  } cases[] = {
      {12.5f, 3.5f, false, "12", "3.50"},
      {13.5f, 3.5f, true, "14", "3%2c50"},
      {12.6f, 0, false, "13", "0.00"},
      {0.4f, 1234.567f, true, "0", "1234%2c57"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeText);
    // Only the comma cases change the separator. Declared before the harness, it is destroyed
    // after it, so the setting holds for as long as the sender lives.
    std::optional<CommaLocale> comma;
    if (c.comma) comma.emplace();
    AppHarness h("flight_record");
    Capture cap;
    h.config.set("server", cap.address());
    anonymousPlayer(h, false, false);
    Flight f(h);
    h.frames(2);
    f.hub->flight_Time = c.time;
    f.hub->flight_Distance = c.distance;
    f.hub->mainPlayer_IsOnGround = true;
    ASSERT_TRUE(h.framesUntil([&] { return cap.count() == 1; }));
    EXPECT_EQ(cap.posts[0].path, "/Zephlan/ajax/SubmitSession.aspx");
    EXPECT_EQ(cap.posts[0].body,
              std::string("userId=000001&userName=Anonymous%20User&platform=PC&store=none&flightMethod=PC&"
                          "levelPlayed=Map_SunValley&timeInGame=") +
                  c.timeText + "&versionNumber=0.1&score=0&distanceTraveled=" + c.distanceText + "&frameRate=60");
  }
}

// A record goes out when the flag turns from false to true. In "touch-and-go then landing" that
// happens in frames 2 and 6, giving two; staying down adds none. A flag already true in the first
// frame counts too.
TEST(Records, OneRecordPerTouchDown) {
  struct Case {
    const char* name;
    std::vector<bool> onGround;  // the hub's flag, frame by frame
    size_t records;
  } cases[] = {
      {"crash then sliding", {false, false, true, true, true, true}, 1},
      {"touch-and-go then landing", {false, true, true, false, false, true, true}, 2},
      {"on the ground from the first frame", {true, true}, 1},
      {"never down", {false, false, false}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppHarness h("touch_downs");
    Capture cap;
    h.config.set("server", cap.address());
    anonymousPlayer(h, false, false);
    Flight f(h);
    for (bool down : c.onGround) {
      f.hub->mainPlayer_IsOnGround = down;
      h.frames(1);
    }
    // A post may still be on its way after the last flag, so frames run on until no request is
    // active. Counting earlier could miss a record or a duplicate.
    h.framesUntil([&] { return h.http->activeCount() == 0; });
    EXPECT_EQ(cap.count(), c.records);
    for (const auto& p : cap.posts) EXPECT_NE(p.body.find("&score=0&"), std::string::npos);
  }
}

TEST(Records, EveryEscapedCharacterNonAsciiAndInvalidBytesAreSentAndStoredWhole) {
  // The name joins ASCII punctuation, a tab and 0x7f, two multi-byte UTF-8 characters, the bytes
  // 0xff and 0xc3, which are not valid UTF-8 here, and characters that pass unescaped. Encoding
  // must go byte by byte, since decoding as text could alter the invalid part.
  const std::string name =
      std::string(" @&;:<>=?\"'/\\!#%+$,{}|^[]`\t\x7f") + "Zo\xc3\xab \xe9\xa3\x9b" + "\xff\xc3" + "-._~()*aZ09";
  const std::string encoded =
      "%20%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60%09%7fZo%c3%ab%20%e9%a3%9b%ff%c3"
      "-._~()*aZ09";
  EXPECT_EQ(RecordForm::encode(name), encoded);

  AppHarness h("hostile_name");
  Capture cap;
  h.config.set("server", cap.address());
  GlobalVariables* gv = anonymousPlayer(h, false, false);
  gv->userName = name;
  // The length is given by hand: nine characters of "graphics=" plus the bytes 0xfe and 0x01 make
  // 11. Change it along with the text.
  gv->settings_Graphics = std::string("graphics=\xfe\x01", 11);  // a settings file may hold any bytes
  auto* sender = h.world.createObject("LoadingStat")->addComponent<Upload_LoadingStat>();
  ASSERT_TRUE(h.framesUntil([&] { return sender->hasUploaded; }));
  ASSERT_EQ(cap.count(), 1u);
  EXPECT_EQ(cap.posts[0].body, "userId=000001&userName=" + encoded +
                                   "&platform=PC&store=none&versionNumber=0.1&graphicSettings=graphics%3d%fe%01");

  // The reference server stores exactly those bytes.
  auto store = server::openRecordStore((std::filesystem::temp_directory_path() / "hostile.sqlite").string());
  server::ServerOptions opt;
  // Port 0 lets the system pick a free one, so the address has to come from srv.url() after
  // start().
  opt.port = 0;
  server::RecordServer srv(opt, *store);
  srv.start();
  h.config.set("server", srv.url());
  auto* again = h.world.createObject("LoadingStat2")->addComponent<Upload_LoadingStat>();
  ASSERT_TRUE(h.framesUntil([&] { return again->hasUploaded; }));
  // Asking for one record keeps rows left by an earlier run out of the size check. Comparing with
  // the raw name shows that the server's decoding undoes the encoding exactly.
  auto stored = store->recent(server::RecordKind::Loading, 1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].value("userName"), name);
  EXPECT_EQ(stored[0].value("graphicSettings"), gv->settings_Graphics);
}

TEST(Records, EachNetworkFaultEndsWithinTheTimeOutLoggedWithNoRetryAndNoLongFrame) {
  auto cert = zephlan::testing::makeTestCertificate(std::filesystem::temp_directory_path().string(), "other-host",
                                                    {"DNS:other.example"});
  struct Case {
    const char* name;
    std::function<std::string()> address;  // starts the failing server; returns its address
  };
  // These keep the current case's server running after its address lambda has returned, until the
  // end of the pass.
  std::unique_ptr<LoopbackServer> loop;
  std::unique_ptr<RawServer> raw;
  // Atomic, because the handler counts on a server thread while the test reads here.
  std::atomic<int> requests{0};
  std::string caFile;
  const std::vector<Case> cases = {
      {"server down",
       [&] {
         loop = std::make_unique<LoopbackServer>();
         int port = loop->start();
         loop.reset();  // it was there and is gone
         return "http://127.0.0.1:" + std::to_string(port);
       }},
      {"refused", [&] { return "http://127.0.0.1:" + std::to_string(RawServer::refusedPort()); }},
      {"500",
       [&] {
         loop = std::make_unique<LoopbackServer>();
         loop->server().Post(".*", [&](const httplib::Request&, httplib::Response& res) {
           ++requests;
           res.status = 500;
           res.set_content("trouble", "text/plain");
         });
         loop->start();
         return "http://127.0.0.1:" + std::to_string(loop->port());
       }},
      {"slower than the time-out",
       [&] {
         raw = std::make_unique<RawServer>(RawServer::Mode::Silent);
         return "http://127.0.0.1:" + std::to_string(raw->port());
       }},
      {"truncated reply",
       [&] {
         raw = std::make_unique<RawServer>(RawServer::Mode::Truncated);
         return "http://127.0.0.1:" + std::to_string(raw->port());
       }},
      {"huge reply",
       [&] {
         loop = std::make_unique<LoopbackServer>();
         loop->server().Post(".*", [](const httplib::Request&, httplib::Response& res) {
           // 8 << 20 is 8 MiB, 128 times the 64 KiB that maxReplyBytes allows below, so the client
           // has to give up on size.
           res.set_content(std::string(8 << 20, 'x'), "text/plain");
         });
         loop->start();
         return "http://127.0.0.1:" + std::to_string(loop->port());
       }},
      {"untrusted certificate",
       [&] {
         loop = std::make_unique<LoopbackServer>(true);
         loop->start();
         return "https://127.0.0.1:" + std::to_string(loop->port());
       }},
      {"certificate for another host",
       [&] {
         loop = std::make_unique<LoopbackServer>(cert.certFile, cert.keyFile);
         loop->server().Post(
             ".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("stored", "text/plain"); });
         loop->start();
         caFile = cert.certFile;  // trusted, but it names other.example, not 127.0.0.1
         return loop->url("");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests = 0;
    // Cleared before c.address() runs, because the last case fills caFile inside its lambda, and
    // the settings copy it only afterwards. Calling address() later would leave that server's
    // certificate untrusted and test the wrong fault.
    caFile.clear();
    std::string address = c.address();
    AppHarness h("faults");
    zl::HttpSettings hs;
    hs.connectTimeoutSeconds = 1;
    hs.totalTimeoutSeconds = 1.5;
    hs.maxReplyBytes = 64 * 1024;
    hs.extraCaFile = caFile;
    // The old client goes before the new one is installed. A plain assignment would build the new
    // one first, so both would exist for a moment.
    h.http.reset();
    h.http = zl::installHttp(h.world, hs);
    h.config.set("server", address);
    anonymousPlayer(h, false, false);
    auto* sender = h.world.createObject("LoadingStat")->addComponent<Upload_LoadingStat>();
    auto run = zltest::framesUntil(
        h.world, [&] { return sender->hasUploaded; }, 5, std::chrono::milliseconds(2));
    EXPECT_TRUE(run.done);
    // The limit is 1.5 s plus one second, 2.5 s in all, so a second full attempt after a time-out,
    // ending at 3 s, would overrun it.
    EXPECT_LT(run.seconds, hs.totalTimeoutSeconds + 1.0);
    // No frame waited for the failing server (counted, not timed: it shows where the server is slow).
    EXPECT_TRUE(run.framesKeptRunning()) << run.frames << " frames in " << run.seconds << " s";
    EXPECT_TRUE(h.logged("Submit_LoadingStat.aspx: Error: "));
    EXPECT_EQ(h.http->activeCount(), 0u);
    // Nothing is tried again.
    h.frames(30);
    if (std::string(c.name) == "500") {
      EXPECT_EQ(requests.load(), 1);
    }
    loop.reset();
    raw.reset();
  }
}

TEST(Records, LeavingTheSceneReleasesAnUnansweredRequest) {
  AppHarness h("released");
  RawServer silent(RawServer::Mode::Silent);
  h.config.set("server", "http://127.0.0.1:" + std::to_string(silent.port()));
  anonymousPlayer(h, false, false);
  Object* o = h.world.createObject("LoadingStat");
  auto* sender = o->addComponent<Upload_LoadingStat>();
  // Three frames are enough to start the transfer, and the silent server keeps it open, so the
  // object is destroyed in the middle of a request.
  h.frames(3);
  ASSERT_EQ(h.http->activeCount(), 1u);
  EXPECT_FALSE(sender->hasUploaded);
  h.world.destroy(o);
  // Gone at the end of this frame; its task and request go in the next, and the transfer stops after.
  EXPECT_TRUE(h.framesUntil([&] { return h.http->activeCount() == 0; }, 2));
}
