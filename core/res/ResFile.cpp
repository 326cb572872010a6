/*
 * Makes further readers over one memory copy, which they share while each keeps its own position.
 */
#include "core/res/ResFile.h"

BASE_REGISTER_CLASS(ResFile, "ResFile", Resource)

Base::RCRef<ResFile> ResFile::openAgain() const {
    if (!file_.data) return nullptr;
    Base::RCRef<ResFile> copy(new ResFile);
    copy->file_.data = file_.data;
    copy->file_.size = file_.size;
    // Set by hand, since the default constructor opens nothing.
    copy->opened_ = true;
    return copy;
}

Base::RCRef<Base::Object> ResFile::clone() const {
    Base::RCRef<ResFile> copy = openAgain();
    if (copy) copy->file_.position = file_.position;
    return copy;
}
