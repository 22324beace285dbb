#include "platform/secret_mask.h"

#include <gtest/gtest.h>

#include <vector>

namespace ordovan::platform {
namespace {

TEST(HideSecrets, EveryOccurrenceAndTheStartOfOneAtACut) {
    const std::vector<std::string> secrets{"s3cr3tT0k3n", ""};
    struct Case {
        std::string_view text;
        bool cut;
        std::string_view hidden;
    };
    const Case cases[] = {
        {"no secret here", false, "no secret here"},
        {"token=s3cr3tT0k3n", false, "token=********"},
        {"s3cr3tT0k3ns3cr3tT0k3n and s3cr3tT0k3n", false, "**************** and ********"},
        // Whole lines may end with what looks like a start: only a cut one can hide the rest.
        {"token=s3cr3t", false, "token=s3cr3t"},
        {"token=s3cr3t", true, "token=********"},
        {"token=s3cr3tT0k3n then s", true, "token=******** then ********"},
        {"nothing alike", true, "nothing alike"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hide_secrets(c.text, secrets, c.cut), c.hidden) << c.text;
    }
}

}  // namespace
}  // namespace ordovan::platform
