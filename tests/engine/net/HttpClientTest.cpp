// The HTTP client against servers on 127.0.0.1 that the tests start: replies, errors, time-outs, TLS checks,
// and waiting tasks resumed in the frame a request completes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/loop/Log.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/scene/World.hpp"
#include "tests/support/LoopbackServer.hpp"
#include "tests/support/RealTimeFrames.hpp"

using namespace zl;
using zltest::LoopbackServer;
using zltest::RawServer;

namespace {

// Runs frames of `world` (real time) until `req` is done or `limit` passes.
zltest::RealTimeFrames runUntilDone(World& world, const HttpRequestPtr& req, double limit = 5) {
  // Reaching the limit is not reported as a failure here, so callers check isDone themselves.
  return zltest::framesUntil(
      world, [&] { return req->isDone; }, limit, std::chrono::milliseconds(2));
}

// Short limits keep the test with the silent server to about a second.
HttpSettings fast() {
  HttpSettings s;
  s.connectTimeoutSeconds = 1;
  s.totalTimeoutSeconds = 1;
  return s;
}

struct HttpTest : ::testing::Test {
  World world;
  std::unique_ptr<HttpClient> http;
  void SetUp() override {
    Log::setQuiet(true);
    http = installHttp(world, fast());
  }
  // The client is let go while the world it was installed in still exists.
  void TearDown() override { http.reset(); }
};

}  // namespace

TEST_F(HttpTest, GetAndFormPostArriveAsSentAndReplyTextComesBack) {
  LoopbackServer srv;
  std::string body, type;
  // Handlers are registered before start(), so no request can arrive ahead of its route.
  srv.server().Get("/Zephlan/Version_1.2.3.html",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("1.2.3 ok", "text/html"); });
  srv.server().Post("/post", [&](const httplib::Request& q, httplib::Response& res) {
    body = q.body;
    type = q.get_header_value("Content-Type");
    res.set_content("stored", "text/plain");
  });
  srv.start();

  auto get = http->get(srv.url("/Zephlan/Version_1.2.3.html"));
  // A request does not complete inside get(): its result arrives with a later frame.
  EXPECT_FALSE(get->isDone);
  runUntilDone(world, get);
  ASSERT_TRUE(get->isDone);
  EXPECT_TRUE(get->succeeded()) << get->error;
  EXPECT_EQ(get->responseCode, 200);
  EXPECT_EQ(get->text, "1.2.3 ok");

  // The form text is already percent-encoded and must travel unchanged; encoding it again would
  // turn %20 into %2520.
  auto post = http->postForm(srv.url("/post"), "userName=Anonymous%20User&graphicSettings=graphics%3dmedium");
  runUntilDone(world, post);
  EXPECT_TRUE(post->succeeded()) << post->error;
  EXPECT_EQ(post->text, "stored");
  // The handler filled these in before it replied, so they can be read once the request is done.
  EXPECT_EQ(body, "userName=Anonymous%20User&graphicSettings=graphics%3dmedium");
  EXPECT_EQ(type, "application/x-www-form-urlencoded");
  EXPECT_EQ(http->activeCount(), 0u);
}

TEST_F(HttpTest, WaitingTaskResumesInTheFrameTheRequestCompletes) {
  LoopbackServer srv;
  srv.server().Get("/v", [](const httplib::Request&, httplib::Response& res) { res.set_content("v1", "text/plain"); });
  srv.start();
  std::string got;
  uint64_t resumedFrame = 0, doneSeenFrame = 0;
  // This lambda is a coroutine, and its captures live in the lambda object, not in the coroutine's
  // own frame. The object therefore has to stay alive until the task has finished, as must the
  // locals it refers to.
  auto task = [&]() -> Task {
    auto req = http->get(srv.url("/v"));
    co_await req->wait();
    resumedFrame = world.time.frameCount;
    got = req->text;
  };
  world.scheduler.startTask({}, task());
  // The client polls at the start of each frame; the task resumes in that same frame's task pass.
  zltest::framesUntil(
      world,
      [&] {
        // Zero means "not seen yet", so only the first frame with no active request is kept. The
        // check runs between frames, so a task resumed one frame late would show a higher number
        // than this one.
        if (!doneSeenFrame && http->activeCount() == 0) doneSeenFrame = world.time.frameCount;
        return !got.empty();
      },
      5, std::chrono::milliseconds(2));
  EXPECT_EQ(got, "v1");
  EXPECT_EQ(resumedFrame, doneSeenFrame);
}

