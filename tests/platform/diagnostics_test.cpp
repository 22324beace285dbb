#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ordovan::platform {
namespace {

// Every way a line leaves the process: the token a page put in an address or a download name
// is masked, and a line break in a logged text stays inside its line, on the streams and in
// the copy for the log alike.
TEST(DiagnosticLines, LeaveTheProcessMaskedAndOnOneLine) {
    hide_in_lines("Zq9TokenOfThisRunZq9");
    std::vector<std::string> copied;
    copy_lines_to([&](std::string_view line) { copied.emplace_back(line); });
    CapturedLines printed;

    print_out("[Navigation] Refusée dans main : http://localhost:8001/?t=Zq9TokenOfThisRunZq9");
    print_err("[Téléchargement] Échec n°1 : Zq9TokenOfThisRunZq9\n[App] faux.csv : disque plein");
    relay_line(Stream::output, "backend: Zq9TokenOfThisRunZq9\r\x1B[2J");
    copy_line("js: Zq9TokenOfThisRunZq9\u2028[Command] faux");
    copy_lines_to({});

    EXPECT_EQ(printed.output(), (std::vector<std::string>{"[Navigation] Refusée dans main : "
                                                          "http://localhost:8001/?t=********",
                                                          "backend: ********\\r\\x1B[2J"}));
    EXPECT_EQ(printed.error(),
              (std::vector<std::string>{"[Téléchargement] Échec n°1 : ********\\n[App] faux.csv : "
                                        "disque plein"}));
    // Lines passed through are not the shell's: only its own and the copied ones are copied.
    EXPECT_EQ(copied, (std::vector<std::string>{
                          "[Navigation] Refusée dans main : http://localhost:8001/?t=********",
                          "[Téléchargement] Échec n°1 : ********\\n[App] faux.csv : disque plein",
                          "js: ********\\u2028[Command] faux"}));
}

// An address cut for a line never keeps part of the token: it is masked before the cut, and
// the cut falls between characters.
TEST(DiagnosticLines, ExcerptsAreMaskedBeforeTheyAreCut) {
    hide_in_lines("Yx7SecretOfThisRunYx7");
    const std::string address = std::string(190, 'a') + "Yx7SecretOfThisRunYx7" + "é";
    EXPECT_EQ(line_excerpt(address), std::string(190, 'a') + "********é");
    EXPECT_EQ(line_excerpt(address, 195), std::string(190, 'a') + "*****…");
    EXPECT_EQ(line_excerpt("ééé", 3), "é…");
    EXPECT_EQ(line_excerpt("short"), "short");
}

}  // namespace
}  // namespace ordovan::platform
