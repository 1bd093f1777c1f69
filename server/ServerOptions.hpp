#pragma once
// The server's command line.
#include <cstddef>
#include <string>
#include <vector>

namespace zephlan::server {

struct ServerOptions {
  std::string host = "127.0.0.1";  // loopback unless told otherwise
  int port = 8080;                 // 0: any free port (printed, and written to `portFile`)
  std::string db;                  // SQLite file path or postgresql:// URI
  std::vector<std::string> admit;  // versions whose version page is served
  std::string certFile, keyFile;   // both given: serve HTTPS
  size_t maxBodyBytes = 1 << 20;   // a longer record post is refused with 413
  int threads = 32;                // request threads (each keep-alive connection holds one while open)
  std::string portFile;            // where to write the bound port, for scripts
  bool help = false;
};

const char* serverUsage();
// Throws std::invalid_argument with a message for a bad command line.
ServerOptions parseServerOptions(int argc, char** argv);

}  // namespace zephlan::server
