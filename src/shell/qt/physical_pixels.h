// Qt's logical coordinates and the physical pixels the shell speaks of. Each screen keeps its
// top-left where the window system puts it and scales from there by its own pixel ratio.
#pragma once

#include <QPoint>
#include <QSize>

#include "shell/shell.h"

class QScreen;
class QWidget;

namespace ordovan::shell::qt {

// Physical pixels from logical ones. Qt rounds logical lengths, so at a fractional scale a
// product can end in .5 and either neighbour is right; the even one is, for the monitor sizes
// that exist (2560 at 150 % is 1707 logical, 2560.5 back).
long to_physical(double logical_length, double ratio);

// The screen holding the window's top-left corner, which counts its position and size; also
// for a window not shown yet, which Qt has not given a screen of its own.
const QScreen& screen_of(const QWidget& window);

PhysicalPosition physical_point(QPoint logical, const QScreen& screen);
PhysicalSize physical_size(QSize logical, const QScreen& screen);

// A physical point in Qt's coordinates, through the screen that shows it (or `fallback`).
QPoint logical_point(PhysicalPosition physical, const QScreen& fallback);

}  // namespace ordovan::shell::qt
