// The splash pages in real windows: texts and look of every edition, the rotating status line,
// the events from the shell, and the pages opened without the shell.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/product.h"
#include "gui/window_harness.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {
namespace {

using platform::Json;

// Checks each splash page against a row of expected values: `page` names the address and the
// embedded resource, the texts go to expect_texts(), and the colours to the look test. The fixture
// first clears away the splash that set-up opened, then open() puts one page at a time under the
// same window label with a test-driven clock. Events travel from send() through the shell to the
// page and are confirmed by polling snapshots. Time on that page moves through advance_clock(), so
// a test waits for an event to arrive before it moves the clock.
struct Edition {
    std::string page;
    std::string title;
    std::string logo_plain;
    std::string logo_accent;
    std::string meta;
    std::string footer_brand;
    std::string footer_tag;
    std::string subtitle_en;
    std::string subtitle_fr;
    // The three accent colours are compared as text with the page's custom properties, which keep
    // the spelling of the style sheet: "#0f3474" would not equal "#0F3474".
    std::string indigo_500;
    std::string indigo_300;
    std::string cyan_400;
    // Unlike the accents, this one is compared after css_rgb() has turned it into numbers, so the
    // case of its letters does not matter.
    std::string background;
};

// The version the pages show is the one app.getVersion() answers.
const std::string shown_version = "v" + std::string(config::app_version);

// The order counts: the rotation test takes rows 0 and 2 by index and the bar test takes the front
// one. A new row is best added where these keep their places, because the rotation test also
// spells out the titles it expects.
const std::vector<Edition> editions = {
    {"splash_ordovan.html", "Ordovan", "Ord", "ovan", shown_version, "Ordovan", "Pro Edition",
     "Geochemistry and Isotopic Analysis System", "Système de géochimie et d'analyse isotopique",
     "#0F3474", "#5B85D4", "#5B85D4", "#0a0e1a"},
    {"splash_ordovan_essential.html", "Ordovan Essential", "Ord", "ovan", "Essential",
     "Ordovan Essential", "Essential Edition — Free", "Store, manage, share, certify",
     "Stocker, gérer, partager, certifier", "#1E3A8A", "#3B6BC7", "#3B6BC7", "#E8EEF7"},
    {"splash_amberlith.html", "Amberlith", "Amb", "erlith", "Amberlith", "Amberlith",
     "Geology Vertical", "Geoprospection and isotopic stratigraphy",
     "Géoprospection et stratigraphie isotopique", "#A0522D", "#D49B7A", "#D49B7A", "#0a0e1a"},
    {"splash_ekkaro.html", "Ekkaro", "Ekk", "aro", "Ekkaro", "Ekkaro",
     "Petroleum and Environmental Vertical", "Petroleum and environmental geochemistry",
     "Géochimie pétrolière et environnementale", "#2C3E50", "#7A8DA3", "#7A8DA3", "#0a0e1a"},
    {"splash_ulvessa.html", "Ulvessa", "Ulv", "essa", "Ulvessa", "Ulvessa",
     "Compliance and Traceability Vertical", "Origin traceability and regulatory compliance",
     "Traçabilité d'origine et conformité réglementaire", "#2D5F3F", "#7DA68A", "#7DA68A",
     "#0a0e1a"},
    {"splash_ardelle.html", "Ardelle", "Ard", "elle", "Ardelle", "Ardelle",
     "Continuous Monitoring Vertical", "Real-time isotopic monitoring",
     "Surveillance isotopique temps réel", "#16A085", "#71D4BD", "#71D4BD", "#0a0e1a"},
    {"splash_oskaral.html", "Oskaral", "Osk", "aral", "Oskaral", "Oskaral",
     "Defense and Intelligence Vertical", "Forensic isotopics and defense traceability",
     "Forensic isotopique et traçabilité défense", "#7C1F2E", "#C26173", "#C26173", "#0a0e1a"},
    {"splash.html", "Ordovan", "Ord", "ovan", shown_version, "Ordovan", "Corvane Engine",
     "Geochemistry and Isotopic Analysis System", "Système de géochimie et d'analyse isotopique",
     "#6366f1", "#a5b4fc", "#22d3ee", "#0a0e1a"},
};

// Entries 1 to 5 of the rotating list. Entry 0 depends on the edition's title and is put in front
// by rotating().
const std::vector<std::string> rotating_en_tail = {
    "Loading analysis modules...", "Starting local server...", "Connecting to databases...",
    "Preparing interface...", "Almost ready..."};
const std::vector<std::string> rotating_fr_tail = {
    "Chargement des modules d'analyse...", "Démarrage du serveur local...",
    "Connexion aux bases de données...", "Préparation de l'interface...", "Presque prêt..."};
// A complete list, entry 0 included, unlike the rotating tails. The rotation test wraps around it
// by its size, so adding a message here lengthens the expected sequence by itself.
const std::vector<std::string> first_launch_en = {"First launch detected...",
                                                  "Creating databases and configuration files...",
                                                  "This may take a moment on first run...",
                                                  "Setting up analysis environment...",
                                                  "Initializing reference data...",
                                                  "Starting local server...",
                                                  "Preparing interface...",
                                                  "Almost ready..."};
// Must match the English list in length and order: the rotation test changes language half-way and
// expects the same index to go on in the other list.
const std::vector<std::string> first_launch_fr = {
    "Premier lancement détecté...",
    "Création des bases de données et fichiers de configuration...",
    "Le premier démarrage peut prendre un peu plus de temps...",
    "Mise en place de l'environnement d'analyse...",
    "Initialisation des données de référence...",
    "Démarrage du serveur local...",
    "Préparation de l'interface...",
    "Presque prêt..."};

// The size is passed along because a string_view need not end in a null character.
QString page_url(std::string_view page) {
    return QStringLiteral("ordovan://app/") + QString::fromUtf8(page.data(), page.size());
}

// "splash_ordovan" for "splash_ordovan.html": names the page's window and pictures.
std::string stem_of(const Edition& edition) {
    // Cuts at the first dot. A name without a dot is kept whole, since find() then returns npos
    // and substr() takes the rest of the string.
    return edition.page.substr(0, edition.page.find('.'));
}

// Every edition's page shows in the splash window: the one window where the shell's pages get
// the channel before the main window does.
std::string label_of(const Edition&) {
    // The edition is ignored, so two editions cannot be told apart by label. This is why the tests
    // close one page and wait for its window to go before they open the next.
    return std::string(config::splash_window_label);
}

// Replaces the page's timers with a clock that moves only when the test says, so that whole
// minutes of the page's life take no time; also records script errors and refused content.
QWebEngineScript test_clock_script() {
    // Timers are kept in a map by id, and advance() runs those that are due in order of time,
    // moving `now` to each one's moment before its callback. A timer set inside a callback
    // therefore counts from there: with a 2500 ms interval whose callback sets a 200 ms timeout,
    // advance(2700) runs both. Style animations, transitions and performance.now() are not
    // replaced and keep real time.
    QWebEngineScript script;
    script.setName(QStringLiteral("test-clock"));
    // Three details keep advance() sound. An interval is at least 1 ms, or a zero one would be due
    // for ever. It is rescheduled before its callback runs, so the callback can clear it. Of two
    // timers due at the same moment, the one set first runs first, because a later one must be
    // strictly earlier to win.
    script.setSourceCode(QStringLiteral(R"js(
        window.pageProblems = [];
        addEventListener("error", (event) => window.pageProblems.push(String(event.message)));
        document.addEventListener("securitypolicyviolation",
            (event) => window.pageProblems.push("refused " + event.violatedDirective));
        (() => {
            let now = 0;
            let nextId = 1;
            const timers = new Map();
            const add = (callback, delay, repeat) => {
                const wait = Math.max(0, Number(delay) || 0);
                const every = repeat ? Math.max(1, wait) : 0;
                timers.set(nextId, {callback, at: now + wait, every});
                return nextId++;
            };
            const next = (until) => {
                let found = null;
                for (const [id, timer] of timers) {
                    const earlier = !found || timer.at < found[1].at;
                    if (timer.at <= until && earlier) found = [id, timer];
                }
                return found;
            };
            window.setTimeout = (callback, delay) => add(callback, delay, false);
            window.setInterval = (callback, delay) => add(callback, delay, true);
            window.clearTimeout = window.clearInterval = (id) => timers.delete(id);
            window.testClock = {
                advance(ms) {
                    const until = now + ms;
                    for (let due = next(until); due; due = next(until)) {
                        const [id, timer] = due;
                        now = timer.at;
                        if (timer.every) timer.at += timer.every; else timers.delete(id);
                        timer.callback();
                    }
                    now = until;
                },
            };
        })();
    )js"));
    // At document creation, the replacements are in place before the page's own scripts run. Any
    // later, and the page could already have set timers on the real clock.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's scripts live in the main world. In an isolated one, the replaced functions and
    // `testClock` would exist on a separate global object that the page never sees.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Everything the page shows, read in one go. textContent, not innerText: the upper case of
// the small texts is only their style.
const QString snapshot_script = QStringLiteral(R"js((() => {
    const text = (selector) => document.querySelector(selector).textContent;
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
    const status = document.getElementById("status");
    return JSON.stringify({
        title: document.title,
        lang: document.documentElement.lang,
        logo_plain: document.getElementById("logo").firstChild.textContent,
        logo_accent: text(".logo-accent"),
        subtitle: text(".subtitle"),
        system_tag: text(".system-tag"),
        indicator: text(".indicator-text"),
        meta_left: text(".meta-left"),
        meta_right: text(".meta-right"),
        footer_brand: text(".footer-brand"),
        footer_tag: text(".footer-tag"),
        footer_right: text(".footer-right"),
        status: status.textContent,
        status_opacity: status.style.opacity,
        status_shown: shown("status"),
        error: text("#error"),
        error_shown: shown("error"),
        problems: window.pageProblems || [],
    });
})())js");

// The script returns one JSON string, so that all values come from the same moment of the page. A
// page that does not answer gives an object with just an "error" text, which lets a polling caller
// go on and read again.
Json snapshot(QWebEnginePage& page) {
    const auto value = evaluate(page, snapshot_script);
    if (!value) return {{"error", "the page did not answer"}};
    return Json::parse(value->toString().toStdString());
}

// Looks the window up anew on each call, so a reading lambda that holds the label never keeps a
// pointer to a window that has closed.
Json snapshot(const std::string& label) {
    shell::qt::ShellWindow* window = shell_window(label);
    if (window == nullptr) return {{"error", "no window " + label}};
    return snapshot(*window->page());
}

// The callbacks run inside the evaluated call, so their effects are there for the next snapshot.
// It needs the clock that open() installs. A failed ASSERT here leaves this helper but not the
// test that called it.
void advance_clock(const std::string& label, int ms) {
    ASSERT_TRUE(evaluate(label, QStringLiteral("testClock.advance(%1)").arg(ms)).has_value());
}

// Polls in real time while the page's own clock stands still. An event sent by the shell takes an
// unknown time to arrive, and waiting for it this way does not bring the next tick any closer.
// Gives false after 10 s.
bool wait_for_json(const std::function<Json()>& read, const std::string& key, const Json& want) {
    return wait_until([&] { return read()[key] == want; }, 10s);
}

// The expected texts that depend on the language alone; those that also vary with the edition,
// such as the subtitle, are in Edition.
struct Language {
    std::string code;
    std::string system_tag;
    std::string indicator;
    std::string meta_left;
    std::string footer_right;
};

const Language english{"en", "System Boot", "Initializing", "Loading modules", "Secure Session"};
const Language french{"fr", "Démarrage", "Initialisation", "Chargement des modules",
                      "Session sécurisée"};

// The French form "d'" suits the present table because every title in it starts with a vowel. A
// title such as "Basalt" would need "de " instead.
std::string starting_message(const Edition& edition, const Language& language) {
    return (language.code == "fr" ? "Démarrage d'" : "Starting ") + edition.title + "...";
}

// Describes a page whose clock has not reached its first tick: the status is still the starting
// message at full opacity. After a tick at 2500 ms these expectations no longer hold.
void expect_texts(const Json& shown, const Edition& edition, const Language& language) {
    const bool fr = language.code == "fr";
    EXPECT_EQ(shown["lang"], language.code);
    EXPECT_EQ(shown["title"], edition.title);
    EXPECT_EQ(shown["logo_plain"], edition.logo_plain);
    EXPECT_EQ(shown["logo_accent"], edition.logo_accent);
    EXPECT_EQ(shown["meta_right"], edition.meta);
    EXPECT_EQ(shown["footer_brand"], edition.footer_brand);
    EXPECT_EQ(shown["footer_tag"], edition.footer_tag);
    EXPECT_EQ(shown["subtitle"], fr ? edition.subtitle_fr : edition.subtitle_en);
    EXPECT_EQ(shown["system_tag"], language.system_tag);
    EXPECT_EQ(shown["indicator"], language.indicator);
    EXPECT_EQ(shown["meta_left"], language.meta_left);
    EXPECT_EQ(shown["footer_right"], language.footer_right);
    EXPECT_EQ(shown["status"], starting_message(edition, language));
    // This is the opacity written on the element itself, as a string. One that came from the style
    // sheet alone would read as an empty string here.
    EXPECT_EQ(shown["status_opacity"], "1");
    EXPECT_EQ(shown["status_shown"], true);
    EXPECT_EQ(shown["error_shown"], false);
    // Filled by the listeners of the test clock script. Without that script the snapshot reports
    // an empty list, so this check says something only for pages opened with it.
    EXPECT_EQ(shown["problems"], Json::array());
}

// "#0a0e1a" as the engine computes colours: "rgb(10, 14, 26)".
std::string css_rgb(const std::string& hex) {
    // QColor accepts either case of hexadecimal digits: "#E8EEF7" and "#e8eef7" both give
    // "rgb(232, 238, 247)". The single spaces after the commas matter, as the result is compared
    // as text.
    const QColor colour(QString::fromStdString(hex));
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .toStdString();
}

// Whether the image holds at least `least` pixels within `tolerance` of the colour.
bool holds_colour(const QImage& image, const std::string& hex, int least = 1, int tolerance = 6) {
    // Scans row by row and stops at the pixel that completes the count. An empty image has no
    // pixels to visit and gives false.
    const QColor want(QString::fromStdString(hex));
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The tolerance holds for each channel separately. For #0a0e1a, that is (10, 14, 26),
            // a pixel (14, 14, 30) counts and (17, 14, 26) does not, its red being 7 away. The
            // increment stands last in the chain so that it happens only when all three channels
            // fit.
            if (std::abs(pixel.red() - want.red()) <= tolerance &&
                std::abs(pixel.green() - want.green()) <= tolerance &&
                std::abs(pixel.blue() - want.blue()) <= tolerance && ++found >= least) {
                return true;
            }
        }
    }
    return false;
}

