#include "engine/net/HttpClient.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zl {

namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the extra CA to the store curl has already filled with the system's CAs, so both are trusted.
CURLcode addExtraCa(CURL*, void* sslCtx, void* file) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
  if (!store || X509_STORE_load_file(store, static_cast<const char*>(file)) != 1) return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

}  // namespace

// The transfers run on a thread of the client's own: connecting, the TLS handshake (with the loading of
// the system's CA store, tens of milliseconds) and reading all happen there, so no frame ever waits for
// them. The frame's poll() only hands results over. A Transfer is the worker's while it runs and the main
// thread's before it is handed to the worker and once it is done; `mutex` guards the list and the states.
struct HttpClient::Impl {
  enum class State { Queued, Running, Done, Released };
  struct Transfer {
    CURL* easy = nullptr;
    std::weak_ptr<HttpRequest> request;
    std::string body;   // the POST body; curl reads it in place
    std::string reply;  // received so far
    size_t limit = 0;
    bool overLimit = false;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    State state = State::Queued;
    bool abandon = false;  // its caller let go of it: the worker stops it
    CURLcode result = CURLE_OK;
    long status = 0;
  };

  CURLM* multi = nullptr;
  mutable std::mutex mutex;
  std::condition_variable changed;  // a transfer is done (for waitForAll)
  std::vector<std::unique_ptr<Transfer>> transfers;
  bool stopping = false;
  std::thread worker;
  // A request that failed before it could start completes in the next poll, like any other.
  std::vector<HttpRequestPtr> failedAtStart;

  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->reply.size() + n > t->limit) {
      t->overLimit = true;
      return 0;  // ends the transfer with a write error
    }
    t->reply.append(data, n);
    return n;
  }

  // The worker: adds queued transfers, drops abandoned ones, moves the rest on, and sleeps until there is
  // something to do (a socket is ready, a time-out is due, or the main thread wakes it).
  void run() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        for (auto& t : transfers) {
          if (t->state == State::Queued && !t->abandon) {
            if (curl_multi_add_handle(multi, t->easy) == CURLM_OK) {
              t->state = State::Running;
            } else {
              t->result = CURLE_FAILED_INIT;
              t->state = State::Done;
            }
          } else if (t->state == State::Running && t->abandon) {
            curl_multi_remove_handle(multi, t->easy);
            t->result = CURLE_ABORTED_BY_CALLBACK;
            t->state = State::Done;
          }
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        CURLcode code = m->data.result;
        curl_multi_remove_handle(multi, easy);
        std::lock_guard lock(mutex);
        for (auto& t : transfers)
          if (t->easy == easy && t->state == State::Running) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t->status);
            t->result = code;
            t->state = State::Done;
            break;
          }
        changed.notify_all();
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  void wake() { curl_multi_wakeup(multi); }

  // Main thread, under the lock: hands a finished transfer's outcome to its request.
  void finish(Transfer& t) {
    if (auto r = t.request.lock()) {
      r->responseCode = t.status;
      if (t.result != CURLE_OK) {
        r->isNetworkError = true;
        if (t.overLimit)
          r->error = "reply larger than " + std::to_string(t.limit) + " bytes";
        else {
          r->error = curl_easy_strerror(t.result);
          if (t.errorBuffer[0]) r->error += std::string(": ") + t.errorBuffer;
        }
        r->text.clear();
      } else {
        r->text = std::move(t.reply);
        if (t.status >= 400) {
          r->isHttpError = true;
          r->error = "HTTP " + std::to_string(t.status);
        }
      }
      r->isDone = true;
    }
    release(t);
  }

  // Only for a transfer that is not in the multi handle (queued, done, or the worker is gone).
  static void release(Transfer& t) {
    if (t.easy) curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    if (t.headers) curl_slist_free_all(t.headers);
    t.headers = nullptr;
    t.state = State::Released;
  }
};

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  globalInit();
  impl_->multi = curl_multi_init();
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake();
  impl_->worker.join();
  for (auto& t : impl_->transfers) {
    if (t->state == Impl::State::Released) continue;
    if (auto r = t->request.lock()) {
      r->isNetworkError = true;
      r->error = "aborted: the HTTP client was shut down";
      r->isDone = true;
    }
    if (t->state == Impl::State::Running) curl_multi_remove_handle(impl_->multi, t->easy);
    Impl::release(*t);
  }
  curl_multi_cleanup(impl_->multi);
  if (world_) world_->detachService<HttpClient>(this);
}

HttpRequestPtr HttpClient::get(const std::string& url) { return start(HttpRequest::Method::Get, url, nullptr); }

HttpRequestPtr HttpClient::postForm(const std::string& url, const std::string& body) {
  return start(HttpRequest::Method::Post, url, &body);
}

HttpRequestPtr HttpClient::start(HttpRequest::Method method, const std::string& url, const std::string* body) {
  auto req = std::make_shared<HttpRequest>();
  req->self_ = req;
  req->method = method;
  req->url = url;
  auto fail = [&](const std::string& why) {
    req->isNetworkError = true;
    req->error = why;
    impl_->failedAtStart.push_back(req);
    return req;
  };
  // Only the web: a file:// or other scheme in a setting must not reach other protocols.
  bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (!web) return fail("not an http or https address: '" + url + "'");
  if (settings_.offline) return fail("offline: '" + url + "' not sent");

  auto t = std::make_unique<Impl::Transfer>();
  t->request = req;
  t->limit = settings_.maxReplyBytes;
  CURL* e = curl_easy_init();
  if (!e) return fail("cannot create a transfer");
  t->easy = e;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutSeconds * 1000));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.totalTimeoutSeconds * 1000));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxReplyBytes));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
  if (!settings_.extraCaFile.empty()) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &addExtraCa);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, settings_.extraCaFile.c_str());
  }
  if (method == HttpRequest::Method::Post) {
    t->body = body ? *body : std::string();
    t->headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->transfers.push_back(std::move(t));
  }
  impl_->wake();
  return req;
}

void HttpClient::poll() {
  for (auto& r : impl_->failedAtStart) r->isDone = true;
  impl_->failedAtStart.clear();
  bool abandoned = false;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& t : impl_->transfers) {
      if (t->state == Impl::State::Done) {
        impl_->finish(*t);
      } else if (t->request.expired() && !t->abandon) {
        // A request its caller let go of is not worth finishing.
        if (t->state == Impl::State::Queued) {
          Impl::release(*t);
        } else {
          t->abandon = true;
          abandoned = true;
        }
      }
    }
    auto& v = impl_->transfers;
    v.erase(std::remove_if(v.begin(), v.end(), [](const auto& t) { return t->state == Impl::State::Released; }),
            v.end());
  }
  if (abandoned) impl_->wake();
}

size_t HttpClient::activeCount() const {
  std::lock_guard lock(impl_->mutex);
  // An abandoned transfer is no longer anyone's: the worker drops it at once.
  return static_cast<size_t>(
      std::count_if(impl_->transfers.begin(), impl_->transfers.end(), [](const auto& t) { return !t->abandon; }));
}

void HttpClient::waitForAll(double maxSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait_until(lock, end, [&] {
    for (auto& t : impl_->transfers)
      if (t->state == Impl::State::Queued || t->state == Impl::State::Running) return false;
    return true;
  });
}

std::unique_ptr<HttpClient> installHttp(World& world, HttpSettings settings) {
  auto c = std::make_unique<HttpClient>(std::move(settings));
  c->world_ = &world;
  world.attachService<HttpClient>(c.get());
  return c;
}

}  // namespace zl
