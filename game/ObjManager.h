#pragma once

#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"

#include <cstdint>
#include <string>
#include <vector>

class CarCamera;

// Owns the world objects of a level: builds them from the placement scene named by "res", makes
// more on request, forwards state changes to them, and every frame shows those near the camera
// and hides the others ("detail"/"objects_lod" metres, measured to the object's edge).
class ObjManager : public Entity {
    BASE_OBJECT(ObjManager)
public:
    ObjManager();
    ~ObjManager() override;

    Base::RCRef<Base::Object> clone() const override { return new ObjManager; }
    void execute() override;
    void realize() override {}
    // "res": the type of the placement scene; each tagged node becomes an object of that type.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void update(int32_t reason) override;
    void enable() override;
    void disable() override;

    // A new object of that type, not yet placed.
    Base::RCRef<HEntity> createObject(const std::string& typeName);
    void resetAll();
    // Takes every object off the screen; the next detail pass brings the near ones back.
    void hideAll();
    // Every object's detail level for the camera at that point.
    void updateLod(const Vector3& camera);
    // One object per tagged node of the scene's tree, in pre-order, hidden at the node's place.
    void populate();

    Base::RCRef<HEntity> scene;
    Base::RCRef<CarCamera> camera;
    std::vector<Base::RCRef<HEntity>> objects;
    bool enabled = false;
    // The objects have been told the world is there.
    bool worldJoined = false;
    int32_t nearLodSq = 0;
    int32_t farLodSq = 0;
};
