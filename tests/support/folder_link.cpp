#include "support/folder_link.h"

#include <system_error>

#ifdef _WIN32
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winioctl.h>

#include "support/wine.h"
#endif

namespace ordovan::testing {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The mount-point form of REPARSE_DATA_BUFFER, which the MinGW headers do not declare outside
// the driver kit: this header, then the substitute name and the printed name, each ending in a
// null.
struct MountPointHeader {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
};

bool set_mount_point(const fs::path& link, const fs::path& target) {
    const std::wstring print = fs::absolute(target).wstring();
    const std::wstring substitute = L"\\??\\" + print;
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(MountPointHeader) + names);
    MountPointHeader header{};
    header.tag = IO_REPARSE_TAG_MOUNT_POINT;
    // What follows the first eight bytes: the four offsets and lengths, then the names.
    header.data_length = static_cast<WORD>(8 + names);
    header.substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    header.print_offset = static_cast<WORD>(header.substitute_length + sizeof(wchar_t));
    header.print_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + sizeof header, substitute.c_str(), header.print_offset);
    std::memcpy(buffer.data() + sizeof header + header.print_offset, print.c_str(),
                header.print_length + sizeof(wchar_t));

    const HANDLE opened =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const Handle handle(opened);
    DWORD returned = 0;
    return DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                           static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
}

bool make_junction(const fs::path& target, const fs::path& link) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    if (set_mount_point(link, target)) return true;
    RemoveDirectoryW(link.c_str());
    return false;
}

std::string unix_name(const fs::path& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // Through a pointer to a function of no parameters, which any function pointer may become.
    const auto to_unix = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = to_unix == nullptr ? nullptr : to_unix(fs::absolute(path).c_str());
    if (name == nullptr) return {};
    std::string text(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

bool is_reparse_point(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Runs a program of the host under Wine (its drive Z: is the host's root). Wine gives no handle
// to wait on such a program: its outcome is waited for.
bool run_on_host(std::wstring_view program, const std::vector<std::string>& arguments,
                 const std::function<bool()>& done) {
    std::wstring command(program);
    for (const std::string& argument : arguments) {
        if (argument.empty()) return false;
        command += L" \"" + fs::path(argument).wstring() + L"\"";
    }
    const std::wstring path = L"Z:\\bin\\" + std::wstring(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return false;
    }
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

}  // namespace
#endif

bool make_folder_link(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    if (make_junction(target, link)) return true;
    return running_under_wine() && run_on_host(L"ln", {"-s", unix_name(target), unix_name(link)},
                                               [&] { return is_reparse_point(link); });
#else
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    return !error;
#endif
}

void remove_folder_link(const fs::path& link) {
#ifdef _WIN32
    // Wine's RemoveDirectoryW would remove the folder a host's link leads to, when empty.
    if (!running_under_wine()) {
        RemoveDirectoryW(link.c_str());
        return;
    }
    run_on_host(L"rm", {unix_name(link)},
                [&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
#else
    std::error_code ignored;
    fs::remove(link, ignored);
#endif
}

}  // namespace ordovan::testing
