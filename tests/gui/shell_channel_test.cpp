// The desktop shell in real windows: embedded pages and their policy, the command channel
// and who may use it.
#include <gtest/gtest.h>

#include <QWebEnginePage>

#include "gui/page_input.h"
#include "gui/window_harness.h"
#include "main/app_settings.h"
#include "platform/diagnostics.h"
#include "shell/qt/shell_window.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

const QString placeholder_url = QStringLiteral("ordovan://app/index.html");
const QString granted_url = QStringLiteral("http://localhost:8001/page.html");
const QString loopback_url = QStringLiteral("http://127.0.0.1:8001/page.html");

// The page has no script of its own, so a shell object found in it was put there by the shell.
const std::string plain_page = R"(<!DOCTYPE html><html><head><title>test</title></head>
<body><p id="text">test page</p></body></html>)";

// Gives "object/object" where the page has both the shell object and the qt object, and
// "undefined/undefined" where it has neither. typeof does not throw on an undeclared name, so the
// query also works in a page without the channel. "no answer" keeps a failed evaluation apart from
// both results.
std::string shell_object_type(std::string_view label) {
    auto type = evaluate(label, QStringLiteral("typeof window.ordovanShell + '/' + typeof qt"));
    return type ? type->toString().toStdString() : "no answer";
}

// Googletest builds a new fixture for each test, so the server and its pages are fresh every time.
// SetUp registers the pages before the test body creates its shell, and that shell, a local of the
// body, is gone before the server is destroyed.
class ShellInWindows : public ::testing::Test {
protected:
    TestPageServer server;
    void SetUp() override {
        server.page("/page.html", plain_page);
        server.page("/with-frame.html", R"(<!DOCTYPE html><html><body>
            <iframe id="frame" src="http://127.0.0.1:8001/frame.html"></iframe>
            <script>
              window.frameReport = "";
              addEventListener("message", (event) => { window.frameReport = event.data; });
            </script></body></html>)");
        // Listens while the page is still being parsed and keeps the payloads alone, in the order
        // they come.
        server.page("/listener.html", R"(<!DOCTYPE html><html><body><script>
            window.received = [];
            window.ordovanShell.event.listen("early", (e) => window.received.push(e.payload));
            </script></body></html>)");
        // With no connect-src of its own, the policy falls back to default-src 'self' for
        // connections, so the page's own requests may go to its own origin and nowhere else.
        server.page("/strict.html", R"(<!DOCTYPE html><html><head>
            <meta http-equiv="Content-Security-Policy"
                  content="default-src 'self'; script-src 'self' 'unsafe-inline'">
            </head><body>strict</body></html>)");
        // The frame cannot be read from its parent across origins, so it posts what it sees
        // itself. The "*" target lets the message through whatever the parent's origin is.
        server.page("/frame.html", R"(<!DOCTYPE html><html><body><script>
            parent.postMessage(typeof window.ordovanShell + "/" + typeof qt, "*");
            </script></body></html>)");
    }
};

