// Watches whether a visible window's page still answers: a tiny script every second, and when
// none has come back for a while, a bar that offers to wait or to reload. Reloading ends the
// page's process; the shell's usual recovery gives the window its page again.
#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <chrono>

#include "shell/handlers.h"

class QLabel;

namespace ordovan::shell::qt {

class ShellWindow;

// How long a page may leave the probe unanswered before the user is asked.
inline constexpr std::chrono::seconds unanswered_for{10};

class ResponsivenessWatch : public QFrame {
    Q_OBJECT
public:
    ResponsivenessWatch(ShellWindow& window, const ShellTexts& texts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void probe();
    void answered();
    void offer();
    void place();
    void end_page_process();

    ShellWindow& window_;
    QTimer ticks_;
    // Since when the probe sent last has gone unanswered; invalid when none is out.
    QElapsedTimer waiting_;
    // Probes of an earlier document never come back: answers are counted by generation.
    int generation_ = 0;
};

}  // namespace ordovan::shell::qt
