/*
 * Sorts a geometry's damage parts into zones and shows the part that fits each zone's damage
 * level. Collecting comes first, as the other methods work on the zones it builds and on the
 * geometry it keeps. Hits, loading, repair and reset change only the levels, and a refresh then
 * carries them over to the parts' flags.
 */
#include "car/CarDamage.h"

#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "render/IGEO.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace {

// Stops at the first character that is no digit: "2x" gives 2. Text without a leading number gives
// 0, and "-1" gives -1, which collect skips.
int32_t numberAfter(std::string_view text) {
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The reference lasts only until the list grows again, so collect looks it up anew for each part.
template <class T>
T& findOrAppend(std::vector<T>& list, const Base::Name& name) {
    for (T& each : list)
        if (each.name == name) return each;
    list.emplace_back();
    list.back().name = name;
    return list.back();
}

Vector3 placed(const Transform& frame, const Vector3& point) {
    Transform at;
    at.translation = point;
    at.flags = Transform::Translated;
    return (frame * at).translation;
}

// The part that gives a zone its sphere: [0][0] of its first piece, else that piece's first.
int32_t spherePart(const CarDamage::Zone& zone) {
    // Needs at least one piece, which holds because collect adds a piece right after each new
    // zone.
    for (const auto& row : zone.pieces.front().parts)
        for (int32_t part : row)
            if (part >= 0) return part;
    return -1;
}

}  // namespace

// The first name reads piece_zone_variant, the second dmg_level: "Def_Door_1" with "dmg_2" goes to
// piece Def of zone Door, row 1, column 2. Without underscores the zone name is empty and the
// variant 0. Null geometry leaves no zones.
void CarDamage::collect(const std::shared_ptr<IGEO>& geometry, const Transform& chassis) {
    zones.clear();
    geometry_ = geometry;
    if (!geometry) return;
    int32_t skipped = 0;
    const auto count = int32_t(geometry->header().partCount);
    for (int32_t i = 0; i < count; ++i) {
        const GeoPart& part = geometry->part(i);
        const std::string& second = geometry->name(part.secondKey);
        if (second.rfind("dmg_", 0) != 0) continue;
        const std::string_view first = geometry->name(part.firstKey);
        const size_t zoneStart = first.find('_');
        const std::string_view pieceName = first.substr(0, zoneStart);
        std::string_view zoneName;
        int32_t variant = 0;
        if (zoneStart != std::string_view::npos) {
            const std::string_view rest = first.substr(zoneStart + 1);
            const size_t variantStart = rest.find('_');
            zoneName = rest.substr(0, variantStart);
            if (variantStart != std::string_view::npos)
                variant = numberAfter(rest.substr(variantStart + 1));
        }
        const int32_t level = numberAfter(std::string_view(second).substr(4));
        if (variant < 0 || variant >= maxVariants || level < 0 || level >= maxLevels) {
            ++skipped;
            continue;
        }
        Zone& zone = findOrAppend(zones, Base::Name(std::string(zoneName)));
        Piece& piece = findOrAppend(zone.pieces, Base::Name(std::string(pieceName)));
        // Rows and columns reach to the highest index seen, so a table may have gaps, which
        // refresh passes over.
        piece.rows = std::max(piece.rows, variant + 1);
        piece.columns = std::max(piece.columns, level + 1);
        // Of two parts with the same names and numbers the later one takes the place.
        piece.parts[size_t(variant)][size_t(level)] = i;
    }
    if (skipped > 0)
        Base::writeDiagnostic("Chassis: " + std::to_string(skipped) +
                              " damage part(s) with a variant over 3 or a level over 2 skipped");
    for (Zone& zone : zones) {
        for (size_t p = 0; p < zone.pieces.size(); ++p)
            if (zone.pieces[p].name == Base::Name("Def") || zone.pieces[p].name == Base::Name("Stock"))
                zone.defaultPiece = int32_t(p);
        const int32_t part = spherePart(zone);
        if (part < 0) continue;
        // Takes the centre through the chassis transform; the point given to hit must be in that
        // same space.
        zone.centre = placed(chassis, geometry->part(part).centre);
        zone.radius = geometry->part(part).radius;
    }
}

