#include "platform/process_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ordovan::platform {
namespace {

struct TreeCase {
    std::string name;
    std::vector<ProcessLink> links;
    std::vector<ProcessId> tree;  // of process 10
};

TEST(ProcessLinks, ATreeHoldsOnlyProcessesCreatedAfterTheirParents) {
    const TreeCase cases[] = {
        {"children and grandchildren, the same tick counting as after",
         {{10, 1, 100}, {11, 10, 100}, {12, 10, 150}, {13, 11, 200}, {14, 1, 120}},
         {10, 11, 12, 13}},
        {"a parent id reused by a process newer than the child",
         {{10, 1, 500}, {11, 10, 100}, {12, 11, 600}},
         {10}},
        {"the reused id's own later children still count", {{10, 1, 500}, {11, 10, 700}}, {10, 11}},
        {"a child whose creation time is unknown, and its children",
         {{10, 1, 100}, {11, 10, std::nullopt}, {12, 11, 300}},
         {10}},
        {"a root whose creation time is unknown", {{10, 1, std::nullopt}, {11, 10, 200}}, {10}},
        {"a root that has ended", {{11, 10, 200}}, {10}},
        {"a loop of parent ids", {{10, 11, 100}, {11, 10, 100}}, {10, 11}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree_from_links(10, c.links), c.tree);
    }
}

}  // namespace
}  // namespace ordovan::platform
