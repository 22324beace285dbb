#include "main/backend_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(BackendNames, TripleAndShortNamesFollowTheEdition) {
    const BackendNames names = backend_names("ekkaro_backend");
#ifdef _WIN32
    EXPECT_EQ(names.triple, "ekkaro_backend-x86_64-pc-windows-msvc.exe");
    EXPECT_EQ(names.short_name, "ekkaro_backend.exe");
#else
    EXPECT_TRUE(names.triple.starts_with("ekkaro_backend-"));
    EXPECT_TRUE(names.triple.ends_with("-unknown-linux-gnu"));
    EXPECT_EQ(names.short_name, "ekkaro_backend");
#endif
}

TEST(FindBackendLaunch, LayoutsInTheirOrder) {
    const BackendNames names{"be-triple", "be"};
    struct Case {
        const char* name;
        std::vector<std::string> files;  // present, relative to the application folder
        std::optional<LaunchLayout> layout;
        std::string executable;   // relative; empty when none
        std::string working_dir;  // relative
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, "", ""},
        {"standalone",
         {"binaries/backend/be-triple"},
         LaunchLayout::standalone,
         "binaries/backend/be-triple",
         "binaries/backend"},
        {"legacy name in the backend folder",
         {"backend/be"},
         LaunchLayout::standalone_legacy,
         "backend/be",
         "backend"},
        {"triple before short in one folder",
         {"backend/be", "backend/be-triple"},
         LaunchLayout::standalone,
         "backend/be-triple",
         "backend"},
        {"earlier folder wins over a triple later",
         {"binaries/backend/be", "backend/be-triple"},
         LaunchLayout::standalone_legacy,
         "binaries/backend/be",
         "binaries/backend"},
        {"resources folder",
         {"resources/binaries/backend/be-triple"},
         LaunchLayout::standalone,
         "resources/binaries/backend/be-triple",
         "resources/binaries/backend"},
        {"folder layout beats a single file",
         {"be-triple", "backend/be"},
         LaunchLayout::standalone_legacy,
         "backend/be",
         "backend"},
        {"single triple file", {"be-triple", "be"}, LaunchLayout::onefile, "be-triple", ""},
        {"binaries triple before the short name",
         {"binaries/be-triple", "be"},
         LaunchLayout::onefile,
         "binaries/be-triple",
         ""},
        {"short name", {"be", "binaries/be"}, LaunchLayout::onefile, "be", ""},
        {"binaries short name", {"binaries/be"}, LaunchLayout::onefile, "binaries/be", ""},
    };
    for (const Case& c : cases) {
        TempDir app;
        for (const std::string& file : c.files)
            write_file(app / file, "x");
        const auto launch = find_backend_launch(app.path(), names);
        ASSERT_EQ(launch.has_value(), c.layout.has_value()) << c.name;
        if (!launch) continue;
        EXPECT_EQ(launch->layout, *c.layout) << c.name;
        EXPECT_EQ(launch->executable, app / c.executable) << c.name;
        EXPECT_EQ(launch->working_dir, c.working_dir.empty() ? app.path() : app / c.working_dir)
            << c.name;
    }
}

TEST(FindBackendToVerify, SingleFilesOnly) {
    const BackendNames names{"be-triple", "be"};
    TempDir app;
    write_file(app / "binaries/backend/be-triple", "x");
    EXPECT_EQ(find_backend_to_verify(app.path(), names), std::nullopt);
    write_file(app / "be", "x");
    EXPECT_EQ(find_backend_to_verify(app.path(), names), app / "be");
    write_file(app / "be-triple", "x");
    EXPECT_EQ(find_backend_to_verify(app.path(), names), app / "be-triple");
    write_file(app / "binaries/be-triple", "x");
    EXPECT_EQ(find_backend_to_verify(app.path(), names), app / "binaries/be-triple");
}

}  // namespace
}  // namespace ordovan::main
