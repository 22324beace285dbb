#include "main/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include <cwctype>
#include <string>
#endif

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

// The folder's 8.3 name, where the file system makes them.
fs::path short_spelling(const fs::path& folder) {
    std::wstring text(32768, L'\0');
    const DWORD length =
        GetShortPathNameW(folder.c_str(), text.data(), static_cast<DWORD>(text.size()));
    text.resize(length < text.size() ? length : 0);
    return text;
}

// Every spelling of the instance folder reaches the same running shell: the lock file is the
// same file under each, and so must the pipe be.
TEST(InstanceServerName, EverySpellingOfTheFolderGivesOneName) {
    ordovan::testing::TempDir temp;
    const fs::path folder = temp / "Instance Folder With A Long Name";
    fs::create_directories(folder);
    std::wstring upper = folder.native();
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));

    const std::string name = instance_server_name(folder);
    for (const fs::path& spelling : {fs::path(upper), short_spelling(folder), folder / "",
                                     folder / ".." / folder.filename()}) {
        SCOPED_TRACE(spelling.string());
        if (spelling.empty()) continue;  // no 8.3 names on this volume
        EXPECT_EQ(instance_server_name(spelling), name);
    }
    EXPECT_NE(instance_server_name(temp.path()), name);
}

#endif

}  // namespace
}  // namespace ordovan::main
