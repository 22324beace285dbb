#include "main/backend_integrity.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "main/boot_trace.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/sha256.h"

namespace ordovan::main {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t hash_buffer_size = 64 * 1024;

std::expected<std::string, std::string> expected_digest(const fs::path& application_folder) {
    const fs::path beside = application_folder / "backend.manifest.json";
    const fs::path in_resources = application_folder / "resources" / "backend.manifest.json";
    std::error_code ignored;
    const fs::path* manifest = fs::exists(beside, ignored)         ? &beside
                               : fs::exists(in_resources, ignored) ? &in_resources
                                                                   : nullptr;
    if (manifest == nullptr) {
        return std::unexpected(fmt::format(
            "[Integrity] backend.manifest.json introuvable.\n  Cherché dans :\n    {}\n    {}\n  "
            "Réinstallez Ordovan.",
            platform::path_to_utf8(beside), platform::path_to_utf8(in_resources)));
    }
    auto text = platform::read_utf8_file(*manifest);
    if (!text)
        return std::unexpected(fmt::format("[Integrity] Lecture manifest : {}", text.error()));
    auto document = platform::parse_json_strict(*text);
    if (!document) {
        return std::unexpected(
            fmt::format("[Integrity] Manifest JSON invalide : {}", document.error()));
    }
    const auto digest = document->is_object() ? document->find("sha256") : document->end();
    if (digest == document->end() || !digest->is_string()) {
        return std::unexpected("[Integrity] Champ sha256 absent");
    }
    return digest->get<std::string>();
}

}  // namespace

std::expected<void, std::string> verify_backend_integrity(const fs::path& executable,
                                                          const fs::path& application_folder) {
    auto expected = expected_digest(application_folder);
    if (!expected) return std::unexpected(expected.error());

    std::error_code size_error;
    const std::uintmax_t size = fs::file_size(executable, size_error);
    boot_trace(fmt::format("verify_backend_integrity: sha256_start size={} MB",
                           size_error ? 0 : size / (1024 * 1024)));
    const auto started = Clock::now();
    auto digest = platform::sha256_file(executable, hash_buffer_size);
    if (!digest) {
        const bool opening = digest.error().step == platform::FileHashError::Step::open;
        return std::unexpected(
            (opening ? "[Integrity] Ouverture binaire : " : "[Integrity] Lecture binaire : ") +
            digest.error().message);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    boot_trace_took("verify_backend_integrity: sha256_done",
                    static_cast<std::uint64_t>(took.count()));

    const std::string computed = platform::to_hex(*digest);
    if (computed != *expected) {
        return std::unexpected(
            fmt::format("[Integrity] HASH INVALIDE — backend modifié ou corrompu.\n  Attendu : "
                        "{}\n  Calculé : {}",
                        *expected, computed));
    }
    platform::print_out("[Integrity] Backend vérifié : {}", computed.substr(0, 16));
    return {};
}

}  // namespace ordovan::main
