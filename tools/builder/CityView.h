#pragma once

#include "builder/CityPlan.h"
#include "builder/MovieFrame.h"

namespace Builder {

// The light a city view is drawn in.
struct CityLight {
    Rgb zenith, horizon;  // the sky overhead and at the horizon, where the haze meets it
    Rgb sunColour;
    Vector3 toSun;        // unit
    float ambient;        // share of a wall's colour lit when it faces away from the sun
    float hazeDistance;   // m over which the haze takes away about two thirds of a colour
    float litWindows;     // share of the windows lit from inside, 0 to 1

    static CityLight day();
    static CityLight dusk(float litWindows);
};

// A city plan seen through a camera, drawn in software for the sample movies: the ground with its
// blocks, parks and streets, the buildings as boxes in their own colours with rows of windows, and
// the sky, everything fading into the haze with distance.
class CityView {
public:
    explicit CityView(const CityPlan& plan);

    // The view from `eye` towards `target`, upright, fovY radians from the top to the bottom of
    // the frame.
    void draw(MovieFrame& frame, const Vector3& eye, const Vector3& target, float fovY,
              const CityLight& light) const;

private:
    struct Box {
        GroundRect footprint;
        float height;
        Rgb facade;
        uint32_t seed;
    };

    // The colour of the ground at a point, unlit.
    const Rgb& groundAt(float x, float z) const;

    GroundRect bounds_;
    int32_t columns_ = 0, rows_ = 0;
    // What covers each square metre of the plan, row by row from its south-west corner.
    std::vector<uint8_t> ground_;
    std::vector<Box> boxes_;
};

}  // namespace Builder
