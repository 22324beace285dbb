// The command channel's cost: 10,000 sequential calls of a cheap command and 1000 calls at
// once, through the shell and through a bare QWebChannel echo in the same run; then a page
// reading a 50 MB file through fs.readFile, against the same page fetching the same bytes from
// its server over HTTP, and writing 50 MB through fs.writeFile, against the same page posting
// them to its server. Both sides are in one process, so they always compose the same way.
//
//   tests/gui/run_isolated build/bench/bench_channel [ROUNDS]
#include <QApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "gui/window_harness.h"
#include "main/backend_launcher.h"
#include "shell/engine_environment.h"
#include "shell/qt/ui_thread.h"
#include "shell/qt/web_engine_preparation.h"
#include "support/temp_dir.h"

using namespace ordovan;
using namespace ordovan::testing;

namespace {

const QString page_url = QStringLiteral("http://localhost:8001/bench.html");

// Measures `call(i)` (an expression giving a promise); the same code for both channels.
QString measure(const QString& call) {
    return QStringLiteral(R"js(
        const call = (i) => %1;
        for (let i = 0; i < 500; ++i) await call(i);
        const times = new Array(10000);
        const start = performance.now();
        for (let i = 0; i < times.length; ++i) {
            const t = performance.now();
            await call(i);
            times[i] = performance.now() - t;
        }
        const sequential = performance.now() - start;
        times.sort((a, b) => a - b);
        const burst = performance.now();
        await Promise.all(Array.from({length: 1000}, (_, i) => call(i)));
        return {median_ms: times[times.length >> 1], mean_ms: sequential / times.length,
                concurrent_ms: performance.now() - burst};
    )js")
        .arg(call);
}

// One read of the file through the shell and one fetch of /bytes, the same bytes, each timed.
QString read_both_ways(const std::string& path) {
    return QStringLiteral(R"js(
        let start = performance.now();
        const read = await window.ordovanShell.fs.readFile(%1);
        const fs_ms = performance.now() - start;
        start = performance.now();
        const reply = await fetch("/bytes?" + Math.random(), { cache: "no-store" });
        const fetched = new Uint8Array(await reply.arrayBuffer());
        const http_ms = performance.now() - start;
        const same = read.length === fetched.length && read[12345] === fetched[12345] &&
                     read[read.length - 1] === fetched[fetched.length - 1];
        return {fs_ms, http_ms, same};
    )js")
        .arg(QString::fromStdString(platform::Json(path).dump()));
}

// One write of the bytes through the shell and one post of them to /sink, each timed.
QString write_both_ways(const std::string& path) {
    return QStringLiteral(R"js(
        const bytes = new Uint8Array(50 * 1024 * 1024);
        for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 0xff;
        let start = performance.now();
        await window.ordovanShell.fs.writeFile(%1, bytes);
        const fs_ms = performance.now() - start;
        start = performance.now();
        const reply = await fetch("/sink", { method: "POST", body: bytes });
        const http_ms = performance.now() - start;
        return {fs_ms, http_ms, posted: reply.status === 204};
    )js")
        .arg(QString::fromStdString(platform::Json(path).dump()));
}

// Writes 50 MB both ways `rounds` times; the ratio of the medians.
bool measure_large_write(TestPageServer& server, int rounds) {
    TempDir folder;
    const std::filesystem::path file = folder / "written.bin";
    server.sink("/sink");
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const platform::Json times = run_async("main", write_both_ways(file.string()), 300s);
        if (times.contains("error") || !times.value("posted", false) ||
            std::filesystem::file_size(file) != 50 * 1024 * 1024) {
            fmt::print(stderr, "large write bench failed: {}\n", times.dump());
            return false;
        }
        const double fs_ms = times["fs_ms"].get<double>();
        const double http_ms = times["http_ms"].get<double>();
        fmt::print("round {}: 50 MB through fs.writeFile {:.0f} ms, posted over HTTP {:.0f} ms\n",
                   round + 1, fs_ms, http_ms);
        ratios.push_back(fs_ms / http_ms);
    }
    std::ranges::sort(ratios);
    fmt::print(
        "ratio fs.writeFile/HTTP POST for 50 MB (median of {} rounds): {:.2f}  (goal <= 2)\n",
        rounds, ratios[ratios.size() / 2]);
    return true;
}

