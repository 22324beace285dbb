// Reads the command line and the environment switches, and says what they are in --help.
#include "settings.h"

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "url_text.h"

namespace ordovan::demo {

namespace {

// Accepts the text only when all of it is one number. For "80ms" from_chars reads 80 but stops at
// the 'm', so end is not the end of the text and the result is empty. Leading spaces, a leading
// '+' and values too large for long long are refused as well.
std::optional<long long> parse_integer(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The range is checked on the wide value before the cast, so 70000 is reported as an error instead
// of being narrowed to some other port.
std::expected<int, std::string> parse_port(std::string_view text) {
    const auto port = parse_integer(text);
    if (!port || *port < 0 || *port > 65535)
        return std::unexpected(
            fmt::format("--port needs a number from 0 to 65535, not '{}'", text));
    return static_cast<int>(*port);
}

// A switch that is set must be right: a typo silently ignored would make a test pass for the
// wrong reason.
std::expected<std::optional<int>, std::string> integer_switch(const EnvironmentLookup& lookup,
                                                              std::string_view name, long long low,
                                                              long long high) {
    // There are three results: an unset switch is a success holding an empty optional, a valid one
    // a success holding the number, and anything else an error naming the switch. A switch set to
    // empty text is an error, because parse_integer refuses it.
    const auto text = lookup(name);
    if (!text) return std::nullopt;
    const auto value = parse_integer(*text);
    if (!value || *value < low || *value > high) {
        return std::unexpected(
            fmt::format("{} needs a number from {} to {}, not '{}'", name, low, high, *text));
    }
    // The cast keeps the value only while high fits an int; the largest bound passed in this file
    // is 3'600'000.
    return static_cast<int>(*value);
}

// An unset variable compares unequal to "1" and so reads as off. Other texts, such as "true" or
// "01", also read as off and raise no error, unlike a bad integer switch.
bool flag_switch(const EnvironmentLookup& lookup, std::string_view name) {
    return lookup(name) == "1";
}

}  // namespace

// Reads the arguments from left to right and stops at the first error. A repeated --port overrides
// the earlier one, and --help does not end the loop, so an unknown argument after it is still an
// error.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args) {
    CommandLine command_line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            command_line.help = true;
        } else if (arg == "--port" && i + 1 < args.size()) {
            // Stepping i here consumes the value, so the loop does not read it again as an
            // argument. Whatever follows is taken as the value: "--port --help" fails as a bad
            // number and shows no help.
            auto port = parse_port(args[++i]);
            if (!port) return std::unexpected(port.error());
            command_line.port = *port;
        } else if (arg.starts_with("--port=")) {
            // For "--port=8080" the '=' is at index 6, so the value starts at 7. A bare "--port="
            // leaves empty text, which parse_port refuses.
            auto port = parse_port(arg.substr(arg.find('=') + 1));
            if (!port) return std::unexpected(port.error());
            command_line.port = *port;
        } else if (arg == "--port") {
            // Reached only when --port is the last argument, since the earlier branch takes it
            // whenever something follows.
            return std::unexpected("--port needs a value");
        } else {
            return std::unexpected(fmt::format("unknown argument '{}' (see --help)", arg));
        }
    }
    return command_line;
}

