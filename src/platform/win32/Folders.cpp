// The log's folder on Windows: its name, the missing folders made on the way, and the
// instances' lock, LockFileEx on a lock file beside the log that lasts as long as its holders.
#include "platform/Folders.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "platform/win32/Gui.h"

#include <windows.h>

namespace tk {

struct TFolder::TImpl {
    HANDLE lock = INVALID_HANDLE_VALUE;
    bool locked = false;
    ~TImpl() {
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock); // releases the lock too
    }
};

TFolder::TFolder() = default;
TFolder::TFolder(TFolder&& other) noexcept = default;
TFolder& TFolder::operator=(TFolder&& other) noexcept = default;
TFolder::~TFolder() = default;

namespace {

struct Refused {
    const char* kind;
    DWORD code;
};

std::string WithoutTrailingDelimiters(std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

// True when `folder` is a folder; with `create`, missing ones are made, the top first.
bool MakeFolders(const std::string& name, bool create) {
    const std::string folder = WithoutTrailingDelimiters(name);
    if (folder.empty() || folder.back() == ':')
        return true; // the working folder, or a drive's
    const DWORD attributes = GetFileAttributesW(gui::Widen(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw Refused{"pas un dossier", ERROR_DIRECTORY};
        return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        throw Refused{"ouverture du dossier", error};
    if (!create)
        return false;
    const std::string parent = ExtractFilePath(folder);
    // The top of a share ends the climb.
    if (!parent.empty() && parent != folder)
        MakeFolders(parent, true);
    if (!CreateDirectoryW(gui::Widen(folder).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        throw Refused{"création du dossier", GetLastError()};
    return true;
}

} // namespace

TFolder TFolder::OfFile(const std::string& fileName, bool create) {
    TFolder result;
    result.path_ = ExtractFilePath(fileName);
    try {
        if (!MakeFolders(result.path_, create))
            return result;
    } catch (const Refused& refused) {
        const int code = static_cast<int>(refused.code);
        if (create)
            throw EFCreateError("Impossible de créer le fichier " + fileName, refused.kind, code);
        throw EFOpenError("Impossible d'ouvrir le fichier " + fileName, refused.kind, code);
    }
    result.impl_ = std::make_unique<TImpl>();
    return result;
}

bool TFolder::Holds(const std::string& name) const {
    return impl_ != nullptr && FileExists(path_ + name);
}

std::string TFolder::ReadWhole(const std::string& name, std::size_t limit) const {
    return ReadWholeFile(path_ + name, limit);
}

void TFolder::ReplaceContents(const std::string& name, std::string_view bytes) const {
    ReplaceFileContents(path_ + name, bytes);
}

TFolder::TLock TFolder::TryLock(const std::string& name) {
    if (impl_ == nullptr)
        return TLock::Unavailable;
    if (impl_->locked)
        return TLock::Held;
    const std::wstring lockName = gui::Widen(path_ + name + ".lock");
    if (impl_->lock == INVALID_HANDLE_VALUE) {
        // Gone with the last handle, so nothing is left beside the log. Every instance that
        // holds it open shares that one file; once the last holder has closed it, it can no
        // longer be opened until it is gone, and the next instance makes a fresh one. A link in
        // its place is opened as itself and refused.
        const HANDLE lock = CreateFileW(
            lockName.c_str(), GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr);
        // One that exists but cannot be opened is on its way out with its last holder.
        if (lock == INVALID_HANDLE_VALUE)
            return GetFileAttributesW(lockName.c_str()) != INVALID_FILE_ATTRIBUTES
                       ? TLock::Busy
                       : TLock::Unavailable;
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(lock, &information) ||
            (information.dwFileAttributes &
             (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            CloseHandle(lock);
            return TLock::Unavailable;
        }
        impl_->lock = lock;
    }
    // The first byte stands for the whole log; a lock past the file's end is allowed.
    OVERLAPPED first{};
    impl_->locked = LockFileEx(impl_->lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                               1, 0, &first) != FALSE;
    if (impl_->locked)
        return TLock::Held;
    return GetLastError() == ERROR_LOCK_VIOLATION ? TLock::Busy : TLock::Unavailable;
}

void TFolder::Unlock() {
    if (impl_ != nullptr && impl_->lock != INVALID_HANDLE_VALUE) {
        CloseHandle(impl_->lock);
        impl_->lock = INVALID_HANDLE_VALUE;
        impl_->locked = false;
    }
}

} // namespace tk
