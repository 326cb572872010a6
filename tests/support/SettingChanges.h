#pragma once

#include "core/base/Variant.h"
#include "core/res/Settings.h"

#include <string>
#include <vector>

// Settings changed for one test, put back when it ends.
class SettingChanges {
public:
    SettingChanges() = default;
    SettingChanges(const SettingChanges&) = delete;
    SettingChanges& operator=(const SettingChanges&) = delete;
    ~SettingChanges() { restore(); }

    // The setting's value until restore.
    void set(const std::string& section, const std::string& key, Base::Variant value) {
        saved.push_back({section, key, settings.get(key, section)});
        settings.set(section, key, Base::VariantList{std::move(value)});
    }

    // Last change first: a setting changed twice gets its first value back.
    void restore() {
        for (auto change = saved.rbegin(); change != saved.rend(); ++change)
            settings.set(change->section, change->key, change->values);
        saved.clear();
    }

private:
    struct Saved {
        std::string section, key;
        Base::VariantList values;
    };
    Settings& settings = Settings::instance();
    std::vector<Saved> saved;
};
