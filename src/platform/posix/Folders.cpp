// The log's folder over POSIX: reached one component at a time with O_NOFOLLOW, made where
// missing with mkdirat, refused unless it is the effective user's alone; files then read,
// replaced and locked through its descriptor.
#include "platform/Folders.h"

#include "platform/SysUtils.h"
#include "platform/posix/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tk {

struct TFolder::TImpl {
    posix::Descriptor folder;
    bool locked = false;
};

TFolder::TFolder() = default;
TFolder::TFolder(TFolder&& other) noexcept = default;
TFolder& TFolder::operator=(TFolder&& other) noexcept = default;
TFolder::~TFolder() = default;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A missing folder: not a failure when nothing is to be made.
struct Missing {};

struct Refused {
    const char* kind;
    int code;
};

// Opens `folder` from the top ("/" or the working folder), one component at a time, never
// through a link; missing components are made for the owner alone when `create` is set.
posix::Descriptor OpenComponents(const std::string& folder, bool create) {
    posix::Descriptor at(::open(!folder.empty() && folder[0] == '/' ? "/" : ".", kFolderFlags));
    if (!at)
        throw Refused{"ouverture du dossier", errno};
    std::size_t begin = 0;
    while (begin < folder.size()) {
        std::size_t end = folder.find('/', begin);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty() || part == ".")
            continue;
        int fd = ::openat(at.get(), part.c_str(), kFolderFlags);
        if (fd < 0 && errno == ENOENT) {
            if (!create)
                throw Missing{};
            // 0700 as the XDG base directory rules ask for folders they make; mkdirat never
            // follows a link at the name it makes, and the reopen refuses one put there since.
            if (::mkdirat(at.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
                throw Refused{"création du dossier", errno};
            fd = ::openat(at.get(), part.c_str(), kFolderFlags);
        }
        if (fd < 0) {
            const int error = errno;
            struct stat status;
            if (::fstatat(at.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(status.st_mode))
                    throw Refused{"lien dans le chemin", ELOOP};
                // A file where a folder should be: no log yet; making one will say no.
                if (!create && !S_ISDIR(status.st_mode))
                    throw Missing{};
                if (!S_ISDIR(status.st_mode))
                    throw Refused{"pas un dossier", ENOTDIR};
            }
            throw Refused{"ouverture du dossier", error};
        }
        at = posix::Descriptor(fd);
    }
    return at;
}

} // namespace

TFolder TFolder::OfFile(const std::string& fileName, bool create) {
    TFolder result;
    result.path_ = ExtractFilePath(fileName);
    auto fail = [&](const char* kind, int code) -> TFolder {
        if (create)
            throw EFCreateError("Impossible de créer le fichier " + fileName, kind, code);
        throw EFOpenError("Impossible d'ouvrir le fichier " + fileName, kind, code);
    };
    posix::Descriptor folder;
    try {
        folder = OpenComponents(result.path_, create);
    } catch (const Missing&) {
        return result;
    } catch (const Refused& refused) {
        return fail(refused.kind, refused.code);
    }
    // Another user, or anyone who may write in it, could put what they like under the log's
    // names, or move the log away, while an elevated run writes there.
    struct stat status;
    if (::fstat(folder.get(), &status) != 0)
        return fail("état du dossier", errno);
    if (status.st_uid != ::geteuid())
        return fail("dossier d'un autre utilisateur", 0);
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return fail("dossier modifiable par d'autres", 0);
    result.impl_ = std::make_unique<TImpl>();
    result.impl_->folder = std::move(folder);
    return result;
}

bool TFolder::Holds(const std::string& name) const {
    struct stat status;
    return impl_ != nullptr &&
           ::fstatat(impl_->folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISDIR(status.st_mode);
}

std::string TFolder::ReadWhole(const std::string& name, std::size_t limit) const {
    std::string bytes;
    TFileFailure failure{"dossier non ouvert", 0};
    if (impl_ == nullptr ||
        !posix::ReadRegularFileAt(impl_->folder.get(), name, limit, bytes, &failure))
        throw EFOpenError("Impossible d'ouvrir le fichier " + path_ + name, failure.kind,
                          failure.code);
    return bytes;
}

void TFolder::ReplaceContents(const std::string& name, std::string_view bytes) const {
    if (impl_ == nullptr)
        throw EFCreateError("Impossible de créer le fichier " + path_ + name, "dossier non ouvert");
    posix::ReplaceFileContentsAt(impl_->folder.get(), name, path_ + name, bytes);
}

TFolder::TLock TFolder::TryLock(const std::string&) {
    if (impl_ == nullptr)
        return TLock::Unavailable;
    if (impl_->locked)
        return TLock::Held;
    // Each instance opened the folder itself, so their flocks exclude one another.
    int result;
    do
        result = ::flock(impl_->folder.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    impl_->locked = result == 0;
    if (impl_->locked)
        return TLock::Held;
    return errno == EWOULDBLOCK ? TLock::Busy : TLock::Unavailable;
}

void TFolder::Unlock() {
    if (impl_ != nullptr && impl_->locked) {
        ::flock(impl_->folder.get(), LOCK_UN);
        impl_->locked = false;
    }
}

} // namespace tk
