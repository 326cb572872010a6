#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/EntityRefStreaming.h"
#include "core/base/Name.h"
#include "core/base/Object.h"
#include "core/entity/Entity.h"

#include <cstdint>
#include <memory>
#include <vector>

class EntityCtx;
class EntityMng;
struct EntitySlot;
struct EntityType;
struct StageTypeRecord;

// The persistent, counted identity of one entity. The entity object exists only while the handle
// is live; otherwise the handle keeps what the entity saved, and makes a new entity from it when
// it becomes live again.
class HEntity : public Base::Object {
    BASE_OBJECT(HEntity)
public:
    // The flag word; all bits set marks an invalid handle.
    static constexpr uint32_t slotMask = 0x007fffff;
    static constexpr uint32_t noSlot = slotMask;
    static constexpr uint32_t pendingShift = 23;
    static constexpr uint32_t pendingMask = 7u << pendingShift;
    static constexpr uint32_t spawned = 1u << 26;
    static constexpr uint32_t running = 1u << 27;
    static constexpr uint32_t typed = 1u << 28;
    static constexpr uint32_t wanted = 1u << 29;
    static constexpr uint32_t standby = 1u << 30;
    static constexpr uint32_t active = 1u << 31;
    static constexpr uint32_t invalid = 0xffffffff;

    // An invalid handle, as the class factory makes it.
    HEntity() = default;
    // Looks the name up among the entity data's types, then among the registered classes; a name
    // found in neither gives an invalid handle. A valid handle joins the manager's handle table.
    HEntity(const Base::Name& typeName, EntitySlot* slot);
    ~HEntity() override;

    // A new handle of that type in the model's slot, made by code and independent of contexts.
    // Mode bit 0 makes it wanted and activates it; bit 1 also applies its pending state.
    static Base::RCRef<HEntity> spawnLike(const Base::Name& typeName, Entity* model, int32_t mode);
    // The live entity of the handle; null when it has none.
    Base::RCRef<Entity> getEntity() const { return entity_; }
    static Base::RCRef<Entity> entityOf(Base::RCRef<HEntity> handle);

    uint32_t flags() const { return flags_; }
    bool valid() const { return flags_ != invalid; }
    bool has(uint32_t flag) const { return valid() && (flags_ & flag) == flag; }
    bool isLive() const { return has(wanted) && (flags_ & (active | standby | spawned)); }
    bool shouldRun() const { return isLive() && (flags_ & (active | spawned)); }
    int32_t pendingState() const {
        return valid() ? int32_t((flags_ & pendingMask) >> pendingShift) : 0;
    }
    Entity* entity() const { return entity_.get(); }
    bool hasSavedBlock() const { return saved_ != nullptr; }
    int32_t savedReferenceCount() const { return savedReferences_; }
    int32_t tableIndex() const { return tableIndex_; }
    const EntityType* type() const { return has(typed) ? type_ : nullptr; }
    EntitySlot* slot() const;

    // Wanted by script, by "create", or by references from live data.
    void setWanted(bool on);
    // Brings the entity in line with the live condition: makes or restores it, or saves and
    // destroys it. Mode bit 1 applies the pending state afterwards.
    void setActive(int32_t mode);
    // False when the type has no such state.
    bool applyState(const Base::Name& state);
    // Selects the values of the given selection numbers; parameters whose value key changes are
    // read again, with the parameters that depend on them, when the entity is live.
    void applyStateEntries(const std::vector<int32_t>& selections);
    void applyPendingState();
    void setContextActive(bool on);
    // Tears the handle down: the entity or its saved block goes, and the handle becomes invalid.
    void clear();

private:
    friend class EntityCtx;
    friend class EntityMng;
    struct SavedBlock;
    class SaveHooks;

    void setFlag(uint32_t flag, bool on);
    void setPendingState(int32_t state);
    // Sets running and enables the entity when it is wanted, live and not running yet.
    void startRunning();
    void activate(int32_t mode);
    void deactivate();
    void restore(Entity& entity, std::unique_ptr<SavedBlock> block);
    void applyParams(Entity& entity, int32_t mode);
    // The context the parameters come from, or null when the handle has none.
    const EntityCtx* parameterContext() const;
    void applyValue(Entity& entity, aistream& in, const EntityCtx& context,
                    const StageTypeRecord& record, int32_t valueIndex, int32_t mode) const;
    const StageTypeRecord& stageRecord(const EntityCtx& context) const;
    const Base::ClassInfo* entityClass() const;

    uint32_t flags_ = invalid;
    const EntityType* type_ = nullptr;        // typed handles
    const Base::ClassInfo* class_ = nullptr;  // handles of a registered class
    std::vector<int32_t> selection_;          // per parameter: selection number in force
    Base::RCRef<Entity> entity_;              // while live
    std::unique_ptr<SavedBlock> saved_;       // while inactive after having run
    int32_t savedReferences_ = 0;             // references to this handle inside saved blocks
    int32_t tableIndex_ = -1;
    EntityMng* manager_ = nullptr;
};

// Typed forms of the entity reference streaming.
inline void writeEntityRef(aostream& out, const Base::RCRef<HEntity>& handle) {
    writeEntityRef(out, Base::RCRef<>(handle.get()));
}
inline void readEntityRef(aistream& in, Base::RCRef<HEntity>& handle) {
    Base::RCRef<> any;
    readEntityRef(in, any);
    handle = Base::dynamicRefCast<HEntity>(any);
}
