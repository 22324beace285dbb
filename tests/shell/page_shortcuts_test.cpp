#include "shell/page_shortcuts.h"

#include <gtest/gtest.h>

#include <map>

namespace ordovan::shell {
namespace {

// A key bound twice would make both of its shortcuts ambiguous, and neither would act.
TEST(PageShortcuts, EveryActionHasKeysAndNoKeyServesTwoActions) {
    std::map<std::string_view, PageKey> owner;
    for (int action = 0; action <= static_cast<int>(PageKey::exit_full_screen); ++action) {
        const auto key = static_cast<PageKey>(action);
        EXPECT_FALSE(keys_of(key).empty()) << action;
        for (const std::string_view keys : keys_of(key)) {
            EXPECT_TRUE(owner.emplace(keys, key).second) << keys;
        }
    }
}

}  // namespace
}  // namespace ordovan::shell
