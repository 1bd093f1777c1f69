// zephlan-server: the reference version and statistics server.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "server/RecordServer.hpp"
#include "server/RecordStore.hpp"
#include "server/ServerOptions.hpp"

using namespace zephlan::server;

int main(int argc, char** argv) {
  ServerOptions opt;
  try {
    opt = parseServerOptions(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "zephlan-server: %s\n%s", e.what(), serverUsage());
    return 64;
  }
  if (opt.help) {
    std::fputs(serverUsage(), stdout);
    return 0;
  }

  // INT and TERM stop the server cleanly: they are taken by one waiting thread instead of a handler, so
  // stopping runs as ordinary code. Blocked before any other thread starts, so every thread inherits it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    auto store = openRecordStore(opt.db, opt.threads);
    RecordServer server(opt, *store);
    int port = server.bind();
    if (!opt.portFile.empty()) {
      // Written whole under a temporary name first, so a script never reads half a number.
      std::string tmp = opt.portFile + ".tmp";
      std::ofstream(tmp) << port << "\n";
      if (std::rename(tmp.c_str(), opt.portFile.c_str()) != 0)
        throw std::runtime_error("cannot write the port file '" + opt.portFile + "'");
    }
    std::printf("zephlan-server: listening on %s (%s; %zu admitted version%s)\n", server.url().c_str(),
                store->describe().c_str(), opt.admit.size(), opt.admit.size() == 1 ? "" : "s");
    std::fflush(stdout);
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      server.stop();
    });
    server.serve();
    // serve() also returns if the listening socket fails: wake the stopper so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephlan-server: %s\n", e.what());
    return 1;
  }
}
