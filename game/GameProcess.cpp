/*
 * Keeps one GameProcess behind an owning pointer, made on first use, and hands it out through
 * instance. reset takes the station markers off the scene and swaps in a fresh object, so a
 * reference or catalogue pointer taken before it must not be used after.
 */
#include "game/GameProcess.h"

#include "core/entity/Entity.h"
#include "render/ITransform.h"
#include "render/SceneMgr.h"

#include <memory>

namespace {

std::unique_ptr<GameProcess>& process() {
    static std::unique_ptr<GameProcess> state = std::make_unique<GameProcess>();
    return state;
}

}  // namespace

CarCatalogEntry* GameProcess::catalogueEntry(int32_t index) {
    // Negative indices are ruled out before the cast to unsigned.
    return index >= 0 && size_t(index) < catalogue.size() ? &catalogue[size_t(index)] : nullptr;
}

void GameProcess::dropMarkers() {
    SceneMgr* scenes = SceneMgr::instance();
    for (const Base::RCRef<HEntity>& marker : stationMarkers)
        if (auto node = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker));
            node && scenes)
            scenes->removeScene(*node);
    stationMarkers.clear();
    garageMarker = nullptr;
}

void GameProcess::showStationMarkers(bool shown) {
    SceneMgr* scenes = SceneMgr::instance();
    if (!scenes) return;
    for (const Base::RCRef<HEntity>& marker : stationMarkers)
        if (auto node = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker)))
            shown ? scenes->addScene(*node, 0, 0, 0, 4) : scenes->removeScene(*node);
}

GameProcess& GameProcess::instance() {
    return *process();
}

void GameProcess::reset() {
    // Comes first, while the old object still holds the markers whose scenes have to go.
    process()->dropMarkers();
    process() = std::make_unique<GameProcess>();
}
