#pragma once
// One HTTP exchange and its outcome, shared between the client that runs it and the caller that waits on it.
// The caller holds it by shared_ptr; dropping the last reference releases it (an unfinished transfer is
// aborted at the client's next poll).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/loop/Task.hpp"

namespace zl {

class HttpRequest {
 public:
  enum class Method { Get, Post };

  // ---- what was asked (set by the client when the request is made)
  Method method = Method::Get;
  std::string url;

  // ---- the outcome: all of it is valid once `isDone` is true
  bool isDone = false;          // the exchange is over: answered, failed or aborted
  bool isNetworkError = false;  // no reply: refused, host not found, time-out, broken or truncated, TLS failure
  bool isHttpError = false;     // a reply came with a status of 400 or above; `text` holds its body
  long responseCode = 0;        // HTTP status, 0 when no reply came
  std::string error;            // why it failed (network or HTTP error); empty on success
  std::string text;             // the reply's body as received (empty on a network error)

  bool succeeded() const { return isDone && !isNetworkError && !isHttpError; }

  // Awaitable from a waiting task: `co_await req->wait();` resumes in the frame the request completes.
  static TaskAwaiter wait(const std::shared_ptr<HttpRequest>& r) {
    std::weak_ptr<HttpRequest> w = r;
    return until([w] {
      auto s = w.lock();
      return !s || s->isDone;
    });
  }
  TaskAwaiter wait() { return wait(self_.lock()); }

 private:
  friend class HttpClient;
  std::weak_ptr<HttpRequest> self_;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;

}  // namespace zl
