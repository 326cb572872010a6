#pragma once

#include "core/base/Variant.h"
#include "formats/EntityDataWriter.h"
#include "formats/TechniqueWriter.h"
#include "support/SettingChanges.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <string>

// Points "system"/"resourcePath" at a fresh folder holding bin/entity.bin with the given entity
// data and an empty technique library, and back at the previous folder afterwards.
class ResourceFolder {
public:
    explicit ResourceFolder(const Formats::EntityDataDesc& data = {}) {
        std::filesystem::create_directories(folder_ / "bin");
        Formats::saveEntityData(folder_ / "bin/entity.bin", data);
        std::filesystem::create_directories(folder_ / "bin/PC");
        Formats::saveTechniqueLibrary(folder_ / "bin/PC/tech.bin", {});
        settings_.set("system", "resourcePath", Base::stringValue(folder_ / ""));
    }
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    std::string operator/(const std::string& name) const { return folder_ / name; }

private:
    TempFolder folder_;
    SettingChanges settings_;
};
