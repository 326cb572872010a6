#pragma once

#include "core/base/Name.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HEntity;
struct EntitySlot;

// Where one value key of a type lies in a context's stage data.
struct StageKeyOffset {
    int32_t key;
    int32_t offset;
};

// A type's record in a context's stage data: the context's selections for it, and the offsets of
// its values, in ascending key order.
struct StageTypeRecord {
    Base::Name name;
    std::vector<int32_t> selections;
    std::vector<StageKeyOffset> keyOffsets;

    const StageKeyOffset* findKey(int32_t key) const;
};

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
    std::string packName;
    int32_t state = Idle;
    std::vector<HEntity*> members;  // by address; not counted: a torn-down handle leaves

    // The "_states.bin" bytes and the "_entity.bin" records, filled by the stage loader.
    std::shared_ptr<const std::vector<uint8_t>> stageData;
    std::vector<StageTypeRecord> stageTypes;  // by name identity

    const StageTypeRecord* findStageType(const Base::Name& type) const;
    // The context's name followed by the suffix of one of its stage files.
    std::string stageFileName(const char* suffix) const { return name.toString() + suffix; }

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
    // State 0: the stage data is dropped.
    void release();

private:
    // The members as they are now; a handle torn down meanwhile is skipped by the callers.
    std::vector<HEntity*> snapshot() const { return members; }
    void applySelections(HEntity& handle) const;
    void applyPendingStates();
};

// A part of the world that holds at most two contexts: an active one and a standby one.
struct EntitySlot {
    bool busy = false;
    EntityCtx* active = nullptr;
    EntityCtx* standby = nullptr;
    EntityCtx* targetActive = nullptr;
    EntityCtx* targetStandby = nullptr;
    Base::Name name;
};

// Moves slots towards their target contexts: requests packs, reads stage files and switches the
// contexts' members. True when the slot has reached its targets.
class StageStreaming {
public:
    virtual ~StageStreaming() = default;
    virtual bool updateSlot(EntitySlot& slot, bool wait) = 0;
};