TEST_F(HttpTest, ServerErrorIsAnHttpErrorWithItsBodyNotANetworkError) {
  LoopbackServer srv;
  srv.server().Get("/boom", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("internal trouble", "text/plain");
  });
  srv.start();
  auto r = http->get(srv.url("/boom"));
  runUntilDone(world, r);
  ASSERT_TRUE(r->isDone);
  // The exchange itself worked, so only the HTTP flag is set. The body stays readable, and error
  // is filled in all the same.
  EXPECT_FALSE(r->isNetworkError);
  EXPECT_TRUE(r->isHttpError);
  EXPECT_EQ(r->responseCode, 500);
  EXPECT_EQ(r->text, "internal trouble");
  EXPECT_FALSE(r->error.empty());

  auto missing = http->get(srv.url("/Zephlan/Version_9.html"));  // httplib's 404 page
  runUntilDone(world, missing);
  EXPECT_TRUE(missing->isHttpError);
  EXPECT_EQ(missing->responseCode, 404);
}

TEST_F(HttpTest, RefusedPortIsANetworkError) {
  auto r = http->get("http://127.0.0.1:" + std::to_string(RawServer::refusedPort()) + "/x");
  runUntilDone(world, r);
  ASSERT_TRUE(r->isDone);
  EXPECT_TRUE(r->isNetworkError);
  EXPECT_FALSE(r->isHttpError);
  // Without a reply there is no status to report, and the code stays 0.
  EXPECT_EQ(r->responseCode, 0);
  // The first letter is left out so that "Connect" and "connect" both match; "imeout" in the next
  // test works the same way.
  EXPECT_NE(r->error.find("onnect"), std::string::npos) << r->error;
  EXPECT_TRUE(r->text.empty());
}

TEST_F(HttpTest, SilentServerIsEndedByTheTimeOutWithoutHoldingUpAFrame) {
  RawServer silent(RawServer::Mode::Silent);
  auto r = http->get(silent.url("/never"));
  // The limit of 10 s lies well above the client's own 1 s, so it is the client that ends the wait
  // and not this loop.
  auto run = runUntilDone(world, r, 10);
  ASSERT_TRUE(r->isDone) << "still waiting after " << run.seconds << " s";
  EXPECT_TRUE(r->isNetworkError);
  EXPECT_NE(r->error.find("imeout"), std::string::npos) << r->error;
  EXPECT_GE(run.seconds, 0.9);  // the 1 s total time-out, not an early give-up
  // Frames went on all the while (counted, not timed, so a loaded machine does not fail it).
  EXPECT_TRUE(run.framesKeptRunning()) << "a frame waited on the network: " << run.frames << " frames in "
                                       << run.seconds << " s";
}

TEST_F(HttpTest, TruncatedReplyIsANetworkErrorAndKeepsNoPartialText) {
  RawServer cut(RawServer::Mode::Truncated);
  auto r = http->get(cut.url("/v"));
  runUntilDone(world, r);
  ASSERT_TRUE(r->isDone);
  EXPECT_TRUE(r->isNetworkError) << r->error;
  EXPECT_TRUE(r->text.empty());  // "1.2.3 but cut" must not pass a version check
}

