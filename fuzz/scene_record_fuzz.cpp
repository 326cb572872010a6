// A scene record as an entity's "scene" parameter hands it to a transform node: the node reads
// the tree and makes its nodes, then starts them as the entity's first update does.
#include "core/base/Errors.h"
#include "core/base/Name.h"
#include "core/base/Streams.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Base::Name scene("scene");
    EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
    {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        auto root = Base::dynamicRefCast<Node::ITransform>(handle->getEntity());
        aimstream in(data, int32_t(std::min<size_t>(size, std::numeric_limits<int32_t>::max())));
        try {
            root->init(in, scene, Entity::Fresh);
            root->update(Entity::Fresh);
        } catch (const Base::Errors::Unknown&) {
        }
    }
    EntityMng::setInstance(nullptr);
    return 0;
}
