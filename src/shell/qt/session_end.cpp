#ifdef _WIN32
// Windows asks each thread that owns top-level windows in turn whether the session may end
// (WM_QUERYENDSESSION), then tells each that it ends or not (WM_ENDSESSION), and ends the
// process once all of them have returned from WM_ENDSESSION. The UI thread must go on running
// for the quit to finish: its event loop returns, then the web engine writes the pages' data as
// it stops. So a thread of its own, with a hidden window, is the one that holds the session,
// while the UI thread's windows answer at once.
#include "shell/qt/session_end.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/win32/wide_text.h"
#include "shell/session_end.h"

namespace ordovan::shell::qt {

namespace {

// What the end of the session does, and what Windows shows meanwhile.
struct SessionEndWatch {
    std::function<void()> quit;
    std::wstring reason;

    // Once the end of the session is certain; on whichever thread hears it first.
    void start_quit() const {
        if (shell::session_end().begin()) quit();
    }
};

SessionEndWatch& watch() {
    static SessionEndWatch* const instance =
        new SessionEndWatch();  // never destroyed: two threads use it
    return *instance;
}

// Until the quit has ended the process, or the time the session gives it is spent.
void hold_session(HWND window) {
    ShutdownBlockReasonCreate(window, watch().reason.c_str());
    const auto deadline = shell::session_end().deadline();
    if (!deadline) return;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    Sleep(static_cast<DWORD>(std::max<long long>(left.count(), 0)));
}

LRESULT CALLBACK holder_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            // Agreed at once, and nothing is stopped yet: the user may still cancel.
            return TRUE;
        case WM_ENDSESSION:
            // wparam FALSE: the end was cancelled, and the shell goes on as it was. TRUE: it
            // ends; the process ends from the UI thread once the quit is done, which ends the
            // hold.
            if (wparam) {
                watch().start_quit();
                hold_session(window);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

// The holder's window and its thread last as long as the process.
void hold_session_end() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = holder_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"OrdovanSessionEnd";
    if (RegisterClassW(&window_class) == 0) return;
    // Top-level, never shown: a message-only window would not be asked.
    if (CreateWindowExW(0, window_class.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                        nullptr, window_class.hInstance, nullptr) == nullptr) {
        return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
}

// The UI thread's windows answer at once; Qt must not see the messages, as it would end its
// event loop on WM_ENDSESSION before the quit has run.
class UiThreadAnswers : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            *result = TRUE;
            return true;
        }
        if (msg->message == WM_ENDSESSION) {
            if (msg->wParam) watch().start_quit();
            *result = 0;
            return true;
        }
        return false;
    }
};

}  // namespace

void watch_session_end(std::function<void()> quit, const std::string& reason) {
    watch().quit = std::move(quit);
    watch().reason = platform::win32::to_wide(reason);
    QCoreApplication::instance()->installNativeEventFilter(new UiThreadAnswers());
    std::thread(hold_session_end).detach();
}

}  // namespace ordovan::shell::qt
#endif
