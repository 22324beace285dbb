// Running models through the page command: both steps with the tool's own engine or the
// backend's Davaz service, the work folder's fate, and interruption by token.
#include "ombrel/model_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "lowered_model.h"
#include "ombrel/davaz.h"
#include "ombrel/text.h"
#include "ombrel_fixture.h"
#include "platform/process.h"
#include "support/scripted_server.h"
#include "support/unused_port.h"

namespace ordovan::ombrel::testing {
namespace {

using namespace std::chrono_literals;
using ::ordovan::testing::read_file;

const std::string model = "a = 2\nb = a * 3\n";
const std::string build_output =
    "modele.ombrel -> modele.ombrelir.json : 2 instruction(s), "
    "profil extended\n";

#ifdef _WIN32
constexpr int killed_exit_code = 1;  // taskkill /F
#else
constexpr int killed_exit_code = 128 + SIGKILL;
#endif

Json run_arguments(RunToken jeton, const std::string& source, Json options = Json::object()) {
    Json arguments{{"jeton", jeton}, {"source", source}};
    arguments.update(options);
    return arguments;
}

class ModelRun : public OmbrelTest {
public:
    ModelRun() { use_demo_tool(); }

    fs::path folder_of(RunToken jeton) const {
        return temp() / ("ordovan-ombrel-" + std::to_string(jeton));
    }
    std::string kept_line(RunToken jeton) const {
        return "[OMBREL] Fichiers conservés : " + path_text(folder_of(jeton));
    }
};

TEST_F(ModelRun, NativeEngineRunsBothStepsAndRemovesTheFolder) {
    for (const Json& options :
         {Json::object(), Json{{"moteur", "natif"}, {"conserver", nullptr}}}) {
        const Answer answer = call("ombrel_executer", run_arguments(41, model, options));
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value["code"], 0);
        EXPECT_EQ(answer.value["sortie"], build_output + "a = 2\nb = 6\n");
        EXPECT_EQ(answer.value["journal"], "");
        EXPECT_EQ(Json::parse(answer.value["resultats"].get<std::string>()),
                  Json::parse(R"({"status": "ok", "results": {"a": 2.0, "b": 6.0}})"));
        EXPECT_TRUE(work_folders().empty());
    }
}

TEST_F(ModelRun, AFailedBuildRepliesAloneAndNothingRuns) {
    const Answer kept =
        call("ombrel_executer", run_arguments(42, "a = q\n", {{"conserver", true}}));
    EXPECT_EQ(kept.value, Json::parse(R"({
        "code": 1,
        "sortie": "modele.ombrel : 1 erreur(s), profil extended\n",
        "journal": "modele.ombrel:1:5: erreur MR001 : nom inconnu : « q »\n",
        "resultats": null})"));
    // Kept as asked, without a lowered model or results: the run step never started.
    EXPECT_TRUE(fs::exists(folder_of(42) / "modele.ombrel"));
    EXPECT_FALSE(fs::exists(folder_of(42) / "modele.ombrelir.json"));
    EXPECT_FALSE(fs::exists(folder_of(42) / "resultats.json"));

    EXPECT_EQ(call("ombrel_executer", run_arguments(42, "a = q\n")).value["code"], 1);
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(ModelRun, AFailedNativeRunStillRepliesItsResults) {
    const Answer answer = call("ombrel_executer", run_arguments(43, "a = 1\nb = a / 0\n"));
    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value["code"], 2);
    EXPECT_EQ(answer.value["journal"], "erreur MR010 : division par zéro (« b », ligne 2)\n");
    EXPECT_EQ(Json::parse(answer.value["resultats"].get<std::string>()), Json::parse(R"json({
        "status": "error", "error": "MR010 : division par zéro (« b », ligne 2)",
        "results": {"a": 1.0}})json"));
}

TEST_F(ModelRun, KeepingTheFolderKeepsTheThreeFilesAndSaysWhere) {
    // Leftovers of an earlier run of the same token go.
    ::ordovan::testing::write_file(folder_of(44) / "ancien.txt", "x");
    const Answer answer = call("ombrel_executer", run_arguments(44, model, {{"conserver", true}}));
    ASSERT_TRUE(answer.ok) << answer;
    const std::string journal = answer.value["journal"];
    EXPECT_EQ(journal, "\n" + kept_line(44));
    EXPECT_EQ(read_file(folder_of(44) / "modele.ombrel"), model);
    EXPECT_EQ(read_file(folder_of(44) / "resultats.json"), answer.value["resultats"]);
    EXPECT_TRUE(fs::exists(folder_of(44) / "modele.ombrelir.json"));
    EXPECT_FALSE(fs::exists(folder_of(44) / "ancien.txt"));
}

TEST_F(ModelRun, ArgumentsAreReadInTheirOrder) {
    EXPECT_EQ(call("ombrel_executer", {{"source", model}}).error,
              "command ombrel_executer missing required key jeton");
    EXPECT_TRUE(call("ombrel_executer", run_arguments(0, model, {{"jeton", -1}}))
                    .error.starts_with("invalid args `jeton` for command `ombrel_executer`: "));
    EXPECT_TRUE(call("ombrel_executer", run_arguments(1, model, {{"conserver", "oui"}}))
                    .error.starts_with("invalid args `conserver` for command `ombrel_executer`: "));
}

#ifndef _WIN32
TEST_F(ModelRun, ABuildThatWritesNothing) {
    use_script_tool("exit 0");
    const Answer native = call("ombrel_executer", run_arguments(45, model));
    EXPECT_EQ(native.value["resultats"], nullptr);

    const Answer nexus = call("ombrel_executer", run_arguments(45, model, {{"moteur", "nexus"}}));
    EXPECT_EQ(nexus.error, "Relecture du modèle abaissé : No such file or directory");
    EXPECT_TRUE(fs::exists(folder_of(45)));
}
#endif

// ---- the Davaz service ----

using ::ordovan::testing::http_reply;
using ::ordovan::testing::ReceivedRequest;
using ::ordovan::testing::ScriptedReply;
using ::ordovan::testing::ScriptedServer;

// The backend's Davaz endpoint as the demo backend answers: the model evaluated.
ScriptedReply evaluated(const ReceivedRequest& request) {
    const auto lowered = nlohmann::ordered_json::parse(request.body, nullptr, false);
    const auto outcome = demo::ombrel::run_lowered_model(lowered);
    return {
        {http_reply(outcome.failure ? 422 : 200, demo::ombrel::results_document(outcome).dump())}};
}

TEST_F(ModelRun, DavazRunsTheLoweredModelAsTheToolWroteIt) {
    const ScriptedServer davaz(evaluated);
    backend_port = davaz.port();
    const Answer answer = call(
        "ombrel_executer", run_arguments(46, model, {{"moteur", "nexus"}, {"conserver", true}}));
    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value["code"], 0);
    EXPECT_EQ(answer.value["sortie"], build_output);
    EXPECT_EQ(answer.value["journal"], "\n" + kept_line(46));