// The shell with its set-up done; the pages are shown one at a time in a window like the one
// set-up opens for the splash, which takes its place, each on a page clock the test moves.
class SplashPages : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets a shell of its own and no
    // window or page state carries over.
    ShellUnderTest app{"ordovan://app/index.html", /*main_visible=*/false};

    void SetUp() override {
        // Set-up's splash must have arrived before it is closed below. A failed ASSERT in SetUp()
        // also keeps the test body from running.
        ASSERT_TRUE(wait_for_page("splashscreen", page_url("splash_ordovan.html")));
        // Set-up opened the default edition's own page.
        EXPECT_EQ(
            evaluate("splashscreen", QStringLiteral("document.title + '|' + "
                                                    "document.getElementById('logo').textContent"))
                ->toString(),
            QStringLiteral("Ordovan|Ordovan"));
        // The label has to be free before open() creates its own window under it, hence the wait
        // until the lookup finds nothing.
        shell_window("splashscreen")->close_now();
        ASSERT_TRUE(wait_until([] { return shell_window("splashscreen") == nullptr; }, 5s));
    }

    // Returns null when the window could not be found. The checks inside are EXPECTs because a
    // fatal assertion cannot be used in a function that returns a value; the callers assert on the
    // pointer.
    shell::qt::ShellWindow* open(const Edition& edition) {
        const std::string label = label_of(edition);
        shell::WindowSpec spec;
        spec.label = label;
        // Starts on an empty page because an inserted script acts on documents loaded after it. If
        // the window opened straight on the splash, that page would run on real timers and have no
        // `testClock`.
        spec.url = "about:blank";
        spec.title = edition.title;
        // The look test's figures for the panel width, the footer gap and the absence of scrolling
        // belong to this size.
        spec.inner_size = {500, 400};
        spec.centered = true;
        spec.resizable = false;
        spec.decorations = false;
        EXPECT_TRUE(app.shell().create_window(spec).has_value());
        shell::qt::ShellWindow* window = shell_window(label);
        if (window == nullptr) return nullptr;
        // Must come after the window exists and before setUrl() below: this is the only stretch in
        // which the page can be given its clock.
        window->page()->scripts().insert(test_clock_script());
        const QString url = page_url(edition.page);
        window->page()->setUrl(QUrl(url));
        EXPECT_TRUE(wait_for_page(label, url)) << label;
        // Events reach the page once its channel is open: one call through it proves that.
        EXPECT_EQ(run_async(label, QStringLiteral(R"js(
            await window.ordovanShell.invoke("get_close_behavior").catch(() => null);
            return true;)js")),
                  Json(true));
        return window;
    }

    // Accepts a window that has already gone, as after a failed step. The wait of up to 5 s leaves
    // the shared label free for the next open().
    void close(const Edition& edition) {
        const std::string label = label_of(edition);
        if (auto* window = shell_window(label)) window->close_now();
        wait_until([&] { return shell_window(label) == nullptr; }, 5s);
    }

    // Goes through the shell's own window interface, as a real event does. It returns once the
    // event is handed over, not once the page has acted on it, so callers follow it with
    // wait_for_json().
    void send(const Edition& edition, std::string_view event, const Json& payload) {
        auto window = app.shell().find_window(label_of(edition));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->emit_event(event, payload).has_value());
    }
};

