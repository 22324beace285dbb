// Where windows may take their pages, and what new windows become.
#include "shell/navigation.h"

#include <gtest/gtest.h>

#include <string>

namespace ordovan::shell {
namespace {

PageAddress address(std::string scheme, std::string host, int port, std::string text) {
    return {std::move(text), std::move(scheme), std::move(host), port};
}

const PageAddress backend = address("http", "localhost", 8001, "http://localhost:8001/");

// The shell's grant: the backend's origin in the main window and the panels.
const ChannelGrant grant{
    [](std::string_view scheme, std::string_view host, int port, std::string_view label) {
        return scheme == "http" && host == "localhost" && port == 8001 &&
               (label == "main" || label.starts_with("panneau-"));
    },
    [](std::string_view) { return std::vector<std::string>{"http://localhost:8001"}; }};

TEST(Navigation, WindowsStayOnTheInterface) {
    const PageAddress interface = address("http", "localhost", 8001, "http://localhost:8001/x");
    const PageAddress other_port = address("http", "localhost", 9999, "http://localhost:9999/");
    const PageAddress web = address("https", "example.org", 443, "https://example.org/");
    const PageAddress mail = address("mailto", "", 0, "mailto:lab@example.org");
    const PageAddress file = address("file", "", 0, "file:///home/user/data.csv");
    const PageAddress embedded = address("ordovan", "app", 0, "ordovan://app/index.html");
    using enum NavigationKind;
    using enum NavigationVerdict;
    struct Case {
        const char* name;
        PageAddress to;
        NavigationKind kind;
        bool main_frame;
        std::string_view window;
        NavigationVerdict verdict;
    };
    const Case cases[] = {
        {"the interface in the main window", interface, other, true, "main",
         allow_if_backend_trusted},
        {"a reload of a panel", interface, reload, true, "panneau-2", allow_if_backend_trusted},
        {"the interface in a window without the channel", interface, link, true, "fenetre-1",
         allow},
        {"an embedded page the shell loads", embedded, typed, true, "main", allow},
        {"an embedded page reloading", embedded, reload, true, "panneau-1", allow},
        {"a script sending the window to an embedded page", embedded, other, true, "main", cancel},
        {"a link to an embedded page", embedded, link, true, "fenetre-1", cancel},
        {"a redirect to an embedded page", embedded, redirect, true, "main", cancel},
        {"a form posted to an embedded page", embedded, form, true, "main", cancel},
        {"back to an embedded page", embedded, back_forward, true, "main", cancel},
        {"a frame showing an embedded page", embedded, typed, false, "main", cancel},
        {"a link to the web", web, link, true, "main", open_with_system},
        {"a mail link", mail, link, true, "panneau-1", open_with_system},
        {"a script sending the window to the web", web, other, true, "main", cancel},
        {"a redirect to the web", web, redirect, true, "main", cancel},
        {"a form posted to the web", web, form, true, "main", cancel},
        {"back to a page of another server", other_port, back_forward, true, "main", cancel},
        {"a file dropped on the page", file, typed, true, "main", cancel},
        {"a link to a file", file, link, true, "main", cancel},
        {"a new window going to the web", web, other, true, "fenetre-1", cancel},
        {"a frame showing the web", web, other, false, "main", allow},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const NavigationRequest request{test.to, test.kind, test.main_frame, test.window};
        EXPECT_EQ(judge_navigation(request, backend, grant), test.verdict);
    }
    // A window that does not show the interface goes where its page takes it; the channel is
    // still only for the backend's origin in a granted window.
    for (const NavigationKind kind : {NavigationKind::link, NavigationKind::other}) {
        const NavigationRequest free{web, kind, true, "autre", false};
        EXPECT_EQ(judge_navigation(free, backend, grant), allow);
    }
    EXPECT_EQ(judge_navigation({interface, other, true, "main", false}, backend, grant),
              allow_if_backend_trusted);
}

TEST(Navigation, NewWindowsOfTheBackendAreTheShellsAndTheRestTheSystems) {
    using enum NewWindowVerdict;
    struct Case {
        PageAddress to;
        NewWindowVerdict verdict;
    };
    const Case cases[] = {
        {address("http", "localhost", 8001, "http://localhost:8001/report"), shell_window},
        {address("https", "example.org", 443, "https://example.org/doc"), open_with_system},
        {address("tel", "", 0, "tel:0102030405"), open_with_system},
        {address("http", "127.0.0.1", 8001, "http://127.0.0.1:8001/"), open_with_system},
        {address("about", "", 0, "about:blank"), refuse},
        {address("javascript", "", 0, "javascript:alert(1)"), refuse},
        {address("file", "", 0, "file:///etc/passwd"), refuse},
        // The opener's own rule: a web address that starts with something other than a word.
        {address("https", "", 443, "https://"), refuse},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.to.text);
        EXPECT_EQ(judge_new_window(test.to, backend), test.verdict);
    }
}

// Every name and scheme of the backend's port is held back while the backend does not answer.
TEST(Navigation, WhatReachesTheBackendsPort) {
    struct Case {
        PageAddress to;
        bool reaches;
    };
    const Case cases[] = {
        {address("http", "localhost", 8001, "http://localhost:8001/api/ready"), true},
        {address("ws", "localhost", 8001, "ws://localhost:8001/socket"), true},
        {address("http", "127.0.0.1", 8001, "http://127.0.0.1:8001/"), true},
        {address("https", "localhost", 8001, "https://localhost:8001/"), true},
        {address("http", "::1", 8001, "http://[::1]:8001/"), true},
        // Other names of the loopback the engine reaches.
        {address("wss", "localhost", 8001, "wss://localhost:8001/"), true},
        {address("http", "a.localhost", 8001, "http://a.localhost:8001/"), true},
        {address("http", "localhost.", 8001, "http://localhost.:8001/"), true},
        {address("http", "127.0.0.2", 8001, "http://127.0.0.2:8001/"), true},
        {address("http", "0.0.0.0", 8001, "http://0.0.0.0:8001/"), true},
        {address("http", "[::ffff:7f00:1]", 8001, "http://[::ffff:7f00:1]:8001/"), true},
        {address("http", "127.example.org", 8001, "http://127.example.org:8001/"), false},
        {address("http", "notlocalhost", 8001, "http://notlocalhost:8001/"), false},
        {address("http", "localhost", 8002, "http://localhost:8002/"), false},
        {address("http", "example.org", 8001, "http://example.org:8001/"), false},
        {address("ordovan", "app", 0, "ordovan://app/index.html"), false},
        {address("ftp", "localhost", 8001, "ftp://localhost:8001/"), false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(reaches_backend_port(test.to, backend), test.reaches) << test.to.text;
    }
}

TEST(Navigation, FramesOfAnotherOrigin) {
    EXPECT_FALSE(frame_of_another_origin(
        address("http", "localhost", 8001, "http://localhost:8001/f"), backend));
    EXPECT_FALSE(frame_of_another_origin(address("about", "", 0, "about:blank"), backend));
    EXPECT_FALSE(frame_of_another_origin(address("about", "", 0, "about:srcdoc"), backend));
    // A blob the backend's page made (a preview of a report), and one another origin made.
    EXPECT_FALSE(frame_of_another_origin(
        address("blob", "", 0, "blob:http://localhost:8001/5f1c-a2"), backend));
    EXPECT_TRUE(frame_of_another_origin(
        address("blob", "", 0, "blob:https://maps.example.org/5f1c-a2"), backend));
    EXPECT_TRUE(frame_of_another_origin(
        address("blob", "", 0, "blob:http://localhost:80011/5f1c-a2"), backend));
    // Another name of the same port, another host, a document of no host, the shell's pages.
    for (const PageAddress& other :
         {address("http", "127.0.0.1", 8001, "http://127.0.0.1:8001/"),
          address("https", "maps.example.org", 443, "https://maps.example.org/"),
          address("data", "", 0, "data:text/html,x"),
          address("ordovan", "app", 0, "ordovan://app/index.html")}) {
        EXPECT_TRUE(frame_of_another_origin(other, backend)) << other.text;
    }
}

TEST(Navigation, NewWindowsTakeTheFirstFreeLabel) {
    EXPECT_EQ(new_window_label({}), "fenetre-1");
    EXPECT_EQ(new_window_label({"main", "fenetre-1", "fenetre-3"}), "fenetre-2");
}

}  // namespace
}  // namespace ordovan::shell
