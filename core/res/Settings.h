#pragma once

#include "core/base/Streams.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// The engine's configuration: sections of keys, each key a list of tagged values, kept in byte
// order of their names. Loaded once, then only read (the loader thread reads it too), and written
// back whole at exit.
//
// Every key the engine reads has a default: after loading, a key that is missing or whose first
// value is of the wrong kind reads as its default, so readers may take the first value of those
// keys without a test. Saving still writes the file as it was loaded: a user's value is never
// replaced by a default, and defaults are written only into a file that did not exist.
class Settings {
public:
    using Keys = std::map<std::string, Base::VariantList, std::less<>>;
    using Sections = std::map<std::string, Keys, std::less<>>;

    // The process's store, loaded from "settings.bin" in the working directory on first use.
    static Settings& instance();

    // An empty store of no file, to be filled with set and written with save(path).
    Settings() = default;
    // A store of no file holding the default of every key the engine reads and the default
    // input bindings.
    static Settings defaults();
    // Loads the file at the data path. A missing file gives the defaults with their bindings, and
    // save creates it; an unreadable one gives them too, but save then leaves it as it is. Either
    // case, and every key set to its default, is reported on stderr.
    explicit Settings(std::string path);

    // The key's values; an empty list when the section or the key is absent.
    const Base::VariantList& get(std::string_view key, std::string_view section) const;
    // The name of the index-th key or section in order; empty past the end.
    std::string keyAt(std::string_view section, int32_t index) const;
    std::string sectionAt(int32_t index) const;

    // The first value of a key. A missing key or a value of another kind throws
    // Base::Errors::Simple; neither can happen for the keys that have defaults.
    int32_t getInt(std::string_view section, std::string_view key) const;
    float getFloat(std::string_view section, std::string_view key) const;
    // An integer or a truth value; an integer is true when not 0.
    bool getBool(std::string_view section, std::string_view key) const;
    std::string getString(std::string_view section, std::string_view key) const;

    // Replaces the key's values, adding the section and the key when absent; they are read and
    // saved as given. Only before the store is shared with other threads.
    void set(const std::string& section, const std::string& key, Base::VariantList values);

    // Writes the store to the file it was loaded from, unless that file was unreadable.
    void save() const;
    // Writes the store to the data path; throws Base::Errors::Simple when that fails.
    void save(const std::string& path) const;

    // The file's form. A stream that ends early, holds a bad count or goes on after the last
    // section throws Base::Errors::Simple and leaves the store as it was.
    void readSections(aistream& in);
    void writeSections(aostream& out) const;

private:
    static Keys readKeys(aistream& in);
    static void writeKeys(aostream& out, const Keys& keys);

    void applyDefaults(bool report);

    Sections sections_;  // as read: what was saved, with defaults in place of missing or bad keys
    Sections saved_;     // what save writes
    std::string path_;
    bool keepFile_ = false;  // the file could not be read: never overwrite the user's file
};
