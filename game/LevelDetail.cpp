#include "game/LevelDetail.h"

#include <algorithm>

namespace LevelDetail {

const std::vector<const char*>& names() {
    static const std::vector<const char*> suffixes = {"L", "H"};
    return suffixes;
}

std::vector<float> distances(int32_t locationLod) {
    static const float table[3][4] = {
        {350, 400, 50, 100},
        {500, 550, 100, 150},
        {750, 800, 150, 200},
    };
    const float* row = table[std::clamp(locationLod, 0, 2)];
    return std::vector<float>(row, row + 4);
}

std::pair<int32_t, int32_t> wantedContexts(const std::vector<float>& distances, float d) {
    // A search over the list as stored ("L" pair, then "H" pair) on truncated metres; the bands
    // it gives are the game's.
    const int32_t t = int32_t(d);
    int32_t first = 0;
    int32_t count = int32_t(distances.size());
    while (count > 0) {
        const int32_t half = count / 2;
        if (int32_t(distances[size_t(first + half)]) >= t) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    const int32_t m = first - 1;
    return {(m & 1) + (m >> 1), (m >> 1) + ((m & 1) == 0 ? 1 : 0)};
}

}  // namespace LevelDetail
