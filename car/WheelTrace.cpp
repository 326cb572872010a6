/*
 * Lays skid marks behind slipping wheels as textured ribbons and lets smoke rise from those that
 * slide hard. setUp gives each wheel a share of one vertex and one index array, and slip events
 * switch wheels on and off in receive. While enabled, execute runs step, which fades old pieces,
 * samples the slipping wheels and lays quads in memory; realize runs draw, which uploads changed
 * arrays and draws the shares. A share has a ring, refilled from its start when full, and a tail
 * that keeps a fading copy of the ring's last stretch.
 */
#include "car/WheelTrace.h"

#include "car/CarSharedState.h"
#include "car/CarWheel.h"
#include "car/CarWheelEvents.h"
#include "app/Application.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Transform.h"
#include "core/entity/HEntity.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "render/IMAGE.h"
#include "render/IRender.h"
#include "render/RTech.h"
#include "render/VertexBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BASE_REGISTER_CLASS(WheelTrace, "WheelTrace", Entity)

namespace {

// The engine's vertex format word: position, packed colours A and B, one texture pair.
constexpr uint32_t traceFormat = 0x1 | 1u << 6 | 1u << 9 | 1u << 12;
// The ribbon lies just above the road.
constexpr float lift = 0.031f;
// Two triangles that share the diagonal from corner 0, the old end's left, to corner 2, the new
// end's right.
constexpr int32_t quadCorners[6] = {0, 1, 2, 0, 2, 3};

uint32_t whiteWithAlpha(float alpha) {
    return uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255) << 24 | 0xffffffu;
}

float callFloat(Entity& car, const char* method, Base::VariantList& arguments) {
    Base::Variant result;
    car.callMethod(Base::Name(method), &arguments, &result);
    return result.asFloat();
}

}  // namespace

WheelTrace::WheelTrace() = default;
WheelTrace::~WheelTrace() = default;

void WheelTrace::create() {
    smoke.clear();
}

void WheelTrace::destroy() {
    // Disabled first, so that no channel call or event arrives once the records are gone.
    disable();
    records.clear();
    vertexBuffer_.reset();
    indexBuffer_.reset();
    technique_ = nullptr;
    image_ = nullptr;
}

void WheelTrace::init(aistream& in, const Base::Name& parameter, int32_t) {
    if (parameter == Base::Name("dyn")) {
        technique_ = Tech::find("wheelTrace");
        image_ = ResourceMgr::instance().getImage("im\\wtrace", 1);
    } else if (parameter == Base::Name("params")) {
        budget = readUInt32(in);
        // This number and the name after it are read and dropped only to bring the stream to the
        // three floats.
        readUInt32(in);
        readName(in);
        WheelTraceColumns& columns = CarSharedState::instance().traceColumns;
        columns.width = readFloat(in);
        columns.offset[0] = readFloat(in);
        columns.offset[1] = readFloat(in);
    }
}

// Rebuilds everything from the cars now in the channel, so the marks laid so far are lost.
void WheelTrace::update(int32_t) {
    std::vector<Base::RCRef<Entity>> cars;
    if (Application* application = Application::instance())
        application->getChannel(Base::Name("car")).walk([&](Entity& car) { cars.push_back(&car); });
    setUp(cars);
}

void WheelTrace::setUp(const std::vector<Base::RCRef<Entity>>& cars) {
    records.clear();
    slotBudget = ringBudget = tailBudget = 0;
    vertices.clear();
    indices.clear();
    vertexBuffer_.reset();
    indexBuffer_.reset();
    if (cars.empty()) return;
    const auto slots = uint32_t(cars.size() * 4);
    // With a budget of 800 and two cars, each of the 8 slots gets 100 units if maxSlotBudget
    // allows it, split into 75 for the ring and 25 for the tail. A unit stands for 3 vertices and
    // 9 indices.
    slotBudget = std::min(budget / slots, maxSlotBudget);
    if (slotBudget < 2) {
        Base::writeDiagnostic("WheelTrace: a budget of " + std::to_string(budget) + " for " +
                              std::to_string(slots) + " wheels lays no marks");
        slotBudget = 0;
    }
    ringBudget = uint32_t(float(slotBudget) * 0.75f);
    tailBudget = slotBudget - ringBudget;
    int32_t number = 0;
    for (const Base::RCRef<Entity>& car : cars) {
        CarRecord& record = records.emplace_back();
        record.car = car;
        for (Slot& slot : record.slots) {
            // Counts on across the cars and fixes the slot's place in the arrays: wheel 2 of the
            // second car gets 6. With four wheels to a car, the odd numbers are the right-hand
            // wheels.
            slot.number = number++;
            slot.mirrored = (slot.number & 1) != 0;
        }
    }
    vertices.assign(size_t(slots) * 3 * slotBudget, TraceVertex{});
    indices.assign(size_t(slots) * 9 * slotBudget, 0);
    if (g_render && !vertices.empty()) {
        vertexBuffer_.reset(g_render->createVertexBuffer(int32_t(vertices.size()), traceFormat, true));
        indexBuffer_.reset(g_render->createIndexBuffer(int32_t(indices.size()), true));
    }
    dirty_ = true;
}

