#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace Base::DB {

// One row of a table of type codes: the code, its short name and its long name.
class Entry {
public:
    Entry() = default;
    Entry(int32_t id, std::string name, std::string description)
        : id(id), name(std::move(name)), description(std::move(description)) {}
    Entry(const Entry&) = default;
    Entry(Entry&&) = default;
    Entry& operator=(const Entry&) = default;
    Entry& operator=(Entry&&) = default;
    virtual ~Entry() = default;

    int32_t id = 0;
    std::string name;
    std::string description;
};

// A table of rows keyed by their codes, with the row that stands for an unknown code.
class Table {
public:
    virtual ~Table() = default;

    // Fills the table; true when it was filled. Running it again rebuilds the same rows.
    virtual bool Init() = 0;

    std::map<int32_t, Entry> entries;
    Entry defaultEntry;

protected:
    // Empties the table, then enters the rows in order: a row whose id is already present
    // replaces it.
    void fill(const Entry& defaultRow, std::initializer_list<Entry> rows);
};

}  // namespace Base::DB
