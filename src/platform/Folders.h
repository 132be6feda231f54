// A folder opened once, through which the files in it are then read, replaced and locked by
// their bare names, per backend. Names are UTF-8.
//
// On POSIX the folder is reached one component at a time, never through a link, and must be
// the effective user's own and writable by nobody else; what is done through it afterwards
// stays in that folder whatever becomes of its path (a folder swapped for a link meanwhile
// changes nothing). On Windows it keeps the folder's name, which the installer protects.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tk {

class TFolder {
public:
    TFolder();
    TFolder(TFolder&& other) noexcept;
    TFolder& operator=(TFolder&& other) noexcept;
    ~TFolder();

    // Backend: the folder that holds `fileName` (its path up to the last delimiter; "." when
    // it has none). Missing folders are made when `create` is set (on POSIX for the owner
    // alone, one component at a time, never through a link); without it a missing folder
    // gives a TFolder that is not open. A folder that cannot be opened or made, a link on the
    // way, or a folder of another user or that others can write raises EFOpenError
    // "Impossible d'ouvrir le fichier <fileName>" (EFCreateError "Impossible de créer le
    // fichier <fileName>" with `create`), with what failed and the system's code.
    static TFolder OfFile(const std::string& fileName, bool create);

    bool IsOpen() const { return impl_ != nullptr; }
    // The folder's name with its trailing delimiter, as OfFile was given it ("" for ".").
    const std::string& Path() const { return path_; }

    // Backend: true when something that is not a folder has that name in it (a link counts:
    // reading it is then refused rather than the log taken for missing).
    bool Holds(const std::string& name) const;
    // Backend: ReadWholeFile for a file of this folder.
    std::string ReadWhole(const std::string& name, std::size_t limit) const;
    // Backend: ReplaceFileContents for a file of this folder: the temporary file is made and
    // renamed inside it.
    void ReplaceContents(const std::string& name, std::string_view bytes) const;

    // Backend: takes the exclusive lock that the program's instances share for the file
    // `name` of this folder, without waiting: Held (also when this TFolder holds it
    // already), Busy when another holds it, Unavailable when it cannot be had at all (no
    // folder, a lock file that cannot be made, a failure of the system's). flock on the
    // folder itself on POSIX; LockFileEx on `name`.lock beside the file on Windows, a file
    // that goes with its last holder. The lock is held until Unlock or until the TFolder goes.
    enum class TLock { Held, Busy, Unavailable };
    TLock TryLock(const std::string& name);
    void Unlock();

    struct TImpl; // the backend's handles

private:
    std::string path_;
    std::unique_ptr<TImpl> impl_;
};

} // namespace tk
