/*
 * Matches the presence of an entity object to the handle's flag word. setActive compares the live
 * condition with entity_ and calls activate or deactivate on a mismatch. activate builds the
 * object, reads its parameters from the stage data of the slot's context, then starts it or loads
 * the saved block; deactivate saves and destroys the object and keeps the block. References inside
 * blocks are counted in savedReferences_, so a handle held by nothing but saved data can be
 * switched off, and on again when it is read back.
 */
#include "core/entity/HEntity.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "core/entity/EntityType.h"

#include <numeric>

BASE_REGISTER_CLASS(HEntity, "HEntity", void)

using Base::formatString;
using Base::Errors::Simple;

// What an entity saved when its handle went out of use, with the handles it referred to.
struct HEntity::SavedBlock {
    // In the order save wrote them; a null reference takes a place too, because restore pairs them
    // by position.
    std::vector<Base::RCRef<HEntity>> references;
    std::vector<uint8_t> bytes;  // what save wrote, then its length as an int32
    size_t nextReference = 0;    // the next place the storing or restoring pass uses

    // References nobody read back no longer count as saved ones.
    ~SavedBlock() {
        for (const Base::RCRef<HEntity>& reference : references)
            if (reference) --reference->savedReferences_;
    }
};

// The hook frames of one save or restore pass. References inside a saved block are kept as
// counted handles beside the bytes, so nothing is written for them into the byte stream.
class HEntity::SaveHooks {
public:
    // Installs the hook for the lifetime of the frame and puts the previous one back after.
    class Frame {
    public:
        // Frames nest: restoring one entity can activate another, whose own frame then covers its
        // block until the outer one is put back.
        Frame(Base::EntityRefHook::Reader read, Base::EntityRefHook::Writer write, void* context)
            : previous_(Base::installEntityRefHook({read, write, left, context})) {}
        ~Frame() { Base::installEntityRefHook(previous_); }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        Base::EntityRefHook previous_;
    };

    static void count(aostream&, const Base::RCRef<>&, void* context) {
        ++*static_cast<int32_t*>(context);
    }

    static void store(aostream&, const Base::RCRef<>& reference, void* context) {
        auto& block = *static_cast<SavedBlock*>(context);
        if (block.nextReference >= block.references.size())
            throw Simple("An entity saved more references than it counted");
        HEntity* target = toHandle(reference);
        // Counted here besides the reference count that the block's own handle adds, so the two
        // are equal when saved blocks are the sole holders.
        if (target) ++target->savedReferences_;
        block.references[block.nextReference++] = target;
    }

    static int64_t left(const void* context) {
        const auto& block = *static_cast<const SavedBlock*>(context);
        return int64_t(block.references.size() - block.nextReference);
    }

    // A reference beyond what the block holds reads as null.
    static void restore(aistream&, Base::RCRef<>& reference, void* context) {
        auto& block = *static_cast<SavedBlock*>(context);
        if (block.nextReference >= block.references.size()) {
            reference = nullptr;
            return;
        }
        Base::RCRef<HEntity> target = std::move(block.references[block.nextReference++]);
        if (target) {
            // The moved reference still counts in refCount, hence the comparison with the count
            // before the decrement: 2 and 2 means saved blocks alone held the handle, 3 and 2 that
            // something else does as well.
            int32_t previous = target->savedReferences_--;
            // Referred to only from saved data until now: it is wanted again.
            if (target->refCount() == previous) {
                // Activation follows when this call made the target live; mode 3 also applies its
                // pending state.
                bool wasLive = target->isLive();
                target->setFlag(wanted, true);
                if (!wasLive && target->isLive()) target->setActive(3);
            }
        }
        reference = Base::RCRef<>(target.get());
    }

private:
    static HEntity* toHandle(const Base::RCRef<>& reference) {
        if (!reference) return nullptr;
        auto* handle = dynamic_cast<HEntity*>(reference.get());
        if (!handle) throw Simple("An entity saved a reference to an object that is not a handle");
        return handle;
    }
};

