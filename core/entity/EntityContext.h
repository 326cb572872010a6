#pragma once

#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/entity/EntitySlot.h"
#include "core/entity/StageFiles.h"
#include "core/res/ResPack.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class HEntity;

// A named group of entity handles whose pack and stage data are loaded together. Its members run
// while it is its slot's active context and exist while it is loaded.
class EntityCtx {
public:
    enum State : int32_t {
        Idle = 0,
        Requested = 1,
        Loaded = 2,
        MembersExist = 3,
        MembersEnabled = 4
    };

    Base::Name name;
    EntitySlot* slot = nullptr;
    // The hardware level's folder, then the context name.
    std::string packName;
    // Changes from Requested only under the resource manager's main lock, on either thread.
    std::atomic<int32_t> state = Idle;
    std::vector<HEntity*> members;  // by address; not counted: a torn-down handle leaves

    // Held from Loaded on.
    Base::RCRef<ResPack> pack;
    // The "_states.bin" bytes and the "_entity.bin" records.
    StageBytes stageData;
    std::vector<StageTypeRecord> stageTypes;  // by name identity
    // Why the last load failed (the context is then Idle again); empty otherwise.
    std::string loadError;

    const StageTypeRecord* findStageType(const Base::Name& type) const;
    // The context's name followed by the suffix of one of its stage files.
    std::string stageFileName(const char* suffix) const { return name.toString() + suffix; }

    // Unless it is already one of them, makes the context its slot's target standby and starts
    // loading it without waiting.
    void request();
    // When the context is its slot's target standby, makes it the target active and waits until it
    // runs; the active context becomes the target standby. Otherwise nothing.
    void finish();

    // State 1: queues the pack; the loader thread reads it and then the stage files.
    void requestLoad();
    // The completion of the pack request, on the loader thread under the main lock: keeps the
    // pack and reads the stage files (state 2), or notes why they could not be read (state 0).
    static void onPackLoaded(const std::string& packName, void* context,
                             const Base::RCRef<ResPack>& pack);
    // Back to state 0 when the pack is still requested; false otherwise.
    bool cancelRequest();

    bool isMember(const HEntity* handle) const;
    // Joins the handle, letting it exist or run as this context's state says.
    void insertMember(HEntity* handle);
    void removeMember(HEntity* handle);

    // State 3: members exist, not yet running.
    void createMembers();
    // State 4: members run.
    void activateMembers();
    // State 3 again: members not held by next stop running.
    void deactivateMembers(const EntityCtx* next);
    // State 2: members held by neither keep1 nor keep2 are saved and destroyed.
    void unloadMembers(const EntityCtx* keep1, const EntityCtx* keep2);
    // State 0: the pack and the stage data are dropped.
    void release();

private:
    IResourceMgr& resourceMgr() const { return slot->resourceMgr(); }
    // The members as they are now; a handle torn down meanwhile is skipped by the callers.
    std::vector<HEntity*> snapshot() const { return members; }
    void applySelections(HEntity& handle) const;
    void applyPendingStates();

    // The stage files' path without their suffixes, fixed when the load is requested.
    std::string stagePath_;
};
