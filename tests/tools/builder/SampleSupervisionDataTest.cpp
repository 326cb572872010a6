// The sample folder's data for the driving supervision: ground under the places a car stops
// at, and the looped warning sounds.
#include "builder/CityPlan.h"
#include "builder/SampleInterface.h"
#include "core/base/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(SampleStations, StandWithTheGarageEntranceOnTheRoadsOfEitherPlan) {
    const std::vector<Formats::StationDesc> stations = Builder::sampleStations();
    EXPECT_FALSE(stations.empty());
    EXPECT_NO_THROW(Builder::checkGroundUnder(Builder::CityPlan::sample(), stations));
    EXPECT_NO_THROW(Builder::checkGroundUnder(Builder::CityPlan::small(), {}));
}

TEST(SampleStations, AStationOffTheRoadsStopsTheBuilderNamingIt) {
    const std::vector<Formats::StationDesc> stations = {{{5000, 0.5f, 5000}, {0, 0, 0}}};
    try {
        Builder::checkGroundUnder(Builder::CityPlan::sample(), stations);
        FAIL() << "no error";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_NE(error.message().find("filling station 0"), std::string::npos) << error.message();
    }
}

// The 16-bit mono samples after the 44-byte header.
std::vector<int16_t> samplesOf(const std::string& sound) {
    std::ifstream file(std::string(SAMPLE_GAME_FOLDER) + "/sounds/" + sound + ".wav",
                       std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto low = uint8_t(bytes[i]), high = uint8_t(bytes[i + 1]);
        samples.push_back(int16_t(uint16_t(low | high << 8)));
    }
    return samples;
}

TEST(SampleSounds, TheDrivingLoopsJoinWithoutAClick) {
    for (const char* sound : {"fuelEmpty", "siren"}) {
        SCOPED_TRACE(sound);
        const std::vector<int16_t> samples = samplesOf(sound);
        ASSERT_EQ(samples.size(), 22050u) << "one second";
        EXPECT_EQ(samples.front(), 0);
        // The step from the last sample back to the first is no larger than the steps inside.
        int32_t largestStep = 0;
        for (size_t i = 1; i < samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
        EXPECT_LE(std::abs(samples.front() - samples.back()), largestStep);
    }
}

}  // namespace
