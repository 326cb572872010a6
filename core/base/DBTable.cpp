#include "core/base/DBTable.h"

namespace Base::DB {

// Rebuilds a table from its default row and a list of rows.
void Table::fill(const Entry& defaultRow, std::initializer_list<Entry> rows) {
    entries.clear();
    defaultEntry = defaultRow;
    for (const Entry& row : rows) entries.insert_or_assign(row.id, row);
}

}  // namespace Base::DB