// A piece with fewer levels stays at its last one: with 2 columns, zone level 2 shows column 1. A
// piece without a row for the zone's variant shows nothing.
void CarDamage::refresh() {
    if (!geometry_) return;
    for (const Zone& zone : zones)
        for (const Piece& piece : zone.pieces)
            for (int32_t r = 0; r < piece.rows; ++r)
                for (int32_t c = 0; c < piece.columns; ++c) {
                    const int32_t index = piece.parts[size_t(r)][size_t(c)];
                    if (index < 0) continue;
                    // Works on a copy, so the changed flag takes effect only through setPart. Bit
                    // 0 alone is touched.
                    GeoPart part = geometry_->part(index);
                    const bool shown =
                        r == zone.variant && c == std::min(piece.columns - 1, zone.level);
                    part.flags = shown ? part.flags | 1u : part.flags & ~1u;
                    geometry_->setPart(index, part);
                }
}

// Each zone whose sphere, widened by a tenth, holds the point takes a level, so overlapping zones
// each cost condition. From 0.5, a car that is not the first drops to 0.43 and then 0.36; a third
// hit on the zone costs nothing more.
void CarDamage::hit(const Vector3& local, CarCatalogueValues& catalogue) {
    for (Zone& zone : zones) {
        const float reach = 1.1f * zone.radius;
        if ((zone.centre - local).dot(zone.centre - local) > reach * reach) continue;
        if (++zone.level >= 3) {
            zone.level = 2;
            catalogue.condition = std::max(catalogue.condition, 0.0f);
        } else {
            catalogue.condition =
                std::max(catalogue.condition - (catalogue.firstCar ? 0.03f : 0.07f), 0.0f);
        }
        refresh();
    }
}

// Writes one digit per piece, not per zone: a zone of two pieces at level 1 gives "11".
void CarDamage::write(std::ostream& out) const {
    for (const Zone& zone : zones)
        for (size_t p = 0; p < zone.pieces.size(); ++p) out << zone.level;
}

// Expects the digits in the zone order of collect. An empty stream changes nothing; a short or bad
// one stops the reading but keeps the levels read so far.
void CarDamage::read(std::istream& in) {
    if (in.peek() == std::istream::traits_type::eof()) return;
    for (Zone& zone : zones)
        for (size_t p = 0; p < zone.pieces.size(); ++p) {
            char c = 0;
            if (!(in >> c)) return refresh();
            if (c < '0' || c > '2') return refresh();
            zone.level = c - '0';
        }
    refresh();
}

void CarDamage::applyCondition(float condition) {
    int32_t total = 0, damaged = 0;
    for (const Zone& zone : zones)
        for (const Piece& piece : zone.pieces)
            if (piece.columns > 1) {
                ++total;
                if (zone.level > 0) ++damaged;
            }
    // Nothing can be repaired without pieces that show damage.
    if (total == 0) return;
    // The undamaged share already exceeds the condition, so there is nothing to repair.
    if (1 - float(damaged) / float(total) > condition) return;
    // With 8 pieces, 6 of them damaged, and a condition of 0.75, 2 may stay damaged and n is 4.
    // The first 4 damaged zones then go back to level 0. Fractions are cut off.
    auto n = int32_t(float(damaged) - (1 - condition) * float(total));
    for (Zone& zone : zones) {
        if (n <= 0) break;
        if (zone.level > 0) {
            zone.level = 0;
            --n;
        }
    }
    refresh();
}

// Zones without a "Def" or "Stock" piece keep their level.
void CarDamage::reset() {
    for (Zone& zone : zones)
        if (zone.defaultPiece >= 0) zone.level = 0;
    refresh();
}