// Builds the settings from lookup alone, so a caller can supply values without touching the
// process environment. The first bad integer switch ends the reading, and later ones are not
// reported.
std::expected<Settings, std::string> read_settings(const EnvironmentLookup& lookup) {
    Settings settings;
    // An empty token is stored as no token, so the token checks have a single "none" case to deal
    // with.
    if (auto token = lookup("ORDOVAN_SECURITY_TOKEN"); token && !token->empty())
        settings.token = std::move(*token);
    // Only a missing variable becomes "unset"; one set to empty text stays empty. Neither text is
    // checked.
    settings.edition = lookup("ORDOVAN_EDITION").value_or("unset");
    settings.network_mode = lookup("ORDOVAN_NETWORK_MODE").value_or("unset");

    // Two layers are unpacked for each integer switch: the outer one holds the error, the inner
    // one tells whether the switch was set. The upper bound is one hour in milliseconds.
    const auto delay = integer_switch(lookup, "ORDOVAN_DEMO_READY_DELAY_MS", 0, 3'600'000);
    if (!delay) return std::unexpected(delay.error());
    settings.ready.delay = std::chrono::milliseconds(delay->value_or(0));
    settings.ready.never = flag_switch(lookup, "ORDOVAN_DEMO_NEVER_READY");
    settings.ready.as_string = flag_switch(lookup, "ORDOVAN_DEMO_READY_AS_STRING");
    const auto ready_status = integer_switch(lookup, "ORDOVAN_DEMO_READY_STATUS", 200, 599);
    if (!ready_status) return std::unexpected(ready_status.error());
    // Left empty when unset, in which case ready_reply answers with 200.
    settings.ready.status = *ready_status;

    const auto exit_code = integer_switch(lookup, "ORDOVAN_DEMO_EXIT_AT_START", 0, 255);
    if (!exit_code) return std::unexpected(exit_code.error());
    // The inner optional is copied whole so that a code of 0 stays distinct from an unset switch:
    // main exits at once for the first and carries on for the second.
    settings.exit_at_start = *exit_code;
    const auto exit_after = integer_switch(lookup, "ORDOVAN_DEMO_EXIT_AFTER_MS", 0, 3'600'000);
    if (!exit_after) return std::unexpected(exit_after.error());
    // Unlike the ready delay, 0 here is not the same as unset: it ends the process right after
    // listening starts.
    if (*exit_after) settings.exit_after = std::chrono::milliseconds(**exit_after);
    const auto exit_after_code = integer_switch(lookup, "ORDOVAN_DEMO_EXIT_CODE", 0, 255);
    if (!exit_after_code) return std::unexpected(exit_after_code.error());
    // Falls back to the value already in settings, so the default code lives with that field. The
    // code has no effect unless the exit delay is set too, as main uses it only there.
    settings.exit_code = exit_after_code->value_or(settings.exit_code);
    settings.ignore_shutdown = flag_switch(lookup, "ORDOVAN_DEMO_IGNORE_SHUTDOWN");
    settings.print_token = flag_switch(lookup, "ORDOVAN_DEMO_PRINT_TOKEN");
    const auto ombrel_status = integer_switch(lookup, "ORDOVAN_DEMO_DAVAZ_STATUS", 200, 599);
    if (!ombrel_status) return std::unexpected(ombrel_status.error());
    settings.ombrel_status = *ombrel_status;
    // Being set is what counts: a variable present but empty still fills the optional and so
    // replaces the demo clients, while an unset one leaves it empty and DemoServer uses them.
    if (const auto clients = lookup("ORDOVAN_DEMO_PENDING_CLIENTS"))
        settings.pending_clients = split_list(*clients);
    return settings;
}

// Returns an owned copy, or nothing when the variable is not set. The name is copied into a string
// first because a string_view need not end in the null character the C functions rely on.
std::optional<std::string> process_environment(std::string_view name) {
#ifdef _MSC_VER
    char* value = nullptr;
    std::size_t size = 0;
    // An unset variable is reported as success with a null pointer, so both results have to be
    // tested.
    if (_dupenv_s(&value, &size, std::string(name).c_str()) != 0 || value == nullptr)
        return std::nullopt;
    std::string text(value);
    // _dupenv_s allocates the buffer and leaves it to the caller, so it is freed once its text has
    // been copied.
    std::free(value);
    return text;
#else
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    // Copied at once, since a later change to the environment may overwrite the storage getenv
    // points into.
    return std::string(value);
#endif
}

