// The demo data's random source: SplitMix64, so that one seed gives the same data on every
// machine and library (the standard distributions are not portable). Not thread-safe; one per
// generator.
#pragma once

#include <QList>
#include <cstdint>

namespace veltra::demo {

class DemoRandom {
  public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An integer in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return lo + std::int64_t(next() % std::uint64_t(hi - lo + 1));
    }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    template <typename T>
    const T& pick(const QList<T>& list) {
        return list.at(qsizetype(next() % std::uint64_t(list.size())));
    }

  private:
    std::uint64_t state_;
};

}  // namespace veltra::demo
