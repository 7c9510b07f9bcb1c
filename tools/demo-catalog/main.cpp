// velmora-demo-catalog: writes the demo catalog that the local catalog server serves.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/demo-catalog/DemoCatalog.h"

// Parses the options, runs the generator and prints the counts. Options may come in any order, and
// a repeated one replaces the earlier value. The exit status is 2 for a usage or option error, 1
// when generation fails and 0 on success.
int main(int argc, char** argv) {
    std::string out;
    democatalog::GeneratorOptions options;
    constexpr const char* usage = "usage: velmora-demo-catalog --out DIR [--seed N] [--items N [--pictures N]]\n";
    // A count from 1 to 1,000,000; false when the text is not one.
    auto count = [](const char* text, int& into) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        // Rejects empty text, trailing characters and values outside 1 to 1,000,000, such as "12x"
        // or "0".
        if (*end || end == text || value < 1 || value > 1000000) return false;
        into = static_cast<int>(value);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (option == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (*end) {
                std::cerr << "velmora-demo-catalog: --seed takes a number\n";
                return 2;
            }
        } else if ((option == "--items" || option == "--pictures") && i + 1 < argc) {
            // --items fills options.items and --pictures fills options.distinctPictures; either is
            // accepted without the other.
            if (!count(argv[++i], option == "--items" ? options.items : options.distinctPictures)) {
                std::cerr << "velmora-demo-catalog: " << option << " takes a count from 1 to 1000000\n";
                return 2;
            }
        } else {
            // Unknown options end here, as does a known option given as the last argument without
            // its value.
            std::cerr << usage;
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << usage;
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    auto result = democatalog::generateDemoCatalog(out, options);
    if (!result.ok) {
        std::cerr << "velmora-demo-catalog: " << result.error << "\n";
        return 1;
    }
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Prints result.items in ordinal order under the labels mods, cars, tracks and maps.
    std::printf("demo catalog in %s (seed %llu): mods %d, cars %d, tracks %d, maps %d, servers %d, %.1f s\n",
                out.c_str(), static_cast<unsigned long long>(options.seed), result.items[0], result.items[1],
                result.items[2], result.items[3], result.servers, elapsed);
    return 0;
}
