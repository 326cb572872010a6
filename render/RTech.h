#pragma once

#include "core/res/Resource.h"
#include "core/res/ResourceTypes.h"
#include "render/BaseTech.h"
#include "render/ITech.h"

#include <map>
#include <memory>
#include <string>

// A technique instance as the resource manager hands it out (registered as "Tech").
class Tech : public Resource, public ITech {
    BASE_OBJECT(Tech)
public:
    // The instance of that technique from the resource manager's cache; null, with one line on
    // stderr, when no pack loaded it: the draws that need it are then skipped.
    static Base::RCRef<Tech> find(const std::string& name, const TechDefines* defines = nullptr);

protected:
    Tech() : Resource(resTechnique) {}
};

// One user's instance over a shared technique: its own copies of the named states.
class RTech : public Tech {
public:
    explicit RTech(Base::RCRef<BaseTech> technique);
    ~RTech() override;

    void apply(int32_t pass, bool reset) override;
    void setData(std::string_view name, const void* data, uint32_t byteCount) override;
    void setMatrix(std::string_view name, const Matrix4& matrix) override;
    void setVector4(std::string_view name, float f0, float f1, float f2, float f3) override;
    void setVector3(std::string_view name, const Vector3& vector) override;
    void setFloat(std::string_view name, float value) override;
    void setInt(std::string_view name, int32_t value) override;
    void setBool(std::string_view name, bool value) override;
    void getMatrix(std::string_view name, Matrix4& out) const override;
    void getVector4(std::string_view name, float out[4]) const override;
    void getVector3(std::string_view name, Vector3& out) const override;
    void getFloat(std::string_view name, float& out) const override;
    void getInt(std::string_view name, int32_t& out) const override;
    void getBool(std::string_view name, bool& out) const override;
    void setTexture(std::string_view name, IResTexture* texture) override;

    const BaseTech& technique() const { return *technique_; }

private:
    DeviceState* state(std::string_view name) const;
    // The parameter of that name when its tag is one of the two given; else null.
    const Base::Variant* parameter(std::string_view name, uint32_t tag, uint32_t otherTag) const;
    bool parameterWord(std::string_view name, uint32_t& word) const;
    void setValue(std::string_view name, const Base::Variant& value);

    BaseTech::NamedStates states_;
    Base::RCRef<BaseTech> technique_;
};
