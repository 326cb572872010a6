/*
 * Keeps a name-sorted table of material entities. A fresh database spawns them from its "list"
 * parameter in init and completes them in update; a restored one takes its entries from load, so
 * both of those steps skip it.
 */
#include "physics/MaterialDB.h"

#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <string_view>

BASE_REGISTER_CLASS(MaterialDB, "MaterialDB", Entity)

namespace {

// A name's length byte. An entry's reference adds nothing more when a restore's hook keeps the
// references beside the bytes.
constexpr int32_t minNameBytes = 1;

}  // namespace

Base::RCRef<Base::Object> MaterialDB::clone() const {
    Base::RCRef<MaterialDB> copy(new MaterialDB);
    // Copies the references: both databases then share the same material entities.
    copy->entries_ = entries_;
    return copy;
}

void MaterialDB::sortEntries() {
    std::ranges::sort(entries_, {}, &Entry::name);
}

void MaterialDB::load(aistream& in) {
    int32_t count = readInt32(in);
    // The count comes from the stream, so it is checked before it sizes the vector.
    checkCountFits(in, count, minNameBytes, "materials");
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (Entry& entry : entries) {
        entry.name = readName(in);
        readEntityRef(in, entry.material);
    }
    // Reading into a local vector leaves the old entries whole if a read throws halfway.
    entries_ = std::move(entries);
    sortEntries();
}

void MaterialDB::save(aostream& out) {
    writeInt32(out, int32_t(entries_.size()));
    for (const Entry& entry : entries_) {
        writeString(out, entry.name.c_str());
        writeEntityRef(out, entry.material);
    }
}

void MaterialDB::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    if (std::string_view(parameter.c_str()) != "list" || reason == Restored) return;
    int32_t count = readInt32(in);
    checkCountFits(in, count, minNameBytes, "material names");
    std::vector<Base::Name> names(static_cast<size_t>(count));
    // All names are read before the old entries go and anything is spawned. A name listed twice
    // gets two entries.
    for (Base::Name& name : names) name = readName(in);
    entries_.clear();
    entries_.reserve(names.size());
    for (const Base::Name& name : names) {
        Base::RCRef<HEntity> material = HEntity::spawnLike(Base::Name("Material"), this, 0);
        // A name without a state of its own leaves the material's parameters empty.
        material->applyState(name);
        material->setWanted(true);
        material->setActive(0);
        entries_.push_back({name, material});
    }
    sortEntries();
}

void MaterialDB::update(int32_t reason) {
    if (reason == Restored) return;
    // Works on the entities to which init gave their states, so it must follow init.
    for (const Entry& entry : entries_) entry.material->applyPendingState();
}
