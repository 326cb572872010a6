/*
 * Checks the deletion of objects held as plain pointers in a map, over a half-open range of
 * entries; the objects log their names as they die, which shows the order.
 */
#include "core/base/MapValues.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> deleted;

struct Value {
    virtual ~Value() = default;
};

struct Named : Value {
    explicit Named(std::string name) : name(std::move(name)) {}
    ~Named() override { deleted.push_back(name); }
    std::string name;
};

}  // namespace

TEST(MapValues, DeletesARangeInKeyOrderAndLeavesTheEntries) {
    deleted.clear();
    std::map<std::string, Value*> values = {
        {"c", new Named("c")}, {"a", new Named("a")}, {"b", nullptr}, {"d", new Named("d")}};

    // The range ends before "d", which stays alive. The null under "b" adds nothing to the log.
    EXPECT_FALSE(deleteMapValues(values.begin(), values.find("d"), false));
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(values.size(), 4u);

    EXPECT_TRUE(deleteMapValues(values.find("d"), values.end(), true));
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "c", "d"}));
    // Clearing frees the entries and not what their pointers named, so nothing is deleted twice.
    values.clear();
}
