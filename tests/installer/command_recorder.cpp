// command_recorder: stands in for schtasks.exe and icacls.exe in the installer test's Wine prefix
// (copied under their names and loaded with WINEDLLOVERRIDES=schtasks.exe,icacls.exe=n). Wine's
// task scheduler keeps neither log-on triggers nor run levels, and its icacls does nothing, so
// the test reads here what the installer asked for, and when.
//
// Each call is appended (UTF-8) to <program>.txt in the folder named by PENDULIX_RECORD:
//   call: <program>          the name it was started under, lower case
//   as: <command>            the program as the command line names it (a full path or not)
//   arg: <argument>          one line per argument
//   folder: <names>          when the first argument is a folder: what it held at the call
//                            ("|"-separated, sorted; empty when nothing)
//   entry: yes|no            whether the installer's uninstall entry existed at the call
//   xml: ... end xml         the task definition given with /XML
// PENDULIX_RECORD_FAIL=<program> makes that program fail (status 5, "access denied") once
// recorded; PENDULIX_RECORD_PLANT=<name> makes it put an empty file of that name in the folder
// first, as another user racing the installer would. Otherwise it does nothing: status 0.
#include "win32/tools/Wide.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using wintest::Utf8;

std::wstring Environment(const wchar_t* name) {
    std::vector<wchar_t> value(32768);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), 32768);
    return length == 0 || length >= 32768 ? std::wstring() : std::wstring(value.data(), length);
}

// This program's own name ("icacls.exe"), lower case.
std::wstring ProgramName() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), 32768);
    std::wstring name(path.data(), length);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    CharLowerW(name.data());
    return name;
}

// A task definition as schtasks reads it: UTF-16 with its byte-order mark, else UTF-8.
std::string FileText(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(cannot open " + Utf8(path) + ")";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (bytes.size() < (1u << 20) && ReadFile(file, buffer, sizeof buffer, &got, nullptr) &&
           got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring wide((bytes.size() - 2) / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        return Utf8(wide);
    }
    return bytes;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The names in `folder`, sorted, "|"-separated.
std::string FolderNames(const std::wstring& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(Utf8(name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

bool UninstallEntryExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pendulix", 0,
                      KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring folder = Environment(L"PENDULIX_RECORD");
    if (folder.empty()) {
        std::fprintf(stderr, "command_recorder: PENDULIX_RECORD is not set\n");
        return 3;
    }
    const std::wstring program = ProgramName();
    const std::wstring plant = Environment(L"PENDULIX_RECORD_PLANT");
    if (argc > 1 && !plant.empty() && IsFolder(argv[1])) {
        HANDLE planted = CreateFileW((std::wstring(argv[1]) + L"\\" + plant).c_str(), GENERIC_WRITE,
                                     0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (planted != INVALID_HANDLE_VALUE)
            CloseHandle(planted);
    }

    std::string entry = "call: " + Utf8(program) + "\n";
    entry += "as: " + Utf8(argc > 0 ? argv[0] : L"") + "\n";
    std::wstring definition;
    for (int i = 1; i < argc; ++i) {
        entry += "arg: " + Utf8(argv[i]) + "\n";
        if (lstrcmpiW(argv[i], L"/XML") == 0 && i + 1 < argc)
            definition = argv[i + 1];
    }
    if (argc > 1 && IsFolder(argv[1]))
        entry += "folder: " + FolderNames(argv[1]) + "\n";
    entry += std::string("entry: ") + (UninstallEntryExists() ? "yes" : "no") + "\n";
    if (!definition.empty())
        entry += "xml:\n" + FileText(definition) + "\nend xml\n";

    const std::wstring record = folder + L"\\" + program.substr(0, program.rfind(L'.')) + L".txt";
    HANDLE out = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr)) {
        std::fprintf(stderr, "command_recorder: cannot write the record\n");
        return 3;
    }
    CloseHandle(out);

    return Environment(L"PENDULIX_RECORD_FAIL") == program ? 5 : 0;
}
