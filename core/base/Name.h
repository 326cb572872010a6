#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Base {

// One heap block per distinct text: a 32-bit reference count followed by the text and its NUL.
// Blocks are malloc'd at exactly length + 5 bytes.
class NameEntry {
public:
    static NameEntry* create(const char* text);
    static void destroy(NameEntry* entry);
    static NameEntry* fromText(const char* text);

    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    std::atomic<int32_t>& count() { return count_; }

private:
    NameEntry() = default;
    std::atomic<int32_t> count_{0};
};
static_assert(sizeof(NameEntry) == 4);

// The process-wide table of interned texts, sorted by unsigned byte order. The shared empty entry
// lives beside the vector and is never freed while the table lives.
//
// Names are interned and released on the loader thread too, so the table has a mutex and the
// counts are atomic; the last release re-checks the count under the mutex.
class NameTable {
public:
    static NameTable& instance();

    // Finds or adds the entry; adds no reference.
    NameEntry* intern(const char* text);
    // Interns and adds one reference in one step, so no release can free the entry in between.
    NameEntry* acquire(const char* text);
    void release(NameEntry* entry);

    NameEntry* emptyEntry() const { return empty_; }
    size_t size() const;

    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

private:
    NameTable();
    ~NameTable();

    NameEntry* internLocked(const char* text);
    void erase(NameEntry* entry);

    mutable std::mutex mutex_;
    std::vector<NameEntry*> entries_;
    NameEntry* empty_;
};

// A counted handle to an interned text. Equal names are the same entry, so comparison is one
// pointer comparison; ordering is by the entry's address (identity), not alphabetical.
class Name {
public:
    Name();
    explicit Name(const char* text);
    explicit Name(const std::string& text) : Name(text.c_str()) {}
    static Name fromString(const std::string& text) { return Name(text); }

    Name(const Name& other);
    Name& operator=(const Name& other);
    ~Name();

    const char* c_str() const { return text_; }
    std::string toString() const { return text_; }
    bool empty() const { return text_[0] == '\0'; }
    uintptr_t id() const { return reinterpret_cast<uintptr_t>(text_); }
    int32_t refCount() const { return entry()->count().load(); }

    friend bool operator==(const Name& a, const Name& b) { return a.text_ == b.text_; }
    friend std::strong_ordering operator<=>(const Name& a, const Name& b) { return a.id() <=> b.id(); }

private:
    NameEntry* entry() const { return NameEntry::fromText(text_); }
    void assign(NameEntry* entry);

    const char* text_;
};

// The name of a record that is looked up by name (a parameter-tree node, a method record, a
// parameter descriptor, an entity record), as a counted copy.
template <class Record>
Name getRecordName(const Record& record) {
    return record.name;
}

}  // namespace Base