    const auto requests = davaz.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method(), "POST");
    EXPECT_EQ(requests[0].target(), "/api/nexus/ombrel/run");
    EXPECT_EQ(requests[0].body, read_file(folder_of(46) / "modele.ombrelir.json"));
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(requests[0].header("X-Ordovan-Token").has_value());
    // The results are the body as sent, and the same as the tool's own engine gives.
    const std::string results = answer.value["resultats"];
    EXPECT_EQ(results, R"({"status":"ok","results":{"a":2.0,"b":6.0}})");
    const Answer native = call("ombrel_executer", run_arguments(47, model));
    EXPECT_EQ(Json::parse(native.value["resultats"].get<std::string>()), Json::parse(results));
}

TEST(Davaz, OneDeadlineBoundsTheWholeRequest) {
    // Each byte comes well within any per-read time-out; only a deadline for the whole
    // request ends it.
    ScriptedReply trickle{{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n"},
                          50ms};
    trickle.chunks.resize(1000, "1\r\n \r\n");
    const ScriptedServer trickling(trickle);
    const auto outcome = run_on_davaz({"127.0.0.1", trickling.port(), 400ms}, "{}");
    EXPECT_EQ(outcome.error(),
              fmt::format("Davaz est injoignable : error sending request for url "
                          "(http://127.0.0.1:{}/api/nexus/ombrel/run): no complete reply before "
                          "the time limit",
                          trickling.port()));
}

TEST_F(ModelRun, DavazErrorStatusesBecomeCodes) {
    const std::pair<int, int> statuses[] = {{400, 1}, {422, 1}, {499, 1}, {500, 3}, {503, 3}};
    for (const auto& [status, code] : statuses) {
        const ScriptedServer davaz({{http_reply(status, "modèle refusé")}});
        backend_port = davaz.port();
        const Answer answer =
            call("ombrel_executer", run_arguments(48, model, {{"moteur", "nexus"}}));
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value["code"], code) << status;
        EXPECT_EQ(answer.value["sortie"], build_output);
        EXPECT_EQ(answer.value["journal"],
                  fmt::format("Davaz a répondu {} :\nmodèle refusé", status));
        EXPECT_EQ(answer.value["resultats"], nullptr);
    }
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(ModelRun, DavazThatCannotBeReachedOrRead) {
    {
        ::ordovan::testing::RefusingPort refusing;
        backend_port = refusing.port();
        const Answer answer =
            call("ombrel_executer", run_arguments(49, model, {{"moteur", "nexus"}}));
        EXPECT_TRUE(answer.error.starts_with("Davaz est injoignable : ")) << answer;
        EXPECT_TRUE(fs::exists(folder_of(49) / "modele.ombrelir.json"));
    }
    const ScriptedServer garbled({{http_reply(200, "r\xE9sultats")}});
    backend_port = garbled.port();
    const Answer answer = call("ombrel_executer", run_arguments(50, model, {{"moteur", "nexus"}}));
    EXPECT_EQ(answer.error, "Réponse de Davaz illisible : stream did not contain valid UTF-8");
}

// ---- interruption ----

struct HeldProcesses {
    platform::ProcessId tool = 0;
    platform::ProcessId child = 0;
};

// Waits until every process has ended (a process that never ends fails the test).
bool all_end(std::initializer_list<platform::ProcessId> processes) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (std::ranges::none_of(processes, platform::process_running)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class Interruption : public ModelRun {
public:
    Interruption() { environment().set("OMBREL_DEMO_HOLD_RUN", std::string("1")); }

    // The ids the held run step of this token wrote.
    HeldProcesses held(RunToken jeton) const {
        const fs::path file = folder_of(jeton) / "attente.pid";
        EXPECT_TRUE(::ordovan::testing::wait_for_file(file));
        HeldProcesses processes;
        std::istringstream(read_file(file)) >> processes.tool >> processes.child;
        return processes;
    }
};

TEST_F(Interruption, EndsTheRunStepWithItsWholeTree) {
    const PendingAnswer run = start("ombrel_executer", run_arguments(51, model));
    const HeldProcesses processes = held(51);
    ASSERT_TRUE(platform::process_running(processes.child));

    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 51}}).value, true);
    const Answer answer = run.wait();
    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value["code"], killed_exit_code);
    EXPECT_EQ(answer.value["sortie"], build_output);
    EXPECT_EQ(answer.value["resultats"], nullptr);
    EXPECT_TRUE(all_end({processes.tool, processes.child}));
    // Nothing is left to interrupt.
    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 51}}).value, false);
}