// Each page goes from its own English to French and then to a language it has no texts for. The
// subtitle serves as the sign that an event has been handled because it differs between the two
// languages in every row.
TEST_F(SplashPages, TextsOfEveryEditionInBothLanguages) {
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.page);
        const std::string label = label_of(edition);
        ASSERT_NE(open(edition), nullptr);
        // Takes a new snapshot at each call; a stored one would never change while wait_for_json()
        // polls it.
        const auto read = [&] { return snapshot(label); };
        expect_texts(read(), edition, english);

        send(edition, "set-language", "fr");
        ASSERT_TRUE(wait_for_json(read, "subtitle", edition.subtitle_fr)) << read().dump();
        expect_texts(read(), edition, french);

        // Every language but French is shown in English.
        send(edition, "set-language", "de");
        // Coming from French makes the fallback visible: a page that simply ignored "de" would
        // keep its French subtitle and time out here. The reported language is expected to become
        // "en", not "de".
        ASSERT_TRUE(wait_for_json(read, "subtitle", edition.subtitle_en)) << read().dump();
        expect_texts(read(), edition, english);
        close(edition);
    }
}

// Works in two stages for each edition: first the computed styles and measures are read as numbers
// and text, then the animations are held still and the colours are looked for in a picture of the
// window.
TEST_F(SplashPages, LookOfEveryEdition) {
    const QString layout_script = QStringLiteral(R"js((() => {
        const style = getComputedStyle(document.documentElement);
        const rect = (selector) => document.querySelector(selector).getBoundingClientRect();
        return JSON.stringify({
            indigo_500: style.getPropertyValue("--indigo-500").trim(),
            indigo_300: style.getPropertyValue("--indigo-300").trim(),
            cyan_400: style.getPropertyValue("--cyan-400").trim(),
            background: getComputedStyle(document.body).backgroundColor,
            panel_width: rect(".panel").width,
            footer_gap: innerHeight - rect(".footer").bottom,
            scrolls: document.documentElement.scrollHeight > innerHeight ||
                document.documentElement.scrollWidth > innerWidth,
            logo_size: getComputedStyle(document.querySelector(".logo")).fontSize,
            status_fade: getComputedStyle(document.getElementById("status")).transition,
            problems: window.pageProblems,
        });
    })())js");
    // Stills the page for the pictures: the bar at its end, the pulses at their full colour.
    const QString still_script = QStringLiteral(R"js(
        for (const animation of document.getAnimations()) {
            animation.pause();
            animation.currentTime = animation.animationName === "progress-grow" ? 22000 : 0;
        }
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        return document.getAnimations().length;)js");

    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.page);
        const std::string label = label_of(edition);
        shell::qt::ShellWindow* window = open(edition);
        ASSERT_NE(window, nullptr);
        // The measures below are taken against the viewport, so a window of another size would
        // make them fail for a reason that has nothing to do with the page.
        EXPECT_EQ(window->size(), QSize(500, 400));

        const Json look = Json::parse(evaluate(label, layout_script)->toString().toStdString());
        EXPECT_EQ(look["indigo_500"], edition.indigo_500);
        EXPECT_EQ(look["indigo_300"], edition.indigo_300);
        EXPECT_EQ(look["cyan_400"], edition.cyan_400);
        // The inline style carries the nonce: without it the policy would drop all of this.
        EXPECT_EQ(look["background"], css_rgb(edition.background));
        EXPECT_EQ(look["panel_width"], 440);
        EXPECT_EQ(look["footer_gap"], 16);
        EXPECT_EQ(look["scrolls"], false);
        EXPECT_EQ(look["logo_size"], "44px");
        // This fade belongs to the style engine and runs in real time. The test clock governs only
        // when the page changes the opacity, not how long the change takes to show.
        EXPECT_EQ(look["status_fade"], "opacity 0.3s ease 0s");
        EXPECT_EQ(look["problems"], Json::array());

        // The script answers after two animation frames, which gives the page a chance to draw the
        // held state. A running transition would be counted too, but none is expected here since
        // the clock has not moved and the status line has not faded.
        EXPECT_EQ(run_async(label, still_script), Json(4));  // halo, dot, bar, scanner
        // The bar starts in the edition's deepest colour; the dot shows its cyan, which is
        // the lightest indigo on every page but the generic one. The window paints a little
        // after the page: wait for its picture.
        const std::vector<std::string> colours{edition.background, edition.indigo_500,
                                               edition.cyan_400};
        // Kept outside the polling lambda, so that after a timeout it still lists the colours
        // absent from the last picture.
        std::vector<std::string> missing;
        QImage picture;
        // The pulses go: a paused pulse has been seen drawn at another moment on a busy machine.
        const QString hold_still = QStringLiteral(R"js(
            for (const animation of document.getAnimations()) {
                if (animation.animationName.endsWith("-pulse")) {
                    animation.cancel();
                    continue;
                }
                animation.pause();
                animation.currentTime = animation.animationName === "progress-grow" ? 22000 : 0;
            }
            0)js");
        // The result is not used: the list of missing colours gives the verdict just below, and
        // names what was absent rather than only saying that time ran out.
        wait_until(
            [&] {
                // An animation started since (a class the page set again) is held too.
                evaluate(label, hold_still);
                picture = window->grab().toImage();
                missing.clear();
                for (const std::string& colour : colours) {
                    // Four matching pixels are asked for, so that a stray blended pixel at the
                    // edge of a letter or shape is not enough.
                    if (!holds_colour(picture, colour, 4)) missing.push_back(colour);
                }
                return missing.empty();
            },
            10s);
        EXPECT_EQ(missing, std::vector<std::string>{});
        // On failure, keeps both the screen and the last grabbed picture, which tells a page that
        // painted wrongly from a window whose content had not reached the screen.
        if (!missing.empty()) {
            const auto screen = screenshot("missing-colour-" + stem_of(edition));
            picture.save(QString::fromStdString(screen.string() + "-window.png"));
        }
        // A condition that is never true turns wait_until() into a pause of fixed length; its
        // false result means nothing here.
        wait_until([] { return false; }, 300ms);  // lets the screen catch up with the window
        screenshot(stem_of(edition));
        close(edition);
    }
}

