// Parameter trees as the entity data carries them: the "data" of a BinScriptDB, each tree then
// applied to a node whose table has parameters of one and of three values and a child of its own
// kind; and the "params" of a Material, whose converted values are looked up as resources.
#include "core/base/Errors.h"
#include "core/base/ParamNode.h"
#include "core/base/Streams.h"
#include "core/entity/BinScriptDB.h"
#include "physics/Material.h"

#include <array>
#include <memory>

namespace {

class TunedPart : public ParamNode {
public:
    const ParamTable& getParamTable() const override { return table(); }

    static const ParamTable& table() {
        static const ParamTable table(
            "TunedPart", nullptr,
            {{Base::Name("mass"),
              [](ParamNode& node, const Base::Variant& value, int32_t) {
                  static_cast<TunedPart&>(node).mass = value.asFloat();
              },
              1, Base::floatValue(1)},
             {Base::Name("gears"),
              [](ParamNode& node, const Base::Variant& value, int32_t index) {
                  static_cast<TunedPart&>(node).gears.at(size_t(index)) = value.asFloat();
              },
              3, Base::floatValue(2)}},
            {{Base::Name("inner"), [](ParamNode& node) -> ParamNode* {
                  auto& part = static_cast<TunedPart&>(node);
                  if (part.depth >= 2) return nullptr;
                  if (!part.inner) {
                      part.inner = std::make_unique<TunedPart>();
                      part.inner->depth = part.depth + 1;
                  }
                  return part.inner.get();
              }}});
        return table;
    }

    float mass = 0;
    std::array<float, 3> gears{};
    int32_t depth = 0;
    std::unique_ptr<TunedPart> inner;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Base::Name dataParameter("data"), paramsParameter("params");
    try {
        Base::RCRef<BinScriptDB> database(new BinScriptDB);
        aimstream in(data, int32_t(size));
        database->init(in, dataParameter, 0);
        for (const BinScriptDB::Entry& entry : database->entries()) {
            TunedPart part;
            part.applyDefaults(nullptr);
            part.apply(*entry.object, entry.object->root(), true);
        }
    } catch (const Base::Errors::Unknown&) {
    }
    try {
        Base::RCRef<Material> material(new Material);
        aimstream in(data, int32_t(size));
        material->init(in, paramsParameter, 0);
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
