#include "platform/ProcessFigures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Platform {

int64_t residentBytes() {
    // The second field of statm: resident pages.
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * int64_t(sysconf(_SC_PAGESIZE));
}

int64_t openFileCount() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/self/fd", error);
    if (error) return 0;
    int64_t count = 0;
    for (auto entry = entries; entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        if (error) return 0;
        ++count;
    }
    // Listing the folder holds one descriptor of its own.
    return count - 1;
}

}  // namespace Platform
