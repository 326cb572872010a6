#pragma once

#include "core/base/Variant.h"
#include "core/res/Settings.h"
#include "formats/EntityDataWriter.h"
#include "formats/TechniqueWriter.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <string>

// Points "system"/"resourcePath" at a fresh folder holding bin/entity.bin with the given entity
// data and an empty technique library, and back at the previous folder afterwards.
class ResourceFolder {
public:
    explicit ResourceFolder(const Formats::EntityDataDesc& data = {})
        : previous_(Settings::instance().getString("system", "resourcePath")) {
        std::filesystem::create_directories(folder_ / "bin");
        Formats::saveEntityData(folder_ / "bin/entity.bin", data);
        std::filesystem::create_directories(folder_ / "bin/PC");
        Formats::saveTechniqueLibrary(folder_ / "bin/PC/tech.bin", {});
        setResourcePath(folder_ / "");
    }
    ~ResourceFolder() { setResourcePath(previous_); }
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    std::string operator/(const std::string& name) const { return folder_ / name; }

private:
    static void setResourcePath(const std::string& path) {
        Base::VariantList values(1);
        values[0].setString(path);
        Settings::instance().set("system", "resourcePath", values);
    }

    TempFolder folder_;
    std::string previous_;
};