struct RotationCase {
    // A reference into `editions`, which lives as long as the program. A row must not be built on
    // a temporary Edition.
    const Edition& edition;
    std::string language;  // empty: the page keeps its own English
    std::vector<std::string> rotating;
    std::vector<std::string> first_launch;
    // The `other_` fields hold what the line must show once the language changes in the middle of
    // the rotation.
    std::string other_language;
    std::vector<std::string> other_rotating;
    std::vector<std::string> other_first_launch;
};

// Puts the edition's message at index 0, so that the indices match the page's ticks: with the
// English tail, entry 1 is "Loading analysis modules..." and entry 3 is "Connecting to
// databases...".
std::vector<std::string> rotating(const std::string& first, const std::vector<std::string>& tail) {
    std::vector<std::string> messages{first};
    messages.insert(messages.end(), tail.begin(), tail.end());
    return messages;
}

// Where the bar and the scanner's strip are drawn at moments of their animations. The scanner's
// light is the first 60 px of its strip, which is as wide as the track and 60 px more.
TEST_F(SplashPages, BarAndScannerMoveAcrossTheTrack) {
    using Extent = std::function<double(double track)>;
    // The expected places are functions of the track's width because that width is known only once
    // the page has been measured.
    struct Case {
        const char* element;
        const char* animation;
        int at_ms;
        Extent left;  // from the track's left
        Extent width;
    };
    const Extent zero = [](double) { return 0.0; };
    // The inner lambda captures `part` by value, as it is called long after fraction() has
    // returned.
    const auto fraction = [](double part) { return [part](double track) { return part * track; }; };
    // On a track 400 px wide the strip is 460 px wide. Its left edge is at -60 at the start, with
    // the light just outside the track, and at -60 + 0.5 * 460 = 170 half-way.
    const auto strip_left = [](double part) {
        return [part](double track) { return -60 + part * (track + 60); };
    };
    const Extent strip_width = [](double track) { return track + 60; };
    // With the bar's run taken as 22000 ms, 3300 ms is 15 % of it; on a 400 px track the bar
    // should then be 88 px wide, and 380 px at the end.
    const Case cases[] = {
        {"bar", "progress-grow", 0, zero, zero},
        // The easing bends the way between keyframes, not the keyframes themselves.
        {"bar", "progress-grow", 3300, zero, fraction(0.22)},
        {"bar", "progress-grow", 22000, zero, fraction(0.95)},
        {"scanner", "scanner-sweep", 0, strip_left(0), strip_width},
        {"scanner", "scanner-sweep", 900, strip_left(0.5), strip_width},
    };
    const Edition& edition = editions.front();
    const std::string label = label_of(edition);
    ASSERT_NE(open(edition), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.at_ms) + " ms");
        // Measuring a box makes the engine bring styles and layout up to date, so the new
        // animation time counts without waiting for a frame. The lefts are taken relative to the
        // track, which removes the page's margins. Each arg() fills the lowest marker still open,
        // so the three calls must stay in the order name, time, element.
        const QString script = QStringLiteral(R"js((() => {
            for (const animation of document.getAnimations()) {
                animation.pause();
                if (animation.animationName === "%1") animation.currentTime = %2;
            }
            const track = document.querySelector(".track").getBoundingClientRect();
            const box = document.getElementById("%3").getBoundingClientRect();
            return JSON.stringify({track: track.width, left: box.left - track.left,
                                   width: box.width});
        })())js")
                                   .arg(QString::fromUtf8(c.animation))
                                   .arg(c.at_ms)
                                   .arg(QString::fromUtf8(c.element));
        const Json drawn = Json::parse(evaluate(label, script)->toString().toStdString());
        const double track = drawn["track"].get<double>();
        // Guards the comparisons below: on a track of no width, 22 % of it would be 0 and a bar
        // that was never laid out would pass.
        ASSERT_GT(track, 100);
        EXPECT_NEAR(drawn["left"].get<double>(), c.left(track), 1.0);
        EXPECT_NEAR(drawn["width"].get<double>(), c.width(track), 1.0);
    }
}

