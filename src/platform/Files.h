// Whole-file reading and replacing, per backend. Names are UTF-8.
//
// The program may run elevated in a folder that others can write to, so neither reading nor
// replacing ever goes through a link, waits on a special file, or reads without a bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tk {

// What failed with a file, in a few French words, and the system's code (errno,
// GetLastError; 0 for a refusal of the program's own, such as a file over its bound).
struct TFileFailure {
    const char* kind = "";
    int code = 0;
};

// Backend: reads `fileName` whole into `bytes` when it is a regular file of at most `limit`
// bytes, opened without following a link at its last component and without blocking. False,
// with `bytes` left empty and `failure` (when given) saying why, for a missing file, a link, a
// folder, a FIFO or device, a file over the bound, or a failed read. Others may read the file
// meanwhile; on Windows not write it.
bool ReadRegularFile(const std::string& fileName, std::size_t limit, std::string& bytes,
                     TFileFailure* failure = nullptr);

// ReadRegularFile, or EFOpenError "Impossible d'ouvrir le fichier <name>" (with what failed
// and the system's code) when it says no.
std::string ReadWholeFile(const std::string& fileName, std::size_t limit);

// A name beside `fileName` for a temporary file that nobody else could have guessed:
// `fileName` + "." + eight random letters and digits + ".tmp".
std::string FreshTemporaryName(const std::string& fileName);

// Backend: makes `bytes` the file's whole content in one step. They go to a temporary file
// beside it with a fresh name, created exclusively (never a name that exists, never through
// a link), flushed to the disk and given the old file's permissions and owner (its security
// descriptor on Windows), which then takes the old file's place. On failure the old file is
// left whole, the temporary file removed, and EFCreateError "Impossible de créer le fichier
// <name>" or EWriteError "Erreur d'écriture dans le flux" raised, with what failed and the
// system's code.
void ReplaceFileContents(const std::string& fileName, std::string_view bytes);

} // namespace tk
