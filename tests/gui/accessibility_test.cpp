// What a screen reader reads of the shell: the program on a session bus with the accessibility
// bus started as a desktop starts it and the screen reader's flag set, and the tree read over
// that bus as a screen reader reads it.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

// One node of the tree: the bus of its application and its path there.
struct AccessibleReference {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(AccessibleReference)

QDBusArgument& operator<<(QDBusArgument& argument, const AccessibleReference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AccessibleReference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a screen reader reads of one node.
struct Node {
    std::string role;
    std::string name;
    std::string description;
    AccessibleReference reference;
};

// The desktop's buses of the test: a session bus of its own and the accessibility bus, started
// as a desktop starts them, with the screen reader's flag set.
class AccessibilityBuses {
public:
    AccessibilityBuses() {
        session_address_ = "unix:path=" + (folder_ / "session").string();
        session_ = platform::Process::start({.program = "dbus-daemon",
                                             .arguments = {"--session", "--nofork", "--nopidfile",
                                                           "--address=" + session_address_},
                                             .output = platform::OutputMode::discard})
                       .value();
        EXPECT_TRUE(eventually([&] { return fs::exists(folder_ / "session"); }, 10s));
        launcher_ = platform::Process::start(
                        {.program = "/usr/libexec/at-spi-bus-launcher",
                         .arguments = {"--launch-immediately"},
                         .set_environment = {{"DBUS_SESSION_BUS_ADDRESS", session_address_}},
                         .output = platform::OutputMode::discard})
                        .value();
        session_bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(session_address_), "session"));
        EXPECT_TRUE(eventually([&] { return !accessibility_address().isEmpty(); }, 10s));
        QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), *session_bus_);
        status.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"),
                    QStringLiteral("ScreenReaderEnabled"), QVariant::fromValue(QDBusVariant(true)));
        accessibility_bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(accessibility_address(), "accessibility"));
        qDBusRegisterMetaType<AccessibleReference>();
        qDBusRegisterMetaType<QList<AccessibleReference>>();
    }

    ~AccessibilityBuses() {
        for (std::optional<platform::Process>* process : {&launcher_, &session_}) {
            if (!*process) continue;
            (void)platform::kill_process_tree((*process)->id());
            (void)(*process)->wait();
        }
    }

    const std::string& session_address() const { return session_address_; }

    // The applications the registry knows.
    std::vector<Node> applications() { return children_of({registry, QDBusObjectPath(root)}); }

    std::vector<Node> children_of(const AccessibleReference& node) {
        QDBusInterface accessible(node.service, node.path.path(), accessible_interface,
                                  *accessibility_bus_);
        const QDBusReply<QList<AccessibleReference>> children =
            accessible.call(QStringLiteral("GetChildren"));
        std::vector<Node> nodes;
        if (!children.isValid()) return nodes;
        for (const AccessibleReference& child : children.value())
            nodes.push_back(read(child));
        return nodes;
    }

    // Every node under `top`, breadth first, up to `most`.
    std::vector<Node> tree(const Node& top, std::size_t most = 3000) {
        std::vector<Node> all;
        std::deque<Node> waiting{top};
        while (!waiting.empty() && all.size() < most) {
            Node node = waiting.front();
            waiting.pop_front();
            for (Node& child : children_of(node.reference))
                waiting.push_back(child);
            all.push_back(std::move(node));
        }
        return all;
    }

    // Runs the node's action of that name, as a screen reader does.
    bool act(const Node& node, const QString& wanted) {
        QDBusInterface action(node.reference.service, node.reference.path.path(),
                              QStringLiteral("org.a11y.atspi.Action"), *accessibility_bus_);
        const int count = action.property("NActions").toInt();
        for (int index = 0; index < count; ++index) {
            const QDBusReply<QString> name = action.call(QStringLiteral("GetName"), index);
            if (!name.isValid() || name.value() != wanted) continue;
            const QDBusReply<bool> done = action.call(QStringLiteral("DoAction"), index);
            return done.isValid() && done.value();
        }
        return false;
    }

