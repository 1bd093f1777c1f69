/*
 * Serves version pages, accepts the two record posts and shows statistics over HTTP or HTTPS. Impl
 * owns the library's server and registers the handlers, which run on its pool threads and share
 * the options, the admitted versions and the store. A post passes through content type, size,
 * decoding and storage in turn, and each stage answers with its own status on failure. bind() must
 * come before serve(); start() does both, with serving on a separate thread.
 */
#include "server/RecordServer.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>

#include "server/FormBody.hpp"
#include "server/StatsPage.hpp"

namespace zephlan::server {

namespace {

const char* kNotFoundPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Not found</title></head>"
    "<body><h1>Not found</h1><p>There is no page at this address.</p></body></html>\n";

void logError(const std::string& what) {
  std::fprintf(stderr, "zephlan-server: %s: %s\n", utcNowIso8601().c_str(), what.c_str());
}

// The type must end there or be followed by ";" or a space, so "application/x-www-form-urlencoded;
// charset=utf-8" passes while a longer type name with the same beginning does not. Case is
// ignored.
bool isFormContentType(std::string ct) {
  std::transform(ct.begin(), ct.end(), ct.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string form = "application/x-www-form-urlencoded";
  if (ct.compare(0, form.size(), form) != 0) return false;
  return ct.size() == form.size() || ct[form.size()] == ';' || ct[form.size()] == ' ';
}

// The library listens with a backlog of 5, so a burst of new connections (many players at the top of the
// hour, a load balancer's pool) has its SYNs dropped and retried a second later. Listening again on the
// bound socket widens the queue.
template <class Base>
class WideListener : public Base {
 public:
  using Base::Base;
  // The socket exists only after binding; before that this does nothing.
  void widenBacklog() {
    if (this->svr_sock_ != INVALID_SOCKET) ::listen(this->svr_sock_, SOMAXCONN);
  }
};
using PlainListener = WideListener<httplib::Server>;
using TlsListener = WideListener<httplib::SSLServer>;

void plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

struct RecordServer::Impl {
  ServerOptions options;
  // Held by reference, so the store must outlive the server, and it is called from several pool
  // threads at once.
  RecordStore& store;
  std::set<std::string> admitted;
  std::unique_ptr<httplib::Server> http;
  // The http pointer has the library's base type, which lacks widenBacklog, so the call for the
  // concrete listener is kept here.
  std::function<void()> widenBacklog;

  Impl(const ServerOptions& o, RecordStore& s) : options(o), store(s), admitted(o.admit.begin(), o.admit.end()) {
    if (!o.certFile.empty()) {
      auto tls = std::make_unique<TlsListener>(o.certFile.c_str(), o.keyFile.c_str());
      if (!tls->is_valid())
        throw std::runtime_error("cannot use the certificate '" + o.certFile + "' with the key '" + o.keyFile + "'");
      // The raw pointer stays valid after the move below, because moving a unique_ptr changes the
      // owner and not the object's address.
      widenBacklog = [p = tls.get()] { p->widenBacklog(); };
      http = std::move(tls);
    } else {
      auto plainHttp = std::make_unique<PlainListener>();
      widenBacklog = [p = plainHttp.get()] { p->widenBacklog(); };
      http = std::move(plainHttp);
    }
    int threads = o.threads;
    // The library takes ownership of the pool returned here. The thread count is captured by value
    // since the function runs later, when serving starts.
    http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http->set_payload_max_length(o.maxBodyBytes);
    // A reply is small and written at once: waiting to fill a packet only adds a delayed-ACK round.
    http->set_tcp_nodelay(true);
    // A kept-alive connection occupies a pool thread even while idle, so the request limit and the
    // timeouts bound how long one client can hold it.
    http->set_keep_alive_max_count(1000);
    http->set_keep_alive_timeout(5);
    http->set_read_timeout(10);
    http->set_write_timeout(10);
    http->set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
    routes();
  }

  void routes() {
    http->Get(R"(/Zephlan/Version_(.*)\.html)", [this](const httplib::Request& req, httplib::Response& res) {
      // Only an admitted version gets a page, and its text begins with that version.
      std::string v = req.matches[1];
      if (admitted.count(v))
        plain(res, 200, v + "\n");
      else
        notFound(res);
    });
    // Taking a ContentReader leaves the body unread when the handler starts, so record() can
    // refuse a wrong content type first and stop reading an oversized body midway.
    http->Post("/Zephlan/ajax/Submit_LoadingStat.aspx",
               [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
                 record(RecordKind::Loading, req, res, read);
               });
    http->Post("/Zephlan/ajax/SubmitSession.aspx",
               [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
                 record(RecordKind::Flight, req, res, read);
               });
    http->Get("/Zephlan/stats",
              [this](const httplib::Request& req, httplib::Response& res) { stats(req, res, false); });
    http->Get("/Zephlan/stats.json",
              [this](const httplib::Request& req, httplib::Response& res) { stats(req, res, true); });
    http->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
      // Replies that already carry an explanation, such as a 400 from record(), are left alone;
      // only errors without a body get one here.
      if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
      if (res.status == 404)
        notFound(res);
      else
        plain(res, res.status, std::to_string(res.status) + "\n");
      return httplib::Server::HandlerResponse::Handled;
    }));
    http->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "unknown error";
      try {
        // Rethrowing is the way to reach the message inside an exception_ptr. Something not
        // derived from std::exception keeps the default text. The detail goes to the log and the
        // client sees only a general line.
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      logError(req.method + " " + req.path + ": " + what);
      plain(res, 500, "internal error\n");
    });
  }

  static void notFound(httplib::Response& res) {
    // The page must not begin with anything a version could begin with, so it refuses every version.
    res.status = 404;
    res.set_content(kNotFoundPage, "text/html; charset=utf-8");
  }

  void record(RecordKind kind, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& read) {
    if (!isFormContentType(req.get_header_value("Content-Type")))
      return plain(res, 415, "a record is posted as application/x-www-form-urlencoded\n");
    std::string body;
    bool tooLong = false;
    bool complete = read([&](const char* data, size_t n) {
      // Checked before appending, so the buffer never passes the limit: with a limit of 100 and 90
      // bytes held, a piece of 20 is refused.
      if (body.size() + n > options.maxBodyBytes) {
        tooLong = true;
        return false;
      }
      body.append(data, n);
      return true;
    });
    // This must precede the completeness test, because stopping the read for length also makes it
    // incomplete. The library may have set 413 itself.
    if (tooLong || res.status == 413)
      return plain(res, 413, "a record is at most " + std::to_string(options.maxBodyBytes) + " bytes\n");
    if (!complete) return plain(res, 400, "the body did not arrive whole\n");
    Record r;
    try {
      // Only FormError is the sender's fault and becomes a 400; anything else reaches the
      // exception handler as a 500.
      r = Record::fromForm(kind, body);
    } catch (const FormError& e) {
      return plain(res, 400, std::string("malformed record: ") + e.what() + "\n");
    }
    r.receivedAt = utcNowIso8601();
    r.remoteAddr = req.remote_addr;
    try {
      // The OK below is sent only after add() has returned, so a client that reads it knows the
      // store accepted the record.
      store.add(r);
    } catch (const StoreError& e) {
      logError(std::string("cannot store a ") + recordKindName(kind) + " record: " + e.what());
      return plain(res, 503, "the record could not be stored\n");
    }
    plain(res, 200, "OK\n");
  }

  void stats(const httplib::Request& req, httplib::Response& res, bool asJson) {
    StatsQuery q;
    if (req.has_param("days")) {
      const std::string d = req.get_param_value("days");
      // At most three digits pass, so stoi can neither fail nor overflow. The clamp then turns 0
      // into 1 and 999 into 366. Without the parameter the query keeps its default.
      if (d.empty() || d.size() > 3 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return plain(res, 400, "days is a whole number from 1 to 366\n");
      q.days = std::clamp(std::stoi(d), 1, 366);
    }
    Stats s;
    try {
      s = store.stats(q);
    } catch (const StoreError& e) {
      logError(std::string("cannot read the stats: ") + e.what());
      return plain(res, 503, "the records cannot be read now\n");
    }
    res.status = 200;
    if (asJson) {
      res.set_content(StatsPage::json(s, store.backendName()), "application/json");
    } else {
      // The page may use inline styles but load no scripts, images or other resources.
      res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
      res.set_content(StatsPage::html(s, store.backendName()), "text/html; charset=utf-8");
    }
  }
};

