// The page's own server: serves the built page (build/web) and nothing else.
//
//   slimetoys-page-server [--root DIR] [--port N] [--lan]
//
// Loopback only unless --lan (every interface, for a phone on the same network).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/web/server/page_server.h"

namespace {

// A signal handler receives only the signal's number, so the server it must stop is reached
// through this global.
platform::web::PageServer* running = nullptr;

void onSignal(int) {
    if (running) running->stop();
}

// Returns the exit code for bad arguments, so main can return the call itself; a failed bind exits
// with 1.
int usage(const std::string& why) {
    std::fprintf(stderr,
                 "slimetoys-page-server: %s\nusage: slimetoys-page-server [--root DIR] "
                 "[--port N] [--lan]\n",
                 why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    platform::web::PageServerOptions opt;
    opt.root = "build/web";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--lan") {
            opt.host = "0.0.0.0";
        } else if ((a == "--port" || a == "--root") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "--root") {
                opt.root = v;
                continue;
            }
            char* end = nullptr;
            long port = std::strtol(v.c_str(), &end, 10);
            // A non-zero *end means something follows the digits, as in "80x". Port 0 is allowed
            // and lets the system choose a free one.
            if (v.empty() || *end || port < 0 || port > 65535)
                return usage("--port needs a number from 0 to 65535");
            opt.port = static_cast<int>(port);
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    platform::web::PageServer server;
    std::string error;
    if (!server.bind(opt, &error)) {
        std::fprintf(stderr, "slimetoys-page-server: %s\n", error.c_str());
        return 1;
    }
    running = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("serving %s at http://%s:%d/ (Ctrl-C stops)\n", opt.root.c_str(), opt.host.c_str(),
                server.port());
    // serve() blocks until the server is stopped, so without the flush a piped stdout could hold
    // the address back all that time.
    std::fflush(stdout);
    server.serve();
    return 0;
}
