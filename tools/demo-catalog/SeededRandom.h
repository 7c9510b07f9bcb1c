#pragma once
// A small deterministic random source (splitmix64): the same seed gives the same sequence on
// every platform and standard library, which std::uniform_*_distribution does not promise.
#include <cstdint>
#include <string>
#include <vector>

namespace democatalog {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [low, high].
    int range(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
    double unit() { return static_cast<double>(next() >> 11) / static_cast<double>(1ULL << 53); }
    bool chance(double probability) { return unit() < probability; }
    template <class T>
    const T& pick(const std::vector<T>& values) {
        return values[next() % values.size()];
    }

private:
    std::uint64_t state_;
};

}  // namespace democatalog
