#pragma once
// The history of shown objects: the last 64 ids, oldest first, with the position the links
// panel's back and forward buttons step through. Kept for the whole run, not per project.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dira {

class historia_obiektow {
 public:
  static constexpr int pojemnosc = 64;

  /// Records a newly chosen object: appended unless it equals the last entry; the oldest is
  /// dropped when full; the position moves to the end in every case.
  void zapisz(int32_t id);
  /// One step back (at least 2 entries and position 2 or more) or forward (below the count);
  /// the id now shown, or nothing when the step is not possible.
  bool wstecz(int32_t& id);
  bool naprzod(int32_t& id);

  int ile() const { return m_ile; }
  int pozycja() const { return m_poz; }
  /// Entry 1..ile().
  int32_t wpis(int i) const { return m_hist[static_cast<size_t>(i - 1)]; }

 private:
  std::array<int32_t, pojemnosc> m_hist{};
  int m_ile = 0;
  int m_poz = 0;
};

}  // namespace dira