TEST_F(HttpTest, ReplyOverTheSizeLimitIsRefused) {
  LoopbackServer srv;
  srv.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'x'), "text/plain");
  });
  srv.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    // No Content-Length: the limit must hold while the reply streams in.
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      std::string part(1000, 'y');
      for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
      sink.done();
      return true;
    });
  });
  srv.start();
  // The old client is released first. Assigning straight to http would install the second client
  // in the world while the first was still there.
  http.reset();
  HttpSettings s = fast();
  // Both replies hold 5000 bytes. The chunked one still fits after four parts (4000) and crosses
  // the limit with the fifth, when much of the text has already come in.
  s.maxReplyBytes = 4096;
  http = installHttp(world, s);
  for (const char* path : {"/big", "/chunked"}) {
    auto r = http->get(srv.url(path));
    runUntilDone(world, r);
    ASSERT_TRUE(r->isDone) << path;
    // The server answered normally, yet a reply cut off by the limit counts as a network error and
    // leaves no partial text.
    EXPECT_TRUE(r->isNetworkError) << path;
    EXPECT_TRUE(r->text.empty()) << path;
  }
}

TEST_F(HttpTest, TlsChecksTheCertificateAndTheHostName) {
  LoopbackServer srv(true);
  srv.server().Get("/v", [](const httplib::Request&, httplib::Response& res) { res.set_content("1.0", "text/plain"); });
  srv.start();

  // The test CA is not among the system's: refused.
  auto untrusted = http->get(srv.url("/v", "localhost"));
  runUntilDone(world, untrusted);
  EXPECT_TRUE(untrusted->isNetworkError);
  EXPECT_TRUE(untrusted->text.empty());

  http.reset();
  HttpSettings s = fast();
  // The server and the address stay as they were and only the accepted authorities change, so the
  // different outcome comes from the certificate check.
  s.extraCaFile = zltest::certDir() + "/ca.pem";
  http = installHttp(world, s);
  auto trusted = http->get(srv.url("/v", "localhost"));
  runUntilDone(world, trusted);
  EXPECT_TRUE(trusted->succeeded()) << trusted->error;
  EXPECT_EQ(trusted->text, "1.0");

  // A trusted certificate for another name ("localhost", reached as 127.0.0.1): refused.
  auto wrongHost = http->get(srv.url("/v", "127.0.0.1"));
  runUntilDone(world, wrongHost);
  EXPECT_TRUE(wrongHost->isNetworkError) << "host name not checked";
  EXPECT_NE(wrongHost->error.find("name"), std::string::npos) << wrongHost->error;
  // The first request is still readable here although the client that made it is gone.
  EXPECT_NE(untrusted->error.find("certificate"), std::string::npos) << untrusted->error;
}

TEST_F(HttpTest, OnlyWebAddressesAreFetched) {
  // Other schemes, a relative path and an empty address all end as network errors. Had the file
  // address been fetched, the contents of a local file could come back as text.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "Zephlan/Version_1.html", ""}) {
    auto r = http->get(url);
    runUntilDone(world, r, 1);
    ASSERT_TRUE(r->isDone) << url;
    EXPECT_TRUE(r->isNetworkError) << url;
    EXPECT_TRUE(r->text.empty()) << url;
  }
}

TEST_F(HttpTest, ReleasedRequestIsAbortedAndLeavesNothingRunning) {
  RawServer silent(RawServer::Mode::Silent);
  {
    // This is the only handle the test keeps. The frame inside the block shows that the request
    // was under way; leaving the block drops the handle, and the next frame brings the count to 0.
    auto r = http->get(silent.url("/never"));
    world.frame(1.0 / 60);
    EXPECT_EQ(http->activeCount(), 1u);
  }
  world.frame(1.0 / 60);
  EXPECT_EQ(http->activeCount(), 0u);
}

TEST_F(HttpTest, WaitForAllLetsASimulatedRunTakeTheReplyInTheNextFrame) {
  LoopbackServer srv;
  srv.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    // Simulated frames take hardly any real time, so without waitForAll both frames below could be
    // over before this reply is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    res.set_content("late", "text/plain");
  });
  srv.start();
  auto r = http->get(srv.url("/slow"));
  world.frame(1.0 / 60);
  // Waits in real time, for 5 s at most, until the transfer is over, but leaves handing out the
  // result to the next frame. Tasks and checks thus see the same order of events as in a run at
  // normal speed.
  http->waitForAll(5);
  EXPECT_FALSE(r->isDone);  // completed by the next frame's poll, like any other
  world.frame(1.0 / 60);
  ASSERT_TRUE(r->isDone);
  EXPECT_EQ(r->text, "late");
}
