#pragma once

#include "core/base/Name.h"

class EntityCtx;
class IResourceMgr;

// A part of the world that holds at most two contexts: an active one, whose members run, and a
// standby one, being loaded or kept from before. It moves towards its target pair step by step.
struct EntitySlot {
    bool busy = false;
    EntityCtx* active = nullptr;
    EntityCtx* standby = nullptr;
    EntityCtx* targetActive = nullptr;
    EntityCtx* targetStandby = nullptr;
    Base::Name name;
    IResourceMgr* resources = nullptr;  // null: the process's resource manager

    // One move towards the target pair; true when the slot has reached it. Without wait, a step
    // that needs a pack still being loaded returns false and the slot stays busy. A context whose
    // pack or stage files failed to load throws Base::Errors::Simple naming it and its file; the
    // slot then keeps its active context and drops the failed one from both pairs.
    bool update(bool wait);
    // Replaces the standby context by the given one (may be null) and requests its pack.
    bool load(EntityCtx* context, bool wait);
    // Makes the standby context active and the active one standby.
    bool switchToStandby(bool wait);

    IResourceMgr& resourceMgr() const;

private:
    // Whether the context's pack request has completed, waiting for it when asked to.
    bool requestDone(EntityCtx& context, bool wait);
    [[noreturn]] void dropFailedStandby(EntityCtx* previousActive);
};