// A type of the entity data wins over a registered class of the same name. If neither is found,
// flags_ keeps its invalid value and the handle is not added to the manager.
HEntity::HEntity(const Base::Name& typeName, EntitySlot* slot) {
    EntityMng* manager = EntityMng::instance();
    if (!manager)
        throw Simple(
            formatString("No entity manager to make a handle of \"%s\"", typeName.c_str()));
    uint32_t slotIndex = manager->slotIndex(slot);
    if (const EntityType* type = manager->findType(typeName)) {
        type_ = type;
        flags_ = slotIndex | typed;
        // Parameter p starts with selection p, which is value entry p + 1: three parameters begin
        // at entries 1, 2 and 3.
        selection_.resize(type->parameters.size());
        std::iota(selection_.begin(), selection_.end(), 0);
    } else if (const Base::ClassInfo* info = Base::ClassRegistry::instance().find(typeName)) {
        class_ = info;
        flags_ = slotIndex;
    } else {
        return;
    }
    manager_ = manager;
    manager->addHandle(this);
}

HEntity::~HEntity() {
    clear();
}

Base::RCRef<HEntity> HEntity::spawnLike(const Base::Name& typeName, Entity* model, int32_t mode) {
    HEntity* modelHandle = model ? model->handle() : nullptr;
    Base::RCRef<HEntity> handle(new HEntity(typeName, modelHandle ? modelHandle->slot() : nullptr));
    if (!handle->valid()) return handle;
    // The spawned flag stands in for a context flag in isLive, so wanted is then enough to go
    // live.
    handle->setFlag(spawned, true);
    if (mode & 1) {
        handle->setFlag(wanted, true);
        handle->setActive(mode);
    }
    return handle;
}

Base::RCRef<Entity> HEntity::entityOf(Base::RCRef<HEntity> handle) {
    return handle ? handle->getEntity() : nullptr;
}

EntitySlot* HEntity::slot() const {
    return valid() && manager_ ? manager_->slotAt(flags_ & slotMask) : nullptr;
}

// An invalid handle has all bits set, so clearing one would make it look valid; hence the early
// return.
void HEntity::setFlag(uint32_t flag, bool on) {
    if (!valid()) return;
    flags_ = on ? flags_ | flag : flags_ & ~flag;
}

// Three bits hold the state, so 0 to 7 fit and higher bits are cut off: 5 is kept as 5, 9 becomes
// 1.
void HEntity::setPendingState(int32_t state) {
    if (!valid()) return;
    flags_ = (flags_ & ~pendingMask) | ((uint32_t(state) << pendingShift) & pendingMask);
}

void HEntity::setWanted(bool on) {
    setFlag(wanted, on);
}

const Base::ClassInfo* HEntity::entityClass() const {
    return has(typed) ? type_->entityClass : class_;
}

// Nothing happens when the entity already matches the live condition, so a repeated call changes
// nothing.
void HEntity::setActive(int32_t mode) {
    if (!valid()) return;
    if (isLive() && !entity_)
        activate(mode);
    else if (!isLive() && entity_)
        deactivate();
}

void HEntity::activate(int32_t mode) {
    const Base::ClassInfo* info = entityClass();
    if (!info) throw Simple(formatString("Entity type \"%s\" has no class", type_->name.c_str()));
    Base::RCRef<Entity> entity = Base::dynamicRefCast<Entity>(info->createInstance());
    if (!entity)
        throw Simple(formatString("\"%s\" cannot be made as an entity", info->name().c_str()));
    entity->setHandle(this);
    entity->create();

    // The block is used up whether or not the restore succeeds. entity_ is set before any data is
    // read, so a saved reference leading back to this handle finds it occupied and does not
    // activate it again.
    std::unique_ptr<SavedBlock> block = std::move(saved_);
    entity_ = entity;
    try {
        if (block) {
            applyParams(*entity, Entity::Restored);
            restore(*entity, std::move(block));
            setPendingState(pendingState() | Entity::Restored);
        } else {
            applyParams(*entity, Entity::Fresh);
            entity->start(0);
            setPendingState(pendingState() | Entity::Fresh);
        }
    } catch (...) {
        // The handle stays consistent: not wanted, and without an entity.
        entity_.reset();
        setFlag(wanted, false);
        entity->destroy();
        entity->setHandle(nullptr);
        throw;
    }
    // Without bit 1 the pending state stays in the flags until applyPendingState is called.
    if (mode & 2) applyPendingState();
}

