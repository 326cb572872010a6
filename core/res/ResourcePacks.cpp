// Reading packs: one pass over the entries, each a header of tagged values (its cache key) and
// the files its loader opens, which the file layer takes from the pack.
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceKeys.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"

using ResourceKeys::isText;
using ResourceKeys::textAt;

namespace {

const Base::Variant& valueAt(const Base::VariantList& header, size_t index, uint32_t tag,
                             const char* what) {
    if (index >= header.size() || header[index].tag() != tag)
        throw Base::Errors::Simple(Base::formatString("The header lacks %s", what));
    return header[index];
}

std::string textValueAt(const Base::VariantList& header, size_t index, const char* what) {
    if (index >= header.size() || !isText(header[index]))
        throw Base::Errors::Simple(Base::formatString("The header lacks %s", what));
    return textAt(header, index);
}

template <class Loader>
const Loader& requireLoader(const Loader& loader, const char* kind) {
    if (!loader)
        throw Base::Errors::Simple(Base::formatString("No loader of %s is registered", kind));
    return loader;
}

}  // namespace

void ResourceMgr::useConfiguredRate() {
    if (rate_.load() != 0) return;
    float rate = givenRate_ != 0 ? givenRate_ : Settings::instance().getFloat("system", "mbPerSec");
    rate_.store(rate);
    setMbPerSec(rate);
}

Base::RCRef<ResPack> ResourceMgr::loadPack(const std::string& packName, bool compressed) {
    useConfiguredRate();
    Base::RCRef<ResPack> pack(new ResPack(this));
    const std::string path = "PC\\" + packName + ".pak";
    aifstream in;
    try {
        if (!in.open(getFile(path, compressed ? modeRead | modeAsync | modeCompressed
                                              : modeRead | modeAsync))) {
            Base::writeDiagnostic("Pack \"" + path + "\" cannot be opened: read as empty");
            return pack;
        }
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple("Pack \"" + path + "\": " + error.what());
    }

    std::vector<CacheEntry> entries;
    while (in.tell() < in.size() - 1) {
        if (readingCancelled()) break;
        Base::VariantList header;
        Base::RCRef<Resource> resource;
        try {
            readValueVector(in, header);
            resource = createPackEntry(header, entries);
        } catch (const Base::Errors::Unknown& error) {
            std::string name = textAt(header, 1);
            throw Base::Errors::Simple(Base::formatString(
                "Pack \"%s\", entry %zu%s%s%s: %s", path.c_str(), entries.size() + 1,
                name.empty() ? "" : " \"", name.c_str(), name.empty() ? "" : "\"", error.what()));
        }
        pack->append(resource);
        entries.push_back({resource, header});
        addToCache(entries.back());
    }
    return pack;
}

Base::RCRef<Resource> ResourceMgr::createPackEntry(const Base::VariantList& header,
                                                   const std::vector<CacheEntry>& entriesSoFar) {
    const ResourceLoaders& loaders = ResourceLoaders::instance();
    const int32_t type = valueAt(header, 0, Base::Variant::Int, "its type").asInt();
    const std::string name = textValueAt(header, 1, "its name");
    switch (type) {
        case resFile: {
            auto mode = uint32_t(valueAt(header, 2, Base::Variant::Int, "the open mode").asInt());
            // Without a memory copy the file's bytes would stay in the pack under the next header.
            if (!(mode & modeInMemory))
                throw Base::Errors::Simple("A file in a pack must be opened into memory");
            // A writing mode would open a file on disk at a path the pack names.
            if (mode & modeWrite)
                throw Base::Errors::Simple("A file in a pack is only read, never written");
            return Base::RCRef<Resource>(new ResFile(name, mode));
        }
        case resGeometry: {
            ResourceLoaders::GeoNames names{name, textValueAt(header, 2, "the instance name"),
                                            textValueAt(header, 3, "the textures folder"),
                                            textValueAt(header, 4, "the colour name")};
            const auto& load = requireLoader(loaders.loadGeometry, "geometry");
            const ResGeo* sharedWith = nullptr;
            for (const CacheEntry& entry : entriesSoFar) {
                if (entry.key[0].asInt() == resGeometry && textAt(entry.key, 1) == name) {
                    sharedWith = static_cast<const ResGeo*>(entry.resource.get());
                    break;
                }
            }
            Base::RCRef<ResGeo> geometry(new ResGeo);
            load(names, sharedWith, *geometry);
            return geometry;
        }
        case resImage: {
            int32_t flags = valueAt(header, 2, Base::Variant::Int, "the image flags").asInt();
            Base::RCRef<ResImage> image(new ResImage);
            image->image = requireLoader(loaders.loadImage, "images")(name, flags);
            return image;
        }
        case resFont: {
            bool flag = valueAt(header, 2, Base::Variant::Bool, "the font flag").asBool();
            Base::RCRef<ResFont> font(new ResFont);
            requireLoader(loaders.loadFont, "fonts")(name, flag, *font);
            return font;
        }
        case resParticle: {
            Base::RCRef<ResParticle> particle(new ResParticle);
            particle->system = requireLoader(loaders.loadParticleSystem, "particle systems")(name);
            return particle;
        }
        case resTechnique: {
            TechDefines defines;
            for (size_t k = 1; 2 * k < header.size(); ++k)
                defines[textValueAt(header, 2 * k, "a define")] =
                    textValueAt(header, 2 * k + 1, "a define's value");
            const auto& load = requireLoader(loaders.loadTechnique, "techniques");
            return Base::RCRef<Resource>(new ResTech(load(name, defines)));
        }
        case resAnimation: {
            const auto& load = requireLoader(loaders.loadAnimation, "animations");
            return Base::RCRef<Resource>(new ResAnimR(load(name)));
        }
        default: return nullptr;
    }
}
