/*
 * Puts the engine's stream interface over file-layer records: input streams share a counted
 * ResFile, while an output stream owns its record.
 */
#include "core/res/FileStreams.h"

#include "core/res/ResFile.h"
#include "core/res/ResourceMgr.h"

// Defined here, where ResFile is a complete type; the header only declares it.
aifstream::aifstream() = default;
aifstream::~aifstream() = default;

bool aifstream::open(const std::string& name, uint32_t mode) {
    return open(ResourceMgr::instance().getFile(name, mode));
}

bool aifstream::open(Base::RCRef<ResFile> file) {
    file_ = std::move(file);
    // A file that did not open is dropped, so a null test is enough in the other methods.
    if (file_ && !file_->isOpen()) file_.reset();
    return bool(file_);
}

int32_t aifstream::read(void* buffer, int32_t count) {
    // A negative count would turn into a huge one in the unsigned cast.
    if (!file_ || count <= 0) return 0;
    return int32_t(file_->file().read(buffer, uint32_t(count)));
}

int32_t aifstream::tell() const {
    return file_ ? file_->file().position : 0;
}

int32_t aifstream::size() const {
    return file_ ? file_->file().size : 0;
}

aofstream::aofstream(const std::string& name, uint32_t mode) {
    openFile(file_, name, mode | modeWrite);
}

bool aofstream::close() {
    if (!file_.file) return false;
    return file_.close();
}

int32_t aofstream::write(const void* buffer, int32_t count) {
    if (!file_.file || count <= 0) return 0;
    auto taken = int32_t(std::fwrite(buffer, 1, size_t(count), file_.file));
    file_.position += taken;
    return taken;
}