// Owns the block, so its unread references are given back on return or throw. The frame is a local
// and goes first, which keeps the hook from pointing at a freed block.
void HEntity::restore(Entity& entity, std::unique_ptr<SavedBlock> block) {
    SaveHooks::Frame frame(SaveHooks::restore, nullptr, block.get());
    aimstream in(block->bytes.data(), int32_t(block->bytes.size()));
    entity.load(in);
    // Steps over the length word that deactivate put after the saved bytes; the value is not used.
    readInt32(in);
}

// Saves twice: once to measure bytes and references, once into a block of that size. Both runs of
// save must produce the same amount; an extra reference in the second throws.
void HEntity::deactivate() {
    Base::RCRef<Entity> entity = entity_;
    if (has(running)) {
        entity->disable();
        setFlag(running, false);
    }

    int32_t referenceCount = 0;
    aocstream counter;
    {
        SaveHooks::Frame frame(nullptr, SaveHooks::count, &referenceCount);
        entity->save(counter);
    }
    auto block = std::make_unique<SavedBlock>();
    // 20 saved bytes give a block of 24, whose last four hold the number 20.
    block->bytes.resize(size_t(counter.tell()) + 4);
    block->references.resize(size_t(referenceCount));
    {
        SaveHooks::Frame frame(nullptr, SaveHooks::store, block.get());
        aomstream out(block->bytes.data(), int32_t(block->bytes.size()));
        entity->save(out);
        writeInt32(out, out.tell());
    }
    block->nextReference = 0;  // the restore reads the references from the start

    entity->destroy();
    entity->setHandle(nullptr);
    entity_.reset();
    entity.reset();
    saved_ = std::move(block);

    // A handle now referred to only from saved blocks is no longer wanted. Checked once the
    // entity's own references are gone, so a reference held during the save does not count.
    for (const Base::RCRef<HEntity>& reference : saved_->references) {
        // With refCount 2 and savedReferences_ 2 the entity is switched off, which runs this same
        // method on that handle and can spread along a chain of references.
        if (reference && reference->entity_ &&
            reference->refCount() == reference->savedReferences_) {
            reference->setFlag(wanted, false);
            reference->setActive(0);
        }
    }
}

// Active and spawned handles read from the slot's active context when there is one; otherwise the
// standby context is used, which may be null.
const EntityCtx* HEntity::parameterContext() const {
    const EntitySlot* home = slot();
    if (!home) return nullptr;
    if (home->active && (has(active) || has(spawned))) return home->active;
    return home->standby;
}

const StageTypeRecord& HEntity::stageRecord(const EntityCtx& context) const {
    const StageTypeRecord* record = context.findStageType(type_->name);
    if (!record)
        throw Simple(formatString("%s: no record of type \"%s\"",
                                  context.stageFileName("_entity.bin").c_str(),
                                  type_->name.c_str()));
    return *record;
}

namespace {

aimstream stageStream(const EntityCtx& context) {
    static const std::vector<uint8_t> empty;
    const std::vector<uint8_t>& data = context.stageData ? *context.stageData : empty;
    return aimstream(data.data(), int32_t(data.size()));
}

}  // namespace

// Goes from value entry to key and from key to offset, then hands init the stream placed there.
// Values can come in any order, because the stream is placed anew for each.
void HEntity::applyValue(Entity& entity, aistream& in, const EntityCtx& context,
                         const StageTypeRecord& record, int32_t valueIndex, int32_t mode) const {
    static const Base::Name dyn("dyn");
    const EntityValueEntry& value = type_->values[size_t(valueIndex)];
    const StageKeyOffset* place = record.findKey(value.key);
    if (!place)
        throw Simple(formatString("%s: type \"%s\" has no value under key %d",
                                  context.stageFileName("_entity.bin").c_str(), type_->name.c_str(),
                                  value.key));
    if (place->offset < 0 || place->offset > in.size())
        throw Simple(
            formatString("%s: value key %d of type \"%s\" lies at byte %d, outside its %d bytes",
                         context.stageFileName("_states.bin").c_str(), value.key,
                         type_->name.c_str(), place->offset, in.size()));
    in.seek(place->offset);
    entity.init(in, value.parameter < 0 ? dyn : type_->parameters[size_t(value.parameter)], mode);
}

