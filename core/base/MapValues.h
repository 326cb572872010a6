#pragma once

// Deletes the values of a range of a map from keys to owning pointers of polymorphic objects, in
// key order, through their virtual destructors; null values are skipped. The entries stay in the
// map with their pointers dangling: the caller clears or erases them. Returns the flag it is given.
template <class Iterator>
bool deleteMapValues(Iterator first, Iterator last, bool flag) {
    for (; first != last; ++first) delete first->second;
    return flag;
}
