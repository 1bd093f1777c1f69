// The sign-in scene: sign-in paths of a Google Play build, the countdown, and the version gate against a
// loopback web server.
#include <gtest/gtest.h>

#include "app/Login.hpp"
#include "tests/app/AppHarness.hpp"
#include "tests/support/LoopbackServer.hpp"

using namespace apptest;
using zltest::LoopbackServer;
using zltest::RawServer;

namespace {

// Compared in full, so the spelling and the spaces around the line break are part of what is
// checked. The address is the loopback host the tests configure, without its port.
const char* kOffline =
    "Zephlan requires an internet conection to run. \n Make sure you are connected to the internet. If that "
    "doesn't work it could be 127.0.0.1 server might be down.";
const char* kOutOfDate = "This version is out of date! \n Please update to the latest version.";

// h comes first because the other members are made in its world and must not be used after it. No
// frame has run when the constructor returns, so a test can still set Login's fields, the server
// or the sign-in outcome before the component starts.
struct SignIn {
  AppHarness h;
  GlobalVariables* gv;
  zl::Text* status;
  Login* login;
  SignIn(const std::string& name, const std::string& version, bool googlePlay) : h(name) {
    gv = h.sharedState(version, googlePlay);
    status = h.label("Status");
    Object* o = h.world.createObject("SignIn");
    login = o->addComponent<Login>();
    login->text_LoginStatus = status->ref<zl::Text>();
  }
};

}  // namespace

TEST(Login, SkipLoginSignsInTheAnonymousPlayerWithoutAskingAndCountsDownFromTheNextFrame) {
  SignIn s("skip", "1.0", true);
  // The build is a Google Play one, so the request count of 0 below comes from this flag and not
  // from the store. The game services are still initialized and activated.
  s.login->skipLogin = true;
  s.login->secToCountdown = 3;
  s.h.frames(1);  // start
  EXPECT_TRUE(s.login->isLoggedIn);
  EXPECT_EQ(s.login->userName, "Anonymous User");
  EXPECT_EQ(s.login->userId, "000001");
  EXPECT_EQ(s.h.games.requests(), 0);
  EXPECT_TRUE(s.h.games.initialized() && s.h.games.active());
  EXPECT_EQ(s.status->text, "Logging into Google Play Services...");
  EXPECT_TRUE(s.login->hasStartedConnecting);  // the frame step of the same frame started the countdown
  EXPECT_EQ(s.gv->userName, "Anonymous User");
  EXPECT_EQ(s.gv->userId, "000001");
}

// Each case has its own scope because AppHarness sets the paths and the log observer for the whole
// process and clears them when destroyed; two alive at once would disturb each other.
TEST(Login, GooglePlaySignInSuccessFailureAndRequestError) {
  {
    SignIn s("gp_ok", "1.0", true);
    s.h.frames(1);
    EXPECT_EQ(s.status->text, "Logging into Google Play Services...");
    EXPECT_EQ(s.h.games.requests(), 1);
    // 36 frames, past the 30 that the harness's answer delay of 0.5 s takes.
    s.h.seconds(0.6);  // the answer comes half a second later
    EXPECT_EQ(s.status->text, "Welcome Emulated Pilot!");
    EXPECT_TRUE(s.login->isLoggedIn);
    EXPECT_EQ(s.gv->userName, "Emulated Pilot");
    EXPECT_EQ(s.gv->userId, "g04217351");
  }
  {
    SignIn s("gp_fail", "1.0", true);
    s.h.games.outcome = zl::EmulatedGameServices::Outcome::Failure;
    // Far longer than the answer takes, so a countdown started after the failure would show in
    // hasStartedConnecting.
    s.h.seconds(3);
    EXPECT_EQ(s.status->text, "Google Play Login Failed");
    EXPECT_FALSE(s.login->isLoggedIn);
    EXPECT_FALSE(s.login->hasStartedConnecting);
  }
  {
    SignIn s("gp_error", "1.0", true);
    s.h.games.outcome = zl::EmulatedGameServices::Outcome::RequestError;
    s.h.seconds(3);
    EXPECT_EQ(s.status->text.rfind("Authenticate Error: SIGN_IN_REQUEST_FAILED", 0), 0u) << s.status->text;
    EXPECT_TRUE(s.h.logged("Authenticate Error"));
    EXPECT_FALSE(s.login->hasStartedConnecting);
  }
}

