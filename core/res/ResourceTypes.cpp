/*
 * Registers the resource classes under their names and gives the copyable kinds their clones,
 * which are new objects sharing the original's contents.
 */
#include "core/res/ResourceTypes.h"

BASE_REGISTER_CLASS(ResGeo, "ResGeo", Resource)
BASE_REGISTER_CLASS(ResImage, "ResImage", Resource)
BASE_REGISTER_CLASS(ResFont, "ResFont", Resource)
BASE_REGISTER_CLASS(ResSound, "ResSound", Resource)
BASE_REGISTER_CLASS(ResParticle, "ResParticle", Resource)
BASE_REGISTER_CLASS(ResTech, "ResTech", Resource)
BASE_REGISTER_CLASS(ResAnimR, "ResAnim", Resource)
BASE_REGISTER_CLASS(ResVideo, "ResVideo", Resource)

namespace {

// The copy constructor copies the pointers, not what they point to, so a change to the contents
// shows in both.
template <class T>
Base::RCRef<T> copyOf(const T& original) {
    return Base::RCRef<T>(new T(original));
}

}  // namespace

Base::RCRef<Base::Object> ResGeo::clone() const {
    return copyOf(*this);
}

Base::RCRef<Base::Object> ResImage::clone() const {
    return copyOf(*this);
}

Base::RCRef<Base::Object> ResFont::clone() const {
    return copyOf(*this);
}

Base::RCRef<Base::Object> ResSound::clone() const {
    return copyOf(*this);
}

Base::RCRef<Base::Object> ResParticle::clone() const {
    return copyOf(*this);
}

// A fresh object is enough, as this base class holds no movie.
Base::RCRef<Base::Object> ResVideo::clone() const {
    return Base::RCRef<ResVideo>(new ResVideo);
}