TEST_F(ShellInWindows, PlaceholderAndFallbackPages) {
    ShellUnderTest app(placeholder_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", placeholder_url));
    EXPECT_EQ(evaluate("main", QStringLiteral("document.body.innerText"))->toString(),
              QStringLiteral("Loading Ordovan..."));
    // An edition without a splash page of its own gets the placeholder.
    ASSERT_TRUE(app.open_window("autre", QStringLiteral("ordovan://app/splash_lab_custom.html")));
    EXPECT_EQ(evaluate("autre", QStringLiteral("document.body.innerText"))->toString(),
              QStringLiteral("Loading Ordovan..."));

    auto* splash = shell_window("splashscreen");
    // Stops the test here if the window is missing, as the checks below dereference the pointer.
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(500, 400));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Ordovan"));
    auto* main_window = shell_window("main");
    EXPECT_EQ(main_window->windowTitle(), QStringLiteral("Ordovan"));
    EXPECT_TRUE(main_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The page gets the whole size; the menu bar comes on top of it.
    EXPECT_EQ(main_window->view()->size(), QSize(1400, 900));
}

TEST_F(ShellInWindows, MainWindowStartsHidden) {
    ShellUnderTest app(placeholder_url.toStdString(), /*main_visible=*/false);
    // Visibility is checked after the page has loaded, so that a load which shows the window would
    // be noticed too.
    ASSERT_TRUE(wait_for_page("main", placeholder_url));
    EXPECT_FALSE(shell_window("main")->isVisible());
    EXPECT_TRUE(shell_window("splashscreen")->isVisible());
}

TEST_F(ShellInWindows, EmbeddedPagesCarryThePolicyWithAFreshNonce) {
    ShellUnderTest app(placeholder_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", placeholder_url));
    // Reads the first element of the head on purpose: a policy in a meta element does not cover
    // what stands before it, so it has to come first. The result is the element's http-equiv and
    // its content, joined by "|".
    const QString policy_query = QStringLiteral(
        "document.head.firstElementChild.getAttribute('http-equiv') + '|' + "
        "document.head.firstElementChild.content");
    const QString first = evaluate("main", policy_query)->toString();
    ASSERT_TRUE(first.startsWith(QStringLiteral("Content-Security-Policy|default-src 'self';")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("style-src 'self' 'nonce-")));
    EXPECT_TRUE(first.contains(QStringLiteral("connect-src 'self' http://localhost:8001 ws://")));

    // A reload of the same address has to produce a new document with another nonce, not the
    // earlier text again.
    shell_window("main")->page()->triggerAction(QWebEnginePage::Reload);
    // While the old document is still there the text equals `first`, and during the reload there
    // may be no answer; both keep the wait going. A policy with a repeated nonce would let it run
    // out and fail.
    ASSERT_TRUE(wait_until([&] {
        auto now = evaluate("main", policy_query);
        return now && now->toString().startsWith(QStringLiteral("Content-Security-Policy")) &&
               now->toString() != first;
    }));

    // The policy is in force: an inline style or script without the nonce is not applied, eval
    // is refused, and a connection to a host outside the list is refused.
    const platform::Json checks = run_async("main", QStringLiteral(R"js(
        const style = document.createElement("style");
        style.textContent = "body { color: rgb(1, 2, 3); }";
        document.head.appendChild(style);
        const styled = getComputedStyle(document.body).color === "rgb(1, 2, 3)";
        const script = document.createElement("script");
        script.textContent = "window.ranInline = true;";
        document.head.appendChild(script);
        let evaluated = "refused";
        try { evaluated = eval("6 * 7"); } catch (e) {}
        let blocked = false;
        try { await fetch("http://127.0.0.1:8001/page.html"); } catch (e) { blocked = true; }
        return {styled, inline: window.ranInline === true, evaluated, blocked};
    )js"));
    // Had eval run, "evaluated" would hold 42 instead of "refused". "styled" is judged by the
    // computed colour, so it tells whether the style took effect, not merely whether the element
    // was added.
    EXPECT_EQ(checks,
              platform::Json::parse(
                  R"({"styled":false,"inline":false,"evaluated":"refused","blocked":true})"));
}

// The grant depends on two things, the page's address and the window's label. The steps vary one
// at a time: first the same address in another window, then another host in both windows.
TEST_F(ShellInWindows, GrantFollowsHostAndWindow) {
    ShellUnderTest app(granted_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", granted_url));
    EXPECT_EQ(shell_object_type("main"), "object/object");
    EXPECT_EQ(shell_object_type("splashscreen"), "object/object");  // embedded page

    // Same address as the main window, so the label alone makes the difference here.
    ASSERT_TRUE(app.open_window("autre", granted_url));
    EXPECT_EQ(shell_object_type("autre"), "undefined/undefined");

    // The main window keeps to the interface; a window outside the grant may show another host,
    // which gets nothing either.
    shell_window("main")->page()->setUrl(QUrl(loopback_url));
    shell_window("autre")->page()->setUrl(QUrl(loopback_url));
    // The main window was asked to navigate first; waiting for the other window's load gives that
    // request time to take effect before the main window's address is checked below.
    ASSERT_TRUE(wait_for_page("autre", loopback_url));
    EXPECT_EQ(shell_object_type("autre"), "undefined/undefined");
    EXPECT_EQ(shell_window("main")->page()->url(), granted_url);
    EXPECT_EQ(shell_object_type("main"), "object/object");
}

// The shell's own pages are the shell's alone: no page leads any window to them, nor embeds
// them, nor reads them, whatever way it tries; a notice address a page makes up shows nothing.
TEST_F(ShellInWindows, NoPageReachesTheShellsOwnPages) {
    // The link's target="_blank" is what makes a click open a second window, which the attempts
    // below then use as well.
    server.page("/links.html", R"(<!DOCTYPE html><html><body>
        <a id="report" target="_blank" href="/page.html">report</a>
        <iframe id="frame" src="http://127.0.0.1:8001/frame.html"></iframe></body></html>)");
    const QString links = QStringLiteral("http://localhost:8001/links.html");
    // The texts and target a notice of the page's making would carry in its address.
    const QString notice =
        QString::fromStdString(platform::Json("ordovan://app/notice_ordovan.html?notice=made-up#" +
                                              platform::Json{{"title", "Session expirée"},
                                                             {"button", "Continuer"},
                                                             {"action", "load"},
                                                             {"target", "javascript:alert(1)"}}
                                                  .dump())
                                   .dump());
    ShellUnderTest app(links.toStdString());
    ASSERT_TRUE(wait_for_page("main", links));
    // A window the page opened, as the user's click on its link.
    focus(window_of("main"));
    // The window opened by this click gets the label "fenetre-1". The next one opened by a page
    // would be "fenetre-2", which is why the loop looks for that label.
    click("main", QStringLiteral("report"));
    ASSERT_TRUE(wait_for_page("fenetre-1", granted_url));

    // One way of leading a window to the notice address: `window` is the label of the window whose
    // page runs `script`, and %1 in the script stands for the address.
    struct Attempt {
        const char* name;
        const char* window;
        QString script;
    };
    // The attempts share the same two pages without a reload in between. What the frame attempt
    // adds, the element with id "embedded", must still be in the main page after the loop, where
    // its content is read.
    const Attempt attempts[] = {
        {"an assigned address", "main", QStringLiteral("location.href = %1")},
        {"a replaced address", "main", QStringLiteral("location.replace(%1)")},
        {"a form", "main", QStringLiteral(R"(const form = document.createElement("form");
            form.action = %1; document.body.append(form); form.submit())")},
        {"a frame", "main", QStringLiteral(R"(const frame = document.createElement("iframe");
            frame.id = "embedded"; frame.src = %1; document.body.append(frame))")},
        {"the window a page opened", "fenetre-1", QStringLiteral("location.href = %1")},
        {"a new window", "main", QStringLiteral("window.open(%1)")},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        // `notice` has been dumped as JSON and so carries its own quotes, which makes it a ready
        // string literal in the script. The closing "; 0" makes the script's value a plain number
        // rather than a window or an element.
        evaluate(attempt.window, attempt.script.arg(notice) + QStringLiteral("; 0"));
        // A refused navigation gives no signal to wait for, so the condition is never true and
        // this is a plain pause of 300 ms in which a navigation could show.
        wait_until([] { return false; }, 300ms);
        // Both windows are checked after each attempt, whichever one made it, since a page may
        // also try to lead a window other than its own.
        for (const char* label : {"main", "fenetre-1"}) {
            EXPECT_FALSE(shell_window(label)->page()->url().scheme() == QStringLiteral("ordovan"))
                << label;
        }
        EXPECT_EQ(shell_window("fenetre-2"), nullptr);
    }
    // The window the page opened shows the granted address, yet its label is outside the grant, so
    // it has no channel either.
    EXPECT_EQ(shell_object_type("fenetre-1"), "undefined/undefined");
    // Nothing got into the frame the page tried to embed.
    EXPECT_EQ(evaluate("main", QStringLiteral(R"((() => {
        try { return document.getElementById("embedded").contentDocument?.body?.innerText ?? "";
        } catch (e) { return "unreadable"; } })())"))
                  ->toString(),
              QString());
    // No page reads them either, under any host.
    const platform::Json read = run_async("main", QStringLiteral(R"js(
        const read = (address) => new Promise((resolve) => {
            const request = new XMLHttpRequest();
            request.open("GET", address);
            request.onload = () => resolve("read " + request.status);
            request.onerror = () => resolve("refused");
            request.send();
        });
        return [await read("ordovan://app/index.html"), await read("ordovan://anything/index.html"),
                await read("ordovan://app/notice_ordovan.html")];
    )js"));
    // The answers stand in the order of the requests: the embedded page, the same path under a
    // made-up host, then a notice page. A successful load would have given "read " and a status
    // instead.
    EXPECT_EQ(read, platform::Json::parse(R"(["refused", "refused", "refused"])"));
}

TEST_F(ShellInWindows, CrossOriginFrameGetsNothing) {
    const QString url = QStringLiteral("http://localhost:8001/with-frame.html");
    ShellUnderTest app(url.toStdString());
    ASSERT_TRUE(wait_for_page("main", url));
    // The frame loads on its own, after or beside its parent, so the report may come later than
    // the page itself. An empty string means it has not come yet.
    ASSERT_TRUE(wait_until([] {
        auto report = evaluate("main", QStringLiteral("window.frameReport"));
        return report && !report->toString().isEmpty();
    }));
    EXPECT_EQ(evaluate("main", QStringLiteral("window.frameReport"))->toString(),
              QStringLiteral("undefined/undefined"));
}

// A message from a page outside the grant is refused, and not even the refusal goes out to it.
TEST_F(ShellInWindows, MessageFromAPageOutsideTheGrantIsRefused) {
    ShellUnderTest app(granted_url.toStdString());
    // This window is outside the grant twice over, by its host and by its label.
    ASSERT_TRUE(app.open_window("autre", loopback_url));
    auto* window = shell_window("autre");
    // Counts the bridge's `replied` signal, which stands for an answer going out to the page.
    int replies = 0;
    QObject::connect(window->page()->bridge(), &shell::qt::PageBridge::replied, [&] { ++replies; });
    // Capturing starts after the windows are open and just before the call. The comparison below
    // is with the whole list, so one more error line would fail the test.
    platform::CapturedLines lines;
    // The page has no shell object to call with, so the message is handed straight to the host, as
    // if it had arrived over the channel: call id "1", the command and empty arguments.
    window->host().invoke(*window, shell::CallTarget::command, QStringLiteral("1"),
                          QStringLiteral("get_close_behavior"), QStringLiteral("{}"));
    // Silence can only be shown by waiting: half a second in which a reply would have been
    // counted.
    wait_until([] { return false; }, 500ms);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(lines.error(),
              std::vector<std::string>{"[Security] Appel refuse : get_close_behavior depuis " +
                                       loopback_url.toStdString() + " (autre)"});
}

// The bytes of fs.readFile wait at a private address: only the page that asked may fetch
// them, and only once; not a page of another origin, not another window of the same origin,
// not the next page of the window that asked.
TEST_F(ShellInWindows, BytesReadGoToTheCallingPageOnlyAndOnlyOnce) {
    TempDir dir;
    // The length is given because the content starts with a zero byte, which would otherwise end
    // the string at once: 3 escaped bytes and the 7 letters of "isotope" make 10. The "i" is no
    // hexadecimal digit, so the \xFF escape ends before it.
    write_file(dir / "sample.bin", std::string("\0\x01\xFFisotope", 10));
    ShellUnderTest app(granted_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", granted_url));
    ASSERT_TRUE(app.open_window("autre", loopback_url));
    // Same origin as the main window but another window, so a check by origin alone would let it
    // fetch the bytes.
    ASSERT_TRUE(app.open_window("jumelle", granted_url));

    // Both %1 marks are replaced by the one arg call, so the same address is requested twice in a
    // row. Each result is the list of byte values, "status N" for another status, or "refused"
    // when the request fails.
    const QString fetch_twice = QStringLiteral(R"js(
        const fetchOnce = (address) => new Promise((resolve) => {
            const request = new XMLHttpRequest();
            request.open("GET", address);
            request.responseType = "arraybuffer";
            request.onload = () => resolve(request.status === 200
                ? Array.from(new Uint8Array(request.response)) : "status " + request.status);
            request.onerror = () => resolve("refused");
            request.send();
        });
        return [await fetchOnce(%1), await fetchOnce(%1)];
    )js");
    // The page keeps the address from the shell's answer and lets the bridge's own fetch fail.
    const QString keep_address =
        QStringLiteral(R"js(
        const send = XMLHttpRequest.prototype.send;
        const open = XMLHttpRequest.prototype.open;
        let address = null;
        XMLHttpRequest.prototype.open = function (method, url) {
            if (address === null) {
                address = url;
                this.send = function () { this.onerror(); };
            }
            return open.apply(this, arguments);
        };
        const failed = await window.ordovanShell.fs.readFile(%1).catch((error) => error);
        XMLHttpRequest.prototype.open = open;
        return {address, failed};
    )js")
            .arg(QString::fromStdString(platform::Json((dir / "sample.bin").string()).dump()));
    // The replaced `open` notes the first address it is given and gives that request a `send`
    // which reports an error at once. The request never goes out, so the address is known to the
    // test while its bytes are still waiting.
    const platform::Json kept = run_async("main", keep_address);
    ASSERT_TRUE(kept["address"].is_string()) << kept.dump();
    EXPECT_EQ(kept["failed"], "failed to read '" + (dir / "sample.bin").string() +
                                  "': the shell did not hand over the bytes");
    // The dumped text keeps its quotes and so fits into the fetch script as a string literal.
    const QString address = QString::fromStdString(kept["address"].dump());
    const auto refused_twice = platform::Json::parse(R"(["refused","refused"])");

    // The other windows try before the rightful page does. Afterwards the address would be used
    // up, and a refusal would prove nothing about who asked.
    for (const char* other : {"autre", "jumelle"}) {
        EXPECT_EQ(run_async(other, fetch_twice.arg(address)), refused_twice) << other;
    }
    // The main page still gets all ten bytes, so the refused attempts did not use up the address.
    // Its second fetch is refused because the first one did.
    EXPECT_EQ(run_async("main", fetch_twice.arg(address)),
              platform::Json::parse(R"([[0,1,255,105,115,111,116,111,112,101],"refused"])"));

    // The first address is spent, so a new one is needed that nobody has fetched. Its refusal
    // after the reload can then only come from the change of page.
    const platform::Json kept_again = run_async("main", keep_address);
    ASSERT_TRUE(kept_again["address"].is_string()) << kept_again.dump();
    const QString address_again = QString::fromStdString(kept_again["address"].dump());
    // Marks the current document. The mark is lost with it, which tells the reloaded page from the
    // old one although their address is the same.
    ASSERT_TRUE(evaluate("main", QStringLiteral("window.earlierDocument = true")));
    (void)evaluate("main", QStringLiteral("location.reload()"));
    // Right after location.reload() the old document may still answer, with "boolean" as the type
    // of the mark. Only "undefined" shows that the next document is in place.
    ASSERT_TRUE(wait_until([] {
        const auto kind = evaluate("main", QStringLiteral("typeof window.earlierDocument"));
        return kind && kind->toString() == QStringLiteral("undefined");
    }));
    EXPECT_EQ(run_async("main", fetch_twice.arg(address_again)), refused_twice);
}

// The backend's page may restrict what it connects to; the bytes handed to it still arrive.
TEST_F(ShellInWindows, BytesReadReachAPageWithAStrictContentPolicy) {
    TempDir dir;
    write_file(dir / "sample.bin", "abc");
    const QString url = QStringLiteral("http://localhost:8001/strict.html");
    ShellUnderTest app(url.toStdString());
    ASSERT_TRUE(wait_for_page("main", url));
    // Array.from turns the typed array into a plain one, which JSON writes as a list; a typed
    // array would become an object with the indexes as keys.
    const platform::Json got = run_async(
        "main",
        QStringLiteral(R"js(
        return Array.from(await window.ordovanShell.fs.readFile(%1));
    )js")
            .arg(QString::fromStdString(platform::Json((dir / "sample.bin").string()).dump())));
    EXPECT_EQ(got, platform::Json::parse("[97,98,99]"));
}

TEST_F(ShellInWindows, RegistryAnswersAndErrorsSeenFromAPage) {
    ShellUnderTest app(granted_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", granted_url));
    // `settle` turns each outcome into {value} or {error}, so one refused command does not reject
    // the whole script. The awaits run from top to bottom, so "read" asks after "stored" has been
    // answered.
    const platform::Json outcome = run_async("main", QStringLiteral(R"js(
        const shell = window.ordovanShell;
        const settle = (promise) => promise.then((value) => ({value}), (error) => ({error}));
        return {
            unknown: await settle(shell.invoke("Get_app_language")),
            missing: await settle(shell.invoke("set_close_behavior", {})),
            wrong: await settle(shell.invoke("set_minimize_to_tray", {enabled: "yes"})),
            stored: await settle(shell.invoke("set_close_behavior", {mode: "zone", extra: 1})),
            read: await settle(shell.invoke("get_close_behavior")),
            editions: await settle(shell.invoke("list_known_editions")),
        };
    )js"));
    EXPECT_EQ(outcome["unknown"],
              platform::Json::parse(R"({"error":"command Get_app_language not found"})"));
    EXPECT_EQ(outcome["missing"]["error"], "command set_close_behavior missing required key mode");
    // The start of the message names the argument and the command; the rest, which describes the
    // type error, is left open.
    EXPECT_TRUE(outcome["wrong"]["error"].get<std::string>().starts_with(
        "invalid args `enabled` for command `set_minimize_to_tray`: "))
        << outcome.dump();
    // The call also carried the key "extra", which the command takes without an error.
    EXPECT_EQ(outcome["stored"]["value"], "zone");
    EXPECT_EQ(outcome["read"]["value"], "zone");
    // An ASSERT, since the check below reads the first element.
    ASSERT_EQ(outcome["editions"]["value"].size(), 7u);
    // Key order survives the channel.
    EXPECT_EQ(outcome["editions"]["value"][0].dump(),
              R"({"id":"ordovan","display_name":"Ordovan","family":"generalist",)"
              R"("accent_color_hex":"#0F3474","is_current":true})");
}

TEST_F(ShellInWindows, ThousandConcurrentCallsEachGetTheirOwnAnswer) {
    ShellUnderTest app(granted_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", granted_url));
    // The calls are all started before one is awaited. Odd ones name a command of their own, so
    // call 7 must get "command missing_7 not found" and a swapped answer shows up in `wrong`. Even
    // ones expect "quitter", so the test needs a start without the "zone" that another test
    // stores.
    const platform::Json outcome = run_async("main", QStringLiteral(R"js(
        const calls = [];
        for (let i = 0; i < 1000; ++i) {
            const call = i % 2 === 0
                ? window.ordovanShell.invoke("get_close_behavior")
                : window.ordovanShell.invoke("missing_" + i);
            calls.push(call.then((value) => value, (error) => error));
        }
        const answers = await Promise.all(calls);
        let wrong = 0;
        answers.forEach((answer, i) => {
            const expected = i % 2 === 0 ? "quitter" : "command missing_" + i + " not found";
            if (answer !== expected) ++wrong;
        });
        return {count: answers.length, wrong};
    )js"),
                                             60s);
    EXPECT_EQ(outcome, platform::Json::parse(R"({"count":1000,"wrong":0})"));
}

TEST_F(ShellInWindows, EventsReachTheListenersWithTheirPayload) {
    ShellUnderTest app(granted_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", granted_url));
    // Each registration is awaited, so the listeners are in place before the script returns and
    // the events below are sent. The listener for "other" is removed again at once.
    run_async("main", QStringLiteral(R"js(
        window.received = [];
        await window.ordovanShell.event.listen("loading-status", (e) => window.received.push(e));
        const stop = await window.ordovanShell.event.listen("other", (e) => window.received.push(e));
        stop();
        await window.ordovanShell.event.once("once", (e) => window.received.push(e));
        return null;
    )js"));
    auto main_window = app.shell().find_window("main");
    // The keys are added with "z" before "a", against alphabetical order, so the comparison at the
    // end also notices a payload whose keys were sorted on the way.
    platform::Json payload = platform::Json::object();
    payload["z"] = "dernier";
    payload["a"] = 1;
    ASSERT_TRUE(main_window->emit_event("loading-status", payload).has_value());
    ASSERT_TRUE(main_window->emit_event("other", "ignored").has_value());
    ASSERT_TRUE(main_window->emit_event("once", 1).has_value());
    ASSERT_TRUE(main_window->emit_event("once", 2).has_value());
    // Four events are sent and two are expected: "loading-status" and the first "once". "other"
    // has lost its listener, and the second "once" comes after that listener has had its single
    // call.
    ASSERT_TRUE(wait_until([] {
        auto count = evaluate("main", QStringLiteral("window.received.length"));
        return count && count->toInt() == 2;
    }));
    EXPECT_EQ(evaluate("main", QStringLiteral("JSON.stringify(window.received)"))->toString(),
              QStringLiteral(R"([{"event":"loading-status","payload":{"z":"dernier","a":1}},)"
                             R"({"event":"once","payload":1}])"));
}

TEST_F(ShellInWindows, EventsSentBeforeTheFirstPageListensAreKeptForIt) {
    ShellUnderTest app(placeholder_url.toStdString());
    shell::WindowSpec panel;
    panel.label = "panneau-1";
    panel.url = "http://localhost:8001/listener.html";
    auto window = app.shell().create_window(panel);
    ASSERT_TRUE(window.has_value());
    // Sent at once, long before the page has loaded.
    ASSERT_TRUE((*window)->emit_event("early", 1).has_value());
    // A second event shows that the kept ones are delivered in the order they were sent.
    ASSERT_TRUE((*window)->emit_event("early", 2).has_value());
    // The exact text "[1,2]" is expected, so a lost, repeated or swapped event would let the wait
    // run out.
    ASSERT_TRUE(wait_until([] {
        auto received = evaluate("panneau-1", QStringLiteral("JSON.stringify(window.received)"));
        return received && received->toString() == QStringLiteral("[1,2]");
    }));
}

TEST_F(ShellInWindows, ScriptsSentWhileAPageLoadsRunInTheLoadedPage) {
    ShellUnderTest app(placeholder_url.toStdString());
    shell::WindowSpec panel;
    panel.label = "panneau-2";
    panel.url = granted_url.toStdString();
    auto window = app.shell().create_window(panel);
    ASSERT_TRUE(window.has_value());
    // The script adds to what is there instead of setting it: one run in the loaded page gives 42,
    // two runs would give 84, and a run in a document that is then replaced would leave the marker
    // undefined.
    ASSERT_TRUE((*window)->eval("window.marker = (window.marker || 0) + 42").has_value());
    ASSERT_TRUE(wait_for_page("panneau-2", granted_url));
    // Polls, because the script may run a little after the page's address is in place.
    EXPECT_TRUE(wait_until([] {
        auto marker = evaluate("panneau-2", QStringLiteral("window.marker"));
        return marker && marker->toInt() == 42;
    }));
}

}  // namespace
}  // namespace ordovan::testing
