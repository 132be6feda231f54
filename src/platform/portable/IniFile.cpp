// The settings file's reader object; the reading itself is the backend's.
#include "platform/IniFiles.h"

#include "platform/SysUtils.h"

namespace tk {

// Only the name is stored; the file is not opened here.
TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    // The reader is made on the first read and reused by every later one, so several reads through
    // one TIniFile share it.
    if (!reader_)
        reader_ = OpenProfile(fileName_);
    return reader_->ReadString(section, key, fallback);
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t fallback) const {
    // The key is read as text with an empty fallback, so the integer fallback is applied only
    // through StrToIntDef.
    return StrToIntDef(ReadString(section, key, ""), fallback);
}

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& fallback) {
    // Makes a new reader for each call; nothing is kept between calls.
    return OpenProfile(fileName)->ReadString(section, key, fallback);
}

} // namespace tk
