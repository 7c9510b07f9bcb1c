// Reading notification requests as the extension host does, at doubling sizes. Each line
// prints the size, the best of five processor times (so that other work on the machine counts
// less) and the time per byte; a reader that is linear in the size of its input keeps the last
// figure flat from row to row, give or take the caches.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/services/JsonObjectStream.h"
#include "platform/services/NotificationContent.h"

namespace {

using platform::JsonObjectStream;

// One request pretty-printed with `n` user info members, one per line.
std::string prettyPrinted(int n) {
    std::string json = "{\n  \"identifier\": \"pretty\",\n  \"title\": \"Lap record\",\n  \"userInfo\": {\n";
    for (int i = 0; i < n; ++i) json += "    \"key" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    return json + "    \"last\": true\n  }\n}\n";
}

// One request on one line with `n` members of its own.
std::string wideLine(int n) {
    std::string json = "{\"identifier\":\"wide\",\"title\":\"Lap record\"";
    for (int i = 0; i < n; ++i) json += ",\"key" + std::to_string(i) + "\":" + std::to_string(i);
    return json + "}\n";
}

// `n` unclosed requests, each found broken on the next line, then a good one.
std::string brokenRun(int n) {
    std::string json;
    for (int i = 0; i < n; ++i) json += "{\"identifier\":\"r" + std::to_string(i) + "\",\"title\":\"T\"\n";
    return json + "{\"identifier\":\"end\"}\n";
}

double processMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double bestMilliseconds(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const double start = processMilliseconds();
        work();
        best = std::min(best, processMilliseconds() - start);
    }
    return best;
}

void measure(const char* name, const std::function<std::string(int)>& make, int from, int to) {
    std::printf("%s\n%10s %12s %10s %8s\n", name, "n", "bytes", "ms", "ns/byte");
    for (int n = from; n <= to; n *= 2) {
        const std::string input = make(n);
        std::size_t requests = 0;
        const double ms = bestMilliseconds([&] {
            auto stream = JsonObjectStream::fromText(input);
            requests = 0;
            while (auto item = stream.next()) {
                if (item->ok() && platform::NotificationRequest::fromMembers(std::move(item->members))) ++requests;
            }
        });
        std::printf("%10d %12zu %10.2f %8.1f\n", n, input.size(), ms, ms * 1e6 / static_cast<double>(input.size()));
        if (requests != 1) std::printf("  (%zu requests read, expected 1)\n", requests);
    }
}

}  // namespace

int main() {
    measure("pretty-printed request, n lines", prettyPrinted, 10000, 160000);
    measure("one line, n members", wideLine, 20000, 320000);
    measure("n broken requests before a good one", brokenRun, 2500, 40000);
    return 0;
}
