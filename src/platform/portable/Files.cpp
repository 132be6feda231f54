// Whole-file reading with the program's error.
#include "platform/Files.h"

#include "platform/SysUtils.h"

namespace tk {

std::string ReadWholeFile(const std::string& fileName, std::size_t limit) {
    std::string bytes;
    if (!ReadRegularFile(fileName, limit, bytes))
        throw EFOpenError("Impossible d'ouvrir le fichier " + fileName);
    return bytes;
}

} // namespace tk
