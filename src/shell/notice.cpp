#include "shell/notice.h"

#include <algorithm>

#include "platform/json.h"
#include "platform/random.h"
#include "shell/shell.h"

namespace ordovan::shell {

namespace {

// The query key of a notice page's address.
constexpr std::string_view name_key = "notice=";
// 32 characters of a 64-character alphabet: 192 random bits.
constexpr std::size_t name_length = 32;

std::string name_in(std::string_view query) {
    return query.starts_with(name_key) ? std::string(query.substr(name_key.size())) : std::string();
}

// JSON for the inside of a <script> element: no "<" can end it or open a comment.
std::string script_safe_json(const Notice& notice) {
    platform::Json content;
    content["lang"] = notice.language;
    content["title"] = notice.title;
    content["message"] = notice.message;
    content["details"] = notice.details;
    content["button"] = notice.button;
    content["action"] = notice.action == Notice::Action::load ? "load" : "restart-backend";
    content["target"] = notice.target;
    const std::string json = content.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    std::string safe;
    safe.reserve(json.size());
    for (const char c : json) {
        if (c == '<') {
            safe += "\\u003c";
        } else {
            safe += c;
        }
    }
    return safe;
}

}  // namespace

std::string NoticeBoard::post(Notice notice) {
    auto name = platform::random_text(name_length);
    if (!name) return {};
    std::scoped_lock guard(lock_);
    if (notices_.size() == kept_at_most) notices_.pop_front();
    notices_.emplace_back(*name, std::move(notice));
    return *name;
}

std::optional<Notice> NoticeBoard::find(std::string_view name) const {
    std::scoped_lock guard(lock_);
    const auto found = std::ranges::find(notices_, name, &std::pair<std::string, Notice>::first);
    if (name.empty() || found == notices_.end()) return std::nullopt;
    return found->second;
}

NoticeBoard& NoticeBoard::of_this_run() {
    static NoticeBoard board;
    return board;
}

std::string notice_url(std::string_view page_name, Notice notice) {
    const std::string name = NoticeBoard::of_this_run().post(std::move(notice));
    return embedded_page_url(page_name) + "?" + std::string(name_key) + name;
}

std::string with_notice(std::string_view html, std::string_view query, const NoticeBoard& board) {
    const std::optional<Notice> notice = board.find(name_in(query));
    const std::string content = notice ? script_safe_json(*notice) : "null";
    std::string page(html);
    if (const auto at = page.find(notice_placeholder); at != std::string::npos) {
        page.replace(at, notice_placeholder.size(), content);
    }
    return page;
}

}  // namespace ordovan::shell