// The first swap ends at 2700 ms, and from then on each step of 2500 ms lands 200 ms after a tick
// (5200, 7700, 10200 and so on), just when the new text is in. Any change to one of the advances
// below shifts all the later readings against the ticks.
TEST_F(SplashPages, StatusLineRotatesThenTurnsToFirstLaunchMessages) {
    // The two rows cover both directions of the language change: one page is put into French and
    // then English, the other keeps its own English and is then put into French.
    const std::vector<RotationCase> cases = {
        {editions[0], "fr", rotating("Démarrage d'Ordovan...", rotating_fr_tail), first_launch_fr,
         "en", rotating("Starting Ordovan...", rotating_en_tail), first_launch_en},
        {editions[2], "", rotating("Starting Amberlith...", rotating_en_tail), first_launch_en,
         "fr", rotating("Démarrage d'Amberlith...", rotating_fr_tail), first_launch_fr},
    };
    for (const RotationCase& row : cases) {
        SCOPED_TRACE(row.edition.page + " " + row.language);
        const std::string label = label_of(row.edition);
        ASSERT_NE(open(row.edition), nullptr);
        const auto read = [&] { return snapshot(label); };
        // Without an event the page must show English by itself, so an empty language sends
        // nothing.
        if (!row.language.empty()) {
            send(row.edition, "set-language", row.language);
            ASSERT_TRUE(wait_for_json(read, "lang", row.language));
        }
        EXPECT_EQ(read()["status"], row.rotating[0]);

        // Each tick fades the line out for 200 ms before the next text comes in.
        advance_clock(label, 2499);
        EXPECT_EQ(read()["status_opacity"], "1");
        advance_clock(label, 1);
        // Reads the value the page has set, which changes at once at the tick; the visible fade
        // follows in real time.
        EXPECT_EQ(read()["status_opacity"], "0");
        advance_clock(label, 199);
        EXPECT_EQ(read()["status"], row.rotating[0]);
        advance_clock(label, 1);
        EXPECT_EQ(read()["status"], row.rotating[1]);
        EXPECT_EQ(read()["status_opacity"], "1");

        // Ticks at 5 s and 7.5 s; at 8 s the first-launch list starts over at its first entry,
        // which is not shown: the tick at 10 s shows its second one.
        std::vector<std::string> expected{row.rotating[2], row.rotating[3]};
        // Runs through entries 1 to 7 and then 0: with eight messages, i = 8 wraps to the first.
        for (size_t i = 1; i <= row.first_launch.size(); ++i) {
            expected.push_back(row.first_launch[i % row.first_launch.size()]);
        }
        // One step beyond the wrap shows that the list goes on round, and leaves index 1 as the
        // last one shown, on which the checks after the language change rely.
        expected.push_back(row.first_launch[1]);
        for (const std::string& message : expected) {
            advance_clock(label, 2500);
            EXPECT_EQ(read()["status"], message);
        }

        // The language puts its first rotating message at once, and the index stays.
        send(row.edition, "set-language", row.other_language);
        // The clock stands still during this wait, so the new text can come only from the event
        // and not from a tick.
        ASSERT_TRUE(wait_for_json(read, "status", row.other_rotating[0])) << read().dump();
        EXPECT_EQ(read()["status_opacity"], "1");
        advance_clock(label, 2500);
        // Entry 1 was the last shown, so entry 2 of the other language comes next. Had the event
        // started the list over or gone back to the rotating messages, another text would stand
        // here.
        EXPECT_EQ(read()["status"], row.other_first_launch[2]);

        // A status from the shell comes in through the same fade; the next tick replaces it.
        send(row.edition, "loading-status", "Serveur prêt !");
        // Seeing the fade begin proves that the event has arrived. Moving the clock before that
        // could let the 200 ms pass before the page had set its timer for them.
        ASSERT_TRUE(wait_for_json(read, "status_opacity", "0"));
        advance_clock(label, 200);
        EXPECT_EQ(read()["status"], "Serveur prêt !");
        // The 200 ms above and these 2300 ms make up one full period, so the reading again falls
        // 200 ms after a tick. Entry 3 shows that the shell's message did not use up an index.
        advance_clock(label, 2300);
        EXPECT_EQ(read()["status"], row.other_first_launch[3]);
        EXPECT_EQ(read()["problems"], Json::array());
        close(row.edition);
    }
}

