/*
 * Carries a context through its states: requestLoad queues the pack, onPackLoaded stores the data
 * on the loader thread, createMembers and activateMembers bring the handles up, and
 * deactivateMembers, unloadMembers and release go back down. request and finish only set the
 * slot's targets and leave the steps to its update. The member list stays sorted by address for
 * binary search. Passes over it walk a snapshot and test isMember again, because a call on one
 * handle may remove others.
 */
#include "core/entity/EntityContext.h"

#include "core/base/Errors.h"
#include "core/entity/EntityType.h"
#include "core/entity/HEntity.h"
#include "core/res/IResourceMgr.h"
#include "core/res/Settings.h"

#include <algorithm>
#include <functional>

// Needs stageTypes sorted by the same name order. The pointer leads into that vector, so it is
// good only until release or the next load.
const StageTypeRecord* EntityCtx::findStageType(const Base::Name& type) const {
    auto position = std::lower_bound(
        stageTypes.begin(), stageTypes.end(), type,
        [](const StageTypeRecord& record, const Base::Name& value) { return record.name < value; });
    return position != stageTypes.end() && position->name == type ? &*position : nullptr;
}

void EntityCtx::request() {
    if (!slot || slot->targetStandby == this || slot->targetActive == this) return;
    slot->targetStandby = this;
    slot->update(false);
}

void EntityCtx::finish() {
    if (!slot || slot->targetStandby != this) return;
    // The old active context must be saved first: with A active and B standby, finishing B leaves
    // B active and A standby.
    slot->targetStandby = slot->targetActive;
    slot->targetActive = this;
    slot->update(true);
}

void EntityCtx::requestLoad() {
    const Settings& settings = Settings::instance();
    stagePath_ = settings.getString("system", "resourcePath") + "\\bin\\" + name.toString();
    loadError.clear();
    // Path, error and state are set before the request is queued, because the loader thread may
    // complete it at once; a later write here could overwrite Loaded.
    state = Requested;
    resourceMgr().requestPack(packName, &EntityCtx::onPackLoaded, this,
                              settings.getBool("system", "compressPack"));
}

void EntityCtx::onPackLoaded(const std::string&, void* context, const Base::RCRef<ResPack>& pack) {
    auto& self = *static_cast<EntityCtx*>(context);
    try {
        // Read into a local first, so a failure leaves the pack and stage data untouched.
        StageFiles files = readStageFiles(self.resourceMgr(), self.stagePath_);
        self.pack = pack;
        self.stageData = std::move(files.data);
        self.stageTypes = std::move(files.types);
        // Set last, so a thread that sees Loaded finds the pack and stage data in place. The
        // failure path likewise stores loadError before going Idle.
        self.state = Loaded;
    } catch (const std::exception& error) {
        self.loadError = Base::formatString("Context \"%s\": %s", self.name.c_str(), error.what());
        self.state = Idle;
    }
}

bool EntityCtx::cancelRequest() {
    // Only the loader thread moves a context on from Requested, and only contexts of slots are
    // ever requested.
    if (!slot || state != Requested) return false;
    IResourceMgr& resources = resourceMgr();
    resources.lock(packName);
    // Tested again under the lock, since the loader may have finished the pack between the first
    // test and the lock.
    if (state != Requested) {
        resources.unlock(packName);
        return false;
    }
    resources.cancelPack(packName);  // gives the lock back
    state = Idle;
    return true;
}

bool EntityCtx::isMember(const HEntity* handle) const {
    return std::binary_search(members.begin(), members.end(), handle, std::less<>());
}

void EntityCtx::insertMember(HEntity* handle) {
    // An invalid handle never leaves a member list, so it never joins one.
    if (!handle->valid()) return;
    auto position = std::lower_bound(members.begin(), members.end(), handle, std::less<>());
    // A handle that is already a member returns here, before its flags are touched.
    if (position != members.end() && *position == handle) return;
    members.insert(position, handle);

    constexpr uint32_t anyContext = HEntity::active | HEntity::standby | HEntity::spawned;
    // A handle that no context holds passes through standby first, as in createMembers; if this
    // context is running, the next block then takes it on to active.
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
    // Typed members need a record in the stage data, even one without selections; a missing one
    // ends the whole pass with an exception.
    if (!record)
        throw Base::Errors::Simple(Base::formatString("%s: no record of type \"%s\"",
                                                      stageFileName("_entity.bin").c_str(),
                                                      handle.type()->name.c_str()));
    try {
        handle.applyStateEntries(record->selections);
    } catch (const Base::Errors::Unknown& error) {
        // Rethrown with the stage file's name in front, so the message tells which data holds the
        // unknown entry.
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
    // Selections go to all new members in a pass of their own, before the first is made to exist.
    // Handles already active, standby or spawned keep their present states.
    for (HEntity* handle : snapshot())
        if (isMember(handle) && handle->has(HEntity::typed) && !(handle->flags() & anyContext))
            applySelections(*handle);
    for (HEntity* handle : snapshot()) {
        if (!isMember(handle)) continue;
        // Read before the standby flag is set below; afterwards every member would seem to have
        // had a context, and none would be activated.
        bool hadContext = handle->flags() & (HEntity::active | HEntity::standby);
        handle->setFlag(HEntity::standby, true);
        if (!hadContext && handle->has(HEntity::wanted)) handle->setActive(0);
    }
    applyPendingStates();
}

void EntityCtx::activateMembers() {
    state = MembersEnabled;
    // createMembers passes over active and spawned handles, so this context's selections reach
    // them here, before further members start.
    for (HEntity* handle : snapshot())
        if (isMember(handle) && handle->has(HEntity::typed) &&
            (handle->has(HEntity::active) || handle->has(HEntity::spawned)))
            applySelections(*handle);
    for (HEntity* handle : snapshot()) {
        // A member already active, such as one shared with the previous context, is not started a
        // second time.
        if (!isMember(handle) || handle->has(HEntity::active)) continue;
        handle->setFlag(HEntity::active, true);
        handle->setFlag(HEntity::standby, false);
        handle->startRunning();
    }
    applyPendingStates();
}

void EntityCtx::deactivateMembers(const EntityCtx* next) {
    state = MembersExist;
    // Members shared with next run on without a stop and restart; a null next stops them all.
    for (HEntity* handle : snapshot())
        if (isMember(handle) && !(next && next->isMember(handle))) handle->setContextActive(false);
}

void EntityCtx::unloadMembers(const EntityCtx* keep1, const EntityCtx* keep2) {
    state = Loaded;
    for (HEntity* handle : snapshot()) {
        if (!isMember(handle)) continue;
        // Liveness is taken before the flags change, so that setActive is called only for wanted
        // handles whose liveness really changed.
        bool wasLive = handle->isLive();
        if ((keep1 && keep1->isMember(handle)) || (keep2 && keep2->isMember(handle))) {
            // Held by a kept context: the handle stays in standby, and its active flag is left as
            // it is.
            handle->setFlag(HEntity::standby, true);
        } else {
            handle->setFlag(HEntity::active, false);
            handle->setFlag(HEntity::standby, false);
        }
        if (handle->has(HEntity::wanted) && wasLive != handle->isLive()) handle->setActive(0);
    }
}

// The member list is left alone, so the context can be requested again. Members should have been
// unloaded before, since no handle is touched here.
void EntityCtx::release() {
    state = Idle;
    pack = nullptr;
    loadError.clear();
    stageData.reset();
    stageTypes.clear();
}
