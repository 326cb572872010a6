/*
 * Keeps the sign box's scene in step with its entity: repeated update calls add the scene once and
 * remove it when the entity is no longer live. The reference in shown_ doubles as the record that
 * a scene was added.
 */
#include "game/SignBox.h"

#include "core/entity/EntityMng.h"
#include "render/SceneMgr.h"

namespace {

// Dynamic, lit, casting and self-shadowing, with environment reflections: as a car.
constexpr uint32_t signBoxSceneFlags = 0x465;

}  // namespace

void SignBox::update() {
    const Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("glob\\signBox"));
    const bool live = handle && handle->isLive();
    if (!live) {
        hide();
        return;
    }
    if (shown_) return;
    auto root = Base::dynamicRefCast<Node::ITransform>(handle->getEntity());
    SceneMgr* scenes = SceneMgr::instance();
    if (!root || !scenes) return;
    shown_ = root;
    scenes->addScene(*shown_, signBoxSceneFlags, 0, 0, 4);
}

// Safe to repeat, since the cleared reference makes later calls return at once.
void SignBox::hide() {
    if (!shown_) return;
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->removeScene(*shown_);
    shown_ = nullptr;
}
