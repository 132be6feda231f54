// Whole-file reading with the program's error.
#include "platform/Files.h"

#include "platform/SysUtils.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace tk {

std::string ReadWholeFile(const std::string& fileName, std::size_t limit) {
    std::string bytes;
    TFileFailure failure;
    if (!ReadRegularFile(fileName, limit, bytes, &failure))
        throw EFOpenError("Impossible d'ouvrir le fichier " + fileName, failure.kind, failure.code);
    return bytes;
}

std::string FreshTemporaryName(const std::string& fileName) {
    // One generator per process, seeded by the system's random source (by the clock should
    // that be missing: the exclusive creation still never opens a name that exists).
    static std::mt19937_64 random = [] {
        std::uint64_t seed = 0;
        try {
            std::random_device device;
            seed = (std::uint64_t(device()) << 32) | device();
        } catch (const std::exception&) {
            seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        return std::mt19937_64(seed);
    }();
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = fileName + ".";
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name + ".tmp";
}

} // namespace tk