void WheelTrace::enable() {
    if (enabled_) return;
    enabled_ = true;
    if (Application* application = Application::instance()) {
        application->getChannel(Base::Name("execute")).add(this, 777);
        application->getChannel(Base::Name("realize")).add(this, 0);
    }
    // Subscribed by the base class of both events; receive tells them apart.
    subscribe(Base::ClassRegistry::instance().find(Base::Name("EventCarWheel")));
}

void WheelTrace::disable() {
    if (!enabled_) return;
    enabled_ = false;
    if (Application* application = Application::instance()) {
        application->getChannel(Base::Name("execute")).remove(this);
        application->getChannel(Base::Name("realize")).remove(this);
    }
    unsubscribe();
}

void WheelTrace::receive(const Base::RCRef<Base::Event>& event) {
    const auto* wheelEvent = dynamic_cast<const EventCarWheel*>(event.get());
    if (!wheelEvent || wheelEvent->wheel < 0 || wheelEvent->wheel > 3) return;
    const bool begin = dynamic_cast<const EventCarWheelBeginSlip*>(event.get()) != nullptr;
    // Cars send from their entity handles.
    const auto* source = dynamic_cast<const HEntity*>(event->sender().get());
    if (!source) return;
    const auto wheel = size_t(wheelEvent->wheel);
    for (CarRecord& record : records) {
        if (record.car.get() != source->entity()) continue;
        record.slipping[wheel] = begin;
        // An end only clears the mark: the ribbon laid so far stays and is still drawn.
        if (!begin) return;
        // A new ribbon starts where the wheel is, without bridging from the old one.
        sample(record, int32_t(wheel));
        const WheelSample& now = record.samples[wheel];
        Slot& slot = record.slots[wheel];
        const Vector3 half = now.across * (lastWheelWidth / 2);
        slot.previousLeft = now.origin - half;
        slot.previousRight = now.origin + half;
        slot.length = 0;
        return;
    }
}

void WheelTrace::sample(CarRecord& record, int32_t wheel) {
    Entity& car = *record.car;
    Base::VariantList arguments(1);
    arguments[0].setInt(wheel);
    WheelSample& out = record.samples[size_t(wheel)];
    out.opacity = callFloat(car, "getWheelOpac", arguments);
    out.slipComplement = 1 - callFloat(car, "getWheelSlip", arguments);
    Base::Variant frame, velocity;
    car.callMethod(Base::Name("getWheelFrame"), &arguments, &frame);
    car.callMethod(Base::Name("getWheelVel"), &arguments, &velocity);
    const Matrix4& m = frame.asMatrix4();
    const Vector3 along{m.m[0][0], m.m[0][1], m.m[0][2]};
    const Vector3 side{m.m[1][0], m.m[1][1], m.m[1][2]};
    // Turned about the frame's normal to the direction of the wheel's velocity: the ribbon lies
    // across that direction.
    const Vector3& v = velocity.asVector3();
    // Velocity x counts along the frame's first row, y along its second. With both equal and
    // positive the angle is 45 degrees and across is 0.707 side - 0.707 along. At rest atan2(0, 0)
    // gives 0, so across is side.
    const float angle = std::atan2(v.y, v.x);
    Vector3 across = side * std::cos(angle) - along * std::sin(angle);
    const float length = across.length();
    out.across = length > 0 ? across * (1 / length) : Vector3{1, 0, 0};
    out.origin = {m.m[3][0], m.m[3][1], m.m[3][2]};
    out.surface = 0;
}

