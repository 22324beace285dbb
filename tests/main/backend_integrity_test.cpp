#include "main/backend_integrity.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/diagnostics.h"
#include "platform/json.h"
#include "platform/sha256.h"
#include "support/scoped_environment.h"

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view backend_bytes = "pretend this is a backend";
// SHA-256 of backend_bytes.
std::string digest_of(std::string_view bytes) {
    auto hasher = platform::Sha256::create().value();
    (void)hasher.update(std::as_bytes(std::span(bytes)));
    return platform::to_hex(hasher.finish().value());
}

class Integrity : public ::testing::Test {
protected:
    testing::IsolatedUserFolders folders;
    TempDir app;
    fs::path backend = app / "ordovan_backend";
    void SetUp() override { write_file(backend, backend_bytes); }
    void manifest(std::string_view text, const char* where = "backend.manifest.json") {
        write_file(app / where, text);
    }
};

TEST_F(Integrity, MatchingDigestPassesWithItsTraceAndLine) {
    manifest(R"({"sha256": ")" + digest_of(backend_bytes) + R"(", "version": "2.0.0"})");
    CapturedLines lines;
    ASSERT_TRUE(verify_backend_integrity(backend, app.path()).has_value());
    const auto output = lines.output();
    ASSERT_EQ(output.size(), 3u);
    EXPECT_TRUE(output[0].ends_with(" ms] verify_backend_integrity: sha256_start size=0 MB"));
    EXPECT_TRUE(output[1].find(" ms] verify_backend_integrity: sha256_done (took ") !=
                std::string::npos);
    EXPECT_EQ(output[2], "[Integrity] Backend vérifié : " + digest_of(backend_bytes).substr(0, 16));
}

TEST_F(Integrity, DigestComparedByteForByte) {
    const std::string digest = digest_of(backend_bytes);
    std::string upper = digest;
    std::ranges::transform(upper, upper.begin(), [](char c) { return std::toupper(c); });
    for (const std::string& written : {upper, digest + "\n", digest + " ", digest.substr(1)}) {
        manifest(platform::Json{{"sha256", written}}.dump());
        auto verified = verify_backend_integrity(backend, app.path());
        ASSERT_FALSE(verified.has_value());
        EXPECT_EQ(verified.error(),
                  "[Integrity] HASH INVALIDE — backend modifié ou corrompu.\n"
                  "  Attendu : " +
                      written + "\n  Calculé : " + digest);
    }
}

TEST_F(Integrity, ManifestProblems) {
    struct Case {
        std::string_view text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {R"(["sha256"])", "[Integrity] Champ sha256 absent"},
        {R"({"version": "2"})", "[Integrity] Champ sha256 absent"},
        {R"({"sha256": 42})", "[Integrity] Champ sha256 absent"},
        {"sha256=abc", "[Integrity] Manifest JSON invalide : "},
        {R"({"sha256": "a", "sha256": "b"})", "[Integrity] Manifest JSON invalide : "},
        {"{\"sha256\": \"\xE9\"}", "[Integrity] Lecture manifest : "},
    };
    for (const Case& c : cases) {
        manifest(c.text);
        auto verified = verify_backend_integrity(backend, app.path());
        ASSERT_FALSE(verified.has_value()) << c.text;
        EXPECT_TRUE(verified.error().starts_with(c.error_start)) << verified.error();
    }
}

TEST_F(Integrity, MissingManifestNamesBothPlaces) {
    auto verified = verify_backend_integrity(backend, app.path());
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(),
              "[Integrity] backend.manifest.json introuvable.\n  Cherché dans :\n    " +
                  (app / "backend.manifest.json").string() + "\n    " +
                  (app / "resources" / "backend.manifest.json").string() +
                  "\n  Réinstallez Ordovan.");
}

TEST_F(Integrity, ManifestBesideTheProgramWinsOverResources) {
    manifest(R"({"sha256": "0000"})", "resources/backend.manifest.json");
    EXPECT_TRUE(verify_backend_integrity(backend, app.path()).error().find("HASH INVALIDE") !=
                std::string::npos);
    manifest(platform::Json{{"sha256", digest_of(backend_bytes)}}.dump());
    EXPECT_TRUE(verify_backend_integrity(backend, app.path()).has_value());
}

TEST_F(Integrity, SizeInWholeMebibytesAndEmptyFile) {
    struct Case {
        std::size_t bytes;
        std::string_view size;
    };
    for (const Case& c : {Case{0, "size=0 MB"}, Case{1'048'575, "size=0 MB"},
                          Case{1'048'576, "size=1 MB"}, Case{3 * 1'048'576 + 5, "size=3 MB"}}) {
        const std::string bytes(c.bytes, 'b');
        write_file(backend, bytes);
        manifest(platform::Json{{"sha256", digest_of(bytes)}}.dump());
        CapturedLines lines;
        ASSERT_TRUE(verify_backend_integrity(backend, app.path()).has_value()) << c.bytes;
        EXPECT_TRUE(lines.output().front().ends_with(c.size)) << lines.output().front();
    }
}

TEST_F(Integrity, UnreadableExecutable) {
    manifest(platform::Json{{"sha256", digest_of("")}}.dump());
    EXPECT_EQ(verify_backend_integrity(app / "gone", app.path()).error(),
              "[Integrity] Ouverture binaire : No such file or directory");
    fs::create_directory(app / "folder");
#ifdef _WIN32  // the runtime cannot open a folder
    EXPECT_EQ(verify_backend_integrity(app / "folder", app.path()).error(),
              "[Integrity] Ouverture binaire : Is a directory");
#else
    EXPECT_EQ(verify_backend_integrity(app / "folder", app.path()).error(),
              "[Integrity] Lecture binaire : Is a directory");
#endif
}

}  // namespace
}  // namespace ordovan::main
