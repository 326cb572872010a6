#include "physics/Material.h"

#include <string_view>

BASE_REGISTER_CLASS(Material, "Material", Entity)

namespace {

Material::ResourceLookup& installedLookup() {
    static Material::ResourceLookup lookup;
    return lookup;
}

}  // namespace

void Material::setResourceLookup(ResourceLookup lookup) {
    installedLookup() = std::move(lookup);
}

Base::RCRef<Base::Object> Material::clone() const {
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
    values.assign(1, converted);
}
