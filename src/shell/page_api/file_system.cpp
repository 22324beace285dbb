#include "shell/page_api/file_system.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/arguments.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/links.h"
#include "platform/paths.h"

namespace ordovan::shell::page_api {

namespace {

namespace fs = std::filesystem;
using platform::Json;
using Result = std::expected<Json, std::string>;
using platform::Arguments;

std::unexpected<std::string> failure(std::string_view verb, const fs::path& path,
                                     std::string_view reason) {
    return std::unexpected(
        fmt::format("failed to {} '{}': {}", verb, platform::path_to_utf8(path), reason));
}

// Runs a std::filesystem operation that reports through an error code.
template <typename Operation>
Result checked(std::string_view verb, const fs::path& path, Operation operation) {
    std::error_code error;
    operation(error);
    if (error) return failure(verb, path, error.message());
    return Json(nullptr);
}

std::expected<fs::path, std::string> path_argument(const Arguments& arguments,
                                                   std::string_view key) {
    auto text = arguments.string(key);
    if (!text) return std::unexpected(text.error());
    return platform::path_from_utf8(*text);
}

Result read_text_file(const fs::path& path) {
    auto text = platform::read_regular_utf8_file(path, platform::page_read_limit);
    if (!text) return failure("read", path, text.error());
    return Json(std::move(*text));
}

Result write_file(const fs::path& path, std::string_view contents) {
    auto written = platform::write_file_in_place(path, contents);
    if (!written) return failure("write", path, written.error());
    return Json(nullptr);
}

// An entry whose name is not UTF-8 or whose kind cannot be learnt is left out; the rest of the
// folder is still listed.
std::optional<Json> listed_entry(const fs::directory_entry& entry) {
    std::error_code error;
    const fs::file_status own = platform::link_status(entry.path(), error);
    if (error) return std::nullopt;
    std::string name = platform::path_to_utf8(entry.path().filename());
    if (!platform::is_valid_utf8(name)) return std::nullopt;
    // A link is described by what it points to; a dangling one is neither folder nor file.
    const fs::file_status target = fs::is_symlink(own) ? entry.status(error) : own;
    Json item = Json::object();
    item["name"] = std::move(name);
    item["isDirectory"] = fs::is_directory(target);
    item["isFile"] = fs::is_regular_file(target);
    item["isSymlink"] = fs::is_symlink(own);
    return item;
}

Result read_dir(const fs::path& path) {
    std::error_code error;
    fs::directory_iterator entries(path, error);
    if (error) return failure("list", path, error.message());
    std::vector<Json> listed;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (auto item = listed_entry(*entries)) listed.push_back(std::move(*item));
    }
    if (error) return failure("list", path, error.message());
    std::ranges::sort(listed, {}, [](const Json& item) { return item["name"].get<std::string>(); });
    return Json(std::move(listed));
}

Result copy_file(const fs::path& from, const fs::path& to) {
    return checked("copy", from,
                   [&](std::error_code& error) { error = platform::copy_file_over(from, to); });
}

Result make_dir(const fs::path& path, bool recursive) {
    return checked("create", path, [&](std::error_code& error) {
        if (recursive) {
            fs::create_directories(path, error);
        } else if (!fs::create_directory(path, error) && !error) {
            error = std::make_error_code(std::errc::file_exists);
        }
    });
}

Result remove_dir(const fs::path& path, bool recursive) {
    std::error_code error;
    if (!fs::is_directory(platform::link_status(path, error))) {
        return failure("remove", path, error ? error.message() : "not a folder");
    }
    return checked("remove", path, [&](std::error_code& code) {
        if (recursive) {
            code = platform::remove_tree(path);
        } else if (!fs::is_empty(path, code) && !code) {
            // Said before trying: Windows refuses a full folder as "access denied".
            code = std::make_error_code(std::errc::directory_not_empty);
        } else if (!code) {
            fs::remove(path, code);
        }
    });
}

Result remove_file(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = platform::link_status(path, error);
    if (error) return failure("remove", path, error.message());
    if (fs::is_directory(status)) return failure("remove", path, "is a folder");
    return checked("remove", path, [&](std::error_code& code) { fs::remove(path, code); });
}

Result rename(const fs::path& from, const fs::path& to) {
    return checked("rename", from, [&](std::error_code& error) {
        // Said before trying: the Windows runtime tells a missing file as an input/output error.
        if (!fs::exists(platform::link_status(from, error)) && !error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        } else if (!error) {
            fs::rename(from, to, error);
        }
    });
}

Result exists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = platform::link_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return failure("inspect", path, error.message());
    }
    return Json(fs::exists(status));
}

}  // namespace

