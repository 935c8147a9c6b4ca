#include "app/historia_obiektow.h"

#include <algorithm>

namespace dira {

void historia_obiektow::zapisz(int32_t id) {
  if (m_ile == 0 || m_hist[static_cast<size_t>(m_ile - 1)] != id) {
    if (m_ile == pojemnosc) {
      std::move(m_hist.begin() + 1, m_hist.end(), m_hist.begin());
    } else {
      ++m_ile;
    }
    m_hist[static_cast<size_t>(m_ile - 1)] = id;
  }
  m_poz = m_ile;
}

bool historia_obiektow::wstecz(int32_t& id) {
  if (m_ile < 2 || m_poz < 2) return false;
  --m_poz;
  id = wpis(m_poz);
  return true;
}

bool historia_obiektow::naprzod(int32_t& id) {
  if (m_poz >= m_ile) return false;
  ++m_poz;
  id = wpis(m_poz);
  return true;
}

}  // namespace dira
