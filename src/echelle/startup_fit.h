// At start-up the main window is made to fit its monitor and takes the automatic zoom.
#pragma once

#include "shell/shell.h"

namespace ordovan::echelle {

// Shrinks a main window larger than its monitor's area less a 40-pixel margin (never below
// 800 by 600 logical pixels) and centres it, then zooms it by the automatic factor when that
// differs from 1.0. Problems are written to standard error; start-up goes on.
void fit_main_window(shell::Shell& shell, shell::Window& main_window);

}  // namespace ordovan::echelle