TEST_F(Interruption, IdleTokensAndTokenZeroStopNothing) {
    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 99}}).value, false);

    const PendingAnswer run = start("ombrel_executer", run_arguments(0, model));
    const HeldProcesses processes = held(0);
    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 0}}).value, false);
    EXPECT_FALSE(run.answered());
    EXPECT_TRUE(platform::process_running(processes.child));

    // This test started the run: it ends it by the ids it recorded.
    ASSERT_TRUE(platform::kill_process_tree(processes.tool));
    EXPECT_EQ(run.wait().value["code"], killed_exit_code);
}

TEST_F(Interruption, RunsAtOnceKeepTheirOwnTokens) {
    const PendingAnswer first = start("ombrel_executer", run_arguments(61, model));
    const PendingAnswer second = start("ombrel_executer", run_arguments(62, model));
    const HeldProcesses first_processes = held(61);
    const HeldProcesses second_processes = held(62);

    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 61}}).value, true);
    EXPECT_EQ(first.wait().value["code"], killed_exit_code);
    EXPECT_TRUE(all_end({first_processes.tool, first_processes.child}));
    EXPECT_FALSE(second.answered());
    EXPECT_TRUE(platform::process_running(second_processes.tool));
    EXPECT_TRUE(platform::process_running(second_processes.child));

    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 62}}).value, true);
    EXPECT_EQ(second.wait().value["code"], killed_exit_code);
    EXPECT_TRUE(all_end({second_processes.tool, second_processes.child}));
}

}  // namespace
}  // namespace ordovan::ombrel::testing
