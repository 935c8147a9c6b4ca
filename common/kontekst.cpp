/*
 * Makes the context a worker thread may hold: the constructor keeps the settings and copies the
 * option stores, and w_polaczeniu joins both with the worker's own connection.
 */
#include "common/kontekst.h"

#include "common/magazyn_opcji.h"

namespace dira {

namespace {

/// The context's settings with nothing of its thread's: no store, client, map, index or service.
kontekst tylko_ustawienia(const kontekst& k) {
  // Everything is copied and then the shared pointers are cleared, so a new pointer member of
  // kontekst must be cleared here too. schemat stays, as it points at an immutable object.
  kontekst u = k;
  u.Database = nullptr, u.db_srv = nullptr, u.opcje = nullptr, u.mapa = nullptr, u.uslugi = nullptr;
  u.linki.reset();
  u.gml_ids.reset();
  return u;
}

std::unique_ptr<magazyn_opcji> kopia(const magazyn_opcji* m) { return m ? m->kopia() : nullptr; }

}  // namespace

kontekst_watku::kontekst_watku() = default;
kontekst_watku::kontekst_watku(const kontekst& k) : m_k(tylko_ustawienia(k)), m_opcje(kopia(k.opcje)) {}
kontekst_watku::kontekst_watku(const kontekst_watku& o) : m_k(o.m_k), m_opcje(kopia(o.m_opcje.get())) {}
kontekst_watku& kontekst_watku::operator=(const kontekst_watku& o) {
  if (this != &o) {
    m_k = o.m_k;
    m_opcje = kopia(o.m_opcje.get());
  }
  return *this;
}
kontekst_watku::kontekst_watku(kontekst_watku&&) noexcept = default;
kontekst_watku& kontekst_watku::operator=(kontekst_watku&&) noexcept = default;
kontekst_watku::~kontekst_watku() = default;

kontekst kontekst_watku::w_polaczeniu(kit::db::store& db) const {
  kontekst k = m_k;
  k.Database = &db;
  // Borrowed, not owned: the returned context must not outlive this object.
  k.opcje = m_opcje.get();
  return k;
}

}  // namespace dira