// Only the tail of a ring that has restarted fades, by 1 of 255 in each call, so by steps and not
// by time: full alpha is gone after 255 steps.
void WheelTrace::fade(const Slot& slot) {
    if (!slot.restarted) return;
    TraceVertex* tail = &vertices[3 * (size_t(slotBudget) * size_t(slot.number) + ringBudget)];
    for (int32_t i = 0; i < slot.tailVertices; ++i) {
        const uint32_t alpha = tail[i].colourA >> 24;
        if (alpha > 0) tail[i].colourA = (alpha - 1) << 24 | (tail[i].colourA & 0xffffffu);
    }
    dirty_ = dirty_ || slot.tailVertices > 0;
}

void WheelTrace::lay(CarRecord& record, int32_t wheel) {
    if (slotBudget == 0) return;
    const WheelSample& now = record.samples[size_t(wheel)];
    Slot& slot = record.slots[size_t(wheel)];
    const Vector3 half = now.across * (lastWheelWidth / 2);
    const Vector3 left = now.origin - half, right = now.origin + half;
    const auto near = [](const Vector3& a, const Vector3& b) { return (a - b).dot(a - b) < 0.001f; };
    // Both edges have moved less than about 3.2 cm. The previous edges stay as they are, so slow
    // movement adds up until a quad is laid.
    if (near(left, slot.previousLeft) && near(right, slot.previousRight)) return;

    const WheelTraceColumns& columns = CarSharedState::instance().traceColumns;
    const float s = columns.offset[now.surface == 1 ? 1 : 0];
    const float leftS = slot.mirrored ? s + columns.width : s;
    const float rightS = slot.mirrored ? s : s + columns.width;
    const float previousT = slot.length;
    // Five texture units per metre: when the left edge moves 0.5 m, this adds 2.5. Starting from
    // the old length keeps the pattern unbroken between quads.
    const float newT = slot.length + 5 * (left - slot.previousLeft).length();
    slot.length = newT;
    // Within a ribbon the old end repeats the values of the last quad's new end, so the colours do
    // not jump where quads meet.
    const uint32_t previousA = whiteWithAlpha(slot.lastOpacity);
    const uint32_t previousB = whiteWithAlpha(slot.lastSlipComplement);
    const uint32_t newA = whiteWithAlpha(now.opacity);
    const uint32_t newB = whiteWithAlpha(now.slipComplement);
    const Vector3 up{0, lift, 0};
    const TraceVertex quad[4] = {
        {slot.previousLeft + up, previousA, previousB, leftS, previousT},
        {left + up, newA, newB, leftS, newT},
        {right + up, newA, newB, rightS, newT},
        {slot.previousRight + up, previousA, previousB, rightS, previousT},
    };
    if (now.opacity > 0.1f) CarSharedState::instance().driftCounter += 1;

    const size_t slotVertex = 3 * size_t(slotBudget) * size_t(slot.number);
    const size_t slotIndex = 9 * size_t(slotBudget) * size_t(slot.number);
    // The indices count from the start of the part written, which draw passes separately, so they
    // stay small enough for 16 bits.
    const auto write = [&](size_t vertexBase, size_t indexBase, int32_t& vertexCount,
                           int32_t& indexCount) {
        std::copy(std::begin(quad), std::end(quad), &vertices[vertexBase + size_t(vertexCount)]);
        for (int32_t i = 0; i < 6; ++i)
            indices[indexBase + size_t(indexCount + i)] = uint16_t(vertexCount + quadCorners[i]);
        vertexCount += 4;
        indexCount += 6;
    };
    const auto ringVertices = int32_t(3 * ringBudget);
    // A ring of 75 units has 225 vertices: it takes 56 quads, 224 vertices, and the next quad
    // starts again at 0. From then on restarted makes fade and draw use the tail.
    if (slot.mainVertices + 4 >= ringVertices) {
        slot.mainVertices = slot.mainIndices = 0;
        slot.restarted = true;
    }
    // The ring is now within a tail's length of its end: for 75 and 25 units, once it holds more
    // than 150 vertices. These quads go into the tail as well, because after the restart draw no
    // longer reaches them in the ring.
    if (slot.mainVertices > int32_t(3 * (ringBudget - std::min(ringBudget, tailBudget)))) {
        // The first such quad after a restart discards the tail of the round before.
        if (slot.restarted) {
            slot.restarted = false;
            slot.tailVertices = slot.tailIndices = 0;
        }
        if (slot.tailVertices + 4 <= int32_t(3 * tailBudget) &&
            slot.tailIndices + 6 <= int32_t(9 * tailBudget))
            write(slotVertex + 3 * ringBudget, slotIndex + 9 * ringBudget, slot.tailVertices,
                  slot.tailIndices);
    }
    write(slotVertex, slotIndex, slot.mainVertices, slot.mainIndices);
    slot.previousLeft = left;
    slot.previousRight = right;
    slot.lastOpacity = now.opacity;
    slot.lastSlipComplement = now.slipComplement;
    dirty_ = true;
}

