#pragma once

#include "core/base/Transform.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"

#include <string>
#include <vector>

class EntityCtx;

// One location of a level: its entity, where it stands, its bound sphere and its detail
// contexts (base, then one per detail name; null where the entity data has none).
struct LocationRecord {
    Base::RCRef<HEntity> entity;
    std::string name;
    ::Transform placement;
    Vector3 centre;
    Vector3 scale{1, 1, 1};
    float radius = 0;
    int32_t spare = 0;
    std::vector<EntityCtx*> contexts;
};

// The city as locations found in the level's scene, each switched between its detail variants
// by the distance from the camera.
class Level : public Entity {
    BASE_OBJECT(Level)
public:
    void execute() override;
    void realize() override {}
    // "res": the level scene's type; "cfg": the detail table from the settings.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void update(int32_t reason) override;
    void enable() override;
    void disable() override;
    void destroy() override;
    void load(aistream& in) override;
    void save(aostream& out) override;

    // The live "glob\Level", null without one.
    static Base::RCRef<Level> live();
    // The level start: the detail around the origin, loaded before it returns, then shown.
    void start();
    // Wants each location's detail contexts for its distance from the point and switches its
    // slot towards them.
    void updateLod(const Vector3& point, bool wait);
    void show();
    void hide();
    // The level scene's node of that name; null without one or without a running scene.
    Base::RCRef<Node::ITransform> findLocator(const std::string& name);

    const std::vector<LocationRecord>& locations() const { return locations_; }
    const std::vector<float>& detailDistances() const { return detailDistances_; }
    const std::string& scenePath() const { return scenePath_; }
    Base::RCRef<Node::ITransform> sceneNode() const;

    static void bindScript(Base::ClassBinder<Level>& binder);

private:
    void scriptFindLocator(Base::VariantList* arguments, Base::Variant* result);
    void scriptShow(Base::VariantList* arguments, Base::Variant* result);
    void scriptHide(Base::VariantList* arguments, Base::Variant* result);

    void loadLocation(bool refresh);
    void linkDetailSlots();
    void createLocationObjects();
    void removeScene();

    std::vector<std::string> detailNames_;
    std::vector<float> detailDistances_;
    std::vector<LocationRecord> locations_;
    std::string scenePath_;
    Base::RCRef<HEntity> scene_;
};