// Reads a 50 MB file both ways `rounds` times; the ratio of the medians.
bool measure_large_file(TestPageServer& server, int rounds) {
    constexpr std::size_t size = 50 * 1024 * 1024;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    TempDir folder;
    const std::filesystem::path file = folder / "large.bin";
    write_file(file, bytes);
    server.bytes("/bytes", std::move(bytes));
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const platform::Json times = run_async("main", read_both_ways(file.string()), 300s);
        if (times.contains("error") || !times.value("same", false)) {
            fmt::print(stderr, "large file bench failed: {}\n", times.dump());
            return false;
        }
        const double fs_ms = times["fs_ms"].get<double>();
        const double http_ms = times["http_ms"].get<double>();
        fmt::print("round {}: 50 MB through fs.readFile {:.0f} ms, over HTTP {:.0f} ms\n",
                   round + 1, fs_ms, http_ms);
        ratios.push_back(fs_ms / http_ms);
    }
    std::ranges::sort(ratios);
    fmt::print("ratio fs.readFile/HTTP for 50 MB (median of {} rounds): {:.2f}  (goal <= 2)\n",
               rounds, ratios[ratios.size() / 2]);
    return true;
}

}  // namespace

// The floor: a channel object that answers every call at once, as the shell's bridge does.
class EchoBridge : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void invoke(const QString& call_id, const QString&, const QString&) {
        Q_EMIT replied(call_id, true, QStringLiteral("\"echo\""));
    }
Q_SIGNALS:
    void replied(const QString& call_id, bool ok, const QString& payload);
};

int main(int argc, char** argv) {
    shell::choose_engine_environment(main::BackendEndpoint{}.host);
    shell::qt::prepare_web_engine();
    QApplication app(argc, argv);
    // The bench runs the UI thread's events while it waits.
    const shell::qt::UiThread::Loop loop;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    fmt::print("both sides compose {}\n", shell::composes_in_software()
                                              ? "in software (no graphics hardware)"
                                              : "through the graphics hardware");

    TestPageServer server;
    server.page("/bench.html", "<!DOCTYPE html><html><body>bench</body></html>");
    ShellUnderTest shell(page_url.toStdString());
    if (!wait_for_page("main", page_url)) return 1;

    QWebEngineView bare;
    QWebChannel channel;
    EchoBridge echo;
    channel.registerObject(QStringLiteral("echo"), &echo);
    bare.page()->setWebChannel(&channel);
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    library.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(library.readAll()) + QStringLiteral(R"js(
        new QWebChannel(qt.webChannelTransport, (channel) => {
            const pending = new Map();
            let next = 1;
            channel.objects.echo.replied.connect((id, ok, payload) => {
                pending.get(id)(JSON.parse(payload));
                pending.delete(id);
            });
            window.echoInvoke = () => new Promise((resolve) => {
                const id = String(next++);
                pending.set(id, resolve);
                channel.objects.echo.invoke(id, "get_security_token", "{}");
            });
        });)js"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    bare.page()->scripts().insert(script);
    bare.resize(1400, 900);
    bare.show();
    bare.load(QUrl(page_url));
    if (!wait_until([&] {
            auto ready = evaluate(*bare.page(), QStringLiteral("typeof window.echoInvoke"));
            return ready && ready->toString() == QStringLiteral("function");
        })) {
        return 1;
    }

    std::vector<double> median_ratio, mean_ratio, concurrent_ratio;
    for (int round = 0; round < rounds; ++round) {
        const platform::Json ours = run_async(
            "main", measure(QStringLiteral("window.ordovanShell.invoke('get_security_token')")),
            300s);
        const platform::Json floor =
            run_async(*bare.page(), measure(QStringLiteral("window.echoInvoke()")), 300s);
        if (ours.contains("error") || floor.contains("error")) {
            fmt::print(stderr, "bench failed: {} {}\n", ours.dump(), floor.dump());
            return 1;
        }
        fmt::print(
            "round {}: shell median {:.3f} ms mean {:.4f} ms, 1000 at once {:.1f} ms | "
            "bare echo median {:.3f} ms mean {:.4f} ms, 1000 at once {:.1f} ms\n",
            round + 1, ours["median_ms"].get<double>(), ours["mean_ms"].get<double>(),
            ours["concurrent_ms"].get<double>(), floor["median_ms"].get<double>(),
            floor["mean_ms"].get<double>(), floor["concurrent_ms"].get<double>());
        median_ratio.push_back(ours["median_ms"].get<double>() / floor["median_ms"].get<double>());
        mean_ratio.push_back(ours["mean_ms"].get<double>() / floor["mean_ms"].get<double>());
        concurrent_ratio.push_back(ours["concurrent_ms"].get<double>() /
                                   floor["concurrent_ms"].get<double>());
    }
    auto median_of = [](std::vector<double> values) {
        std::ranges::sort(values);
        return values[values.size() / 2];
    };
    fmt::print(
        "ratio shell/bare (median of {} rounds): round trip median {:.2f}, round trip "
        "mean {:.2f}, 1000 at once {:.2f}  (goal <= 1.10)\n",
        rounds, median_of(median_ratio), median_of(mean_ratio), median_of(concurrent_ratio));
    return measure_large_file(server, rounds) && measure_large_write(server, rounds) ? 0 : 1;
}

#include "channel_bench.moc"
