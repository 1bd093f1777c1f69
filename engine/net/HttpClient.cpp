#include "engine/net/HttpClient.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <mutex>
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

struct HttpClient::Impl {
  struct Transfer {
    CURL* easy = nullptr;
    std::weak_ptr<HttpRequest> request;
    std::string body;   // the POST body; curl reads it in place
    std::string reply;  // received so far
    size_t limit = 0;
    bool overLimit = false;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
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

  void finish(Transfer& t, CURLcode code) {
    if (auto r = t.request.lock()) {
      long status = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      r->responseCode = status;
      if (code != CURLE_OK) {
        r->isNetworkError = true;
        if (t.overLimit)
          r->error = "reply larger than " + std::to_string(t.limit) + " bytes";
        else {
          r->error = curl_easy_strerror(code);
          if (t.errorBuffer[0]) r->error += std::string(": ") + t.errorBuffer;
        }
        r->text.clear();
      } else {
        r->text = std::move(t.reply);
        if (status >= 400) {
          r->isHttpError = true;
          r->error = "HTTP " + std::to_string(status);
        }
      }
      r->isDone = true;
    }
    release(t);
  }

  void release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) curl_slist_free_all(t.headers);
    t.headers = nullptr;
  }
};

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  globalInit();
  impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  for (auto& t : impl_->transfers) {
    if (auto r = t->request.lock()) {
      r->isNetworkError = true;
      r->error = "aborted: the HTTP client was shut down";
      r->isDone = true;
    }
    impl_->release(*t);
  }
  curl_multi_cleanup(impl_->multi);
  if (world_) {
    world_->removeSystem(this);
    if (world_->service<HttpClient>() == this) world_->setService<HttpClient>(nullptr);
  }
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
  if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
    impl_->release(*t);
    return fail("cannot start the transfer");
  }
  impl_->transfers.push_back(std::move(t));
  return req;
}

void HttpClient::poll() {
  for (auto& r : impl_->failedAtStart) r->isDone = true;
  impl_->failedAtStart.clear();
  // A request its caller let go of is not worth finishing.
  for (auto& t : impl_->transfers)
    if (t->request.expired()) impl_->release(*t);

  int running = 0;
  curl_multi_perform(impl_->multi, &running);  // never waits: the multi interface only does what is ready
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    for (auto& t : impl_->transfers)
      if (t->easy == m->easy_handle) {
        impl_->finish(*t, m->data.result);
        break;
      }
  }
  auto& v = impl_->transfers;
  v.erase(std::remove_if(v.begin(), v.end(), [](const auto& t) { return t->easy == nullptr; }), v.end());
}

size_t HttpClient::activeCount() const { return impl_->transfers.size(); }

void HttpClient::waitForAll(double maxSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  int running = 1;
  while (running > 0 && std::chrono::steady_clock::now() < end) {
    curl_multi_perform(impl_->multi, &running);
    if (running > 0) curl_multi_poll(impl_->multi, nullptr, 0, 20, nullptr);
  }
}

std::unique_ptr<HttpClient> installHttp(World& world, HttpSettings settings) {
  auto c = std::make_unique<HttpClient>(std::move(settings));
  c->world_ = &world;
  world.addSystem(c.get());
  world.setService<HttpClient>(c.get());
  return c;
}

}  // namespace zl
