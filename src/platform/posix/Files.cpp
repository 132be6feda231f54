// Whole-file reading and replacing over POSIX files, relative to an open folder.
#include "platform/posix/Files.h"

#include "platform/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tk {

namespace posix {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// A new file under a name nobody else chose, in the folder `dirfd`: opened exclusively
// (O_EXCL never opens a name that exists, link included), and removed again unless kept.
class TemporaryFile {
public:
    TemporaryFile(int dirfd, const std::string& beside, mode_t mode) : dirfd_(dirfd) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            std::string name = FreshTemporaryName(beside);
            fd_ = ::openat(dirfd, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
            error_ = fd_ < 0 ? errno : 0;
            if (fd_ >= 0)
                name_ = std::move(name);
            else if (error_ != EEXIST)
                break;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty())
            ::unlinkat(dirfd_, name_.c_str(), 0);
    }
    int fd() const { return fd_; }
    int error() const { return error_; }
    const std::string& name() const { return name_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    // The file now lives under another name: nothing to remove.
    void kept() { name_.clear(); }

private:
    int dirfd_;
    int fd_ = -1;
    int error_ = 0;
    std::string name_;
};

// errno of a failed write; ENOSPC for one that wrote nothing without saying why.
int WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

bool Failed(TFileFailure* failure, const char* kind, int code) {
    if (failure != nullptr)
        *failure = {kind, code};
    return false;
}

} // namespace

bool ReadRegularFileAt(int dirfd, const std::string& name, std::size_t limit, std::string& bytes,
                       TFileFailure* failure) {
    bytes.clear();
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
    const Descriptor fd(
        ::openat(dirfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return Failed(failure, "ouverture du fichier", errno);
    struct stat status;
    if (::fstat(fd.get(), &status) != 0)
        return Failed(failure, "état du fichier", errno);
    if (!S_ISREG(status.st_mode))
        return Failed(failure, "pas un fichier ordinaire", 0);
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limit)
        return Failed(failure, "fichier trop grand", 0);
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
            return Failed(failure, "lecture du fichier", errno);
        }
        read.append(buffer, static_cast<std::size_t>(n));
    }
    if (read.size() > limit)
        return Failed(failure, "fichier trop grand", 0);
    bytes = std::move(read);
    return true;
}

void ReplaceFileContentsAt(int dirfd, const std::string& name, const std::string& shownName,
                           std::string_view bytes) {
    const std::string cannotCreate = "Impossible de créer le fichier " + shownName;
    const char* const writeFailed = "Erreur d'écriture dans le flux";
    // The old file's permissions and owner go to the new one, so a private log stays private.
    // Without an old regular file, the new one gets the usual mode (the umask applies).
    struct stat old;
    const bool hadOld =
        ::fstatat(dirfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // Private until its mode is set, so nobody can open it meanwhile and read what follows.
    TemporaryFile temporary(dirfd, name, hadOld ? 0600 : 0644);
    if (temporary.fd() < 0)
        throw EFCreateError(cannotCreate, "création du fichier temporaire", temporary.error());
    if (const int error = WriteAll(temporary.fd(), bytes))
        throw EWriteError(writeFailed, "écriture du fichier", error);
    if (hadOld) {
        struct stat now;
        const bool sameOwner = ::fstat(temporary.fd(), &now) == 0 && now.st_uid == old.st_uid &&
                               now.st_gid == old.st_gid;
        // Only root can give a file away; anyone else's new file stays theirs.
        if (!sameOwner && ::geteuid() == 0 && ::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0)
            throw EFCreateError(cannotCreate, "propriétaire du fichier", errno);
        if (::fchmod(temporary.fd(), old.st_mode & 0777) != 0)
            throw EFCreateError(cannotCreate, "droits du fichier", errno);
    }
    // The new content must be on the disk before it replaces the old.
    if (::fsync(temporary.fd()) != 0 || !temporary.close())
        throw EWriteError(writeFailed, "écriture du fichier", errno);
    if (::renameat(dirfd, temporary.name().c_str(), dirfd, name.c_str()) != 0)
        throw EFCreateError(cannotCreate, "remplacement du fichier", errno);
    temporary.kept();
}

} // namespace posix

bool FileExists(const std::string& fileName) {
    struct stat status;
    return !fileName.empty() && ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool ReadRegularFile(const std::string& fileName, std::size_t limit, std::string& bytes,
                     TFileFailure* failure) {
    return posix::ReadRegularFileAt(AT_FDCWD, fileName, limit, bytes, failure);
}

void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
    posix::ReplaceFileContentsAt(AT_FDCWD, fileName, fileName, bytes);
}

} // namespace tk
