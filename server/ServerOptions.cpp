/*
 * Turns the command line into a ServerOptions value, starting from the defaults in the struct, and
 * holds the usage text. parseServerOptions walks argv once from left to right; each option takes
 * its values by moving the loop's index forward, and a repeated single-value option keeps its last
 * value. Numbers are range-checked as they are read, while rules that span several options wait
 * until after the loop. A bad command line ends in std::invalid_argument, which main prints
 * together with the usage text.
 */
#include "server/ServerOptions.hpp"

#include <stdexcept>

namespace zephlan::server {

const char* serverUsage() {
  return "usage: zephlan-server --db PATH|URI [options]\n"
         "  --db PATH             SQLite database file (created if missing)\n"
         "  --db postgresql://USER@HOST:PORT/DB\n"
         "                        PostgreSQL database shared by several server processes; give the password\n"
         "                        through PGPASSFILE or PGPASSWORD, not in the URI\n"
         "  --admit VERSION...    versions whose version page is served (every other version is refused)\n"
         "  --host ADDRESS        address to listen on (default 127.0.0.1)\n"
         "  --port N              port (default 8080; 0 picks a free one and prints it)\n"
         "  --port-file PATH      write the port there once listening\n"
         "  --cert PEM --key PEM  serve HTTPS with this certificate chain and private key\n"
         "  --max-body BYTES      largest record post accepted (default 1048576); longer ones get 413\n"
         "  --threads N           request threads (default 32)\n"
         "Pages: /Zephlan/Version_VERSION.html, /Zephlan/stats, /Zephlan/stats.json;\n"
         "record posts: /Zephlan/ajax/Submit_LoadingStat.aspx, /Zephlan/ajax/SubmitSession.aspx\n";
}

ServerOptions parseServerOptions(int argc, char** argv) {
  ServerOptions o;
  // Moves the caller's index as well as returning the word, so the loop does not read the value
  // again as an option.
  auto need = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  // stoll stops at the first character it cannot use, so the whole text must have been consumed:
  // "80x" gives 80 with used = 2 of 3 and is refused. Overflow and non-numbers throw inside stoll
  // and reach the same message through used = 0.
  auto whole = [](const std::string& flag, const std::string& v, long long lo, long long hi) {
    size_t used = 0;
    long long n = 0;
    try {
      n = std::stoll(v, &used);
    } catch (...) {
      used = 0;
    }
    if (v.empty() || used != v.size() || n < lo || n > hi)
      throw std::invalid_argument(flag + ": '" + v + "' is not a whole number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi));
    return n;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--db") {
      o.db = need(i);
    } else if (a == "--admit") {
      // Every following word up to the next option is a version; "" admits the empty version.
      size_t before = o.admit.size();
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) o.admit.push_back(argv[++i]);
      // Compared with the size before this option, so a second --admit needs a version of its own.
      if (o.admit.size() == before) throw std::invalid_argument("--admit needs at least one version");
    } else if (a == "--host") {
      o.host = need(i);
    } else if (a == "--port") {
      o.port = static_cast<int>(whole(a, need(i), 0, 65535));
    } else if (a == "--port-file") {
      o.portFile = need(i);
    } else if (a == "--cert") {
      o.certFile = need(i);
    } else if (a == "--key") {
      o.keyFile = need(i);
    } else if (a == "--max-body") {
      o.maxBodyBytes = static_cast<size_t>(whole(a, need(i), 64, 1LL << 30));
    } else if (a == "--threads") {
      o.threads = static_cast<int>(whole(a, need(i), 1, 1024));
    } else {
      throw std::invalid_argument("unknown option '" + a + "'");
    }
  }
  // Help skips the checks below, so --help works without --db; an unknown option beside it still
  // throws in the loop.
  if (o.help) return o;
  if (o.db.empty()) throw std::invalid_argument("--db is needed");
  if (o.certFile.empty() != o.keyFile.empty()) throw std::invalid_argument("--cert and --key go together");
  return o;
}

}  // namespace zephlan::server