// With a countdown of 1, five seconds would be enough for the countdown and the request, so the
// empty text and the idle HTTP client show that neither began. The scene name is empty because the
// harness builds its objects without loading a scene.
TEST(Login, DesktopBuildNotSignedInStaysWithNoMessage) {
  SignIn s("desktop_out", "1.0", false);
  s.login->secToCountdown = 1;
  s.h.seconds(5);
  EXPECT_EQ(s.status->text, "");
  EXPECT_EQ(s.h.games.requests(), 0);
  EXPECT_EQ(s.h.http->activeCount(), 0u);
  EXPECT_EQ(s.h.world.activeSceneName(), "");
}

TEST(Login, CountdownTextsEachSecondThenTheVersionRequest) {
  LoopbackServer srv;
  int asked = 0;
  std::string path;
  srv.server().Get(R"(/Zephlan/.*)", [&](const httplib::Request& q, httplib::Response& res) {
    ++asked;
    path = q.path;
    res.set_content("1.2.3", "text/html");
  });
  srv.start();
  SignIn s("countdown", "1.2.3", false);
  s.h.config.set("server", srv.url(""));
  s.login->isLoggedIn = true;
  s.login->userName = "Pilot";
  s.login->secToCountdown = 3;
  s.h.frames(1);
  EXPECT_TRUE(s.login->hasStartedConnecting);
  // 1.01 s becomes 61 frames (60.6 + 0.5, cut to a whole number). The extra frame makes sure the
  // first once-a-second call has run, taking the count from 3 to 2.
  s.h.seconds(1.01);
  EXPECT_EQ(s.status->text, "Welcome Pilot\n Connecting... 2");
  // 120 more frames bring two more calls, 2 to 1 and 1 to 0.
  s.h.seconds(2);
  EXPECT_EQ(s.status->text, "Welcome Pilot\n Connecting... 0");
  EXPECT_EQ(s.login->secToCountdown, 0);
  EXPECT_EQ(s.h.http->activeCount(), 0u);  // not yet: the call that finds 0 sends it
  s.h.seconds(1);
  // The reply needs real time, which stepping frames alone doesn't give; framesUntil leaves some
  // between frames.
  ASSERT_TRUE(s.h.framesUntil([&] { return s.h.world.activeSceneName() == "MainMenu"; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(path, "/Zephlan/Version_1.2.3.html");
  EXPECT_TRUE(s.h.logged("Version_1.2.3.html:\nReceived: 1.2.3"));
}

TEST(Login, ZeroCountdownSendsAtTheFirstTimerCallWithNoCountdownText) {
  LoopbackServer srv;
  srv.server().Get(R"(/Zephlan/.*)",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_content("2.0", "text/html"); });
  srv.start();
  SignIn s("zero", "2.0", false);
  s.h.config.set("server", srv.url(""));
  s.login->isLoggedIn = true;
  // 54 frames, short of the first timer call. The 12 that follow make 66, just past one second,
  // and that call sends the request without writing a countdown text.
  s.h.seconds(0.9);
  EXPECT_EQ(s.h.http->activeCount(), 0u);
  s.h.seconds(0.2);
  EXPECT_EQ(s.status->text, "");
  ASSERT_TRUE(s.h.framesUntil([&] { return s.h.world.activeSceneName() == "MainMenu"; }));
}

TEST(Login, VersionGateComparesTheBeginningOfTheReply) {
  struct Case {
    const char* version;
    int status;
    const char* reply;
    bool admitted;
  } cases[] = {
      {"1.2.3", 200, "1.2.3 and anything after", true},
      {"1.2.3", 200, "1.2.3", true},
      {"1.2", 200, "1.2.4", true},   // only the beginning counts
      {"1.2.3", 200, "1.2", false},  // shorter than the version
      {"1.2.3", 200, "", false},     // an empty reply
      {"1.2.3", 200, "v1.2.3", false},
      {"1.2.3", 200, "1.2.X", false},
      {"1.2.3", 404, nullptr, false},        // the server's page-not-found text
      {"1.2.3", 500, "1.2.3 broken", true},  // an HTTP error reply is tested like any other
      {"", 200, "whatever", true},           // an empty version: every text begins with it
  };
  for (const Case& c : cases) {
    LoopbackServer srv;
    srv.server().Get(R"(/Zephlan/.*)", [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (c.reply) res.set_content(c.reply, "text/html");
    });
    srv.start();
    // The index of the case, gate_0 to gate_9, gives each harness its own scratch folder. It is
    // worked out from the address of c, so c has to stay a reference into the array.
    SignIn s(std::string("gate_") + std::to_string(&c - cases), c.version, false);
    s.h.config.set("server", srv.url(""));
    s.login->isLoggedIn = true;
    s.h.seconds(1.1);
    // Waits for either outcome, so a wrong verdict ends the wait at once and fails below with the
    // case's version and reply, instead of running into the time limit.
    bool finished =
        s.h.framesUntil([&] { return s.h.world.activeSceneName() == "MainMenu" || s.status->text == kOutOfDate; });
    ASSERT_TRUE(finished) << c.version << " / " << (c.reply ? c.reply : "(404 page)");
    EXPECT_EQ(s.h.world.activeSceneName() == "MainMenu", c.admitted)
        << c.version << " / " << (c.reply ? c.reply : "(404 page)");
    EXPECT_EQ(s.h.http->activeCount(), 0u);
  }
}

TEST(Login, NoConnectionShowsTheOfflineTextAndLogsThePageName) {
  SignIn s("offline", "1.2.3", false);
  s.h.config.set("server", "http://127.0.0.1:" + std::to_string(RawServer::refusedPort()));
  s.login->isLoggedIn = true;
  s.h.seconds(1.1);
  ASSERT_TRUE(s.h.framesUntil([&] { return s.status->text == kOffline; })) << s.status->text;
  // Only the start of the line is checked, since the error's wording follows it. The test for an
  // empty log keeps back() from being called on an empty vector.
  EXPECT_TRUE(s.h.logged("Version_1.2.3.html: Error: ")) << (s.h.log.empty() ? "" : s.h.log.back());
  EXPECT_EQ(s.h.world.activeSceneName(), "");
  EXPECT_EQ(s.h.http->activeCount(), 0u);
}

TEST(Login, TruncatedReplyIsOfflineNotAdmitted) {
  RawServer cut(RawServer::Mode::Truncated);  // its cut-off body begins with "1.2.3"
  SignIn s("cut", "1.2.3", false);
  s.h.config.set("server", cut.url(""));
  s.login->isLoggedIn = true;
  s.h.seconds(1.1);
  // The version comparison alone would admit this body, so the offline text shows that a broken
  // transfer is judged before the content.
  ASSERT_TRUE(s.h.framesUntil([&] { return s.status->text == kOffline; })) << s.status->text;
  EXPECT_EQ(s.h.world.activeSceneName(), "");
}

TEST(Login, AddressAndHostName) {
  SignIn s("address", "1.4", false);
  s.h.config.set("server", "zephlan.example/");
  s.h.frames(1);
  EXPECT_EQ(s.login->versionPageAddress(), "https://zephlan.example/Zephlan/Version_1.4.html");
  EXPECT_EQ(Login::hostName("https://zephlan.example:8443/Zephlan/Version_1.4.html"), "zephlan.example");
  // Changed after the start frame, so the next address shows that the version is read from the
  // shared state at each call. An empty version still gives a page name.
  s.gv->versionNum = "";
  EXPECT_EQ(s.login->versionPageAddress(), "https://zephlan.example/Zephlan/Version_.html");
}
