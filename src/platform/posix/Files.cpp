// Whole-file reading and replacing over POSIX files.
#include "platform/Files.h"

#include "platform/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace tk {

namespace {

// A descriptor closed on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// A new file under a name nobody else chose: opened exclusively (O_EXCL never opens a name
// that exists, link included), and removed again unless kept.
class TemporaryFile {
public:
    TemporaryFile(const std::string& beside, mode_t mode) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            std::string name = FreshTemporaryName(beside);
            fd_ = ::open(name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
            if (fd_ >= 0)
                name_ = std::move(name);
            else if (errno != EEXIST)
                break;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    // The file now lives under another name: nothing to remove.
    void kept() { name_.clear(); }

private:
    int fd_ = -1;
    std::string name_;
};

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool FileExists(const std::string& fileName) {
    struct stat status;
    return !fileName.empty() && ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool ReadRegularFile(const std::string& fileName, std::size_t limit, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
    const Descriptor fd(
        ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return false;
    struct stat status;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uintmax_t>(status.st_size) > limit)
        return false;
    std::string read;
    read.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    // A file that grows meanwhile is still cut at the bound: one byte over it says so.
    while (read.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - read.size());
        const ssize_t n = ::read(fd.get(), buffer, want);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        read.append(buffer, static_cast<std::size_t>(n));
    }
    if (read.size() > limit)
        return false;
    bytes = std::move(read);
    return true;
}

void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
    // The old file's permissions and owner go to the new one, so a private log stays private.
    // Without an old regular file, the new one gets the usual mode (the umask applies).
    struct stat old;
    const bool hadOld = ::lstat(fileName.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Private until its mode is set, so nobody can open it meanwhile and read what follows.
    TemporaryFile temporary(fileName, hadOld ? 0600 : 0644);
    if (temporary.fd() < 0)
        throw EFCreateError("Impossible de créer le fichier " + fileName);
    if (!WriteAll(temporary.fd(), bytes))
        throw EWriteError("Erreur d'écriture dans le flux");
    if (hadOld) {
        struct stat now;
        const bool sameOwner = ::fstat(temporary.fd(), &now) == 0 && now.st_uid == old.st_uid &&
                               now.st_gid == old.st_gid;
        // Only root can give a file away; anyone else's new file stays theirs.
        if (!sameOwner && ::geteuid() == 0 && ::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0)
            throw EFCreateError("Impossible de créer le fichier " + fileName);
        if (::fchmod(temporary.fd(), old.st_mode & 0777) != 0)
            throw EFCreateError("Impossible de créer le fichier " + fileName);
    }
    // The new content must be on the disk before it replaces the old.
    if (::fsync(temporary.fd()) != 0 || !temporary.close())
        throw EWriteError("Erreur d'écriture dans le flux");
    if (std::rename(temporary.name().c_str(), fileName.c_str()) != 0)
        throw EFCreateError("Impossible de créer le fichier " + fileName);
    temporary.kept();
}

} // namespace tk
