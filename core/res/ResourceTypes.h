#pragma once

#include "core/res/Resource.h"

#include <map>
#include <memory>
#include <string>

// The resource kinds whose contents belong to the subsystems above the core. Each holds what its
// loader (ResourceLoaders.h) made; the contents are shared, so a clone can outlive its original.

class IGEO;
class GeoSrv;
class IMAGE;
class NuboFont;
class AFNSERV;
class ANIMATION;

// A mesh: the geometry, shared by the instances of one mesh name, and this instance's service.
class ResGeo : public Resource {
    BASE_OBJECT(ResGeo)
public:
    ResGeo() : Resource(resGeometry) {}
    Base::RCRef<Base::Object> clone() const override;

    std::shared_ptr<IGEO> geometry;
    std::shared_ptr<GeoSrv> service;
};

class ResImage : public Resource {
    BASE_OBJECT(ResImage)
public:
    ResImage() : Resource(resImage) {}
    Base::RCRef<Base::Object> clone() const override;

    std::shared_ptr<IMAGE> image;
};

class ResFont : public Resource {
    BASE_OBJECT(ResFont)
public:
    ResFont() : Resource(resFont) {}
    Base::RCRef<Base::Object> clone() const override;

    std::shared_ptr<NuboFont> font;
    std::shared_ptr<AFNSERV> service;
};

// Sounds are loaded by the sound system itself; this only carries an object for it.
class ResSound : public Resource {
    BASE_OBJECT(ResSound)
public:
    ResSound() : Resource(resSound) {}
    Base::RCRef<Base::Object> clone() const override;

    std::shared_ptr<void> object;
};

// A particle system (a counted object of the scene subsystem).
class ResParticle : public Resource {
    BASE_OBJECT(ResParticle)
public:
    ResParticle() : Resource(resParticle) {}
    Base::RCRef<Base::Object> clone() const override;

    Base::RCRef<Base::RCObject> system;
};

// Defines of a technique, in byte order of their names.
using TechDefines = std::map<std::string, std::string>;

// A technique read with its defines (a counted object of the renderer); users get instances.
class ResTech : public Resource {
    BASE_OBJECT(ResTech)
public:
    explicit ResTech(Base::RCRef<Base::RCObject> technique)
        : Resource(resTechnique), technique(std::move(technique)) {}

    Base::RCRef<Base::RCObject> technique;
};

// Animations are handed out as copies, one per user.
class ResAnim : public Resource {
protected:
    ResAnim() : Resource(resAnimation) {}
};

class ResAnimR : public ResAnim {
    BASE_OBJECT(ResAnimR)
public:
    explicit ResAnimR(std::shared_ptr<ANIMATION> animation) : animation(std::move(animation)) {}

    std::shared_ptr<ANIMATION> animation;
};

// A movie as a texture that follows the playing time. This base plays nothing: it is what a movie
// that cannot be opened gives; the video subsystem supplies the one that plays.
class ResVideo : public Resource {
    BASE_OBJECT(ResVideo)
public:
    ResVideo() : Resource(resVideo) {}
    Base::RCRef<Base::Object> clone() const override;

    // The frame due now as a counted texture, or null.
    virtual Base::RCRef<Base::RCObject> getFrame() { return nullptr; }
    virtual void restart(float) {}
    virtual void setPlaying(bool) {}
    virtual bool isPlaying() const { return false; }
    virtual void setLoop(bool) {}
};
