// The draws of the home screen, the idle animation and the cross-promotion banner (which figure
// goes out, how long it stays, whether the hands wave, which fact shows, which ad and side).
// One source per module, so a test can seed it, or line up the exact draws it wants to see,
// without touching the others' sequences.
//
//   RandomSource random;
//   int stay = random.between(3, 7);   // uniform, both ends included
//   random.script({2, 1});             // the next two draws, whatever their ranges
//   RandomSource::seedNewSources(7);   // the scripted driver's --seed: every source made after it
#pragma once

#include <deque>
#include <optional>
#include <random>

namespace lumetta {

class RandomSource {
public:
    RandomSource() : m_engine(firstSeed()) {}

    // Sources made after this call draw from seed, seed + 1, ... in the order they are made,
    // instead of from the system's entropy: a random run of the driver, given the same seed and
    // the same commands, meets the same figures, facts and banners again.
    static void seedNewSources(unsigned seed) { s_nextSeed = seed; }

    // A whole number from lo to hi, both included. A scripted value is clamped to the range,
    // so a script written for one range never yields an impossible value in another.
    int between(int lo, int hi) {
        if (hi < lo) return lo;
        if (!m_script.empty()) {
            const int v = m_script.front();
            m_script.pop_front();
            return v < lo ? lo : v > hi ? hi : v;
        }
        return std::uniform_int_distribution<int>(lo, hi)(m_engine);
    }

    void seed(unsigned value) { m_engine.seed(value); }
    // Values handed out, in order, before the engine draws again.
    void script(std::initializer_list<int> values) { m_script.insert(m_script.end(), values); }
    void clearScript() { m_script.clear(); }

private:
    static unsigned firstSeed() { return s_nextSeed ? (*s_nextSeed)++ : std::random_device{}(); }

    inline static std::optional<unsigned> s_nextSeed;
    std::mt19937 m_engine;
    std::deque<int> m_script;
};

} // namespace lumetta
