#pragma once

#include "core/base/Name.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

class IGEO;
struct CarCatalogueValues;

// A car body's damage zones, made from the mesh parts of its "Chassis" geometry named
// "piece_zone[_variant]" with the second name "dmg_level". A zone's level picks which part of
// each of its pieces is shown.
class CarDamage {
public:
    static constexpr int32_t maxVariants = 4;
    static constexpr int32_t maxLevels = 3;

    struct Piece {
        Base::Name name;
        int32_t rows = 0;
        int32_t columns = 0;
        // Mesh part per variant and level, -1 none.
        std::array<std::array<int32_t, maxLevels>, maxVariants> parts;
        Piece() { for (auto& row : parts) row.fill(-1); }
    };

    struct Zone {
        Base::Name name;
        std::vector<Piece> pieces;
        int32_t defaultPiece = -1;  // the last piece named "Def" or "Stock"
        int32_t variant = 0;
        int32_t level = 0;
        Vector3 centre;  // in the car's scene root frame
        float radius = 0;
    };

    // Builds the zones afresh from the geometry, placed by the "Chassis" node's own transform.
    void collect(const std::shared_ptr<IGEO>& geometry, const Transform& chassis);
    // Shows the parts that match the zones' levels and hides the others.
    void refresh();
    // An impact at a point of the car's frame: each zone whose sphere (grown by a tenth) holds it
    // goes one level up, to at most 2, and costs condition while it could still go up.
    void hit(const Vector3& local, CarCatalogueValues& catalogue);
    // Each piece's zone level as one digit.
    void write(std::ostream& out) const;
    // Levels back from such digits; reading stops at the end or at a character other than '0' to
    // '2', and the rest keep their levels. Empty text changes nothing.
    void read(std::istream& in);
    // Repairs zones until the share of intact multi-level pieces reaches the value.
    void applyCondition(float condition);
    // Every zone with a default piece back to level 0.
    void reset();

    std::vector<Zone> zones;

private:
    std::shared_ptr<IGEO> geometry_;
};
