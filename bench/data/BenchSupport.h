#pragma once
// Shared by the catalog data benchmarks: a realistic mods document, timing and reporting.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/data/MainStruct.h"

namespace velmora::bench {

constexpr int kItems = 10000;

inline std::string itemName(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "item-%05d", i);
    return text;
}

// The mods document of `count` items with titles and descriptions of published lengths.
inline std::string modsDocument(int count) {
    std::string json = R"({"mods":{"mods":[)";
    for (int i = 0; i < count; ++i) {
        if (i) json += ",";
        std::string name = itemName(i);
        json += R"({"8lvy5owh":")" + name + R"(.png","yx5g":"Championship livery pack )" + std::to_string(i) +
                R"(","4mks":"A complete set of liveries for the season, with sponsor decals, number plates and )"
                R"(matching helmets. Install by copying the archive into the game's mods folder.","o9aeciejrt":")" +
                name + R"(.zip","Last added":)" + (i % 10 == 0 ? "true" : "false") + "}";
    }
    return json + "]}}";
}

inline std::vector<MainStruct> modsRecords(int count, int firstIndex = 0) {
    std::vector<MainStruct> items;
    items.reserve(count);
    for (int i = firstIndex; i < firstIndex + count; ++i) {
        MainStruct item;
        item.id = itemName(i);
        item.image = item.id + ".png";
        item.title = "Championship livery pack " + std::to_string(i);
        item.description =
            "A complete set of liveries for the season, with sponsor decals, number plates and matching helmets.";
        item.file = item.id + ".zip";
        item.isLastAdded = i % 10 == 0;
        items.push_back(std::move(item));
    }
    return items;
}

// Best of `runs` timings of `work`, in milliseconds; `prepare` runs untimed before each run.
inline double bestMilliseconds(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        if (prepare) prepare();
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

struct Pair {
    double ours = 1e300;
    double theirs = 1e300;
};

// Best timings of two pieces of work run in turns, so that both meet the same machine load.
inline Pair bestOfAlternating(int runs, const std::function<void()>& ours, const std::function<void()>& theirs,
                              const std::function<void()>& prepareOurs = {},
                              const std::function<void()>& prepareTheirs = {}) {
    Pair best;
    for (int run = 0; run < runs; ++run) {
        best.ours = std::min(best.ours, bestMilliseconds(1, ours, prepareOurs));
        best.theirs = std::min(best.theirs, bestMilliseconds(1, theirs, prepareTheirs));
    }
    return best;
}

// Prints one comparison; false when the ratio is above `limit`.
inline bool report(const char* what, double ours, const char* peer, double theirs, double limit) {
    double ratio = ours / theirs;
    bool within = ratio <= limit;
    std::printf("%-34s %9.3f ms   %-28s %9.3f ms   ratio %5.2f (limit %.1f) %s\n", what, ours, peer, theirs, ratio,
                limit, within ? "ok" : "OVER LIMIT");
    return within;
}

}  // namespace velmora::bench