// The message contains markup on purpose: it must come out as the literal characters, with no
// child element made from it. The rest checks that neither the animations nor the timers bring the
// page back to its loading look.
TEST_F(SplashPages, ErrorShowsItsTextAndStopsEverything) {
    const QString stilled_script = QStringLiteral(R"js((() => {
        const style = (id) => getComputedStyle(document.getElementById(id));
        return JSON.stringify({
            markup: document.getElementById("error").childElementCount,
            error_colour: style("error").color,
            bar_animation: style("bar").animationName,
            bar_width: document.getElementById("bar").getBoundingClientRect().width,
            scanner_animation: style("scanner").animationName,
            dot_colour: style("dot").backgroundColor,
            dot_glow: style("dot").boxShadow,
            dot_animation: style("dot").animationName,
        });
    })())js");
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.page);
        const std::string label = label_of(edition);
        shell::qt::ShellWindow* window = open(edition);
        ASSERT_NE(window, nullptr);
        const auto read = [&] { return snapshot(label); };
        // The error comes in the middle of a fade.
        advance_clock(label, 2600);
        send(edition, "loading-error", "<b>x</b>");
        // The clock is at 2600 ms and stays there during the wait, between the tick at 2500 ms and
        // the swap due at 2700 ms, so the error is sure to meet a half-finished fade.
        ASSERT_TRUE(wait_for_json(read, "error_shown", true)) << read().dump();
        Json shown = read();
        EXPECT_EQ(shown["error"], "<b>x</b>");
        EXPECT_EQ(shown["status_shown"], false);
        const Json stilled = Json::parse(evaluate(label, stilled_script)->toString().toStdString());
        // The objects are compared whole, so a key added to the script needs its expected value
        // here. Both the text and the dot take "#fca5a5", which is rgb(252, 165, 165).
        EXPECT_EQ(stilled, Json({{"markup", 0},
                                 {"error_colour", "rgb(252, 165, 165)"},
                                 {"bar_animation", "none"},
                                 {"bar_width", 0},
                                 {"scanner_animation", "none"},
                                 {"dot_colour", "rgb(252, 165, 165)"},
                                 {"dot_glow", "rgb(252, 165, 165) 0px 0px 8px 0px"},
                                 {"dot_animation", "none"}}));
        // One of these pages has a dark background and the other a light one, so the pictures show
        // the error colour on both.
        if (edition.page == "splash_ordovan.html" ||
            edition.page == "splash_ordovan_essential.html") {
            // The error colour painted in the window, then a picture of the whole screen.
            EXPECT_TRUE(wait_until(
                [&] { return holds_colour(window->grab().toImage(), "#fca5a5", 20); }, 10s));
            wait_until([] { return false; }, 300ms);
            screenshot(stem_of(edition) + "-error");
        }

        // No more rotation and no first-launch messages: the line keeps what it had.
        advance_clock(label, 200);
        // Read after the time of the pending swap, 2700 ms, has passed. Whether that swap still
        // happened is left open; what matters is that the text does not change from here on.
        const Json status_then = read()["status"];
        // Long enough for twelve periods of 2500 ms and for the change to the first-launch
        // messages at 8 s, so a timer left running would show.
        advance_clock(label, 30000);
        EXPECT_EQ(read()["status"], status_then);

        // Later statuses still reach the hidden line, and nothing of them is visible.
        send(edition, "loading-status", "Serveur prêt !");
        // The opacity can still be read although the line is not displayed, as it is the value
        // written on the element and not what is drawn.
        ASSERT_TRUE(wait_for_json(read, "status_opacity", "0"));
        advance_clock(label, 200);
        shown = read();
        EXPECT_EQ(shown["status"], "Serveur prêt !");
        EXPECT_EQ(shown["status_shown"], false);
        EXPECT_EQ(shown["error"], "<b>x</b>");
        EXPECT_EQ(shown["problems"], Json::array());
        close(edition);
    }
}

