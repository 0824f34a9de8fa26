// The pitch of rendered sound, measured as an outside listener would: from its crossings of
// zero.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace antena::test {

// The frequency in Hz of the samples x within [from, to), from their interpolated zero
// crossings. A crossing counts only once the wave has gone beyond ±threshold on the other
// side, so ringing around an edge is ignored. 0 when fewer than two crossings are found.
inline double measuredFrequency(const std::vector<float>& x, double from, double to,
                                float threshold, double sampleRate) {
    std::vector<double> crossings;
    int state = 0;
    double candidate = -1;
    for (auto i = static_cast<std::size_t>(std::ceil(from)) + 1; i < static_cast<std::size_t>(to);
         ++i) {
        if ((x[i - 1] < 0) != (x[i] < 0)) {
            candidate = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
        }
        const int now = x[i] >= threshold ? 1 : x[i] <= -threshold ? -1 : 0;
        if (now != 0 && now != state) {
            if (state != 0 && candidate >= 0) crossings.push_back(candidate);
            state = now;
        }
    }
    if (crossings.size() < 2) return 0;
    return static_cast<double>(crossings.size() - 1) /
           (2 * (crossings.back() - crossings.front())) * sampleRate;
}

} // namespace antena::test
