#include "core/entity/EntityContext.h"

#include "core/base/Errors.h"
#include "core/entity/EntityType.h"
#include "core/entity/HEntity.h"

#include <algorithm>
#include <functional>

const StageKeyOffset* StageTypeRecord::findKey(int32_t key) const {
    auto position = std::lower_bound(
        keyOffsets.begin(), keyOffsets.end(), key,
        [](const StageKeyOffset& entry, int32_t value) { return entry.key < value; });
    return position != keyOffsets.end() && position->key == key ? &*position : nullptr;
}

const StageTypeRecord* EntityCtx::findStageType(const Base::Name& type) const {
    auto position = std::lower_bound(
        stageTypes.begin(), stageTypes.end(), type,
        [](const StageTypeRecord& record, const Base::Name& value) { return record.name < value; });
    return position != stageTypes.end() && position->name == type ? &*position : nullptr;
}

bool EntityCtx::isMember(const HEntity* handle) const {
    return std::binary_search(members.begin(), members.end(), handle, std::less<>());
}

void EntityCtx::insertMember(HEntity* handle) {
    // An invalid handle never leaves a member list, so it never joins one.
    if (!handle->valid()) return;
    auto position = std::lower_bound(members.begin(), members.end(), handle, std::less<>());
    if (position != members.end() && *position == handle) return;
    members.insert(position, handle);

    constexpr uint32_t anyContext = HEntity::active | HEntity::standby | HEntity::spawned;
    if (!(handle->flags() & anyContext) && state >= MembersExist) {
        handle->setFlag(HEntity::standby, true);
        if (handle->has(HEntity::wanted)) handle->setActive(0);
    }
    if (state == MembersEnabled && !handle->has(HEntity::active) &&
        !handle->has(HEntity::spawned)) {
        handle->setFlag(HEntity::active, true);
        handle->setFlag(HEntity::standby, false);
        handle->startRunning();
    }
}

void EntityCtx::removeMember(HEntity* handle) {
    auto position = std::lower_bound(members.begin(), members.end(), handle, std::less<>());
    if (position != members.end() && *position == handle) members.erase(position);
}

void EntityCtx::applySelections(HEntity& handle) const {
    const StageTypeRecord* record = findStageType(handle.type()->name);
    if (!record)
        throw Base::Errors::Simple(Base::formatString("%s: no record of type \"%s\"",
                                                      stageFileName("_entity.bin").c_str(),
                                                      handle.type()->name.c_str()));
    try {
        handle.applyStateEntries(record->selections);
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple(stageFileName("_entity.bin") + ": " + error.message());
    }
}

void EntityCtx::applyPendingStates() {
    for (HEntity* handle : snapshot())
        if (isMember(handle) && handle->entity() && handle->pendingState())
            handle->applyPendingState();
}

void EntityCtx::createMembers() {
    state = MembersExist;
    constexpr uint32_t anyContext = HEntity::active | HEntity::standby | HEntity::spawned;
    for (HEntity* handle : snapshot())
        if (isMember(handle) && handle->has(HEntity::typed) && !(handle->flags() & anyContext))
            applySelections(*handle);
    for (HEntity* handle : snapshot()) {
        if (!isMember(handle)) continue;
        bool hadContext = handle->flags() & (HEntity::active | HEntity::standby);
        handle->setFlag(HEntity::standby, true);
        if (!hadContext && handle->has(HEntity::wanted)) handle->setActive(0);
    }
    applyPendingStates();
}

void EntityCtx::activateMembers() {
    state = MembersEnabled;
    for (HEntity* handle : snapshot())
        if (isMember(handle) && handle->has(HEntity::typed) &&
            (handle->has(HEntity::active) || handle->has(HEntity::spawned)))
            applySelections(*handle);
    for (HEntity* handle : snapshot()) {
        if (!isMember(handle) || handle->has(HEntity::active)) continue;
        handle->setFlag(HEntity::active, true);
        handle->setFlag(HEntity::standby, false);
        handle->startRunning();
    }
    applyPendingStates();
}

void EntityCtx::deactivateMembers(const EntityCtx* next) {
    state = MembersExist;
    for (HEntity* handle : snapshot())
        if (isMember(handle) && !(next && next->isMember(handle))) handle->setContextActive(false);
}

void EntityCtx::unloadMembers(const EntityCtx* keep1, const EntityCtx* keep2) {
    state = Loaded;
    for (HEntity* handle : snapshot()) {
        if (!isMember(handle)) continue;
        bool wasLive = handle->isLive();
        if ((keep1 && keep1->isMember(handle)) || (keep2 && keep2->isMember(handle))) {
            handle->setFlag(HEntity::standby, true);
        } else {
            handle->setFlag(HEntity::active, false);
            handle->setFlag(HEntity::standby, false);
        }
        if (handle->has(HEntity::wanted) && wasLive != handle->isLive()) handle->setActive(0);
    }
}

void EntityCtx::release() {
    state = Idle;
    stageData.reset();
    stageTypes.clear();
}
