#include "shell/engine_environment.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "platform/environment.h"
#include "platform/graphics.h"
#include "platform/processors.h"
#include "shell/engine_settings.h"

namespace ordovan::shell {

namespace {

// Which GL the X11 platform loads; "none" loads none.
constexpr std::string_view x11_gl = "QT_XCB_GL_INTEGRATION";
#ifdef __linux__
// Without it the engine never gives assistive technologies the pages' content on Linux; with it,
// the content is built only once one asks.
constexpr std::string_view linux_accessibility = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
// A Mesa option that the engine sets to "true" as it starts on Linux.
constexpr std::string_view mesa_s3tc = "force_s3tc_enable";
#endif

void add_engine_switch(const std::string& quoted_switch) {
    std::string switches = platform::environment_variable(engine_switches_variable).value_or("");
    if (switches.find(quoted_switch) != std::string::npos) return;
    if (!switches.empty()) switches += ' ';
    platform::set_for_this_process_only(engine_switches_variable, switches + quoted_switch);
}

}  // namespace

std::vector<std::string> engine_switch_words(std::string_view switches) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : switches) {
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool composes_in_software() {
    static const bool software = !platform::environment_variable("QT_QUICK_BACKEND") &&
                                 !platform::environment_variable("QSG_RHI_BACKEND") &&
                                 !platform::graphics_hardware_available();
    return software;
}

void choose_engine_environment(std::string_view localhost_address) {
    // Quoted whole: the engine splits the variable at spaces outside quotes.
    add_engine_switch(fmt::format("\"--host-resolver-rules=MAP localhost {}\"", localhost_address));
    if (!platform::environment_variable(engine_switches_variable)
             .value_or("")
             .contains("--num-raster-threads")) {
        add_engine_switch(
            fmt::format("--num-raster-threads={}", raster_threads(platform::usable_processors())));
    }
    // Composing in software, the engine still makes a GL context at start, which loads Mesa and
    // compiles its shaders on the processor for nothing.
    if (composes_in_software() && !platform::environment_variable(x11_gl)) {
        platform::set_for_this_process_only(x11_gl, "none");
    }
#ifdef __linux__
    // The engine starts while the backend's thread reads the environment (to start the
    // backend). A variable added then makes the C library move the whole table, and free the
    // one that thread may still be reading; a variable already there only has its value
    // replaced.
    if (!platform::environment_variable(mesa_s3tc)) {
        platform::set_for_this_process_only(mesa_s3tc, "true");
    }
    if (!platform::environment_variable(linux_accessibility)) {
        platform::set_for_this_process_only(linux_accessibility, "1");
    }
#endif
}

bool expected_engine_message(std::string_view message) {
    // Chosen once, before the first message.
    static const bool without_gl = platform::environment_variable(x11_gl) == "none";
    if (!without_gl) return false;
    return message.starts_with("QXcbIntegration: Cannot create platform OpenGL context") ||
           message == "No suitable graphics backend found";
}

}  // namespace ordovan::shell