private:
    static constexpr const char* registry = "org.a11y.atspi.Registry";
    static constexpr const char* root = "/org/a11y/atspi/accessible/root";
    static inline const QString accessible_interface = QStringLiteral("org.a11y.atspi.Accessible");

    QString accessibility_address() {
        QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                           QStringLiteral("org.a11y.Bus"), *session_bus_);
        const QDBusReply<QString> address = bus.call(QStringLiteral("GetAddress"));
        return address.isValid() ? address.value() : QString();
    }

    Node read(const AccessibleReference& reference) {
        QDBusInterface accessible(reference.service, reference.path.path(), accessible_interface,
                                  *accessibility_bus_);
        const QDBusReply<QString> role = accessible.call(QStringLiteral("GetRoleName"));
        return {role.isValid() ? role.value().toStdString() : std::string(),
                accessible.property("Name").toString().toStdString(),
                accessible.property("Description").toString().toStdString(), reference};
    }

    TempDir folder_;
    std::string session_address_;
    std::optional<platform::Process> session_;
    std::optional<platform::Process> launcher_;
    std::unique_ptr<QDBusConnection> session_bus_;
    std::unique_ptr<QDBusConnection> accessibility_bus_;
};

// A key typed on the keyboard, into the window that has the focus.
void type_key(const std::string& key) {
    auto typed = platform::Process::start({.program = "xdotool", .arguments = {"key", key}});
    if (typed) (void)typed->wait();
}

std::optional<Node> find(const std::vector<Node>& nodes, std::string_view role,
                         std::string_view name) {
    for (const Node& node : nodes) {
        if (node.role == role && node.name == name) return node;
    }
    return std::nullopt;
}

TEST(ScreenReader, ReadsTheInterfaceTheWindowsAndTheFindBar) {
    AccessibilityBuses buses;
    TempDir dir;
    const fs::path output = dir / "output.txt";
    auto program = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" >\"$1\" 2>&1", ORDOVAN_PROGRAM, output.string()},
         .set_environment = {{"DBUS_SESSION_BUS_ADDRESS", buses.session_address()}}});
    ASSERT_TRUE(program.has_value()) << program.error();
    const fs::path boot_log = platform::local_app_data_dir().value() / "Ordovan/logs/boot.log";
    ASSERT_TRUE(eventually([&] {
        return read_file_if_any(boot_log).contains("fastapi_thread: main_window_shown");
    })) << read_file_if_any(output);

    std::optional<Node> shell;
    ASSERT_TRUE(eventually([&] {
        shell = find(buses.applications(), "application", "ordovan");
        return shell.has_value();
    }));
    // The windows, each told apart; none of the engine's drawing windows.
    std::vector<Node> windows = buses.children_of(shell->reference);
    for (const Node& window : windows) {
        EXPECT_NE(window.name, "Offscreen") << window.role;
    }
    ASSERT_TRUE(find(windows, "frame", "Ordovan").has_value())
        << ::testing::PrintToString(windows.size());

    // The interface's own content, as the page shows it.
    std::vector<Node> tree;
    ASSERT_TRUE(eventually([&] {
        tree = buses.tree(*find(buses.children_of(shell->reference), "frame", "Ordovan"));
        return find(tree, "heading", "Shell commands").has_value();
    })) << tree.size()
        << " nodes";
    const std::optional<Node> open = find(tree, "push button", "Open");
    ASSERT_TRUE(open.has_value());
    EXPECT_TRUE(find(tree, "push button", "Clear local cache").has_value());

    // The find bar, named in the configured language.
    auto key =
        platform::Process::start({.program = "xdotool",
                                  .arguments = {"search", "--onlyvisible", "--name", "^Ordovan$",
                                                "windowfocus", "--sync", "key", "ctrl+f"}});
    if (key) (void)key->wait();
    ASSERT_TRUE(eventually([&] {
        tree = buses.tree(*find(buses.children_of(shell->reference), "frame", "Ordovan"));
        return find(tree, "text", "Rechercher dans la page").has_value() ||
               find(tree, "entry", "Rechercher dans la page").has_value();
    }));
    for (const char* button :
         {"Occurrence précédente", "Occurrence suivante", "Fermer la recherche"})
        EXPECT_TRUE(find(tree, "push button", button).has_value()) << button;

    // A button of the page reached through the accessibility interface and pressed as a screen
    // reader's user does: given the focus, then Enter. A panel opens, and says which panels it
    // holds.
    // Escape first: it closes the find bar and gives the keys back to the page.
    type_key("Escape");
    ASSERT_TRUE(buses.act(*open, QStringLiteral("SetFocus")));
    type_key("Return");
    ASSERT_TRUE(eventually([&] {
        windows = buses.children_of(shell->reference);
        return std::ranges::any_of(windows, [](const Node& window) {
            return window.description == "panneau-1 : carte, journal";
        });
    })) <<
        [&] {
            std::string seen;
            for (const Node& window : windows)
                seen += window.role + "|" + window.name + "|" + window.description + "\n";
            return seen + read_file_if_any(output);
        }();

    (void)platform::kill_process_tree(program->id());
    (void)program->wait();
}

}  // namespace
}  // namespace ordovan::testing
