#include "platform/percent_encoding.h"

#include <gtest/gtest.h>

namespace ordovan::platform {
namespace {

TEST(PercentEncoded, OnlyUnreservedCharactersStay) {
    EXPECT_EQ(percent_encoded("abc-._~XYZ09"), "abc-._~XYZ09");
    EXPECT_EQ(percent_encoded("a/b"), "a%2Fb");
    EXPECT_EQ(percent_encoded("é ?#%"), "%C3%A9%20%3F%23%25");
}

}  // namespace
}  // namespace ordovan::platform
