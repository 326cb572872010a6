#pragma once

#include "core/base/RCObject.h"
#include "core/base/Variant.h"
#include "core/res/ResourceTypes.h"
#include "render/DeviceState.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RTech;

// A technique as its file defines it, shared by every instance of one name and defines: the
// states it always requests, its parameters, the states bound to shader globals, and the named
// states that each instance clones and its user sets.
class BaseTech : public Base::RCObject {
public:
    struct GlobalBinding {
        std::unique_ptr<DeviceState> state;
        const Base::Variant* value;  // the shader global's entry, which never moves
    };
    using Parameters = std::map<std::string, Base::Variant, std::less<>>;
    using NamedStates = std::map<std::string, std::unique_ptr<DeviceState>, std::less<>>;

    // Reads the technique file of that name and defines at the render device's hardware level;
    // throws Base::Errors::Simple, naming the file, when it is missing, short or corrupt.
    BaseTech(const std::string& name, const TechDefines& defines);
    ~BaseTech() override;

    // A new instance with its own copies of the named states.
    Base::RCRef<RTech> createInstance();

    const std::vector<std::unique_ptr<DeviceState>>& fixedStates() const { return fixedStates_; }
    const Parameters& parameters() const { return parameters_; }
    std::vector<GlobalBinding>& globalBindings() { return globalBindings_; }
    const NamedStates& namedStates() const { return namedStates_; }

private:
    void read(aistream& in);

    std::vector<std::unique_ptr<DeviceState>> fixedStates_;
    Parameters parameters_;
    std::vector<GlobalBinding> globalBindings_;
    NamedStates namedStates_;
};
