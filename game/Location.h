#pragma once

#include "core/base/Transform.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"

// One district of a level: shows or hides its current detail variant's scene and announces it
// to collision with EventLocSceneAdd and EventLocSceneRemove.
class Location : public Entity {
    BASE_OBJECT(Location)
public:
    // What the level copies from its record when it shows its locations.
    struct BoundData {
        Vector3 centre;
        float radius = 0;
    };

    // Whether the level's locations are shown: while not, enabling a location does not show it.
    static bool visible();
    static void setVisible(bool on);

    void execute() override {}
    void realize() override {}
    // "scene": the variant's scene type; the old scene goes, an empty name leaves none.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void update(int32_t reason) override;
    void enable() override;
    void disable() override;
    void destroy() override;
    void load(aistream& in) override;
    void save(aostream& out) override;

    // Puts the scene at the placement into the scene manager; announced once until hidden.
    void show();
    void hide();

    void place(const ::Transform& placement, const BoundData& bound);
    bool isShown() const { return shown_; }
    const Base::RCRef<HEntity>& sceneHandle() const { return scene_; }
    // The scene's root node while its entity runs; null otherwise.
    Base::RCRef<Node::ITransform> sceneNode() const;

    static void bindScript(Base::ClassBinder<Location>& binder);

private:
    void scriptShow(Base::VariantList* arguments, Base::Variant* result);
    void scriptHide(Base::VariantList* arguments, Base::Variant* result);

    ::Transform placement_;
    ::Transform sceneLocal_;
    Base::RCRef<HEntity> scene_;
    BoundData bound_;
    bool shown_ = false;
};
