#include "main/application.h"

#include "commands/command_registry.h"
#include "commands/security_token.h"
#include "config/backend_endpoint.h"
#include "config/ui_state.h"
#include "config/web_data.h"
#include "editions/edition.h"
#include "main/app_settings.h"
#include "main/backend_output.h"
#include "main/backend_port.h"
#include "main/backend_shutdown.h"
#include "main/boot_trace.h"
#include "main/developer_tools.h"
#include "main/lifecycle.h"
#include "main/notices.h"
#include "main/run_logs.h"
#include "menu/main_menu.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/random.h"
#include "shell/downloads/download_texts.h"
#include "shell/notice.h"
#include "windows/panel_close_event.h"

namespace ordovan::main {

using platform::print_out;

namespace {

shell::WindowSpec splash_window_spec(const editions::EditionManifest& edition) {
    shell::WindowSpec spec;
    spec.label = splash_window_label;
    spec.url = shell::embedded_page_url(fmt::format("splash_{}.html", edition.id));
    spec.title = edition.display_name;
    spec.inner_size = {500, 400};
    spec.centered = true;
    spec.resizable = false;
    spec.decorations = false;
    return spec;
}

// Each embedded page load gets its own nonce for its inline script and style; a notice page
// gets the notice its address names.
std::string serve_embedded_page(std::string_view /*page_name*/, std::string_view query,
                                std::string_view html) {
    auto nonce = platform::random_text(22);
    return shell::with_notice(prepare_embedded_page(html, nonce.value_or("unavailable")), query,
                              shell::NoticeBoard::of_this_run());
}

}  // namespace

Application::Application(config::AppConfig config, std::vector<std::string> arguments,
                         InstanceClaim* instance)
    : config_(std::move(config)),
      arguments_(std::move(arguments)),
      instance_(instance),
      token_(commands::SecurityToken::generate()),
      config_stores_(config::config_stores()),
      ui_state_file_(config::ui_state_path()),
      page_recovery_(std::make_unique<PageRecovery>(config_.language,
                                                    notice_page(editions::current_edition().id))) {
    if (token_) hide_in_logs(token_->value());
}

Application Application::start(std::vector<std::string> arguments, InstanceClaim* instance) {
    process_start();
    platform::prepare_child_links();
    boot_log().restart();
    boot_trace("boot_trace_init");
    boot_trace("before_load_config");
    config::AppConfig config = config::load_config();
    boot_trace("after_load_config");
    return Application(std::move(config), std::move(arguments), instance);
}

shell::AppDefinition Application::definition(SetupAttachments attachments) {
    shell::AppDefinition definition;
    definition.name = app_name;
    definition.version = app_version;
    definition.identifier = app_identifier;
    definition.description = app_description;
    definition.organization = app_organization;
    definition.icons.assign(window_icons.begin(), window_icons.end());
    definition.tray_icon = tray_icon;
    // The module tests of the menu build are what first reads the add-ons.
    definition.menu = menu::build_main_menu(config_.language);
    definition.tray_menu = {
        {"plateau_ouvrir", "Ouvrir Ordovan"}, {}, {"plateau_quitter", "Quitter"}};
    definition.download_texts = shell::downloads::download_texts(
        config_.language, editions::current_edition().display_name);
    definition.main_window = main_window_spec();
    definition.interface_url = interface_url();
    definition.fallback_page = placeholder_page;
    definition.channel_granted = {channel_granted, granted_origins};
    definition.developer_tools = developer_tools_requested(
        arguments_, platform::environment_variable(developer_tools_variable));
    definition.spelling_language = spelling_language(config_.language);
    definition.prepare_embedded_page = serve_embedded_page;
    file_handoff_ = definition.file_handoff;
    if (auto folder = config::prepare_web_data_folder(editions::current_edition().appdata_subdir)) {
        definition.web_data_folder = std::move(*folder);
    } else {
        print_out("[App] Données des pages non conservées : {}", folder.error());
    }
    if (instance_ != nullptr && instance_->lock) {
        definition.instance_server = instance_->server_name;
    }
    definition.handlers.command = [this](shell::Shell& shell, shell::CommandCall call,
                                         shell::Reply reply) {
        // Pages load only after set-up; a call that comes earlier finds no state to work on.
        if (!state_) {
            reply.reject("the shell is still starting");
            return;
        }
        commands::CommandContext context{shell, *state_, config_stores_, ui_state_file_,
                                         editions::current_edition()};
        context.backend_checks = backend_.request_checks();
        context.file_handoff = file_handoff_;
        context.restart_backend = [this] { return backend_.request_restart(); };
        commands::dispatch_command(std::move(context), std::move(call), std::move(reply));
    };
    const Lifecycle lifecycle{ui_state_file_, [this] { stop_own_backend(); }};
    definition.handlers.close_requested = [lifecycle](shell::Shell& shell, shell::Window& window) {
        windows::announce_panel_closing(shell, window);
        return on_close_requested(lifecycle, shell, window);
    };
    definition.handlers.window_event = [](shell::Shell&, std::string_view label,
                                          shell::WindowEvent event) {
        on_window_event(label, event);
    };
    definition.handlers.tray_event = on_tray_event;
    definition.handlers.tray_menu_click = [lifecycle](shell::Shell& shell, std::string_view id) {
        on_tray_menu_click(lifecycle, shell, id);
    };
    definition.handlers.menu_click = [lifecycle](shell::Shell& shell, shell::Window& window,
                                                 std::string_view id) {
        on_menu_click(lifecycle, shell, window, id);
    };
    definition.handlers.termination_requested = [lifecycle](shell::Shell& shell) {
        on_termination_requested(lifecycle, shell);
    };
    definition.handlers.another_launch = on_another_launch;
    definition.handlers.start_up_step = boot_trace;
    const UnresponsiveTexts unresponsive = unresponsive_texts(config_.language);
    definition.texts = {unresponsive.message, unresponsive.wait, unresponsive.reload,
                        session_ending_text(config_.language), find_bar_texts(config_.language)};
    definition.handlers.page_process_ended = [this](shell::Shell& shell,
                                                    const shell::PageProcessEnd& end) {
        page_recovery_->page_process_ended(shell, end);
    };
    definition.handlers.granted_load = [this](shell::Shell& shell, std::string_view label,
                                              std::string_view url) {
        return backend_may_serve(shell, label, url);
    };
    definition.handlers.backend_answers = [this] { return backend_.answers(); };
    start_backend(attachments.backend);
    definition.handlers.setup = [this, attachments = std::move(attachments)](shell::Shell& shell) {
        return setup(shell, attachments);
    };
    return definition;
}

std::expected<void, std::string> Application::setup(shell::Shell& shell,
                                                    const SetupAttachments& attachments) {
    const editions::EditionManifest& edition = editions::current_edition();
    const shell::WindowSpec splash_spec = splash_window_spec(edition);
    print_out("[Splash] Chargement : splash_{}.html", edition.id);
    auto splash = shell.create_window(splash_spec);
    if (!splash) return std::unexpected(splash.error());

    std::shared_ptr<shell::Window> main_window = shell.find_window(main_window_label);
    if (main_window) {
        if (auto titled = main_window->set_title(edition.display_name); !titled) {
            print_out("[Edition] Echec set_title fenetre principale : {}", titled.error());
        }
        if (attachments.fit_main_window) attachments.fit_main_window(shell, *main_window);
    }

    if (!token_) return std::unexpected("security token: " + token_.error());
    start_backend(attachments.backend);
    state_ = std::make_unique<commands::AppState>(
        std::move(*token_), arguments_,
        commands::RunEnding{[this] { stop_own_backend(); },
                            [instance = instance_] {
                                if (instance != nullptr && instance->lock)
                                    instance->lock->release();
                            }});
    print_out("[Security] Token de securite genere");

    // Read again, as every start-up does: it also writes back what it found.
    (void)config::load_config();
    start_up_windows_.set_value({*splash, main_window, &shell});
    return {};
}

void Application::start_backend(const std::optional<LauncherSettings>& settings) {
    if (!settings || !token_) return;
    backend_.start(*settings,
                   {windows_for_backend_, token_->value(), config_.language, config_.network_mode});
}

bool Application::backend_may_serve(shell::Shell& shell, std::string_view window_label,
                                    std::string_view url) {
    auto ours = check_backend_holds_port(backend_.process(), config::backend_port);
    if (ours) return true;
    print_out("[Security] Interface non chargée dans {} : {}", window_label, ours.error());
    if (auto window = shell.find_window(window_label)) {
        // Once the shell gave up on the backend, the window keeps offering to start it again.
        const shell::Notice notice =
            backend_.given_up()
                ? backend_stopped_notice(config_.language, std::nullopt, last_backend_lines())
                : port_taken_notice(config_.language, ours.error(), std::string(url));
        (void)window->load(shell::notice_url(notice_page(editions::current_edition().id), notice));
    }
    return false;
}

void Application::stop_own_backend() {
    ShutdownSettings settings = shutdown_settings();
    // Set-up hands the token over to the commands' state.
    if (state_) {
        settings.security_token = state_->security_token.value();
    } else if (token_) {
        settings.security_token = token_->value();
    }
    backend_.stop(settings);
}

}  // namespace ordovan::main
