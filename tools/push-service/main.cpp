// velmora-push-service: the local push and attribution service, and its publisher commands.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "tools/push-service/PublisherClient.h"
#include "tools/push-service/PushPayload.h"
#include "tools/push-service/PushService.h"

namespace {

using namespace pushservice;

// Used only by serve. The send and events commands fall back to settings.serviceUrl instead.
constexpr int defaultPort = 8470;

void usage() {
    std::cerr << "usage: velmora-push-service [serve] --settings FILE --state DIR [--host 127.0.0.1] [--port N]\n"
                 "       velmora-push-service send --settings FILE --app CODE [--device TOKEN] --title T --body B\n"
                 "                                 [--subtitle S] [--badge N] [--sound NAME] [--mutable] [--url URL | "
                 "--port N]\n"
                 "       velmora-push-service events --settings FILE --app-token TOKEN [--url URL | --port N]\n";
}

// The end-pointer test rejects "" and "80x", and an out-of-range strtol result fails the range
// check. 0 passes, so serve can ask for a free port; --badge uses this too, which limits it to 0
// to 65535.
bool parsePort(const std::string& text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 65535) return false;
    out = static_cast<int>(value);
    return true;
}

// --name value pairs and bare --flags; false on anything else.
bool parseOptions(int argc, char** argv, int first, std::map<std::string, std::string>& options) {
    // Only these names take no value. Any other option swallows the next argument even if it
    // starts with "--": "--title --body" sets the title to "--body". A repeated option keeps its
    // last value.
    static const char* flags[] = {"--mutable"};
    for (int i = first; i < argc; ++i) {
        std::string option = argv[i];
        if (!option.starts_with("--")) {
            std::cerr << "velmora-push-service: unexpected " << option << "\n";
            return false;
        }
        bool isFlag = false;
        for (const char* flag : flags) isFlag = isFlag || option == flag;
        if (isFlag) {
            options[option] = "1";
        } else if (i + 1 < argc) {
            options[option] = argv[++i];
        } else {
            std::cerr << "velmora-push-service: " << option << " needs a value\n";
            return false;
        }
    }
    return true;
}

// Removing each option as it is read lets callers reject whatever is left as unknown. An option
// given an empty value looks the same as an absent one.
std::string take(std::map<std::string, std::string>& options, const std::string& name) {
    auto found = options.find(name);
    if (found == options.end()) return {};
    auto value = found->second;
    options.erase(found);
    return value;
}

int serve(std::map<std::string, std::string> options, const PushSettings& settings) {
    auto state = take(options, "--state");
    auto host = take(options, "--host");
    if (host.empty()) host = "127.0.0.1";
    int port = defaultPort;
    // The default port stays only when --port is absent.
    if (options.count("--port") && !parsePort(take(options, "--port"), port)) {
        std::cerr << "velmora-push-service: bad --port\n";
        return 2;
    }
    // Any option left in the map was not recognised for serve, so usage is printed.
    if (state.empty() || !options.empty()) {
        usage();
        return 2;
    }
    // The signals are blocked before the service starts, so the server threads created later
    // inherit the mask. sigwait in this thread then receives SIGINT or SIGTERM, and stop runs in
    // order.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    PushService service(state, settings);
    service.setRequestLog([](const std::string& line) { std::cout << line << std::endl; });
    std::string error;
    if (!service.start(host, port, &error)) {
        std::cerr << "velmora-push-service: " << error << "\n";
        return 1;
    }
    std::cout << "listening on " << service.baseUrl() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    std::cout << "stopping (" << strsignal(received) << ")" << std::endl;
    service.stop();
    return 0;
}

std::optional<ServiceAddress> addressFrom(std::map<std::string, std::string>& options, const PushSettings& settings) {
    auto url = take(options, "--url");
    auto portText = take(options, "--port");
    if (!portText.empty()) {
        int port = 0;
        // --port wins over --url and always means 127.0.0.1. Port 0 is refused here because a
        // client needs a real port.
        if (!parsePort(portText, port) || port == 0) return std::nullopt;
        return ServiceAddress{"127.0.0.1", port};
    }
    return parseServiceUrl(url.empty() ? settings.serviceUrl : url);
}

int printReply(const PublisherReply& reply) {
    // Status 0 means no HTTP reply came back, and the body holds the reason. Any status outside
    // 2xx still prints its body to stdout but exits with 1.
    if (reply.status == 0) {
        std::cerr << "velmora-push-service: " << reply.body << "\n";
        return 1;
    }
    std::cout << reply.body << std::endl;
    return reply.status / 100 == 2 ? 0 : 1;
}

int send(std::map<std::string, std::string> options, const PushSettings& settings) {
    auto address = addressFrom(options, settings);
    if (!address) {
        std::cerr << "velmora-push-service: bad --url or --port\n";
        return 2;
    }
    auto app = take(options, "--app");
    auto device = take(options, "--device");
    AlertFields fields;
    fields.title = take(options, "--title");
    fields.subtitle = take(options, "--subtitle");
    fields.body = take(options, "--body");
    fields.sound = take(options, "--sound");
    // parseOptions stores "1" for --mutable, so its presence alone turns this on.
    fields.mutableContent = !take(options, "--mutable").empty();
    if (options.count("--badge")) {
        int badge = 0;
        if (!parsePort(take(options, "--badge"), badge)) {
            std::cerr << "velmora-push-service: bad --badge\n";
            return 2;
        }
        fields.badge = badge;
    }
    // An app is required, together with at least one of title or body.
    if (app.empty() || (fields.title.empty() && fields.body.empty()) || !options.empty()) {
        usage();
        return 2;
    }
    return printReply(PublisherClient(*address, settings.publisherSecret).send(app, device, makePayload(fields)));
}

int events(std::map<std::string, std::string> options, const PushSettings& settings) {
    auto address = addressFrom(options, settings);
    auto appToken = take(options, "--app-token");
    if (!address || appToken.empty() || !options.empty()) {
        usage();
        return 2;
    }
    return printReply(PublisherClient(*address, settings.publisherSecret).events(appToken));
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument is the command unless it starts with "--". For "--settings f" the command
    // is serve and options start at index 1; for "serve --settings f" or "send ..." they start at
    // index 2.
    std::string command = argc > 1 && !std::string(argv[1]).starts_with("--") ? argv[1] : "serve";
    int first = command == "serve" && (argc < 2 || std::string(argv[1]) != "serve") ? 1 : 2;
    // Help is handled before any parsing, so it needs no settings file; "-h" becomes the command
    // but is caught here.
    if (command == "help" || (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
        usage();
        return 0;
    }
    std::map<std::string, std::string> options;
    if (!parseOptions(argc, argv, first, options)) {
        usage();
        return 2;
    }
    auto settingsPath = take(options, "--settings");
    if (settingsPath.empty()) {
        usage();
        return 2;
    }
    std::string error;
    // Settings are loaded for every command, because send and events also need the publisher
    // secret and default URL.
    auto settings = loadPushSettings(settingsPath, &error);
    if (!settings) {
        std::cerr << "velmora-push-service: " << error << "\n";
        return 2;
    }
    if (command == "serve") return serve(std::move(options), *settings);
    if (command == "send") return send(std::move(options), *settings);
    if (command == "events") return events(std::move(options), *settings);
    // An unknown command prints usage and exits with 2, as argument errors do; failures at run
    // time exit with 1.
    usage();
    return 2;
}
