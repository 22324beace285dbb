#include "platform/output_lines.h"

namespace ordovan::platform {

void OutputLineSplitter::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!skipping_) {
            const std::size_t room = longest_output_line - partial_.size();
            partial_.append(piece.substr(0, room));
            if (piece.size() > room) {
                hand_over(true);
                skipping_ = true;
            } else if (end != std::string_view::npos) {
                hand_over(false);
            }
        }
        if (end == std::string_view::npos) return;
        skipping_ = false;
        bytes.remove_prefix(end + 1);
    }
}

void OutputLineSplitter::finish() {
    if (!partial_.empty()) hand_over(false);
    skipping_ = false;
}

void OutputLineSplitter::hand_over(bool cut) {
    std::string_view text = partial_;
    if (!cut && text.ends_with('\r')) text.remove_suffix(1);
    handler_(OutputLine{stream_, text, cut});
    partial_.clear();
}

}  // namespace ordovan::platform
