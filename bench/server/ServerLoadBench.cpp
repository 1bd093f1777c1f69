// Posts records to real zephlan-server processes from several loopback clients at a steady rate, then
// counts the rows against the posts the servers acknowledged. Prints the rate, reply times and database
// size for SQLite (one server) and PostgreSQL (a scratch instance shared by two servers).
//
//   server_load_bench [--backend sqlite|postgresql|both] [--seconds 60] [--rate 1200] [--clients 16]
// --rate 0 posts as fast as the servers answer, to show their capacity.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/RecordStore.hpp"

// Measures how many records the server takes in under load and whether each one it acknowledged
// was stored. The main function hands each chosen backend in turn to runBackend, with one scratch
// directory for port files and the SQLite database. There the servers start first, one thread per
// client posts until the time is up, and the threads are joined before the servers stop. Only then
// does this process open the database itself and count. The count covers whatever the database
// holds, so the comparison relies on it starting empty.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace zephlan::server;

namespace {

struct Options {
  std::string backend = "both";
  double seconds = 60;
  // Zero or less turns pacing off.
  double rate = 1200;  // posts a second, all clients together
  int clients = 16;
};

// A zephlan-server child process, stopped with SIGTERM.
class ServerProcess {
 public:
  ServerProcess(const std::string& db, const fs::path& dir, int index) {
    fs::path portFile = dir / ("port-" + std::to_string(index));
    // With both backends the SQLite server's port-0 can still be in this directory, and the loop
    // below would take that dead port for the new server's.
    fs::remove(portFile);  // an earlier run's
    std::vector<std::string> args = {ZEPHLAN_SERVER_BIN, "--db",      db,   "--port",  "0",  "--port-file",
                                     portFile.string(),  "--threads", "48", "--admit", "0.1"};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn;
    // the list has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start zephlan-server");
    // Polls for up to 200 x 25 ms = 5 s. While the file is absent or empty the read fails and
    // leaves port_ at 0, which keeps the loop going.
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::ifstream in(portFile);
      in >> port_;
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (port_ == 0) throw std::runtime_error("zephlan-server did not start");
  }
  // Waits for the child to exit, not just for the signal to be sent, so once this returns the
  // server can no longer write to the database.
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

// The numbers vary with n so that the records differ: n = 5001 gives timeInGame 60 + 201 = 261 and
// distanceTraveled 1.25.
std::string flightBody(int client, long n) {
  return "userId=bench" + std::to_string(client) +
         "&userName=Bench%20Pilot&platform=PC&store=none&flightMethod=PC&levelPlayed=Map_SunValley&timeInGame=" +
         std::to_string(60 + n % 600) + "&versionNumber=0.1&score=0&distanceTraveled=" + std::to_string(n % 5000) +
         ".25&frameRate=60";
}
std::string loadingBody(int client) {
  return "userId=bench" + std::to_string(client) +
         "&userName=Bench%20Pilot&platform=mobile&store=GooglePlay&versionNumber=0.1&graphicSettings=graphics%3dmedium";
}

struct Outcome {
  long sent = 0, ok = 0, failed = 0;
  // One entry per post, failed ones included.
  std::vector<double> replyMs;
};

void runBackend(const std::string& name, const std::string& db, int servers, const Options& opt, const fs::path& dir) {
  std::vector<std::unique_ptr<ServerProcess>> procs;
  for (int i = 0; i < servers; ++i) procs.push_back(std::make_unique<ServerProcess>(db, dir, i));

  // Sized before the threads start and never resized, so each thread can hold a reference to its
  // own element without a lock.
  std::vector<Outcome> outcomes(static_cast<size_t>(opt.clients));
  bool paced = opt.rate > 0;
  // The time between two posts of one client: 16 clients at 1200 posts a second give 13.3 ms each,
  // with starts 0.83 ms apart.
  auto interval = std::chrono::duration<double>(paced ? opt.clients / opt.rate : 0.0);
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < opt.clients; ++c)
    threads.emplace_back([&, c] {
      Outcome& o = outcomes[static_cast<size_t>(c)];
      // Clients are dealt out to the servers in turn: with two servers, even numbers go to the
      // first and odd ones to the second.
      httplib::Client client("127.0.0.1", procs[static_cast<size_t>(c % servers)]->port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_connection_timeout(5);
      client.set_read_timeout(10);
      // Each client starts a little later than the one before, so the posts are spread over the interval.
      auto next =
          start + std::chrono::duration_cast<Clock::duration>(interval * (static_cast<double>(c) / opt.clients));
      for (long n = 0;; ++n) {
        if (paced) std::this_thread::sleep_until(next);
        auto t0 = Clock::now();
        // Checked after the sleep, so no post begins past the end, though one already under way is
        // allowed to finish.
        if (t0 >= end) break;
        bool flight = n % 2 == 0;
        auto res = client.Post(flight ? "/Zephlan/ajax/SubmitSession.aspx" : "/Zephlan/ajax/Submit_LoadingStat.aspx",
                               flight ? flightBody(c, n) : loadingBody(c), "application/x-www-form-urlencoded");
        auto t1 = Clock::now();
        ++o.sent;
        // The result is empty when no reply came, as after a timeout, so it must be tested before
        // its status is read.
        if (res && res->status == 200)
          ++o.ok;
        else
          ++o.failed;
        o.replyMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Counted from the planned time, not from the reply: a client that fell behind posts
        // without a pause until it has caught up, which holds the average rate.
        next += std::chrono::duration_cast<Clock::duration>(interval);
      }
    });
  for (auto& t : threads) t.join();
  // Taken before the servers stop, so their shutdown does not lower the printed rate.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  procs.clear();  // the servers stop before the rows are counted

  Outcome all;
  for (auto& o : outcomes) {
    all.sent += o.sent;
    all.ok += o.ok;
    all.failed += o.failed;
    all.replyMs.insert(all.replyMs.end(), o.replyMs.begin(), o.replyMs.end());
  }
  std::sort(all.replyMs.begin(), all.replyMs.end());
  auto pct = [&](double p) {
    if (all.replyMs.empty()) return 0.0;
    // The product is cut to a whole index: of 10 sorted replies, p99 takes index 9, the slowest.
    // The bound keeps the index inside the list.
    return all.replyMs[std::min(all.replyMs.size() - 1, static_cast<size_t>(p * all.replyMs.size()))];
  };
  auto store = openRecordStore(db, 1);
  int64_t rows = store->count(RecordKind::Loading) + store->count(RecordKind::Flight);
  std::printf("%-10s servers %d  clients %d  %.1f s  posts %ld  ok %ld  failed %ld  rate %.0f/s\n", name.c_str(),
              servers, opt.clients, elapsed, all.sent, all.ok, all.failed, static_cast<double>(all.ok) / elapsed);
  std::printf("%-10s reply ms: p50 %.2f  p99 %.2f  max %.2f   rows %lld (%s)   database %.1f MB\n", name.c_str(),
              pct(0.50), pct(0.99), all.replyMs.empty() ? 0.0 : all.replyMs.back(), static_cast<long long>(rows),
              rows == all.ok ? "none lost" : "ROWS DIFFER FROM ACKNOWLEDGED POSTS",
              static_cast<double>(store->sizeBytes()) / 1e6);
  std::fflush(stdout);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves the loop's own i forward, so the value is not read as an option next.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--backend")
      o.backend = next();
    else if (a == "--seconds")
      o.seconds = std::stod(next());
    else if (a == "--rate")
      o.rate = std::stod(next());
    else if (a == "--clients")
      o.clients = std::max(1, std::stoi(next()));
    else
      throw std::invalid_argument("unknown option " + a);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  try {
    opt = parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server_load_bench: %s\n", e.what());
    // A bad command line exits with 64, a failed run with 1. Numbers that std::stod or std::stoi
    // reject end here too.
    return 64;
  }
  fs::path dir = fs::temp_directory_path() / ("zephlan-server-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int rc = 0;
  try {
    if (opt.rate > 0)
      std::printf("target %.0f posts/s for %.0f s from %d loopback clients (half flight, half loading records)\n",
                  opt.rate, opt.seconds, opt.clients);
    else
      std::printf("as fast as answered for %.0f s from %d loopback clients (half flight, half loading records)\n",
                  opt.seconds, opt.clients);
    if (opt.backend == "sqlite" || opt.backend == "both")
      runBackend("sqlite", (dir / "bench.sqlite").string(), 1, opt, dir);
    if (opt.backend == "postgresql" || opt.backend == "both") {
      fs::path pg = dir / "pg";
      std::string start = std::string(ZEPHLAN_SOURCE_DIR) + "/scripts/pg-scratch.sh start '" + pg.string() + "'";
      if (std::system(start.c_str()) != 0) throw std::runtime_error("no scratch PostgreSQL");
      // Must be set before runBackend, since a child gets the environment as it is at its spawn.
      setenv("PGPASSFILE", (pg / "pgpass").c_str(), 1);  // inherited by the server processes
      std::string uri;
      std::ifstream(pg / "uri") >> uri;
      try {
        runBackend("postgresql", uri, 2, opt, dir);
      } catch (...) {
        // The scratch instance has no destructor to stop it, so a failed run stops it here before
        // the error goes on to the outer handler.
        std::system((std::string(ZEPHLAN_SOURCE_DIR) + "/scripts/pg-scratch.sh stop '" + pg.string() + "'").c_str());
        throw;
      }
      std::system((std::string(ZEPHLAN_SOURCE_DIR) + "/scripts/pg-scratch.sh stop '" + pg.string() + "'").c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server_load_bench: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  // The error_code form does not throw on a file system error, so a failed clean-up leaves the
  // exit code as it was.
  fs::remove_all(dir, ec);
  return rc;
}
