/*
 * Moves a slot's pair of contexts towards its target pair by two moves: load puts a context in the
 * standby place, and switchToStandby swaps the two places. A context therefore becomes active only
 * by way of standby. Without wait, update returns false after a request and picks up from the
 * current pair at the next call.
 */
#include "core/entity/EntitySlot.h"

#include "core/base/Errors.h"
#include "core/entity/EntityContext.h"
#include "core/res/ResourceMgr.h"

IResourceMgr& EntitySlot::resourceMgr() const {
    return resources ? *resources : ResourceMgr::instance();
}

bool EntitySlot::update(bool wait) {
    if (active == targetActive && standby == targetStandby) {
        busy = false;
        return true;
    }
    busy = true;

    if ((!active && !standby) || (!targetActive && !targetStandby)) {
        if (!load(targetActive, wait) || !switchToStandby(wait) || !load(targetStandby, wait))
            return false;
        busy = false;
        return true;
    }
    // Neither place leads on directly. From (X, B) to (A, B), switching gives (B, X), the branch
    // below loads A for (B, A) and switches to (A, B), so B stays loaded throughout.
    if (active != targetActive && active != targetStandby && standby != targetActive) {
        bool done = standby == targetStandby ? switchToStandby(wait) : load(targetActive, wait);
        if (!done) return false;
    }
    if (active == targetStandby) {
        if (standby != targetActive && !load(targetActive, wait)) return false;
        if (!switchToStandby(wait)) return false;
        busy = false;
        return true;
    }
    if (standby == targetActive && !switchToStandby(wait)) return false;
    if (active == targetActive && !load(targetStandby, wait)) return false;
    busy = false;
    return true;
}

bool EntitySlot::load(EntityCtx* context, bool wait) {
    if (EntityCtx* previous = standby) {
        if (!previous->cancelRequest()) {
            if (previous->state >= EntityCtx::MembersExist) previous->unloadMembers(context, active);
            previous->release();
        }
    }
    standby = context;
    if (!context) return true;
    context->requestLoad();
    // The standby place is already changed, so the next update goes on to the switch instead of
    // requesting again.
    if (!wait) return false;
    requestDone(*context, true);
    return true;
}

bool EntitySlot::switchToStandby(bool wait) {
    EntityCtx* old = active;
    EntityCtx* next = standby;
    // While the members switch, their parameters come from the standby context.
    active = nullptr;
    if (next && next->state < EntityCtx::MembersExist) {
        if (!requestDone(*next, wait)) {
            active = old;
            return false;
        }
        // A finished request may still have failed; this call then throws, so createMembers runs
        // only on a loaded pack.
        if (next->state != EntityCtx::Loaded) dropFailedStandby(old);
        next->createMembers();
    }
    if (old) old->deactivateMembers(next);
    if (next) next->activateMembers();
    active = next;
    standby = old;
    return true;
}

bool EntitySlot::requestDone(EntityCtx& context, bool wait) {
    IResourceMgr& resources = resourceMgr();
    resources.lock(context.packName);
    // The state is read under the pack's lock. True means only that the request is over, not that
    // it succeeded.
    if (context.state != EntityCtx::Requested) {
        resources.unlock(context.packName);
        return true;
    }
    if (!wait) {
        resources.unlock(context.packName);
        return false;
    }
    resources.waitAll(context.packName);  // gives the lock back first
    return true;
}

void EntitySlot::dropFailedStandby(EntityCtx* previousActive) {
    EntityCtx& failed = *standby;
    std::string error = !failed.loadError.empty()
                            ? failed.loadError
                            : Base::formatString("Context \"%s\": its pack was not loaded",
                                                 failed.name.c_str());
    failed.release();
    // The targets change along with the pair, so the next update finds the slot settled instead of
    // requesting the failed context again.
    active = targetActive = previousActive;
    standby = targetStandby = nullptr;
    busy = false;
    throw Base::Errors::Simple(error);
}
