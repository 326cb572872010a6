#pragma once

#include "core/base/Name.h"
#include "core/base/Variant.h"
#include "render/IParameterSource.h"
#include "scene/Transform.h"

#include <utility>
#include <vector>

namespace Node {

// A named marker that places things and hands named values to the code.
class ILocator : public Transform, public IParameterSource {
    BASE_OBJECT(ILocator)
protected:
    explicit ILocator(NodeKind kind) : Transform(kind) {}
};

class Locator final : public ILocator {
    BASE_OBJECT(Locator)
public:
    using Parameter = std::pair<Base::Name, Base::Variant>;

    Locator() : ILocator(KindLocator) {}

    Base::RCRef<Base::Object> clone() const override { return new Locator(*this); }

    // A locator neither steps nor realizes its children.
    void execute() override {}
    void realize() override {}
    void destroy() override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    void writeState(aostream& out) override { save(out); }
    void readState(aistream& in) override { load(in); }

    const Base::Variant& getParameter(const Base::Name& key) const override;
    // In the order of the keys' texts.
    const std::vector<Parameter>& parameters() const { return parameters_; }

protected:
    void readScenePayload(aistream& in, const Base::Name& lightName) override;

private:
    void readTable(aistream& in);

    std::vector<Parameter> parameters_;
};

}  // namespace Node
