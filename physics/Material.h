#pragma once

#include "core/base/ParamTree.h"
#include "core/base/Variant.h"
#include "core/entity/Entity.h"

#include <functional>

// A surface material: one parameter tree from the entity parameter "params", whose values flagged
// for conversion become resources (images, particle systems, files...). The collision layer names
// materials only; nothing reads their parameters through the physics world.
class Material : public Entity {
    BASE_OBJECT(Material)
public:
    // Finds a resource by its key (type id, then the type's arguments); null when the id is
    // unknown. The resource manager serves it unless another lookup is set; null restores it.
    using ResourceLookup = std::function<Base::RCRef<Base::Object>(const Base::VariantList& key)>;
    static void setResourceLookup(ResourceLookup lookup);

    Base::RCRef<Base::Object> clone() const override;
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;

    // A converted value becomes its resource, or an empty value when the resource is missing.
    static void convertValue(Base::Name& name, Base::VariantList& values);

    const ParamTree& params() const { return params_; }

private:
    ParamTree params_;
};
