/*
 * Computes the forces that fields exert on a particle. apply measures the particle's offset from
 * the owner, cuts the field off at its range, and otherwise scales the subclass's force by the
 * attenuation. Reading follows the same split: read takes the two shared values and readOwn
 * continues in the same stream with those of the kind, so the order of reads is the record's
 * layout.
 */
#include "scene/ParticleFields.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <cmath>

BASE_REGISTER_CLASS(IParticleField, "IParticleField", void)
BASE_REGISTER_CLASS(ParticleField, "ParticleField", IParticleField)
BASE_REGISTER_CLASS(AirField, "AirField", ParticleField)
BASE_REGISTER_CLASS(DragField, "DragField", ParticleField)
BASE_REGISTER_CLASS(GravityField, "GravityField", ParticleField)
BASE_REGISTER_CLASS(NewtonField, "NewtonField", ParticleField)
BASE_REGISTER_CLASS(RadialField, "RadialField", ParticleField)
BASE_REGISTER_CLASS(UniformField, "UniformField", ParticleField)
BASE_REGISTER_CLASS(VortexField, "VortexField", ParticleField)
BASE_REGISTER_CLASS(TurbulenceField, "TurbulenceField", ParticleField)

// ParticleField

Vector3& ParticleField::apply(Vector3& out, float, const Particle& particle) {
    // Without an owner the field is centred on the world origin.
    const Vector3 centre = owner_ ? owner_->getPosition(Node::SpaceWorld) : Vector3::zero;
    const Vector3 r = particle.position - centre;
    const float d = r.length();
    // A negative range means no limit, while a range of 0 silences the field at every distance.
    // Inside the range the force decays exponentially: attenuation 0.5 at distance 2 leaves
    // exp(-1), about 37 percent.
    if (range >= 0 && d >= range)
        out = Vector3::zero;
    else
        out = attenuation == 0 ? force(particle, r, d) : force(particle, r, d) * std::exp(-attenuation * d);
    return out;
}

Base::RCRef<IParticleField> ParticleField::copy() const {
    return Base::RCRef<IParticleField>(static_cast<IParticleField*>(clone().get()));
}

void ParticleField::read(aistream& in, const std::string& what) {
    attenuation = readFloat(in);
    range = readFloat(in);
    readOwn(in, what);
}

// The kinds

Vector3 AirField::force(const Particle& particle, const Vector3&, float) const {
    // Drag acts on the velocity relative to the wind and grows with its square: a relative speed
    // of 3 with drag 0.5 gives a force of 4.5 against it. A particle moving with the wind feels
    // none.
    const Vector3 w = particle.velocity - windDirection * windSpeed;
    return w * (-drag * w.length());
}

void AirField::readOwn(aistream& in, const std::string&) {
    windSpeed = readFloat(in);
    drag = readFloat(in);
    windDirection = readVector3(in);
}

Vector3 DragField::force(const Particle& particle, const Vector3&, float) const {
    // Damps only the motion along direction: velocity (3, 4, 0), direction (1, 0, 0) and drag 0.5
    // give (-1.5, 0, 0). The vector is not normalised here, so its length enters the force
    // squared.
    if (useDirection != 0) return direction * (-drag * particle.velocity.dot(direction));
    return particle.velocity * -drag;
}

void DragField::readOwn(aistream& in, const std::string&) {
    drag = readFloat(in);
    useDirection = readInt32(in);
    direction = readVector3(in);
}

Vector3 GravityField::force(const Particle& particle, const Vector3&, float) const {
    // A particle twice as dense as the fluid keeps half its weight, and one half as dense gets
    // factor -1 and is pushed the other way. A fluid density of 0 or less switches buoyancy off.
    const float buoyancy = fluidDensity > 0 ? 1 - fluidDensity / particle.density() : 1;
    return direction * (particle.mass() * strength * buoyancy);
}

void GravityField::readOwn(aistream& in, const std::string&) {
    fluidDensity = readFloat(in);
    strength = readFloat(in);
    direction = readVector3(in);
}

// At the owner itself (d = 0) the direction is undefined: no force.
Vector3 NewtonField::force(const Particle& particle, const Vector3& r, float d) const {
    if (d < minDistance || !(d > 0)) return Vector3::zero;
    // r already has length d, so dividing by the cube leaves an inverse square pull: mass 1 and
    // strength 8 at distance 2 give a force of 2 towards the owner.
    return r * (-particle.mass() * strength / (d * d * d));
}

