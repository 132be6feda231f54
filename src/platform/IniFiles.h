// Reading the settings file, in the manner of the Windows profile functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tk {

// A settings file over this size counts as absent, as does one that is a link or a special
// file, on every system (Windows' own reader is given only a file that keeps these rules).
inline constexpr std::size_t SettingsFileByteLimit = 1u << 20;

// What a backend's reader holds of one settings file.
class TProfileReader {
public:
    virtual ~TProfileReader() = default;
    // As ReadProfileString.
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& fallback) const = 0;
};

// Backend: the reader for `fileName`: the system's (GetPrivateProfileStringA on Windows), or
// elsewhere a PortableProfile, which reads the file here, once.
std::unique_ptr<TProfileReader> OpenProfile(const std::string& fileName);

// A read-only view of an INI file. Nothing is read until a value is asked for; the first ask
// opens the file for all of them, so later changes to the file are not seen.
class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    ~TIniFile();
    const std::string& FileName() const { return fileName_; }
    // The value of `key` in `section` (names matched regardless of case, blanks around the
    // value removed, at most 2047 characters), or `fallback` when the file, the section or the
    // key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // ReadString, then the integer value rule (TryStrToInt); `fallback` when it does not convert.
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t fallback) const;

private:
    std::string fileName_;
    mutable std::unique_ptr<TProfileReader> reader_;
};

// One read of `key` in `section` of `fileName` through the backend's reader. Strings are UTF-8;
// the file is Windows-1252.
std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& fallback);

// The same reads as GetPrivateProfileStringA with a 2048-character buffer, written in portable
// code; it gives what the Windows reader gives for the same file, odd files included. The file
// is read once, when this is made, and at most SettingsFileByteLimit bytes of it (ReadRegularFile).
class PortableProfile : public TProfileReader {
public:
    explicit PortableProfile(const std::string& fileName);
    ~PortableProfile() override;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const override;

private:
    struct Parsed;
    std::unique_ptr<const Parsed> parsed_;
};

// PortableProfile(fileName).ReadString(section, key, fallback).
std::string PortableProfileString(const std::string& fileName, const std::string& section,
                                  const std::string& key, const std::string& fallback);

} // namespace tk
