#pragma once
// The reference server: version pages for the admitted versions, the two record posts stored through a
// RecordStore, and the read-only stats page. Plain HTTP, or HTTPS when given a certificate and key.
#include <memory>
#include <string>
#include <thread>

#include "server/RecordStore.hpp"
#include "server/ServerOptions.hpp"

namespace zephlan::server {

class RecordServer {
 public:
  RecordServer(const ServerOptions& options, RecordStore& store);  // throws std::runtime_error (bad certificate)
  ~RecordServer();                                                 // stops and joins
  RecordServer(const RecordServer&) = delete;
  RecordServer& operator=(const RecordServer&) = delete;

  int bind();    // listens on options.host:port; returns the port; throws std::runtime_error
  void serve();  // answers requests until stop(); call after bind()
  void start();  // bind() and serve() on a thread of its own (tests, benchmarks)
  void stop();   // may be called from any thread
  int port() const { return port_; }
  std::string url() const;  // "http://127.0.0.1:PORT" or https

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace zephlan::server
