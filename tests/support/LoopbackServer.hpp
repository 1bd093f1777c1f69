#pragma once
// Web servers on 127.0.0.1 for tests: a cpp-httplib server (plain or TLS) on a free port, and raw sockets
// for the misbehaving kinds (one that never answers, one that breaks off its reply, a refused port).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace zltest {

inline std::string certDir() { return std::string(ZEPHLAN_SOURCE_DIR) + "/tests/engine/net/certs"; }

// Serves what the test registers on `server` before calling start(); stops when destroyed.
class LoopbackServer {
 public:
  // Plain, or TLS with the test CA's certificate for "localhost" (certs/).
  explicit LoopbackServer(bool tls = false)
      : LoopbackServer(tls ? std::make_unique<httplib::SSLServer>((certDir() + "/server.pem").c_str(),
                                                                  (certDir() + "/server.key").c_str())
                           : std::make_unique<httplib::Server>()) {}
  // TLS with a certificate of the test's choosing.
  LoopbackServer(const std::string& certFile, const std::string& keyFile)
      : LoopbackServer(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {}
  ~LoopbackServer() { stop(); }
  httplib::Server& server() { return *server_; }
  // Binds a free port (listening at once, so requests queue even before the thread accepts) and serves.
  int start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() reaches only a running server: wait for it, or a stop right after start is lost and the
    // destructor waits forever on the accepting thread.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
  }
  void stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return std::string(dynamic_cast<httplib::SSLServer*>(server_.get()) ? "https" : "http") + "://" + host + ":" +
           std::to_string(port_) + path;
  }

 private:
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    // One request a connection, so stopping does not wait out a client's kept-alive connection.
    server_->set_keep_alive_max_count(1);
  }
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// A listening socket on a free port. `mode` Silent accepts and never answers; Truncated answers with a
// Content-Length it does not keep and closes.
class RawServer {
 public:
  enum class Mode { Silent, Truncated };
  explicit RawServer(Mode mode) : mode_(mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (mode_ == Mode::Truncated) thread_ = std::thread([this] { serveTruncated(); });
  }
  ~RawServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // A port nothing listens on: bound and closed again at once.
  static int refusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void serveTruncated() {
    while (!stopping_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      (void)!::recv(c, buf, sizeof buf, 0);
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: text/plain\r\n\r\n1.2.3 but cut";
      (void)!::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
      ::close(c);
    }
  }
  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zltest