Result call_file_system(std::string_view method, const Json& arguments_json) {
    const std::string command = fmt::format("fs.{}", method);
    const Arguments arguments(command, arguments_json);
    const auto one_path = [&](auto operation) -> Result {
        auto path = path_argument(arguments, "path");
        if (!path) return std::unexpected(path.error());
        return operation(*path);
    };
    const auto two_paths = [&](auto operation) -> Result {
        auto from = path_argument(arguments, "from");
        if (!from) return std::unexpected(from.error());
        auto to = path_argument(arguments, "to");
        if (!to) return std::unexpected(to.error());
        return operation(*from, *to);
    };
    const auto with_flag = [&](std::string_view key, auto operation) {
        return one_path([&](const fs::path& path) -> Result {
            auto flag = arguments.optional_boolean(key);
            if (!flag) return std::unexpected(flag.error());
            return operation(path, flag->value_or(false));
        });
    };

    if (method == "readTextFile") return one_path(read_text_file);
    if (method == "writeFile") {
        return one_path([&](const fs::path& path) -> Result {
            auto data = arguments.string("data");
            if (!data) return std::unexpected(data.error());
            auto bytes = platform::base64_decode(*data);
            if (!bytes) return std::unexpected(command + ": data is not base64");
            return write_file(path, *bytes);
        });
    }
    if (method == "writeTextFile") {
        return one_path([&](const fs::path& path) -> Result {
            auto contents = arguments.string("contents");
            if (!contents) return std::unexpected(contents.error());
            return write_file(path, *contents);
        });
    }
    if (method == "readDir") return one_path(read_dir);
    if (method == "copyFile") return two_paths(copy_file);
    if (method == "mkdir") return with_flag("recursive", make_dir);
    if (method == "removeDir") return with_flag("recursive", remove_dir);
    if (method == "removeFile") return one_path(remove_file);
    if (method == "rename") return two_paths(rename);
    if (method == "exists") return one_path(exists);
    return std::unexpected(
        fmt::format("{} is not a method of the shell's page interface", command));
}

std::expected<std::string, std::string> hand_over_file(const Json& arguments_json,
                                                       FileHandoff& handoff, HandoffOwner owner) {
    const Arguments arguments("fs.readFile", arguments_json);
    auto path = path_argument(arguments, "path");
    if (!path) return std::unexpected(path.error());
    auto handed_over_failure = [](std::string_view reason) {
        return std::unexpected(fmt::format("fs.readFile failed: {}", reason));
    };
    std::optional<FileHandoff::Reservation> room;
    std::optional<std::string> refused;
    auto bytes =
        platform::read_regular_file(*path, platform::page_read_limit,
                                    [&](std::uint64_t size) -> std::expected<void, std::string> {
                                        auto reserved = handoff.reserve(size);
                                        if (!reserved) {
                                            refused = reserved.error();
                                            return std::unexpected(reserved.error());
                                        }
                                        room = std::move(*reserved);
                                        return {};
                                    });
    if (refused) return handed_over_failure(*refused);
    if (!bytes) return failure("read", *path, bytes.error());
    auto name = handoff.offer(std::move(*room), std::move(*bytes), std::move(owner));
    if (!name) return handed_over_failure(name.error());
    return name;
}

std::expected<BlobWrite, std::string> blob_write(const Json& arguments,
                                                 std::string_view page_origin) {
    const Arguments reader("fs.writeFile", arguments);
    auto target = path_argument(reader, "path");
    if (!target) return std::unexpected(target.error());
    auto address = reader.string("address");
    if (!address) return std::unexpected(address.error());
    // Only a blob the calling page made: "blob:<its origin>/<uuid>".
    if (!address->starts_with(fmt::format("blob:{}/", page_origin))) {
        return failure("write", *target, "the bytes are not a blob of this page");
    }
    return BlobWrite{std::move(*target), std::move(*address)};
}

std::expected<Json, std::string> finish_blob_write(const fs::path& written,
                                                   const fs::path& target) {
    if (const std::error_code error = platform::copy_file_over(written, target)) {
        return failure("write", target, error.message());
    }
    return Json(nullptr);
}

std::string write_failure(const fs::path& target, std::string_view reason) {
    return failure("write", target, reason).error();
}

}  // namespace ordovan::shell::page_api
