// velmora-catalog-server: serves a catalog folder as a local Dropbox-compatible server.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "tools/catalog-server/CatalogServer.h"

namespace {

// Written to standard error both for --help, which then exits 0, and ahead of exit code 2 for a
// bad or missing option.
void usage() {
    std::cerr
        << "usage: velmora-catalog-server --root DIR --settings FILE [--host 127.0.0.1] [--port N] [--public-url URL]\n"
           "       [--latency-ms N] [--fail-every N] [--server-errors] [--drop-mid-body] [--refuse]\n"
           "SIGUSR1 toggles refusing connections; POST /__admin/faults (loopback) sets every switch.\n";
}

// Accepts only a whole decimal number from 0 to 1000000: "12" sets out to 12, while "", "12x",
// "-1" and "2000000" return false and leave out untouched; leading spaces are still skipped by
// strtol.
bool parseInt(const char* text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // An empty text fails through !*text, and trailing characters leave *end non-zero; the upper
    // bound also keeps the cast to int exact.
    if (!*text || *end || value < 0 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

// Local time as HH:MM:SS, the prefix of every request log line; the 16-byte buffer holds the eight
// characters and the terminator.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string settingsPath;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string publicUrl;
    catalogserver::FaultSwitches faults;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Takes the next argument as the option's value; when the option is the last argument it
        // returns false, so a lone "--root" is reported as a bad option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // Because of the short-circuit, i advances only when a next argument exists, and the value
        // must then pass parseInt.
        auto number = [&](int& out) { return i + 1 < argc && parseInt(argv[++i], out); };
        bool ok = true;
        // Options that take a value move i past it inside value or number, while flags take none;
        // --port may be 0, which parseInt allows, but not above 65535.
        if (option == "--root")
            ok = value(root);
        else if (option == "--settings")
            ok = value(settingsPath);
        else if (option == "--host")
            ok = value(host);
        else if (option == "--public-url")
            ok = value(publicUrl) && catalogserver::validPublicBaseUrl(publicUrl);
        else if (option == "--port")
            ok = number(port) && port <= 65535;
        else if (option == "--latency-ms")
            ok = number(faults.latencyMs);
        else if (option == "--fail-every")
            ok = number(faults.failEveryNth);
        else if (option == "--server-errors")
            faults.serverErrors = true;
        else if (option == "--drop-mid-body")
            faults.dropMidBody = true;
        else if (option == "--refuse")
            faults.refuseConnections = true;
        else if (option == "--help" || option == "-h") {
            usage();
            return 0;
        } else
            ok = false;
        if (!ok) {
            std::cerr << "velmora-catalog-server: bad option " << option << "\n";
            usage();
            return 2;
        }
    }
    // --root and --settings have no defaults; every other option does.
    if (root.empty() || settingsPath.empty()) {
        usage();
        return 2;
    }
    std::string error;
    auto settings = catalogserver::loadSettings(settingsPath, &error);
    if (!settings) {
        std::cerr << "velmora-catalog-server: " << error << "\n";
        return 2;
    }

    // Signals are taken synchronously by the main thread; the server's threads inherit the mask.
    sigset_t signals;
    // The mask must be set before the server is constructed so that none of its threads starts
    // with these signals unblocked, where their default action would end the process without
    // server.stop().
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // --public-url overrides the value from the settings file and is applied before the server is
    // built from them.
    if (!publicUrl.empty()) settings->publicBaseUrl = publicUrl;
    catalogserver::CatalogServer server(root, *settings);
    // Each line goes out in one fwrite and is flushed at once, so it shows up promptly even when
    // stdout is a pipe.
    server.setRequestLog([](const std::string& line) {
        std::string text = timestamp() + " " + line + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    server.setFaults(faults);
    // Failing to listen exits with 1, apart from the 2 used for usage and settings errors.
    if (!server.start(host, port)) {
        std::cerr << "velmora-catalog-server: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    std::printf("listening on %s\n", server.baseUrl().c_str());
    if (faults.refuseConnections) std::printf("refusing connections (SIGUSR1 toggles)\n");
    std::fflush(stdout);

    int received = 0;
    // Each SIGUSR1 flips only refuseConnections on a copy of the current switches and writes it
    // back, keeping the other switches as they are; SIGINT, SIGTERM or a failing sigwait ends the
    // loop.
    while (sigwait(&signals, &received) == 0 && received == SIGUSR1) {
        auto current = server.faults();
        current.refuseConnections = !current.refuseConnections;
        server.setFaults(current);
        std::printf("%s connections\n", current.refuseConnections ? "refusing" : "accepting");
        std::fflush(stdout);
    }
    std::printf("stopping (%s)\n", strsignal(received));
    std::fflush(stdout);
    // The server is stopped before main returns.
    server.stop();
    return 0;
}
