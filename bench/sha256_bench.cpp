// Hashes one large file with the platform SHA-256 through a 64 KiB buffer and with
// `openssl dgst -sha256`, in the same run, and prints both throughputs and their ratio.
//
//   bench_sha256 [SIZE_MIB] [FILE]      (default 1024 MiB, a temporary file)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sha256.h"

namespace fs = std::filesystem;
using namespace ordovan::platform;
using Seconds = std::chrono::duration<double>;

namespace {

void write_test_file(const fs::path& path, std::size_t mib) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 24);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < mib; ++i) {
        block[0] = static_cast<char>(i);
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

template <typename Work>
double seconds_of(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const bool own_file = argc <= 2;
    const fs::path file = own_file ? temp_dir() / "ordovan-bench-sha256.bin" : fs::path(argv[2]);
    if (own_file) write_test_file(file, mib);
    const double bytes = static_cast<double>(fs::file_size(file));

    std::string ours;
    std::string theirs;
    // Both read the file once first, so neither pays for a cold page cache.
    (void)sha256_file(file);
    const double ours_s = seconds_of([&] { ours = to_hex(sha256_file(file).value()); });
    const double openssl_s = seconds_of([&] {
        auto openssl = Process::start({.program = "openssl",
                                       .arguments = {"dgst", "-sha256", file.string()},
                                       .output = OutputMode::capture});
        if (!openssl) {
            fmt::print(stderr, "openssl: {}\n", openssl.error());
            std::exit(1);
        }
        theirs = openssl->wait_with_output().value().standard_output;
    });
    if (own_file) fs::remove(file);

    const double ours_mib_s = bytes / (1 << 20) / ours_s;
    const double openssl_mib_s = bytes / (1 << 20) / openssl_s;
    fmt::print("file: {:.0f} MiB\n", bytes / (1 << 20));
    fmt::print("platform sha256 (64 KiB buffer): {:8.1f} MiB/s  {}\n", ours_mib_s, ours);
    fmt::print("openssl dgst -sha256:            {:8.1f} MiB/s  {}", openssl_mib_s, theirs);
    fmt::print("ratio platform/openssl: {:.3f}  (goal >= 0.9)\n", ours_mib_s / openssl_mib_s);
    if (theirs.find(ours) == std::string::npos) {
        fmt::print(stderr, "digests differ\n");
        return 1;
    }
    return 0;
}
