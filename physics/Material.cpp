/*
 * Reads a material's parameter tree, turning flagged values from resource keys into resources
 * through a replaceable lookup.
 */
#include "physics/Material.h"

#include "core/res/Resource.h"
#include "core/res/ResourceMgr.h"

#include <string_view>

BASE_REGISTER_CLASS(Material, "Material", Entity)

namespace {

Base::RCRef<Base::Object> lookUpInResourceManager(const Base::VariantList& key) {
    return ResourceMgr::instance().getByType(key);
}

Material::ResourceLookup& installedLookup() {
    static Material::ResourceLookup lookup = lookUpInResourceManager;
    return lookup;
}

}  // namespace

void Material::setResourceLookup(ResourceLookup lookup) {
    // Storing the default in place of an empty function keeps the lookup callable.
    installedLookup() = lookup ? std::move(lookup) : lookUpInResourceManager;
}

Base::RCRef<Base::Object> Material::clone() const {
    // The copy starts as a new entity and takes over the parameters alone.
    Base::RCRef<Material> copy(new Material);
    copy->params_ = params_;
    return copy;
}

void Material::init(aistream& in, const Base::Name& parameter, int32_t) {
    if (std::string_view(parameter.c_str()) == "params") params_.read(in, &Material::convertValue);
}

void Material::convertValue(Base::Name&, Base::VariantList& values) {
    Base::RCRef<Base::Object> resource;
    if (installedLookup()) resource = installedLookup()(values);
    Base::Variant converted;
    converted.setObject(resource);
    // values is the lookup's key until here, so it is overwritten last, and several key parts
    // shrink to one value.
    values.assign(1, converted);
}
