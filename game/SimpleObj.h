#pragma once

#include "core/base/Transform.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"

#include <cstdint>
#include <string>

// A placed model of the level: shown at the detail level the object manager chooses, and
// optionally dropped onto the ground. Detail levels: 0 high, 1 low, 2 hidden; 100 until the first
// choice.
class SimpleObj : public Entity {
    BASE_OBJECT(SimpleObj)
public:
    static constexpr int32_t noLevelYet = 100;
    // The value snapEvery takes after its first hit: far beyond any frame count.
    static constexpr int32_t snappedForGood = 1410065408;

    Base::RCRef<Base::Object> clone() const override { return new SimpleObj; }
    void execute() override;
    void realize() override;
    void destroy() override;
    // "res": the type of the model's scene.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void enable() override;
    void disable() override;

    virtual void setTransform(const ::Transform& placement);
    virtual void setLod(int32_t level);
    virtual void resetToSpawn();
    virtual void show();
    virtual void hide();
    // The object manager's placement node, for types that read more of it than its transform.
    virtual void takePlacement(const Node::ITransform&) {}
    // Once the object manager runs, the level's global entities are there to be found.
    virtual void joinWorld() {}

    // Turns the object about the vertical so that its -Z axis points at the point.
    void faceTowards(const Vector3& point);
    // The model shown now; null before "res" or while its entity is not live.
    Base::RCRef<Node::ITransform> node() const;

    Base::RCRef<HEntity> curNode, hiNode, loNode;
    ::Transform transform;
    ::Transform spawnTransform;
    bool shown = false;
    // 1: onto the ground on every setTransform; 0: never; N >= 2: every N-th frame until a hit.
    int32_t snapEvery = 1;
    int32_t frameCount = 0;
    int32_t lod = noLevelYet;
    float radius = 0;
    std::string label;
    bool enabled = false;
};
