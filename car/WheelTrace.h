#pragma once

#include "car/WheelTraceSmoke.h"
#include "core/base/ClassInfo.h"
#include "core/base/Event.h"
#include "core/base/Vector3.h"
#include "core/entity/Entity.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ResImage;
class ResIndex;
class ResVertex;
class Tech;

// One vertex of the skid-mark ribbons.
struct TraceVertex {
    Vector3 position;
    uint32_t colourA = 0;  // ARGB, alpha the opacity
    uint32_t colourB = 0;  // ARGB, alpha the slip complement
    float s = 0;
    float t = 0;
};
static_assert(sizeof(TraceVertex) == 28);

// The skid marks of the cars on the "car" channel: while a wheel slips, a flat ribbon is laid
// under it, one quad per step of movement, in the wheel's slot of one shared vertex and index
// buffer. Each slot is a ring; the last part of the ring is copied to a tail that fades out after
// the ring starts over.
class WheelTrace : public Entity, public Base::EventListener {
    BASE_OBJECT(WheelTrace)
public:
    // Indices are 16-bit per slot: 3 vertices per segment of the budget.
    static constexpr uint32_t maxSlotBudget = 21845;

    struct Slot {
        int32_t number = 0;
        Vector3 previousLeft, previousRight;
        bool mirrored = false;  // odd slots take the image's columns the other way round
        float length = 0;       // texture t along the ribbon
        float lastOpacity = 0;
        float lastSlipComplement = 0;
        int32_t mainIndices = 0, mainVertices = 0, tailIndices = 0, tailVertices = 0;
        bool restarted = false;
    };

    // The trace frame of a sampled wheel: its contact point and the axis across its motion.
    struct WheelSample {
        Vector3 origin;
        Vector3 across{1, 0, 0};
        float opacity = 0;
        float slipComplement = 1;
        int32_t surface = 0;
    };

    struct CarRecord {
        std::array<Slot, 4> slots;
        std::array<bool, 4> slipping{};
        std::array<WheelSample, 4> samples;
        Base::RCRef<Entity> car;
    };

    WheelTrace();
    ~WheelTrace() override;

    Base::RCRef<Base::Object> clone() const override { return new WheelTrace; }
    void execute() override;
    void realize() override;
    void create() override;
    void destroy() override;
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // Empties every trace and makes one record of four slots per car on the "car" channel.
    void update(int32_t reason) override;
    void enable() override;
    void disable() override;
    void receive(const Base::RCRef<Base::Event>& event) override;

    // One frame: fading, then sampling, laying and smoke for each slipping wheel.
    void step(float dt);
    // The set-up for these cars, in this order.
    void setUp(const std::vector<Base::RCRef<Entity>>& cars);
    // The draw calls of the ribbons with the technique; none without one.
    void draw(Tech* technique);

    uint32_t budget = 0;  // P: segments of all wheels
    uint32_t slotBudget = 0;  // T
    uint32_t ringBudget = 0;  // b
    uint32_t tailBudget = 0;  // a
    std::vector<CarRecord> records;
    std::vector<TraceVertex> vertices;
    std::vector<uint16_t> indices;
    WheelTraceSmoke smoke;

private:
    void sample(CarRecord& record, int32_t wheel);
    void lay(CarRecord& record, int32_t wheel);
    void fade(const Slot& slot);
    void upload();

    Base::RCRef<Tech> technique_;
    Base::RCRef<ResImage> image_;
    std::unique_ptr<ResVertex> vertexBuffer_;
    std::unique_ptr<ResIndex> indexBuffer_;
    bool enabled_ = false;
    bool dirty_ = false;
};