// Ignoring the signal applies to the whole process, not just this server.
RecordServer::RecordServer(const ServerOptions& options, RecordStore& store)
    : impl_(std::make_unique<Impl>(options, store)) {
  // A client that hangs up mid-reply must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
}

// Stopping comes first, or the join would wait for a server that is still running. A serve()
// called on the caller's own thread is not joined, so it must have returned by now.
RecordServer::~RecordServer() {
  stop();
  if (thread_.joinable()) thread_.join();
}

int RecordServer::bind() {
  auto& o = impl_->options;
  // Port 0 lets the system choose a free port, and port_ then holds the one it chose.
  if (o.port == 0) {
    port_ = impl_->http->bind_to_any_port(o.host);
    if (port_ <= 0) throw std::runtime_error("cannot listen on " + o.host);
  } else {
    if (!impl_->http->bind_to_port(o.host, o.port))
      throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
    port_ = o.port;
  }
  impl_->widenBacklog();
  return port_;
}

void RecordServer::serve() { impl_->http->listen_after_bind(); }

void RecordServer::start() {
  // Binding on the calling thread lets its exception reach the caller; thrown on the new thread it
  // would end the process.
  bind();
  thread_ = std::thread([this] { serve(); });
  // stop() only reaches a server that is running: wait for it, so a stop right after start is never lost.
  while (!impl_->http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void RecordServer::stop() {
  if (impl_ && impl_->http) impl_->http->stop();
}

// An IPv6 address needs brackets to keep its colons apart from the port: "::1" becomes
// "[::1]:8080". The port is right only after bind().
std::string RecordServer::url() const {
  std::string host =
      impl_->options.host.find(':') != std::string::npos ? "[" + impl_->options.host + "]" : impl_->options.host;
  return std::string(impl_->options.certFile.empty() ? "http" : "https") + "://" + host + ":" + std::to_string(port_);
}

}  // namespace zephlan::server
