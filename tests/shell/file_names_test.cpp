#include "shell/downloads/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ordovan::shell::downloads {
namespace {

std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(SafeFileName, WhatPagesSuggest) {
    struct Case {
        std::string suggested;
        std::string safe;
    };
    const Case cases[] = {
        {"report.csv", "report.csv"},
        {"résumé été δ¹³C.pdf", "résumé été δ¹³C.pdf"},
        // Folder parts, of either system.
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\AppData\\evil.bat", "evil.bat"},
        {"results/", "download"},
        // Hidden files, and what Windows drops from the end of a name.
        {".bashrc", "bashrc"},
        {". . ..hidden.txt", "hidden.txt"},
        {"  spaced name.txt. . ", "spaced name.txt"},
        // Characters no name should hold.
        {"a\tb\nc\x7f.txt", "a_b_c_.txt"},
        {"what?<>:\"|*.txt", "what_______.txt"},
        {"invoice\u202Efdp.exe", "invoice_fdp.exe"},
        {"caf\xE9.txt", "caf_.txt"},
        // Windows devices, whatever the case and the extension.
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1.tar.gz", "_Com1.tar.gz"},
        {"lpt¹", "_lpt¹"},
        {"con .txt", "_con .txt"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"COM10", "COM10"},
        // Nothing usable left.
        {"", "download"},
        {"...", "download"},
        {"/", "download"},
        // Bounded in bytes, keeping a short extension, cut between characters.
        {repeated("a", 300) + ".csv", repeated("a", 196) + ".csv"},
        {"x" + repeated("é", 150) + ".txt", "x" + repeated("é", 97) + ".txt"},
        {repeated("a", 194) + "  bbbbbbbbbb.csv", repeated("a", 194) + ".csv"},
        {repeated("a", 150) + "." + repeated("b", 100),
         repeated("a", 150) + "." + repeated("b", 49)},
    };
    for (const Case& c : cases) {
        const std::string safe = safe_file_name(c.suggested);
        EXPECT_EQ(safe, c.safe) << c.suggested;
        EXPECT_LE(safe.size(), max_file_name_bytes) << c.suggested;
    }
}

TEST(NumberedFileName, TheNumberGoesBeforeTheExtension) {
    EXPECT_EQ(numbered_file_name("report.csv", 0), "report.csv");
    EXPECT_EQ(numbered_file_name("report.csv", 1), "report (1).csv");
    EXPECT_EQ(numbered_file_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numbered_file_name("README", 12), "README (12)");
}

}  // namespace
}  // namespace ordovan::shell::downloads
