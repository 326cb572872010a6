/*
 * Keeps a locator's named values in a table sorted by key text, which lookups search by halving.
 * The table is filled from a stream as a whole, and saving writes it back in sorted order, not in
 * the order it was read.
 */
#include "scene/Locator.h"

#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <cstring>

BASE_REGISTER_CLASS(Node::ILocator, "Node::ILocator", Node::ITransform)
BASE_REGISTER_CLASS(Node::Locator, "Locator", Node::ILocator)

namespace Node {

namespace {

// Keys in text order, so that the table's order does not change from run to run.
bool keyBefore(const Locator::Parameter& entry, const Base::Name& key) {
    return std::strcmp(entry.first.c_str(), key.c_str()) < 0;
}

}  // namespace

const Base::Variant& Locator::getParameter(const Base::Name& key) const {
    // One shared empty value serves unknown keys, so the returned reference is valid even on a
    // miss.
    static const Base::Variant none;
    // Works only while the table is sorted by the same strcmp order that readTable uses.
    auto place = std::lower_bound(parameters_.begin(), parameters_.end(), key, keyBefore);
    return place != parameters_.end() && place->first == key ? place->second : none;
}

void Locator::readTable(aistream& in) {
    int32_t count = readInt32(in);
    // A name's length byte and a value's tag at least.
    checkCountFits(in, count, 2, "locator parameters");
    std::vector<Parameter> table(static_cast<size_t>(count));
    for (Parameter& entry : table) {
        entry.first = readName(in);
        readValue(in, entry.second);
    }
    // A stable sort keeps equal keys in stream order, so getParameter finds the one read first.
    std::stable_sort(table.begin(), table.end(), [](const Parameter& a, const Parameter& b) {
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    // The old table stays in place until the new one is read and sorted.
    parameters_ = std::move(table);
}

void Locator::readScenePayload(aistream& in, const Base::Name&) {
    readTable(in);
}

void Locator::destroy() {
    Transform::destroy();
    parameters_.clear();
}

void Locator::load(aistream& in) {
    Transform::load(in);
    readTable(in);
}

void Locator::save(aostream& out) {
    Transform::save(out);
    writeInt32(out, int32_t(parameters_.size()));
    for (const Parameter& entry : parameters_) {
        writeString(out, entry.first.c_str());
        writeValue(out, entry.second);
    }
}

}  // namespace Node