void NewtonField::readOwn(aistream& in, const std::string&) {
    strength = readFloat(in);
    minDistance = readFloat(in);
}

Vector3 RadialField::force(const Particle&, const Vector3& r, float d) const {
    if (!(d > 0)) return Vector3::zero;
    // r / d is the unit vector away from the centre, so the force is equally strong at every
    // distance until apply attenuates it. A negative strength pulls inwards.
    return r * (strength / d);
}

void RadialField::readOwn(aistream& in, const std::string&) { strength = readFloat(in); }

Vector3 UniformField::force(const Particle&, const Vector3&, float) const {
    return direction * strength;
}

void UniformField::readOwn(aistream& in, const std::string&) {
    strength = readFloat(in);
    direction = readVector3(in);
}

Vector3 VortexField::force(const Particle&, const Vector3& r, float) const {
    // The force is perpendicular to both offset and axis and grows with the distance from the
    // axis. With strength 1, r = (2, 0, 0) and axis (0, 0, 1) give (0, -2, 0).
    return r.cross(axis) * strength;
}

void VortexField::readOwn(aistream& in, const std::string&) {
    strength = readFloat(in);
    axis = readVector3(in);
}

// TurbulenceField

Vector3 TurbulenceField::noise(const Vector3& p) const {
    if (gridSize <= 0 || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return Vector3::zero;
    int32_t low[3], high[3];
    float fraction[3];
    const float coordinates[3] = {p.x, p.y, p.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
        const double whole = std::floor(double(coordinates[axis]));
        // floor(p) AND (n - 1), for any finite p: the grid wraps around.
        double cell = std::fmod(whole, double(gridSize));
        // fmod keeps the sign of its first operand, so negative cells are shifted up. With
        // gridSize 4, -1.25 floors to -2 and becomes cell 2, with upper neighbour 3 and fraction
        // 0.75.
        if (cell < 0) cell += gridSize;
        low[axis] = int32_t(cell) & (gridSize - 1);
        high[axis] = (low[axis] + 1) & (gridSize - 1);
        fraction[axis] = float(double(coordinates[axis]) - whole);
    }
    const auto at = [&](int32_t x, int32_t y, int32_t z) {
        // x varies fastest, then y, then z; the table must be stored in that order.
        return table[size_t(x + gridSize * (y + gridSize * z))];
    };
    Vector3 sum;
    for (int32_t corner = 0; corner < 8; ++corner) {
        float weight = 1;
        int32_t index[3];
        for (int32_t axis = 0; axis < 3; ++axis) {
            // Bit axis of corner selects the upper neighbour: corner 5, binary 101, takes upper x,
            // lower y and upper z. The eight weights add up to 1.
            const bool upper = (corner >> axis) & 1;
            index[axis] = upper ? high[axis] : low[axis];
            weight *= upper ? fraction[axis] : 1 - fraction[axis];
        }
        sum = sum + at(index[0], index[1], index[2]) * weight;
    }
    const float length = sum.length();
    // Keeps only the blend's direction, so strength alone sets the force's size. Vectors that
    // cancel out give zero.
    return length > 0 ? sum / length : Vector3::zero;
}

Vector3 TurbulenceField::force(const Particle&, const Vector3& r, float) const {
    // Sampled relative to the owner, so the noise pattern moves along with it.
    return noise(r * frequency) * strength;
}

void TurbulenceField::readOwn(aistream& in, const std::string& what) {
    frequency = readFloat(in);
    strength = readFloat(in);
    const int32_t n = readInt32(in);
    // The masks in noise wrap correctly only for a power of two, which has a single bit set, so n
    // & (n - 1) is zero. The limit of 64 also keeps n * n * n at 262144 or less, far from
    // overflow.
    if (n < 1 || n > 64 || (n & (n - 1)) != 0)
        throw Base::Errors::Simple(what + ": turbulence grid size " + std::to_string(n) +
                                   " is not a power of two from 1 to 64");
    checkCountFits(in, n * n * n, 12, what.c_str());
    gridSize = n;
    table.resize(size_t(n * n * n));
    for (Vector3& vector : table) vector = readVector3(in);
}
