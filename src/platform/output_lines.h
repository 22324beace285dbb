// Whole lines out of the bytes of a child's stream, as they arrive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace ordovan::platform {

// Once asked to stop, what a reader still reads at most: a descendant of the child may go on
// writing.
inline constexpr std::size_t finishing_read_limit = 4 * 1024 * 1024;

class OutputLineSplitter {
public:
    // `handler` must outlive the splitter.
    OutputLineSplitter(Stream stream, const OutputLineHandler& handler)
        : stream_(stream), handler_(handler) {}

    // Hands over each line these bytes complete.
    void feed(std::string_view bytes);
    // The end of the stream: a last line without its line end is handed over too.
    void finish();

private:
    void hand_over(bool cut);

    Stream stream_;
    const OutputLineHandler& handler_;
    std::string partial_;
    // Set while the rest of a line that was cut is skipped.
    bool skipping_ = false;
};

}  // namespace ordovan::platform
