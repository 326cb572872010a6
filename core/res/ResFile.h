#pragma once

#include "core/res/FileLayer.h"
#include "core/res/Resource.h"

#include <string_view>

// A file opened through the file layer.
class ResFile : public Resource {
    BASE_OBJECT(ResFile)
public:
    ResFile() : Resource(resFile) {}
    ResFile(std::string_view name, uint32_t mode) : Resource(resFile) {
        opened_ = openFile(file_, name, mode);
    }

    // Another reader of the same memory copy, at the start. Null for a file without a memory
    // copy, whose stream cannot be shared.
    Base::RCRef<ResFile> openAgain() const;
    // As openAgain, at this file's position.
    Base::RCRef<Base::Object> clone() const override;

    bool isOpen() const { return opened_; }
    AFILE& file() { return file_; }
    const AFILE& file() const { return file_; }

private:
    AFILE file_;
    bool opened_ = false;
};
