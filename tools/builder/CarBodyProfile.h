#pragma once

#include "builder/SampleCars.h"

#include <array>
#include <utility>
#include <vector>

namespace Builder {

// The wheel as the car's "phys" parameters give it: what the arches and the wheel mesh fit.
struct WheelFit {
    float radius;     // of the tyre, m
    float rimRadius;  // m
    float width;      // of the tyre, m
    float frontBump;  // m of travel to the bump stops
    float rearBump;
    float lockAngle;  // radians of the front wheels' steering lock
};
WheelFit wheelFit(const SampleCar& car);

// A wheel arch seen from the side: a circle over the hub, raised by the bump travel so that the
// wheel never reaches it, and below the circle's middle straight sides down to the sill.
struct WheelArch {
    float z;        // of the hub
    float centreY;  // of the circle
    float radius;
    float top() const { return centreY + radius; }
};

// The points of a cross-section of the body, the right half from the middle of the underside
// round to the middle of the roof; the left half mirrors it. Under the bonnet and the boot the
// cabin's points lie on the bonnet or the boot lid.
enum RingPoint {
    underMiddle,
    underEdge,     // where the arch's inner wall meets the underside
    archInnerTop,  // the arch's inner wall at the arch's roof; the sill outside the arches
    archOuterTop,  // the foot of the side
    rockerTop,     // the top of the dark strip along the foot of the side and round the arches
    shoulder,      // the widest line of the side
    beltEdge,      // the top of the side: belt line, bonnet and boot edges
    glassBottom,
    glassTop,
    roofEdge,
    roofMiddle,
    ringPoints
};
using Ring = std::array<Vector3, ringPoints>;

// A place along the body where a ring is taken: its z and the height of the arch's roof there
// (the sill outside the arches). Two stations share a z where an arch's straight side rises.
struct Station {
    float z;
    float archHeight;
};

// How finely the body is cut: fine for the cars driven and seen near, coarse for cars seen from
// tens of metres, where the same shape takes a fraction of the triangles.
enum class BodyDetail { fine, coarse };

// What a strip of the body between two ring points is made of.
enum class Surface { paint, glass, trim, headLamp, tailLamp, taxiSign };
inline constexpr int32_t surfaceCount = 6;

// The shape of a sample car's body, in the body mesh's frame: the origin at the centre of the
// body box, x right, y up, z forward. Every measure follows the car's box, wheels and travel; the
// car's kind (saloon, hatchback, off-roader...) sets the shares in between. The taxi sign on the
// roof reaches the top of the box.
class BodyProfile {
public:
    explicit BodyProfile(const SampleCar& car, BodyDetail detail = BodyDetail::fine);

    // The stations from the front end to the rear end.
    const std::vector<Station>& stations() const { return stations_; }
    Ring ring(const Station& station) const;
    // The surface of the strip from ring point `strip` to the next over the stretch holding z.
    Surface surface(int32_t strip, float z) const;
    // The top of the lower body at z: the bonnet, the belt line or the boot lid.
    float deckHeight(float z) const;
    // The body's half width at z over its half width in the middle: its corners are rounded.
    float widthScale(float z) const;

    BodyDetail detail;
    Vector3 half;  // of the body box
    float sill;    // y of the underside
    float belt;    // y of the belt line under the cabin
    float roof;    // y of the roof's middle, under the taxi sign
    float front;   // z of the front end behind the bumper
    float rear;
    float windscreenBase;  // z
    float windscreenTop;
    float roofEnd;
    float rearWindowBase;
    float cornerRadius;  // of the body's corners seen from above, m
    float archInner;     // |x| of the arches' inner walls
    float bumperBottom;  // y
    float bumperTop;
    std::array<WheelArch, 2> arches;  // front, rear
    std::vector<std::pair<float, float>> pillars;  // z from and to of the pillars between windows
    bool softTop;
    float signZ;  // of the middle of the taxi sign on the roof
    // Between the arches, the stretch of the sides that dents.
    float doorMiddle;
    float doorHalfLength;

private:
    // 0 over the bonnet and the boot, 1 under the roof, between them along the windows' slopes.
    float cabinHeightShare(float z) const;
    void placeStations();

    float noseDrop_, tailDrop_;  // m the bonnet and the boot lid fall to the ends
    float roofHalfWidth_;
    std::vector<Station> stations_;
};

// The room a seated figure's head leaves under the roof, m.
inline constexpr float headRoom = 0.05f;
// The scale that keeps the head of a seated figure, with its hips at height hipY and the top of
// its head seatedHeight over them, headRoom under the roof; never above 1.
float seatedScale(const BodyProfile& body, float hipY, float seatedHeight);

// Where the driver sits, facing forward, in the body mesh's frame: the hip, the eye, and the
// scale of a figure of average size that keeps the head under the roof.
struct DriverSeat {
    Vector3 hip;
    Vector3 eye;
    float scale;
};
DriverSeat driverSeat(const BodyProfile& body);

}  // namespace Builder