// The text is a format string with just two fields, filled in order by the program name and the
// default port. Braces meant to be shown are doubled, so {{"ready": true}} prints with single
// ones; a lone brace in added text would be read as a field.
std::string help_text(std::string_view program_name) {
    return fmt::format(R"(Usage: {} [--port N] [--help]

The Ordovan demo backend: a small local HTTP server for the desktop shell. It listens on
127.0.0.1 only, keeps all its state in memory, and serves its pages from inside the program.

Options:
  --port N   listen on port N (default {}; 0 lets the system pick a free port)
  --help     show this text

Environment:
  ORDOVAN_SECURITY_TOKEN         the token every /api/local/ request and /api/shutdown must
                                 carry in their X-Ordovan-Token header; unset or empty
                                 refuses them all
  ORDOVAN_EDITION, ORDOVAN_NETWORK_MODE
                                 only shown in the start-up line

Test switches (environment):
  ORDOVAN_DEMO_READY_DELAY_MS=N  /api/ready answers 503 {{"ready": false}} for N ms
  ORDOVAN_DEMO_NEVER_READY=1     /api/ready never says ready
  ORDOVAN_DEMO_READY_AS_STRING=1 /api/ready answers {{"ready": "true"}}
  ORDOVAN_DEMO_READY_STATUS=C    /api/ready answers status C (200-599) with {{"ready": true}}
  ORDOVAN_DEMO_EXIT_AT_START=C   exit with code C (0-255) before listening
  ORDOVAN_DEMO_EXIT_AFTER_MS=N   end by itself N ms after it starts listening, as a crash
                                 would, with the code of ORDOVAN_DEMO_EXIT_CODE (default 7)
  ORDOVAN_DEMO_IGNORE_SHUTDOWN=1 answer /api/shutdown but keep running
  ORDOVAN_DEMO_PRINT_TOKEN=1     print "token: <the security token>" on standard output and
                                 standard error at start (a real backend never does: it tests
                                 that the shell's output and logs hide it)
  ORDOVAN_DEMO_DAVAZ_STATUS=C    /api/nexus/ombrel/run answers status C (200-599)
  ORDOVAN_DEMO_PENDING_CLIENTS=a,b
                                 these client ids wait for authorisation instead of the
                                 two demo clients (empty: none)

Requests:
  GET    /api/ready                          {{"ready": true}}
  POST   /api/shutdown                       {{"stopping": true}}, then exits 0; logs the
                                             X-Ordovan-Source header; 403 {{"error":
                                             "forbidden"}} without the right token
  GET    /api/local/pending-authorizations   {{"pending": [{{"client_id", "name",
                                             "requested_at"}}]}}
  POST   /api/local/authorize-client         {{"client_id": s, "authorized": b, "remember": b}}
                                             -> {{"authorized": b}}; 404 unknown client
  GET    /api/local/api-access-config        {{"mode": "ask"|"allow_all"|"deny_all",
                                             "authorized_clients": [{{"client_id", "remember"}}]}}
  POST   /api/local/api-access-config        {{"mode": s}} -> {{"success": true}}
  DELETE /api/local/authorized-client/<id>   <id> percent-encoded -> {{"success": b}}
  POST   /api/nexus/ombrel/run               a lowered model, Content-Type application/json
  GET    /, /advanced_analysis, /standardization, /static/panneau_detache.html?p=a,b

Ombrel run: the body is a model lowered by the demo ombrel tool (demo/ombrel/lowered_model.h);
the answer gives the value of each statement, as the tool's own engine does:
  {{"format": "ombrel-ir", "version": 1, "statements": [{{"name": "x", "code": [2]}},
   {{"name": "y", "code": ["x", 4, "/"]}}]}}
    ->  {{"status": "ok", "results": {{"x": 2.0, "y": 0.5}}}}
An evaluation error (division by zero...) answers 422 with "status": "error", its "error"
text and the results computed before it; a body that is not JSON or not a lowered model
answers 422 too, and another content type 415.
)",
                       program_name, default_port);
}

}  // namespace ordovan::demo
