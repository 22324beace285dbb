// Checking, formatting and explaining through the page commands, with the demo tool: the
// main paths, the checks in their order, and every failure text.
#include "ombrel/model_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "ombrel/work_folder.h"
#include "ombrel_fixture.h"
#include "platform/paths.h"

namespace ordovan::ombrel::testing {
namespace {

const std::string valid_model = "a = 2\nb = a * 3\n";

Json sortie(int code, std::string output, std::string log) {
    Json json = Json::object();
    json["code"] = code;
    json["sortie"] = std::move(output);
    json["journal"] = std::move(log);
    json["resultats"] = nullptr;
    return json;
}

class ToolCommands : public OmbrelTest {
public:
    ToolCommands() { use_demo_tool(); }
};

TEST_F(ToolCommands, CheckRepliesTheToolsOutcomeAndRemovesItsFolder) {
    EXPECT_EQ(call("ombrel_verifier", {{"source", valid_model}}).value,
              sortie(0, "modele.ombrel : 2 définition(s), profil extended, aucune erreur\n", ""));
    // A non-zero exit is an answer, not a failure; the profile reaches the tool.
    EXPECT_EQ(call("ombrel_verifier", {{"source", "a = 2 ^ 3\nb = c\n"}, {"profil", "core"}}).value,
              sortie(1, "modele.ombrel : 2 erreur(s), profil core\n",
                     "modele.ombrel:1:7: erreur MR005 : hors du profil : « ^ » n'est pas admis "
                     "par le profil core\n"
                     "modele.ombrel:2:5: erreur MR001 : nom inconnu : « c »\n"));
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(ToolCommands, FormatRepliesTheRewrittenModel) {
    EXPECT_EQ(call("ombrel_formater", {{"source", "a=2   #deux\n\n\nb=(a*3)+ -a\n"}}).value,
              "a = 2  # deux\n\nb = a * 3 + -a\n");
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(ToolCommands, FormatFailuresAreTheToolsTrimmedLog) {
    const Answer syntax = call("ombrel_formater", {{"source", "a = (1 +\n"}});
    EXPECT_FALSE(syntax.ok);
    EXPECT_EQ(syntax.error, "modele.ombrel:1:9: erreur MR002 : syntaxe : expression attendue");

    environment().set("OMBREL_DEMO_SILENT_FAIL", std::string("fmt"));
    const Answer silent = call("ombrel_formater", {{"source", valid_model}});
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.error, "");
    EXPECT_TRUE(work_folders().empty());
}

#ifndef _WIN32
TEST_F(ToolCommands, FormatThatLosesTheModel) {
    use_script_tool(R"(/bin/rm -f "$2")");
    const Answer answer = call("ombrel_formater", {{"source", valid_model}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "Relecture après formatage : No such file or directory");
    EXPECT_TRUE(work_folders().empty());
}
#endif

TEST_F(ToolCommands, ExplainTakesTheCodeTrimmedAndFallsBackToTheLog) {
    const Answer known = call("ombrel_expliquer", {{"code", " \tMR012 \n"}});
    ASSERT_TRUE(known.ok) << known;
    EXPECT_TRUE(known.value.get<std::string>().starts_with("MR012 — résultat non fini\n")) << known;
    // The tool explains nothing on its output: its log is the answer, untrimmed.
    EXPECT_EQ(call("ombrel_expliquer", {{"code", "MR999"}}).value,
              "MR999 : code inconnu de cette version d'OMBREL\n");
}

TEST_F(ToolCommands, ChecksFailBeforeAnyWork) {
    struct Case {
        const char* command;
        Json arguments;
        std::string error;
    };
    const Case cases[] = {
        {"ombrel_verifier", {{"source", ""}, {"profil", "Core"}}, "Profil inconnu : Core"},
        {"ombrel_executer",
         {{"jeton", 1}, {"source", ""}, {"profil", "basic"}},
         "Profil inconnu : basic"},
        {"ombrel_executer",
         {{"jeton", 1}, {"source", ""}, {"moteur", "Nexus"}},
         "Moteur inconnu : Nexus"},
        {"ombrel_executer", {{"jeton", 1}, {"source", ""}, {"moteur", ""}}, "Moteur inconnu : "},
        {"ombrel_expliquer", {{"code", "MR01"}}, "Code de diagnostic invalide : MR01"},
        {"ombrel_expliquer", {{"code", " mr012 "}}, "Code de diagnostic invalide : mr012"},
        {"ombrel_expliquer", {{"code", "MR0123"}}, "Code de diagnostic invalide : MR0123"},
        {"ombrel_expliquer", {{"code", "MR 12"}}, "Code de diagnostic invalide : MR 12"},
    };
    for (const Case& c : cases) {
        const Answer answer = call(c.command, c.arguments);
        EXPECT_FALSE(answer.ok) << c.command << " " << c.arguments;
        EXPECT_EQ(answer.error, c.error);
    }
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(ToolCommands, WithoutTheModuleEveryCommandButInterruptionRefuses) {
    edition.modules = std::vector<std::string>{"isotopes"};
    const std::string refused = "OMBREL n'est pas embarqué dans cette édition.";
    // The module check comes before every other check.
    EXPECT_EQ(call("ombrel_verifier", {{"source", ""}, {"profil", "Core"}}).error, refused);
    EXPECT_EQ(call("ombrel_executer", {{"jeton", 3}, {"source", ""}, {"moteur", "x"}}).error,
              refused);
    EXPECT_EQ(call("ombrel_formater", {{"source", ""}}).error, refused);
    EXPECT_EQ(call("ombrel_expliquer", {{"code", "bad"}}).error, refused);
    EXPECT_EQ(call("ombrel_interrompre", {{"jeton", 3}}).value, false);

    edition.modules_embarques = std::vector<std::string>{"ombrel"};
    EXPECT_TRUE(call("ombrel_verifier", {{"source", ""}}).ok);
}

TEST_F(ToolCommands, WithoutTheTool) {
    environment().unset("ORDOVAN_OMBREL_PATH");
    struct Call {
        const char* command;
        Json arguments;
    };
    const Call calls[] = {
        {"ombrel_verifier", {{"source", ""}}},
        {"ombrel_executer", {{"jeton", 4}, {"source", ""}}},
        {"ombrel_formater", {{"source", ""}}},
        {"ombrel_expliquer", {{"code", "MR001"}}},
    };
    for (const Call& c : calls) {
        EXPECT_EQ(call(c.command, c.arguments).error, "OMBREL est introuvable.") << c.command;
    }
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(ToolCommands, AToolThatCannotStartLeavesTheFolder) {
    make_file(place("not-a-program"));
    environment().set("ORDOVAN_OMBREL_PATH", place("not-a-program"));
    const Answer answer = call("ombrel_verifier", {{"source", valid_model}});
    EXPECT_TRUE(answer.error.starts_with("Lancement d'OMBREL impossible : ")) << answer;
    EXPECT_EQ(work_folders().size(), 1u);
}

#ifdef __linux__
TEST_F(ToolCommands, AWorkFolderThatCannotBeMade) {
    // Nobody, not even root, creates folders in /proc.
    environment().set("TMPDIR", std::string("/proc"));
    const Answer answer = call("ombrel_verifier", {{"source", valid_model}});
    EXPECT_TRUE(answer.error.starts_with("Répertoire de travail : ")) << answer;
}
#endif

TEST(WorkFolder, ARelativeFolderIsRefused) {
    const auto prepared = prepare_folder("ordovan-ombrel-7");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(),
              "Répertoire de travail : no usable temporary folder for ordovan-ombrel-7");
    EXPECT_FALSE(std::filesystem::exists("ordovan-ombrel-7"));
}

TEST(WorkFolder, AModelThatCannotBeWritten) {
    ::ordovan::testing::TempDir place;
    const auto written = write_model(place / "missing", "a = 1");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Écriture de modele.ombrel : No such file or directory");
}

}  // namespace
}  // namespace ordovan::ombrel::testing
