// One table of files that ReadRegularFile must read or refuse on every backend, within the
// bound kReadLimit. The POSIX tests add the shapes only other users can lay there (links,
// FIFOs, devices); the Windows tests (under Wine) read these rows through the Win32 backend.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tk::testing_files {

constexpr std::size_t kReadLimit = 10;

struct ReadCase {
    const char* name;
    // Makes the file to read (its name given), or leaves it missing.
    std::function<void(const std::filesystem::path& file)> make;
    bool read;
    std::string bytes; // what the read leaves in its string: nothing when it refused
};

inline std::vector<ReadCase> ReadCasesOfEveryBackend() {
    const auto file = [](const std::string& bytes) {
        return [bytes](const std::filesystem::path& f) {
            std::ofstream(f, std::ios::binary) << bytes;
        };
    };
    return {
        {"Regular", file("a\r\nb"), true, "a\r\nb"},
        {"Empty", file(""), true, ""},
        {"AtTheBound", file("0123456789"), true, "0123456789"},
        {"OverTheBound", file("0123456789A"), false, ""},
        {"Missing", [](const std::filesystem::path&) {}, false, ""},
        {"Folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         false, ""},
    };
}

} // namespace tk::testing_files
