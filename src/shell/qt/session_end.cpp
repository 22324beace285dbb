#ifdef _WIN32
// Windows asks each thread that owns top-level windows in turn (WM_QUERYENDSESSION, then
// WM_ENDSESSION) and ends the process once all of them have returned from WM_ENDSESSION. The
// UI thread must go on running for the quit to finish: its event loop returns, then the web
// engine writes the pages' data as it stops. So a thread of its own, with a hidden window, is
// the one that holds the session, while the UI thread's windows answer at once.
#include "shell/qt/session_end.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/win32/wide_text.h"
#include "shell/session_end.h"

namespace ordovan::shell::qt {

namespace {

struct SessionEnd {
    std::function<void()> quit;
    std::wstring reason;
    std::atomic<bool> started{false};

    void start_quit() {
        if (!started.exchange(true)) quit();
    }
};

SessionEnd& session_end() {
    static SessionEnd* const instance = new SessionEnd();  // never destroyed: two threads use it
    return *instance;
}

LRESULT CALLBACK holder_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            // Agreed at once; the quit runs meanwhile, and Windows names it if it has to wait.
            session_end().start_quit();
            ShutdownBlockReasonCreate(window, session_end().reason.c_str());
            return TRUE;
        case WM_ENDSESSION:
            // The process ends from the UI thread once the quit is done, which ends this wait.
            // When the end of the session was cancelled (wparam FALSE), the quit that started
            // goes on as any quit: the backend is already stopping, and the user, who asked to
            // leave, finds the program closed as other programs are.
            if (wparam) Sleep(static_cast<DWORD>(session_end_hold.count()));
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

// The UI thread's windows agree at once; Qt must not see the messages, as it would end its
// event loop on WM_ENDSESSION before the quit has run.
class UiThreadAnswers : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            session_end().start_quit();
            *result = TRUE;
            return true;
        }
        if (msg->message == WM_ENDSESSION) {
            *result = 0;
            return true;
        }
        return false;
    }
};

}  // namespace

void watch_session_end(std::function<void()> quit, const std::string& reason) {
    session_end().quit = std::move(quit);
    session_end().reason = platform::win32::to_wide(reason);
    QCoreApplication::instance()->installNativeEventFilter(new UiThreadAnswers());
    std::thread(hold_session_end).detach();
}

}  // namespace ordovan::shell::qt
#endif
