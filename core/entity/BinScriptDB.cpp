/*
 * Reads the "data" parameter into a list of named trees ordered by name, and clones that list. Any
 * other parameter returns before the stream is touched.
 */
#include "core/entity/BinScriptDB.h"

#include "core/base/StreamEncoders.h"

#include <algorithm>

BASE_REGISTER_CLASS(BinScriptDB, "BinScriptDB", Entity)

namespace {

// A name's length byte, the tree's two counts, the root's name length byte and flag word.
constexpr int32_t minEntryBytes = 1 + 8 + 1 + 4;

}  // namespace

Base::RCRef<Base::Object> BinScriptDB::clone() const {
    Base::RCRef<BinScriptDB> copy(new BinScriptDB);
    copy->entries_ = entries_;
    return copy;
}

void BinScriptDB::init(aistream& in, const Base::Name& parameter, int32_t) {
    if (std::string_view(parameter.c_str()) != "data") return;
    int32_t count = readInt32(in);
    // Checked before reserve, so a corrupt count cannot ask for a huge allocation; an entry takes
    // at least 14 bytes.
    checkCountFits(in, count, minEntryBytes, "parameter trees");
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        Entry entry{readName(in), Base::RCRef<ParamTree>(new ParamTree)};
        entry.object->read(in);
        entries.push_back(std::move(entry));
    }
    std::ranges::sort(entries, {}, &Entry::name);
    // Replaced only after the whole list has been read, so an exception on the way keeps the old
    // entries.
    entries_ = std::move(entries);
}
