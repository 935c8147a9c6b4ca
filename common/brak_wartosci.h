#pragma once

namespace dira {

/// The marker of a missing number, coordinate, height or length.
inline constexpr double brak_wartosci = 1e20;

/// A value counts as present only below 1e19 (the marker and anything near it is absent).
inline constexpr bool jest_wartosc(double v) { return v < 1e19; }

}  // namespace dira
