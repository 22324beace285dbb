// The range of positions and sizes a window system can take. X11 keeps both in 16 bits and
// Windows refuses windows far beyond any screen, so geometry from pages is computed in double
// precision and clamped to this range before it reaches the window system.
#pragma once

namespace ordovan::shell {

inline constexpr int smallest_window_coordinate = -32768;
inline constexpr int largest_window_coordinate = 32767;
inline constexpr int largest_window_side = 32767;

// Rounded to the nearest whole pixel, halves away from zero, then clamped; not-a-number
// reads as 0.
int window_coordinate(double value);

// Rounded like window_coordinate, then clamped to 1 … largest_window_side.
int window_side(double value);

}  // namespace ordovan::shell
