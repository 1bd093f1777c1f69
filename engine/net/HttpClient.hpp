#pragma once
// The engine's HTTP client: GET and form POST, run in the background and polled once per frame, so no
// request ever blocks a frame. Install it with `installHttp`; components reach it as a World service.
//
// Use from a component's waiting task:
//
//   zl::Task MyComponent::send(std::string url) {
//     auto* http = world().service<zl::HttpClient>();
//     zl::HttpRequestPtr req = http->get(url);   // or http->postForm(url, "a=1&b=2")
//     co_await req->wait();                      // resumed in the frame the exchange is over
//     if (req->isNetworkError) { /* req->error */ }
//     else if (req->isHttpError) { /* req->responseCode, req->error, req->text */ }
//     else { /* req->text */ }
//   }                                            // `req` released here, also if the task ends early
//
// Every request has a connect and a total time-out and a reply size limit (HttpSettings). HTTPS always
// checks the server's certificate and host name; `extraCaFile` adds a trusted CA (a test server's) to the
// system's, and nothing turns the checks off. Only http and https addresses are accepted, and redirects
// are not followed, and loopback addresses never go through a proxy. A request that cannot even start (a bad
// address) completes at the next poll as a network error, like any other failure.
#include <cstddef>
#include <memory>
#include <string>

#include "engine/net/HttpRequest.hpp"
#include "engine/scene/World.hpp"

namespace zl {

struct HttpSettings {
  double connectTimeoutSeconds = 5;  // to open the connection, TLS included
  double totalTimeoutSeconds = 10;   // the whole exchange, from the first frame it runs
  size_t maxReplyBytes = 1 << 20;    // a longer reply ends the request as a network error
  std::string extraCaFile;           // PEM file of an extra trusted CA; empty: the system's CAs only
  std::string userAgent = "Zephlan";
  bool offline = false;  // every request ends at once as a network error (a replay must not post again)
};

class HttpClient : public WorldSystem {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient() override;  // aborts what is still running; leaves the World it was installed in
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpRequestPtr get(const std::string& url);
  // POSTs `body` (already encoded by the caller) as application/x-www-form-urlencoded.
  HttpRequestPtr postForm(const std::string& url, const std::string& body);

  // Completes the requests whose transfers have finished (the transfers themselves run on the client's
  // own thread, so a frame never waits on a connection or a TLS handshake). The World calls it at the start
  // of each frame; tests without a World may call it themselves.
  void poll();
  size_t activeCount() const;  // transfers still running
  // Blocks until every running transfer has finished or `maxSeconds` pass; the next poll completes them.
  // Only for runs that are not real time (headless simulation), where a reply should arrive in the frame
  // after its request whatever the network's speed; a window run never calls it.
  void waitForAll(double maxSeconds);
  const HttpSettings& settings() const { return settings_; }

  void beginFrame(World&) override { poll(); }

 private:
  struct Impl;
  HttpRequestPtr start(HttpRequest::Method method, const std::string& url, const std::string* body);
  friend std::unique_ptr<HttpClient> installHttp(World&, HttpSettings);
  HttpSettings settings_;
  std::unique_ptr<Impl> impl_;
  World* world_ = nullptr;
};

// Makes a client, sets it as the World's HttpClient service and adds it to the frame. Keep the result
// alive as long as the World runs (destroy it before the World).
std::unique_ptr<HttpClient> installHttp(World& world, HttpSettings settings = {});

}  // namespace zl
