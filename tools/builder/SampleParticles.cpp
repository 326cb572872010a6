/*
 * Builds three particle systems in code, the puff atlas, and the scene nodes that put two of the
 * systems into a city. Each builder fills an emitter through setCommon, overrides single base
 * values, adds force fields and attaches curves that act on those values over a particle's life.
 * addParticleSystems encodes the results under the names sampleParticleSystems gives them.
 * cityParticleNodes refers to "smoke" and "dust" by name and repeats the 4 x 2 atlas layout, so
 * names and layout must change together.
 */
#include "builder/SampleParticles.h"

#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "core/res/Resource.h"
#include "formats/ParticleWriter.h"
#include "render/IMAGE.h"
#include "render/ITransform.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"

#include <algorithm>
#include <cmath>

namespace Builder {

namespace {

using Base::RCRef;

// Fades in over the first tenth of the life, out over the rest.
ParticleCurve fadeInOut() {
    ParticleCurve curve;
    curve.mode = ParticleCurve::Multiply;
    curve.keys = {{0, 0}, {0.1f, 1}, {1, 0}};
    return curve;
}

// The factor scales the emitter's base value, so smoke of size 1.4 under growTo(4) ends at 5.6.
ParticleCurve growTo(float factor) {
    ParticleCurve curve;
    curve.mode = ParticleCurve::Multiply;
    curve.keys = {{0, 1}, {1, factor}};
    return curve;
}

// mean and variation of base value i (the parameters 8 + 2i and 9 + 2i).
void setValue(ParticleEmitter& emitter, int32_t value, float mean, float variation = 0) {
    // Slots 0 to 7 are left to the emission settings of setCommon, so the pairs start at 8: value
    // 3 lands in slots 14 and 15.
    emitter.params[size_t(8 + 2 * value)] = mean;
    emitter.params[size_t(9 + 2 * value)] = variation;
}

// Derives each variation from its mean: a rate of 12 gets 2.4, a lifetime of 7 gets 2.1. It must
// run before a builder's own setValue calls, since it also writes defaults such as Density, which
// smoke then replaces.
void setCommon(ParticleEmitter& emitter, int32_t seed, float rate, float speed, float lifetime) {
    emitter.seed = seed;
    emitter.params[0] = rate;
    emitter.params[1] = rate * 0.2f;
    emitter.params[2] = speed;
    emitter.params[3] = speed * 0.4f;
    emitter.params[4] = lifetime;
    emitter.params[5] = lifetime * 0.3f;
    emitter.params[7] = 1;  // any initial turn
    setValue(emitter, ::Particle::Mass, 1, 0.2f);
    setValue(emitter, ::Particle::Density, 1);
    setValue(emitter, ::Particle::Stretch, 1);
    setValue(emitter, ::Particle::Opacity, 0.6f, 0.2f);
    setValue(emitter, ::Particle::Brightness1, 1);
    // A faint glow of its own, in the lights' units.
    setValue(emitter, ::Particle::Brightness2, 0.1f * sunLight);
}

RCRef<ParticleSystem> smoke() {
    RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = 400;
    system->maxStep = 0.05f;
    RCRef<OmniEmitter> emitter(new OmniEmitter);
    setCommon(*emitter, 11, 12, 0.6f, 7);
    setValue(*emitter, ::Particle::Density, 0.6f, 0.1f);  // lighter than air: it rises
    setValue(*emitter, ::Particle::Size, 1.4f, 0.4f);
    setValue(*emitter, ::Particle::SpinRate, 0, 0.1f);
    setValue(*emitter, ::Particle::Saturation, 0.05f);
    setValue(*emitter, ::Particle::Value, 0.55f, 0.15f);
    system->emitters.push_back({Base::Name("chimney"), emitter});

    RCRef<GravityField> gravity(new GravityField);
    // The smoke's density of 0.6, with a variation of 0.1, lies well below this 1.2, which is what
    // turns the downward field into lift. The two densities only make sense together.
    gravity->fluidDensity = 1.2f;
    gravity->strength = 1.5f;
    gravity->direction = {0, -1, 0};
    RCRef<AirField> air(new AirField);
    air->drag = 0.4f;
    air->windSpeed = 1.2f;
    air->windDirection = {1, 0, 0.3f};
    RCRef<TurbulenceField> turbulence(new TurbulenceField);
    turbulence->gridSize = 4;
    // 64 is gridSize cubed, 4 x 4 x 4, so the table and the grid size have to change together.
    // Sines and cosines of the index scatter the vectors without a random generator, so repeated
    // builds get the same table.
    for (int32_t i = 0; i < 64; ++i)
        turbulence->table.push_back({std::sin(float(i) * 2.1f), std::cos(float(i) * 1.3f), std::sin(float(i) * 0.7f + 1)});
    turbulence->frequency = 0.3f;
    turbulence->strength = 0.6f;
    system->fields = {{Base::Name("air"), air}, {Base::Name("buoyancy"), gravity},
                      {Base::Name("turbulence"), turbulence}};
    system->attributeCurves[::Particle::Size] = growTo(4);
    system->attributeCurves[::Particle::Opacity] = fadeInOut();
    // The frame runs through the atlas over the life.
    ParticleCurve frames;
    frames.mode = ParticleCurve::Add;
    // The end value stays just under 8: rounded down it gives 7, the last of the eight atlas
    // frames, where a full 8 would point past them.
    frames.keys = {{0, 0}, {1, 7.99f}};
    system->attributeCurves[::Particle::Frame] = frames;
    return system;
}

RCRef<ParticleSystem> dust() {
    RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = 200;
    system->maxStep = 0.05f;
    RCRef<DirectionalEmitter> emitter(new DirectionalEmitter);
    setCommon(*emitter, 23, 10, 2.5f, 3);
    setValue(*emitter, ::Particle::Size, 0.9f, 0.3f);
    setValue(*emitter, ::Particle::SpinRate, 0, 0.2f);
    setValue(*emitter, ::Particle::Hue, 0.09f, 0.02f);
    setValue(*emitter, ::Particle::Saturation, 0.35f);
    setValue(*emitter, ::Particle::Value, 0.7f, 0.1f);
    emitter->direction = {1, 0.35f, 0.2f};
    planeSpace(emitter->direction.normalized(), emitter->axisU, emitter->axisV);
    emitter->direction = emitter->direction.normalized();
    emitter->spread = 0.6f;
    emitter->spreadVariation = 0.2f;
    system->emitters.push_back({Base::Name("gust"), emitter});

    RCRef<DragField> drag(new DragField);
    drag->drag = 0.8f;
    RCRef<GravityField> gravity(new GravityField);
    gravity->strength = 0.8f;
    gravity->direction = {0, -1, 0};
    system->fields = {{Base::Name("drag"), drag}, {Base::Name("fall"), gravity}};
    system->attributeCurves[::Particle::Size] = growTo(2.5f);
    system->attributeCurves[::Particle::Opacity] = fadeInOut();
    return system;
}

RCRef<ParticleSystem> exhaust() {
    RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = 100;
    system->maxStep = 0.02f;
    RCRef<DirectionalEmitter> emitter(new DirectionalEmitter);
    setCommon(*emitter, 37, 25, 1.5f, 1.2f);
    setValue(*emitter, ::Particle::Size, 0.12f, 0.04f);
    setValue(*emitter, ::Particle::Value, 0.35f, 0.1f);
    emitter->direction = {0, 0, -1};
    // This direction already has length 1, so unlike the one in dust it needs no normalising.
    planeSpace(emitter->direction, emitter->axisU, emitter->axisV);
    emitter->spread = 0.25f;
    system->emitters.push_back({Base::Name("pipe"), emitter});
    RCRef<AirField> air(new AirField);
    air->drag = 1.5f;
    air->windSpeed = 0.5f;
    air->windDirection = {0, 1, 0};
    system->fields = {{Base::Name("air"), air}};
    system->attributeCurves[::Particle::Size] = growTo(5);
    system->attributeCurves[::Particle::Opacity] = fadeInOut();
    return system;
}

constexpr int32_t puffCell = 64;

// Frame f of the puff: a soft disc, a little lumpier in later frames.
float puffCoverage(int32_t frame, int32_t x, int32_t y) {
    const float dx = (float(x) + 0.5f) / puffCell * 2 - 1, dy = (float(y) + 0.5f) / puffCell * 2 - 1;
    const float angle = std::atan2(dy, dx);
    // Three lobes whose height grows from 0.01 in frame 0 to 0.08 in frame 7. The radius never
    // passes 0.93, while the outermost pixel centres lie at 0.984, so the border of a cell has no
    // coverage and neighbouring frames do not touch.
    const float edge = 0.85f + 0.08f * std::sin(angle * 3 + float(frame)) * float(frame + 1) / 8;
    const float r = std::sqrt(dx * dx + dy * dy) / edge;
    return std::clamp(1 - r * r, 0.0f, 1.0f);
}

}  // namespace

std::vector<std::pair<std::string, RCRef<ParticleSystem>>> sampleParticleSystems() {
    return {{"smoke", smoke()}, {"dust", dust()}, {"exhaust", exhaust()}};
}

void addParticleSystems(Formats::PackWriter& pack) {
    for (const auto& [name, system] : sampleParticleSystems())
        pack.addEntry({Base::intValue(resParticle), Base::stringValue(name)},
                      {Formats::encodeParticleSystem(*system)});
}

namespace {

// Draws the atlas into an in-memory image service and returns the bytes that saving leaves there
// under the name plus ".atx"; at() throws if no such file was stored.
Formats::Bytes puffAtx(const std::string& name) {
    MemoryImageService service;
    RIMAGE drawn(service, name, 4 * puffCell, 2 * puffCell, ImageFormat::a8r8g8b8, 1, 1);
    for (int32_t y = 0; y < 2 * puffCell; ++y)
        for (int32_t x = 0; x < 4 * puffCell; ++x) {
            // Frames count along the rows: pixel (130, 70) lies in column 2 of row 1, hence frame
            // 2 + 4 = 6, at (2, 6) within its cell.
            const int32_t frame = (x / puffCell) + 4 * (y / puffCell);
            drawn.setPixel(Color{puffCoverage(frame, x % puffCell, y % puffCell), 1, 1, 1}, x, y);
        }
    // The smaller levels derive from the drawn pixels, so this has to follow the loops and precede
    // the save.
    drawn.buildMipmaps(imageMaxLevels);
    drawn.save(false, 10);
    return service.files.at(name + ".atx");
}

}  // namespace

void addPuffTexture(Formats::PackWriter& pack) {
    const std::string name = "im\\puff";
    addSampleImage(pack, name, [&] { return puffAtx(name); });
}

std::vector<Formats::SceneNodeDesc> cityParticleNodes(const CityPlan& plan) {
    std::vector<Formats::SceneNodeDesc> nodes;
    const auto node = [](std::string name, const char* system, int32_t columns, int32_t rows,
                         const Vector3& at) {
        Formats::SceneNodeDesc made;
        made.type = "Particle";
        made.name = std::move(name);
        made.flags = Node::FlagDrawn;
        made.payload = Formats::SceneParticleDesc{system, "puff", columns, rows};
        made.transform.translation = at;
        made.transform.flags = ::Transform::Translated;
        return made;
    };
    // A chimney on the tallest building of every other block.
    for (size_t b = 0; b < plan.blocks.size(); b += 2) {
        const auto& buildings = plan.blocks[b].buildings;
        // Of equally tall buildings the first is taken. A block without buildings yields end(),
        // which must be tested before it is dereferenced.
        const auto tallest = std::max_element(buildings.begin(), buildings.end(),
            [](const CityBuilding& x, const CityBuilding& y) { return x.height < y.height; });
        if (tallest == buildings.end()) continue;
        const Vector2 top = tallest->footprint.centre();
        // The plan's y coordinate becomes the world's z. The block index keeps the names unique:
        // blocks 0, 2 and 4 give smoke0, smoke2 and smoke4.
        nodes.push_back(node("smoke" + std::to_string(b), "smoke", 4, 2, {top.x, tallest->height + 1, top.y}));
    }
    // Dust at the kerb corner of every third block.
    for (size_t b = 1; b < plan.blocks.size(); b += 3) {
        // The loop takes blocks 1, 4, 7 and so on, so block 4 can carry both smoke and dust; the
        // name prefixes keep the two nodes apart.
        const GroundRect& area = plan.blocks[b].bounds;
        nodes.push_back(node("dust" + std::to_string(b), "dust", 4, 2, {area.minX, 0.3f, area.minZ}));
    }
    return nodes;
}

}  // namespace Builder
