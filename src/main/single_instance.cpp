#include "main/single_instance.h"

#include <chrono>
#include <span>

#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/local_message.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/sha256.h"
#include "shell/handlers.h"

namespace ordovan::main {

namespace fs = std::filesystem;
using platform::print_out;

namespace {

// Where the instance folder goes: a folder of the shell's own in the user's runtime folder
// where there is one (it is the user's alone and emptied at logout), else in the user's local
// data.
struct InstancePlace {
    fs::path base;
    fs::path inside;
};

std::optional<InstancePlace> instance_place(std::string_view appdata_subdir) {
    const fs::path subdir = platform::path_from_utf8(appdata_subdir);
#ifndef _WIN32
    if (auto runtime = platform::environment_variable("XDG_RUNTIME_DIR")) {
        const fs::path folder = platform::path_from_utf8(*runtime);
        std::error_code error;
        if (folder.is_absolute() && fs::is_directory(folder, error)) {
            return InstancePlace{folder, subdir};
        }
    }
#endif
    auto local = platform::local_app_data_dir();
    if (!local) return std::nullopt;
    return InstancePlace{*local, subdir / "instance"};
}

}  // namespace

std::string instance_server_name(const fs::path& folder) {
#ifdef _WIN32
    // Pipe names are machine-wide: the folder's digest makes the name the user's and the
    // edition's, and the server admits the user alone. Of the folder's one spelling: the lock
    // is the same file under every spelling, and so must the pipe be.
    const std::string text = platform::path_to_utf8(platform::final_path(folder).value_or(folder));
    auto hash = platform::Sha256::create();
    if (hash && hash->update(std::as_bytes(std::span(text)))) {
        if (auto digest = hash->finish()) return "ordovan-instance-" + platform::to_hex(*digest);
    }
    return "ordovan-instance";
#else
    return platform::path_to_utf8(folder / "instance.socket");
#endif
}

InstanceClaim claim_instance(std::string_view appdata_subdir) {
    const auto place = instance_place(appdata_subdir);
    if (!place) {
        print_out("[App] Verrou d'instance impossible : dossier utilisateur introuvable");
        return {};
    }
    const auto folder = platform::prepare_private_folder(place->base, place->inside);
    if (!folder) {
        print_out("[App] Verrou d'instance impossible : {}", folder.error());
        return {};
    }
    auto lock = platform::FileLock::try_lock(*folder / "instance.lock");
    if (!lock) {
        print_out("[App] Verrou d'instance impossible : {}", lock.error());
        return {};
    }
    InstanceClaim claim{std::move(*lock), instance_server_name(*folder), false};
    if (claim.lock) {
        // A shell relaunched by the one that is ending finds its pipe for a moment still there.
        auto name = platform::LocalServerName::claim(claim.server_name, std::chrono::seconds(2));
        if (name) {
            claim.server_name_held = std::move(*name);
        } else {
            print_out("[App] Nouveaux lancements non écoutés : {}", name.error());
            claim.server_name.clear();
        }
        return claim;
    }
    claim.another_runs = true;
    // The running shell may still be starting: its server comes up shortly after its claim.
    if (auto sent = platform::send_local_message(claim.server_name, shell::show_request,
                                                 std::chrono::seconds(10));
        !sent) {
        print_out("[App] Ordovan est déjà ouvert ; il n'a pas pu être ramené au premier plan : {}",
                  sent.error());
    } else {
        print_out("[App] Ordovan est déjà ouvert : sa fenêtre est ramenée au premier plan");
    }
    return claim;
}

}  // namespace ordovan::main