void WheelTrace::step(float dt) {
    for (CarRecord& record : records)
        for (int32_t wheel = 0; wheel < 4; ++wheel) {
            // Done before the slipping test, so that tails also fade behind wheels that no longer
            // slip.
            fade(record.slots[size_t(wheel)]);
            if (!record.slipping[size_t(wheel)]) continue;
            sample(record, wheel);
            lay(record, wheel);
            // Smoke rises from a wheel that slides hard.
            const WheelSample& now = record.samples[size_t(wheel)];
            // The slip must be above 0.48. At 0.75 a roll below 7 spawns smoke, so harder slip
            // smokes more often.
            if (now.slipComplement < 0.52f &&
                smoke.roll(100) < int32_t((1 - now.slipComplement) * 10))
                smoke.spawn(now.origin);
        }
    Vector3 right{1, 0, 0}, up{0, 1, 0};
    if (g_render) {
        Matrix4 view;
        // The inverse of the view is the camera's own placement, whose first two rows give the
        // smoke the screen's right and up. Without a renderer the world's axes serve.
        const Transform camera = Transform::fromMatrix4(g_render->getTransform(view, 1)).inverse();
        right = camera.matrix.row(0);
        up = camera.matrix.row(1);
    }
    smoke.advance(dt, right, up);
}

void WheelTrace::execute() {
    Application* application = Application::instance();
    step(application ? application->getDeltaTime() : 0);
}

void WheelTrace::upload() {
    if (!dirty_ || !vertexBuffer_ || !indexBuffer_) return;
    if (void* memory = vertexBuffer_->lock()) {
        std::memcpy(memory, vertices.data(), vertices.size() * sizeof(TraceVertex));
        vertexBuffer_->unlock();
    }
    if (void* memory = indexBuffer_->lock()) {
        std::memcpy(memory, indices.data(), indices.size() * sizeof(uint16_t));
        indexBuffer_->unlock();
    }
    dirty_ = false;
}

void WheelTrace::realize() {
    draw(technique_.get());
}

void WheelTrace::draw(Tech* technique) {
    if (!g_render || !vertexBuffer_ || !indexBuffer_ || !technique) return;
    // Nothing is uploaded or set until some ring holds a quad; dirty_ stays set until then.
    const bool any = std::any_of(records.begin(), records.end(), [](const CarRecord& record) {
        return std::any_of(record.slots.begin(), record.slots.end(),
                           [](const Slot& slot) { return slot.mainIndices > 0; });
    });
    if (!any) return;
    upload();
    indexBuffer_->bind();
    vertexBuffer_->bind(0);
    g_render->setTransform(0, Matrix4::identity);
    IResTexture* texture = image_ && image_->image ? image_->image->getTexture() : nullptr;
    technique->setTexture("tTex0", texture);
    technique->setTexture("tTex1", texture);
    Matrix4 columns = Matrix4::identity;
    // As a row vector, (u, v, 1) becomes (u + width, v, 0): the same point one texture column
    // further.
    columns.m[2][0] = CarSharedState::instance().traceColumns.width;
    columns.m[2][2] = 0;
    g_render->setTransform(3, columns);
    technique->apply(0, false);
    for (const CarRecord& record : records)
        for (const Slot& slot : record.slots) {
            const auto first = uint32_t(slot.number) * slotBudget;
            if (slot.mainIndices > 0)
                g_render->drawIndexed(0, int32_t(3 * first), 9 * first,
                                      uint32_t(slot.mainIndices / 3), uint32_t(slot.mainVertices));
            // The tail is drawn only after a restart; before that the ring itself still shows the
            // same quads.
            if (slot.restarted && slot.tailIndices > 0)
                g_render->drawIndexed(0, int32_t(3 * (first + ringBudget)), 9 * (first + ringBudget),
                                      uint32_t(slot.tailIndices / 3), uint32_t(slot.tailVertices));
        }
}