void HEntity::applyParams(Entity& entity, int32_t mode) {
    if (!has(typed)) return;
    // Without a slot or a context there is nothing to take parameters from.
    const EntityCtx* context = parameterContext();
    if (!context) return;
    const StageTypeRecord& record = stageRecord(*context);
    aimstream in = stageStream(*context);
    // Selections are counted from the entry after the first, hence the + 1. Entry 0 is read last
    // and for a fresh entity alone; a restored one loads its saved bytes instead.
    for (int32_t selected : selection_)
        applyValue(entity, in, *context, record, selected + 1, mode);
    if (mode == Entity::Fresh && !type_->values.empty())
        applyValue(entity, in, *context, record, 0, mode);
}

bool HEntity::applyState(const Base::Name& state) {
    const EntityState* found = has(typed) ? type_->findState(state) : nullptr;
    if (!found) return false;
    // A state with first 4 and end 7 gives the selections 4, 5 and 6.
    std::vector<int32_t> selections(size_t(found->end - found->first));
    std::iota(selections.begin(), selections.end(), found->first);
    applyStateEntries(selections);
    return true;
}

void HEntity::applyStateEntries(const std::vector<int32_t>& selections) {
    if (!has(typed)) return;
    const std::vector<EntityValueEntry>& values = type_->values;
    std::vector<uint8_t> changed(selection_.size(), 0);
    bool anyChanged = false;
    for (int32_t selected : selections) {
        // With five value entries the valid selections are 0 to 3, since entry 0 cannot be
        // selected.
        if (selected < 0 || size_t(selected) + 1 >= values.size())
            throw Simple(
                formatString("Type \"%s\" has no selection %d", type_->name.c_str(), selected));
        int32_t parameter = values[size_t(selected) + 1].parameter;
        if (parameter < 0) continue;  // a main data block belongs to no parameter
        // Keys decide, not selection numbers: two selections with one key share the same stage
        // bytes. The new selection is recorded even without an entity, and the next activation
        // reads it.
        int32_t oldKey = values[size_t(selection_[size_t(parameter)]) + 1].key;
        selection_[size_t(parameter)] = selected;
        if (oldKey != values[size_t(selected) + 1].key) {
            changed[size_t(parameter)] = 1;
            anyChanged = true;
        }
    }
    if (!anyChanged || !entity_) return;
    const EntityCtx* context = parameterContext();
    if (!context) return;
    const StageTypeRecord& record = stageRecord(*context);
    aimstream in = stageStream(*context);
    // Widened after all direct changes are marked, so a dependent parameter is read once even if
    // several of its sources changed.
    type_->widenDependencies(changed);
    Base::RCRef<Entity> entity = entity_;
    for (size_t p = 0; p < changed.size(); ++p)
        if (changed[p])
            applyValue(*entity, in, *context, record, selection_[p] + 1, Entity::StateSwitched);
    setPendingState(pendingState() | Entity::StateSwitched);
}

void HEntity::applyPendingState() {
    if (!entity_) return;
    Base::RCRef<Entity> entity = entity_;
    if (int32_t state = pendingState()) {
        // Cleared before update, so a state raised during the call is not lost.
        setPendingState(0);
        entity->update(state);
    }
    if (shouldRun()) startRunning();
}

void HEntity::setContextActive(bool on) {
    // Switching off a handle that was not active ends here as well, without setting standby.
    if (!valid() || has(active) == on) return;
    setFlag(active, on);
    setFlag(standby, !on);
    if (on) {
        startRunning();
    } else if (has(running) && entity_) {
        Base::RCRef<Entity> entity = entity_;
        entity->disable();
        setFlag(running, false);
    }
}

void HEntity::startRunning() {
    if (!has(wanted) || has(running) || !entity_) return;
    // Set before enable, so a nested call during it returns at once.
    setFlag(running, true);
    Base::RCRef<Entity> entity = entity_;
    entity->enable();
}

void HEntity::clear() {
    if (!valid()) return;
    selection_.clear();
    // entity_ is emptied first, so calls back from disable or destroy find no entity here. The
    // flags turn invalid later, since the running test needs them.
    if (Base::RCRef<Entity> entity = std::move(entity_)) {
        if (has(running)) entity->disable();
        entity->destroy();
        entity->setHandle(nullptr);
    }
    saved_.reset();
    flags_ = invalid;
    if (EntityMng* manager = std::exchange(manager_, nullptr)) manager->forgetHandle(this);
}
