#pragma once
// What the stages of the map redaction share: the run's state, reading the sources of a stage,
// building and writing redaction objects. Internal to gml/redakcja_*.cpp.

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "common/uklady_typy.h"
#include "gml/redakcja_mapy.h"
#include "kit/db/store.h"

namespace dira::red {

inline constexpr double pi = std::numbers::pi;

/// One run. New objects, marks and repaired sources are queued in one batch per stage;
/// wyslij() writes it before the next stage reads, so that stage sees the marks.
class kontekst;

/// The rows a stage works through: their ids are taken when the stage asks (so rows the stage
/// adds are not among them), each row is read by its id when the walk comes to it, so a stage
/// holds one row at a time however many match.
class wiersze_etapu {
 public:
  class iterator {
   public:
    kit::db::record& operator*() const { return m_w->m_wiersz; }
    iterator& operator++() {
      m_w->nastepny(m_i);
      return *this;
    }
    bool operator!=(const iterator& o) const { return m_i != o.m_i; }

   private:
    friend class wiersze_etapu;
    iterator(wiersze_etapu* w, size_t i) : m_w(w), m_i(i) {}
    wiersze_etapu* m_w;
    size_t m_i;
  };
  iterator begin() {
    size_t i = 0;
    if (!m_ids.empty()) wczytaj(i);
    return {this, i};
  }
  iterator end() { return {this, m_ids.size()}; }
  size_t size() const { return m_ids.size(); }

 private:
  friend class kontekst;
  wiersze_etapu(std::vector<int64_t> ids, kit::db::cursor c) : m_ids(std::move(ids)), m_kursor(std::move(c)) {}
  /// Reads the row at i or, when it is gone, the next one there is.
  void wczytaj(size_t& i);
  void nastepny(size_t& i) {
    ++i;
    if (i < m_ids.size()) wczytaj(i);
  }
  std::vector<int64_t> m_ids;
  kit::db::cursor m_kursor;
  kit::db::record m_wiersz;
};

class kontekst {
 public:
  kontekst(kit::db::store& db, const ustawienia_redakcji& u);

  kit::db::store& db;
  const ustawienia_redakcji& u;

  /// Rows of Obj matching the object filter (when ob_id >= 1 and z_filtrem) and `warunek`, as
  /// they matched before anything of the stage is written (wiersze_etapu).
  wiersze_etapu czytaj(std::string_view warunek, const kit::db::params& p, std::string_view pola,
                       bool z_filtrem = true);
  /// "(kod=?) or (kod=?) ..." in one parenthesis, and its parameters.
  static std::string kody_sql(const std::vector<std::string_view>& kody, kit::db::params& p);

  /// A new redaction object of the source's code: Typ, Visible, Dira; the stage fills the rest.
  kit::db::record nowy(std::string_view kod_zrodla) const;
  void dodaj(kit::db::record& r);
  /// Redakcja := 0 of the source.
  void oznacz(int64_t id);
  /// A source of the point-symbol stages: marked once every stage has run (symbol placement
  /// still draws at its points).
  void oznacz_na_koniec(int64_t id) { m_na_koniec.push_back(id); }
  /// The marks of the run's end: the sources of oznacz_na_koniec get 0, and every redaction
  /// object this run made without a link gets its source's id (its Tag).
  bool oznacz_koniec();
  /// X, Y of a repaired source.
  void zapisz_xy(const kit::db::record& zrodlo);
  /// Kod of a source.
  void zapisz_kod(int64_t id, const std::string& kod);
  /// Writes the queue; false (and the run failed) when a row failed.
  bool wyslij();

  int64_t dodane = 0;
  bool ok = true;

 private:
  kit::db::batch m_partia;
  int64_t m_id_przed = 0;  ///< the last Obj id before the run
  std::vector<int64_t> m_na_koniec;
};

// --- geometry arrays ---

/// (1e20, 0, v)
std::vector<double> punkt(double v);
inline bool znacznik(double v) { return v >= 1e19; }

std::string tekst(const kit::db::record& r, std::string_view kolumna);
int64_t liczba(const kit::db::record& r, std::string_view kolumna);

// --- the stages, in the order of the run ---

void symbole_w_wierzcholkach(kontekst& k);
void symbol_w_srodku(kontekst& k);
void kody_punktow_granicznych(kontekst& k);
void linie_odsuniete(kontekst& k);
void kreskowanie_wzdluz_bazy(kontekst& k);
void kreskowanie_skarp(kontekst& k);
void symbole_linii_napowietrznych(kontekst& k);
void symbole_przy_odcinkach(kontekst& k);
void kody_budynkow(kontekst& k);
void kody_obiektow_zwiazanych(kontekst& k);
void kody_blokow(kontekst& k);
void wstaw_symbole(kontekst& k);

/// "x y" from the front of a text (x northing, y easting); the text keeps what follows.
TPoint_d czytaj_pos(std::string& t);

}  // namespace dira::red
