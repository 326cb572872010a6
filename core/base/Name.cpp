/*
 * Interns texts so that equal names share one counted block, and keeps each Name as a pointer to
 * that block's text. Constructing a Name from text searches the table under its mutex, while
 * copying one just raises the count. References are given back through release, which takes the
 * block out of the table and frees it with the last one.
 */
#include "core/base/Name.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Base {

namespace {

bool textLess(const NameEntry* entry, const char* text) {
    return std::strcmp(entry->text(), text) < 0;  // strcmp compares as unsigned char
}

}  // namespace

NameEntry* NameEntry::create(const char* text) {
    size_t length = std::strlen(text);
    // Four bytes of count plus the NUL: "abc" takes 8 bytes. The count starts at 0, so the caller
    // adds the first reference.
    void* block = std::malloc(length + 5);
    if (!block) throw std::bad_alloc();
    auto* entry = new (block) NameEntry;
    std::memcpy(const_cast<char*>(entry->text()), text, length + 1);
    return entry;
}

void NameEntry::destroy(NameEntry* entry) {
    entry->~NameEntry();
    std::free(entry);
}

NameEntry* NameEntry::fromText(const char* text) {
    // Steps back over the count, so text must be a pointer that text() returned, not merely an
    // equal string.
    return reinterpret_cast<NameEntry*>(const_cast<char*>(text)) - 1;
}

NameTable& NameTable::instance() {
    // Built inside the constructor of the first Name, so a static Name finishes construction after
    // the table and is destroyed before it.
    static NameTable table;
    return table;
}

NameTable::NameTable() : empty_(NameEntry::create("")) {}

NameTable::~NameTable() {
    for (NameEntry* entry : entries_) NameEntry::destroy(entry);
    NameEntry::destroy(empty_);
}

NameEntry* NameTable::internLocked(const char* text) {
    // The empty text never enters the vector, so size() does not count it.
    if (text[0] == '\0') return empty_;
    auto position = std::lower_bound(entries_.begin(), entries_.end(), text, textLess);
    if (position != entries_.end() && std::strcmp((*position)->text(), text) == 0) return *position;
    // The search stopped where the new text belongs, so inserting there keeps the vector sorted.
    return *entries_.insert(position, NameEntry::create(text));
}

NameEntry* NameTable::intern(const char* text) {
    std::lock_guard lock(mutex_);
    return internLocked(text);
}

NameEntry* NameTable::acquire(const char* text) {
    std::lock_guard lock(mutex_);
    NameEntry* entry = internLocked(text);
    entry->count().fetch_add(1);
    return entry;
}

void NameTable::release(NameEntry* entry) {
    // Common case: not the last reference, a decrement without the lock.
    int32_t count = entry->count().load();
    while (count > 1) {
        // A failed exchange reloads count, so the loop checks again that this is not the last
        // reference.
        if (entry->count().compare_exchange_weak(count, count - 1)) return;
    }
    // Possibly the last reference: decide under the lock, where no one can acquire the entry.
    std::lock_guard lock(mutex_);
    if (entry->count().fetch_sub(1) == 1 && entry != empty_) {
        // Must come before destroy, because erase finds the slot by comparing the entry's text.
        erase(entry);
        NameEntry::destroy(entry);
    }
}

void NameTable::erase(NameEntry* entry) {
    auto range = std::equal_range(entries_.begin(), entries_.end(), entry,
                                  [](const NameEntry* a, const NameEntry* b) {
                                      return std::strcmp(a->text(), b->text()) < 0;
                                  });
    entries_.erase(range.first, range.second);
}

size_t NameTable::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// Holds a counted reference to the shared empty entry, so text_ is never null.
Name::Name() : Name("") {}

Name::Name(const char* text) : text_(NameTable::instance().acquire(text)->text()) {}

Name::Name(const Name& other) : text_(other.text_) {
    // Needs no lock: other holds a reference, so the entry cannot be freed meanwhile.
    entry()->count().fetch_add(1);
}

Name& Name::operator=(const Name& other) {
    assign(other.entry());
    return *this;
}

Name::~Name() {
    NameTable::instance().release(entry());
}

void Name::assign(NameEntry* newEntry) {
    if (newEntry == entry()) return;
    newEntry->count().fetch_add(1);
    NameTable::instance().release(entry());
    text_ = newEntry->text();
}

}  // namespace Base
