// The fs group: every path the user's account can reach. Bytes read are handed to the page by
// address; bytes to write travel as base64 text inside the JSON, or, when there are many, are
// taken by the web engine from a blob of the page. Failures are the operating system's message
// with the operation and the path.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "commands/page_api/groups.h"
#include "commands/page_api/page_interface.h"
#include "platform/arguments.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/links.h"
#include "platform/paths.h"
#include "platform/scratch_folder.h"

namespace ordovan::commands::page_api {

namespace {

namespace fs = std::filesystem;
using platform::Arguments;
using platform::Json;

std::unexpected<std::string> failure(std::string_view verb, const fs::path& path,
                                     std::string_view reason) {
    return std::unexpected(
        fmt::format("failed to {} '{}': {}", verb, platform::path_to_utf8(path), reason));
}

// Runs a std::filesystem operation that reports through an error code.
template <typename Operation>
CommandResult checked(std::string_view verb, const fs::path& path, Operation operation) {
    std::error_code error;
    operation(error);
    if (error) return failure(verb, path, error.message());
    return Json(nullptr);
}

std::expected<fs::path, std::string> path_argument(const Arguments& arguments,
                                                   std::string_view key) {
    auto text = arguments.path(key);
    if (!text) return std::unexpected(text.error());
    return platform::path_from_utf8(*text);
}

CommandResult read_text_file(const fs::path& path) {
    auto text = platform::read_regular_utf8_file(path, platform::page_read_limit);
    if (!text) return failure("read", path, text.error());
    return Json(std::move(*text));
}

CommandResult write_file(const fs::path& path, std::string_view contents) {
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

CommandResult read_dir(const fs::path& path) {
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

CommandResult copy_file(const fs::path& from, const fs::path& to) {
    return checked("copy", from,
                   [&](std::error_code& error) { error = platform::copy_file_over(from, to); });
}

CommandResult make_dir(const fs::path& path, bool recursive) {
    return checked("create", path, [&](std::error_code& error) {
        if (recursive) {
            fs::create_directories(path, error);
        } else if (!fs::create_directory(path, error) && !error) {
            error = std::make_error_code(std::errc::file_exists);
        }
    });
}

CommandResult remove_dir(const fs::path& path, bool recursive) {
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

CommandResult remove_file(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = platform::link_status(path, error);
    if (error) return failure("remove", path, error.message());
    if (fs::is_directory(status)) return failure("remove", path, "is a folder");
    return checked("remove", path, [&](std::error_code& code) { fs::remove(path, code); });
}

CommandResult rename(const fs::path& from, const fs::path& to) {
    return checked("rename", from, [&](std::error_code& error) {
        // Said before trying: the Windows runtime tells a missing file as an input/output error.
        if (!fs::exists(platform::link_status(from, error)) && !error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        } else if (!error) {
            fs::rename(from, to, error);
        }
    });
}

CommandResult exists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = platform::link_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return failure("inspect", path, error.message());
    }
    return Json(fs::exists(status));
}

// The rows: each reads its paths, then does its work.
template <CommandResult (*operation)(const fs::path&)>
CommandResult with_path(const CommandRequest& request) {
    auto path = path_argument(request.arguments, "path");
    if (!path) return std::unexpected(path.error());
    return operation(*path);
}

template <CommandResult (*operation)(const fs::path&, const fs::path&)>
CommandResult with_two_paths(const CommandRequest& request) {
    auto from = path_argument(request.arguments, "from");
    if (!from) return std::unexpected(from.error());
    auto to = path_argument(request.arguments, "to");
    if (!to) return std::unexpected(to.error());
    return operation(*from, *to);
}

template <CommandResult (*operation)(const fs::path&, bool)>
CommandResult with_path_and_recursion(const CommandRequest& request) {
    auto path = path_argument(request.arguments, "path");
    if (!path) return std::unexpected(path.error());
    auto recursive = request.arguments.optional_boolean("recursive");
    if (!recursive) return std::unexpected(recursive.error());
    return operation(*path, recursive->value_or(false));
}

CommandResult write_base64(const CommandRequest& request) {
    auto path = path_argument(request.arguments, "path");
    if (!path) return std::unexpected(path.error());
    auto data = request.arguments.string("data");
    if (!data) return std::unexpected(data.error());
    auto bytes = platform::base64_decode(*data);
    if (!bytes)
        return std::unexpected(std::string(request.arguments.command()) + ": data is not base64");
    return write_file(*path, *bytes);
}

CommandResult write_text(const CommandRequest& request) {
    auto path = path_argument(request.arguments, "path");
    if (!path) return std::unexpected(path.error());
    auto contents = request.arguments.string("contents");
    if (!contents) return std::unexpected(contents.error());
    return write_file(*path, *contents);
}

// Bytes go to the page by address: through the channel they would travel as text, copied
// several times over on the way. The file's bytes wait in the hand-over for the calling
// document, after room for its size was reserved there.
CommandResult hand_over_file(const CommandRequest& request) {
    auto path = path_argument(request.arguments, "path");
    if (!path) return std::unexpected(path.error());
    shell::FileHandoff& handoff = *request.context.file_handoff;
    auto handed_over_failure = [&](std::string_view reason) {
        return std::unexpected(unforeseen_failure(request.arguments.command(), reason));
    };
    std::optional<shell::FileHandoff::Reservation> room;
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
    auto name = handoff.offer(std::move(*room), std::move(*bytes),
                              {request.page_document, std::string(request.page_origin)});
    if (!name) return handed_over_failure(name.error());
    return Json(shell::handed_file_url(*name));
}

// The most a page writes at once from a blob.
constexpr std::uint64_t blob_write_limit = std::uint64_t{1} << 30;

std::string blob_failure_text(const shell::BlobFailure& failure) {
    if (failure.kind == shell::BlobFailure::Kind::too_large) {
        return fmt::format("the data is larger than the limit of {} bytes", blob_write_limit);
    }
    return failure.reason;
}

// Many bytes to write come as a blob of the page, which the engine itself writes to a private
// file; its bytes then go into the target in place, as fs.writeFile does (its links and rights
// stay). Nothing crosses the channel but the blob's address.
void write_from_blob(const CommandRequest& request, shell::Reply reply) {
    // The page called writeFile, which hands the bytes over this way.
    const Arguments arguments("fs.writeFile", request.arguments.json());
    auto target = path_argument(arguments, "path");
    if (!target) return reply.reject(target.error());
    auto address = arguments.string("address");
    if (!address) return reply.reject(address.error());
    // Only a blob the calling page made: "blob:<its origin>/<uuid>".
    if (!address->starts_with(fmt::format("blob:{}/", request.page_origin))) {
        return reply.reject(
            failure("write", *target, "the bytes are not a blob of this page").error());
    }
    auto window = window_named(request, request.window_label);
    if (!window) return reply.reject(window.error());
    auto folder = platform::ScratchFolder::create();
    if (!folder) {
        return reply.reject(
            failure("write", *target, "no private folder for the bytes: " + folder.error())
                .error());
    }
    auto scratch = std::make_shared<platform::ScratchFolder>(std::move(*folder));
    const fs::path written = scratch->path() / "bytes";
    platform::WorkerPool& workers = request.context.state.workers;
    (*window)->save_page_blob(
        *address, written, blob_write_limit,
        [&workers, scratch, written, target = *target,
         reply](std::expected<void, shell::BlobFailure> saved) mutable {
            if (!saved)
                return reply.reject(
                    failure("write", target, blob_failure_text(saved.error())).error());
            // The copy may take a while on a slow disk, and so may the folder's removal: both
            // off the UI thread.
            auto queued = workers.submit([scratch = std::move(scratch), written, target, reply] {
                if (auto copied = platform::copy_into_file_in_place(written, target); !copied) {
                    return reply.reject(failure("write", target, copied.error()).error());
                }
                reply.resolve(Json(nullptr));
            });
            if (!queued) reply.reject(failure("write", target, queued.error()).error());
        });
}

constexpr CommandRow rows[] = {
    {"fs.readFile", Mode::task, hand_over_file},
    {"fs.readTextFile", Mode::task, with_path<read_text_file>},
    {"fs.writeFile", Mode::task, write_base64},
    {"fs.writeFileFrom", write_from_blob},
    {"fs.writeTextFile", Mode::task, write_text},
    {"fs.readDir", Mode::task, with_path<read_dir>},
    {"fs.copyFile", Mode::task, with_two_paths<copy_file>},
    {"fs.mkdir", Mode::task, with_path_and_recursion<make_dir>},
    {"fs.removeDir", Mode::task, with_path_and_recursion<remove_dir>},
    {"fs.removeFile", Mode::task, with_path<remove_file>},
    {"fs.rename", Mode::task, with_two_paths<rename>},
    {"fs.exists", Mode::task, with_path<exists>},
};

}  // namespace

std::span<const CommandRow> file_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
