#include "platform/file_lock.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/unique_handle.h"
#endif

#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

using testing::TempDir;

// One holder at a time, even within one process; once released, the next one asking gets it.
TEST(FileLock, OneHolderAtATime) {
    TempDir temp;
    const auto lock_file = temp / "instance.lock";
    auto first = FileLock::try_lock(lock_file);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(first->has_value());

    auto second = FileLock::try_lock(lock_file);
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(second->has_value());

    (*first)->release();
    auto third = FileLock::try_lock(lock_file);
    ASSERT_TRUE(third) << third.error();
    EXPECT_TRUE(third->has_value());
}

#ifdef _WIN32

// A program that has the lock file open (a backup, a synchroniser, a virus scanner) is not a
// holder: the lock is taken beside it. One that lets nobody in makes the claim fail with the
// reason, never pass for another run of the shell.
TEST(FileLock, AProgramThatOpensTheFileIsNoHolder) {
    const struct {
        const char* name;
        DWORD access;
        DWORD sharing;
        bool locked;
    } cases[] = {
        {"a reader that lets others read", GENERIC_READ, FILE_SHARE_READ, true},
        {"a reader that lets others read and write", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"a writer that lets everything", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"a reader that lets nobody in", GENERIC_READ, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto lock_file = temp / "instance.lock";
        testing::write_file(lock_file, "");
        const win32::UniqueHandle stranger(CreateFileW(lock_file.c_str(), c.access, c.sharing,
                                                       nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(stranger);

        auto lock = FileLock::try_lock(lock_file);
        if (c.locked) {
            ASSERT_TRUE(lock) << lock.error();
            EXPECT_TRUE(lock->has_value());
        } else {
            ASSERT_FALSE(lock);
            EXPECT_NE(lock.error().find("CreateFileW"), std::string::npos) << lock.error();
        }
    }
}

#endif

}  // namespace
}  // namespace ordovan::platform
