#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

int flush_to_disk(std::FILE* file) {
    if (std::fflush(file) != 0) return errno;
#ifdef _WIN32
    if (_commit(_fileno(file)) != 0) return errno;
#else
    if (::fsync(fileno(file)) != 0) return errno;
#endif
    return 0;
}

fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = ::getpid();
#endif
    fs::path name = path.filename();
    name += fmt::format(".{}.{}.tmp", pid, counter.fetch_add(1));
    return path.parent_path() / name;
}

}  // namespace

File open_file(const fs::path& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return File(_wfopen(path.c_str(), wide_mode.c_str()));
#else
    return File(std::fopen(path.c_str(), mode));
#endif
}

std::expected<void, std::string> write_file_in_place(const fs::path& path,
                                                     std::string_view contents) {
    errno = 0;
    File file = open_file(path, "wb");
    if (!file) return std::unexpected(errno_text(errno));
    if (std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size() ||
        std::fflush(file.get()) != 0) {
        return std::unexpected(errno_text(errno));
    }
    if (std::fclose(file.release()) != 0) return std::unexpected(errno_text(errno));
    return {};
}

std::expected<std::string, std::string> read_file_bytes(const fs::path& path) {
    errno = 0;
    File file = open_file(path, "rb");
    if (!file) return std::unexpected(errno_text(errno));
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, count);
        if (count < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return std::unexpected(errno_text(errno));
    return bytes;
}

std::expected<std::string, std::string> read_utf8_file(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (bytes && !is_valid_utf8(*bytes)) {
        return std::unexpected("stream did not contain valid UTF-8");
    }
    return bytes;
}

bool is_valid_utf8(std::string_view bytes) {
    size_t i = 0;
    const size_t size = bytes.size();
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (size - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool overlong = code < smallest[length];
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (overlong || surrogate || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

std::expected<void, std::string> replace_file_atomically(const fs::path& path,
                                                          std::string_view contents) {
    const fs::path temporary = temporary_sibling(path);
    auto fail = [&](int error) -> std::expected<void, std::string> {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::unexpected(errno_text(error));
    };
    {
        errno = 0;
        File file = open_file(temporary, "wbx");
        if (!file) return std::unexpected(errno_text(errno));
        if (std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size()) {
            return fail(errno);
        }
        if (const int error = flush_to_disk(file.get()); error != 0) return fail(error);
        if (std::fclose(file.release()) != 0) return fail(errno);
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::unexpected(error.message());
    }
    return {};
}

std::expected<void, std::string> create_private_folders(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return {};
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (auto parent = create_private_folders(folder.parent_path()); !parent) return parent;
    }
    fs::create_directory(folder, error);
    if (error) return std::unexpected(fmt::format("{}: {}", folder.string(), error.message()));
#ifndef _WIN32
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return std::unexpected(fmt::format("{}: {}", folder.string(), error.message()));
#endif
    return {};
}

}  // namespace ordovan::platform
