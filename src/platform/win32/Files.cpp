// Whole-file reading and replacing over Win32 files.
#include "platform/Files.h"

#include "platform/SysUtils.h"
#include "platform/win32/Gui.h"

#include <windows.h>

#include <algorithm>

namespace tk {

namespace {

// A handle closed on every path.
class Handle {
public:
    // Takes ownership of a handle. INVALID_HANDLE_VALUE (what CreateFileW returns on failure)
    // means there is none, and copying is deleted, so the destructor is the only place the handle
    // gets closed.
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A new file under a name nobody else chose (CREATE_NEW never opens a name that exists, link
// included), shared with nobody while open, and removed again unless kept.
class TemporaryFile {
public:
    // Tries up to 100 fresh names beside `beside`. A name that already exists leads to another
    // attempt, and any other error ends the loop. Either way the object may end with no handle,
    // which the caller checks through get().
    explicit TemporaryFile(const std::string& beside) {
        for (int attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
            std::string name = FreshTemporaryName(beside);
            std::wstring wide = gui::Widen(name);
            handle_ = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            // The name is recorded only when the create succeeded, so the destructor deletes only
            // a file this object made.
            if (handle_ != INVALID_HANDLE_VALUE)
                name_ = std::move(wide);
            else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Closing comes before deleting: the file was opened with no sharing, so DeleteFileW on it
    // while it is still open would fail.
    ~TemporaryFile() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        if (!name_.empty())
            DeleteFileW(name_.c_str());
    }
    HANDLE get() const { return handle_; }
    const std::wstring& name() const { return name_; }
    // The member is marked empty before CloseHandle, so the destructor never closes it a second
    // time, even when this close fails. The file must be closed before it can be moved or
    // replaced.
    bool close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }
    // The file now lives under another name: nothing to remove.
    void kept() { name_.clear(); }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring name_;
};

} // namespace

// An empty name is false without asking the system. A directory does not count as a file.
bool FileExists(const std::string& fileName) {
    if (fileName.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(gui::Widen(fileName).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Fills `failure` only when the caller passed one, and always returns false so that callers can
// write `return Failed(...)`.
bool Failed(TFileFailure* failure, const char* kind, DWORD code) {
    if (failure != nullptr)
        *failure = {kind, static_cast<int>(code)};
    return false;
}

} // namespace

bool ReadRegularFile(const std::string& fileName, std::size_t limit, std::string& bytes,
                     TFileFailure* failure) {
    // Cleared first, so that a caller sees empty bytes after any failure.
    bytes.clear();
    // The link itself is opened, never what it points to, and then refused.
    const Handle file(CreateFileW(gui::Widen(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return Failed(failure, "ouverture du fichier", GetLastError());
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return Failed(failure, "pas un fichier ordinaire", 0);
    if (!GetFileInformationByHandle(file.get(), &information))
        return Failed(failure, "état du fichier", GetLastError());
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        return Failed(failure, "pas un fichier ordinaire", 0);
    // The two halves are joined into one 64-bit size. For example, high 1 and low 16 give
    // 4294967312.
    const std::uint64_t size =
        (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > limit)
        return Failed(failure, "fichier trop grand", 0);
    std::string read;
    read.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    // At most limit + 1 bytes are read, so a file that grew after the size check still shows as
    // too big. With limit 100 and a 100-byte file, the reads get 100 bytes and then 0, and the
    // call succeeds. If the file grew to 150, the first read gets 101 bytes and the call fails.
    while (read.size() <= limit) {
        // The loop condition keeps read.size() <= limit, so `limit + 1 - read.size()` is at least
        // 1, and `want` never exceeds the buffer.
        const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit + 1 - read.size()));
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, want, &got, nullptr))
            return Failed(failure, "lecture du fichier", GetLastError());
        if (got == 0)
            break;
        read.append(buffer, got);
    }
    if (read.size() > limit)
        return Failed(failure, "fichier trop grand", 0);
    bytes = std::move(read);
    return true;
}

// Writes a temporary file beside the target, flushes and closes it, then moves it into place. On
// any throw, the TemporaryFile destructor removes the temporary, so the target keeps its old
// contents.
void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
    const std::wstring target = gui::Widen(fileName);
    const std::string cannotCreate = "Impossible de créer le fichier " + fileName;
    TemporaryFile temporary(fileName);
    if (temporary.get() == INVALID_HANDLE_VALUE)
        throw EFCreateError(cannotCreate, "création du fichier temporaire",
                            static_cast<int>(GetLastError()));
    std::size_t written = 0;
    bool ok = true;
    // Writes in chunks of at most 1 MiB so each count fits a DWORD. A write that reports zero
    // bytes counts as failure, so the loop cannot spin forever.
    while (ok && written < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
        ok = WriteFile(temporary.get(), bytes.data() + written, chunk, &n, nullptr) && n > 0;
        written += n;
    }
    // The new content must be on the disk before it replaces the old.
    ok = ok && FlushFileBuffers(temporary.get());
    // The error is taken before close(), which may change the last error.
    DWORD error = ok ? 0 : GetLastError();
    // A close that fails after a good write still counts as a write failure, because the data may
    // not all be on the disk.
    if (!temporary.close() && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!ok)
        throw EWriteError("Erreur d'écriture dans le flux", "écriture du fichier",
                          static_cast<int>(error));
    // The target's attributes choose the path: a plain move when no target exists, ReplaceFileW
    // otherwise.
    const DWORD old = GetFileAttributesW(target.c_str());
    if (old == INVALID_FILE_ATTRIBUTES) {
        // No log yet; one that appears meanwhile is not replaced.
        if (!MoveFileExW(temporary.name().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            throw EFCreateError(cannotCreate, "remplacement du fichier",
                                static_cast<int>(GetLastError()));
    } else {
        // ReplaceFileW gives the new file the old one's security descriptor (owner, who may
        // read it) and attributes; a link in the log's place is not followed.
        if (old & FILE_ATTRIBUTE_REPARSE_POINT)
            throw EFCreateError(cannotCreate, "lien à la place du fichier");
        if (!ReplaceFileW(target.c_str(), temporary.name().c_str(), nullptr, 0, nullptr, nullptr))
            throw EFCreateError(cannotCreate, "remplacement du fichier",
                                static_cast<int>(GetLastError()));
    }
    // Only reached after the move or replace succeeded; from here the destructor leaves the file,
    // now under the target's name, in place.
    temporary.kept();
}

} // namespace tk