// Waits until the plain view has loaded `url`.
bool wait_for_plain_page(QWebEnginePage& page, const QString& url) {
    // Asks for the address and the loading state together: just after setUrl() the old document
    // may still answer, and it is "complete" too. An evaluation without an answer counts as not
    // yet loaded and is tried again.
    return wait_until([&] {
        auto state =
            evaluate(page, QStringLiteral("location.href + ' ' + document.readyState"), 2s);
        return state && state->toString() == url + QStringLiteral(" complete");
    });
}

TEST_F(SplashPages, WithoutTheShellInterfaceThePageStillRotates) {
    // A view of its own has neither the channel nor the shell's page script: a plain browser
    // (on the shell's profile, which serves the embedded pages).
    QWebEngineView view;
    // The view is the page's parent and deletes it. As a local variable it goes before the
    // fixture's shell is torn down, and Qt requires a profile to outlive the pages that use it.
    view.setPage(new QWebEnginePage(app.shell().profile(), &view));
    view.resize(500, 400);
    view.show();
    const QString url = page_url("splash_ordovan.html");
    view.page()->setUrl(QUrl(url));
    ASSERT_TRUE(wait_for_plain_page(*view.page(), url));
    // `typeof` on a name that does not exist gives "undefined" instead of throwing, so both
    // absences can be read in one expression.
    EXPECT_EQ(evaluate(*view.page(), QStringLiteral("typeof window.ordovanShell + typeof qt"))
                  ->toString(),
              QStringLiteral("undefinedundefined"));
    // On the real clock: the second message comes in 2.5 s after start plus the 200 ms swap.
    const Json rotated = run_async(*view.page(), QStringLiteral(R"js(
        const status = document.getElementById("status");
        const first = status.textContent;
        await new Promise((resolve) => new MutationObserver((_, observer) => {
            observer.disconnect();
            resolve();
        }).observe(status, {childList: true, characterData: true, subtree: true}));
        return {first, next: status.textContent, at: Math.round(performance.now())};)js"));
    // Also shows that the observer was in place in time: had the first swap already happened, the
    // text read first would be the second message.
    EXPECT_EQ(rotated["first"], "Starting Ordovan...");
    EXPECT_EQ(rotated["next"], "Loading analysis modules...") << rotated.dump();
    // performance.now() counts from the start of the navigation, before the page can have set its
    // timer, so about 2700 ms is the earliest to expect. The lower bound leaves 50 ms of slack,
    // and the upper one allows for a slow machine.
    EXPECT_GE(rotated["at"].get<int>(), 2650);
    EXPECT_LE(rotated["at"].get<int>(), 4500);
    EXPECT_EQ(snapshot(*view.page())["error_shown"], false);

    // Pages given something else under the name keep to themselves as well.
    const std::vector<QString> impostors = {
        QStringLiteral("window.ordovanShell = {invoke() {}};"),
        QStringLiteral("window.ordovanShell = {event: {}};"),
        QStringLiteral("window.ordovanShell = {event: {listen() { throw new Error('no'); }}};"),
        QStringLiteral("window.ordovanShell = {event: {listen: () => Promise.reject('no')}};"),
    };
    // Takes effect from the next load, so the page above kept its real timers while those below
    // run on the test clock.
    view.page()->scripts().insert(test_clock_script());
    // The counter gives each load an address of its own. With the same address every time,
    // wait_for_plain_page() could be satisfied by the document of the previous round.
    int load = 0;
    for (const QString& impostor : impostors) {
        SCOPED_TRACE(impostor.toStdString());
        QWebEngineScript fake;
        fake.setName(QStringLiteral("impostor"));
        fake.setSourceCode(impostor);
        fake.setInjectionPoint(QWebEngineScript::DocumentCreation);
        fake.setWorldId(QWebEngineScript::MainWorld);
        for (const QWebEngineScript& old :
             view.page()->scripts().find(QStringLiteral("impostor"))) {
            // The collection can hold several scripts of the same name, so inserting does not
            // replace. Left in, an earlier fake would run in the later rounds as well.
            view.page()->scripts().remove(old);
        }
        view.page()->scripts().insert(fake);
        const QString next_url = url + QStringLiteral("?load=%1").arg(++load);
        view.page()->setUrl(QUrl(next_url));
        ASSERT_TRUE(wait_for_plain_page(*view.page(), next_url));
        // One call covers the tick at 2500 ms and the swap that this tick sets for 2700 ms,
        // because the clock also runs timers set while it advances.
        evaluate(*view.page(), QStringLiteral("testClock.advance(2700)"));
        const Json shown = snapshot(*view.page());
        EXPECT_EQ(shown["status"], "Loading analysis modules...");
        EXPECT_EQ(shown["error_shown"], false);
        // An exception from the throwing `listen` that the page did not catch would be recorded
        // here.
        EXPECT_EQ(shown["problems"], Json::array());
    }
}

// Looks at the pages twice: as resources, where their raw text and the absence of their sources
// can be checked, and then through the shell's address scheme, where an unknown path must give the
// placeholder page.
TEST_F(SplashPages, OnlyTheGeneratedPagesAreEmbedded) {
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.page);
        // Read straight from the resources and not through the scheme, so the nonce is still the
        // placeholder text that the checks below look for.
        QFile file(QStringLiteral(":/public/") + QString::fromStdString(edition.page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string html = file.readAll().toStdString();
        // Self-contained, and nothing that the page policy would refuse.
        EXPECT_NE(html.find(R"(<style nonce="__ORDOVAN_NONCE__">)"), std::string::npos);
        EXPECT_NE(html.find(R"(<script nonce="__ORDOVAN_NONCE__">)"), std::string::npos);
        EXPECT_EQ(html.find("{{"), std::string::npos);
        // A nonce covers style and script elements but not style attributes, so a policy that
        // relies on nonces would refuse these. Styles set from script through `element.style`,
        // such as the status line's opacity, are not concerned.
        EXPECT_EQ(html.find("style=\""), std::string::npos);
        EXPECT_EQ(html.find("<link"), std::string::npos);
        EXPECT_EQ(html.find(" src="), std::string::npos);
        // Together with the two checks above, this keeps out the usual ways for a page to load a
        // style sheet, script, picture or font from another address.
        EXPECT_EQ(html.find("url("), std::string::npos);
    }
    for (const char* source :
         {":/public/splash/template.html", ":/public/template.html", ":/public/editions.cmake",
          ":/public/splash/editions.cmake", ":/public/template.js", ":/public/splash"}) {
        EXPECT_FALSE(QFile::exists(QString::fromLatin1(source))) << source;
    }
    QFile placeholder(QStringLiteral(":/public/index.html"));
    ASSERT_TRUE(placeholder.open(QIODevice::ReadOnly));
    // indexOf() gives -1 when the text is absent. The two addresses tried below are recognised by
    // this same body text.
    EXPECT_NE(placeholder.readAll().indexOf("<body>Loading Ordovan...</body>"), -1);

    // The sources of the pages are not served: they fall back to the placeholder.
    shell::WindowSpec spec;
    // The specification and its label serve for both addresses and only the URL changes, so the
    // first window must be gone before the second is created.
    spec.label = "sources";
    for (const QString& url : {QStringLiteral("ordovan://app/splash/template.html"),
                               QStringLiteral("ordovan://app/splash_unknown.html")}) {
        SCOPED_TRACE(url.toStdString());
        spec.url = url.toStdString();
        ASSERT_TRUE(app.shell().create_window(spec).has_value());
        ASSERT_TRUE(wait_for_page("sources", url));
        EXPECT_EQ(evaluate("sources", QStringLiteral("document.body.innerText"))->toString(),
                  QStringLiteral("Loading Ordovan..."));
        shell_window("sources")->close_now();
        ASSERT_TRUE(wait_until([] { return shell_window("sources") == nullptr; }, 5s));
    }
}

}  // namespace
}  // namespace ordovan::testing
