// Whole-file reading and replacing relative to an open folder (or the working folder), shared
// by the path functions of Files.h and by TFolder.
#pragma once

#include "platform/Files.h"

#include <string>
#include <string_view>

namespace tk::posix {

// A descriptor closed on every path.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// ReadRegularFile for `name` relative to the folder `dirfd` (AT_FDCWD: the working folder).
bool ReadRegularFileAt(int dirfd, const std::string& name, std::size_t limit, std::string& bytes,
                       TFileFailure* failure);

// ReplaceFileContents for `name` relative to `dirfd`: the temporary file is made and renamed
// there. `shownName` is the name the errors give.
void ReplaceFileContentsAt(int dirfd, const std::string& name, const std::string& shownName,
                           std::string_view bytes);

} // namespace tk::posix
