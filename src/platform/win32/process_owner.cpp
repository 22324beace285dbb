#ifdef _WIN32
#include "platform/win32/process_owner.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform::win32 {

std::expected<std::wstring, std::string> token_user_sid(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        return std::unexpected("GetTokenInformation: " + system_error().message());
    }
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                                &text)) {
        return std::unexpected("ConvertSidToStringSidW: " + system_error().message());
    }
    struct LocalFreer {
        void operator()(wchar_t* memory) const { LocalFree(memory); }
    };
    const std::unique_ptr<wchar_t, LocalFreer> owned(text);
    return std::wstring(text);
}

std::optional<ProcessOwner> process_owner(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened)) return std::nullopt;
    const UniqueHandle token(opened);
    DWORD session = 0;
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenSessionId, &session, sizeof session, &size)) {
        return std::nullopt;
    }
    auto user = token_user_sid(token.get());
    if (!user) return std::nullopt;
    return ProcessOwner{session, to_utf8(*user)};
}

}  // namespace ordovan::platform::win32
#endif
