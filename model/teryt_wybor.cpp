/*
 * Reads the precinct table "obreby" of a TERYT base and turns it into pick lists, search results
 * and codes. A reader comes from otworz, which hands over the connection only after a trial query
 * on that table has worked. Each list returns codes that serve as the argument of the list one
 * level down, and the codes chosen are reduced to a single one by kod_wyboru. A search asks SQL
 * for identifiers first and fills what is left of the limit from a folded name list held in
 * memory. Queries that fail give an empty list or nullopt rather than an error.
 */
#include "model/teryt_wybor.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "kit/collate.h"
#include "kit/db/connection.h"
#include "kit/utf8.h"

namespace dira {

namespace {

bool przed(std::string_view a, std::string_view b) { return kit::compare_pl(a, b) < 0; }

obreb_teryt obreb_z_wiersza(const kit::db::statement& st) {
  obreb_teryt o;
  // Filled by position: the order here must stay that of the SELECT list in kolumny_obrebu, and
  // the 13 in the loop must match both.
  std::string* pola[] = {&o.kod_woj, &o.nazwa_woj, &o.kod_pow, &o.nazwa_pow, &o.kod_gmi, &o.nazwa_gmi, &o.jedn_ewid,
                         &o.kod_obr, &o.nazwa_obr, &o.id_obr,  &o.kod_pow2, &o.kod_gmi2, &o.kod_jed};
  for (int k = 0; k < 13; ++k) *pola[k] = kit::to_text(st.column(k));
  return o;
}

// Ends with a space because the callers append their own WHERE or LIMIT clause directly.
constexpr const char* kolumny_obrebu =
    "SELECT kod_woj, nazwa_woj, kod_pow, nazwa_pow, kod_gmi, nazwa_gmi, jedn_ewid, kod_obr, nazwa_obr, id_obr, "
    "kod_pow2, kod_gmi2, kod_jed FROM obreby ";

}  // namespace

std::string nazwa_lub_kod(const std::string& nazwa, const std::string& kod) { return nazwa.empty() ? kod : nazwa; }

void sortuj_po_nazwie(std::vector<pozycja_teryt>& lista) {
  std::stable_sort(lista.begin(), lista.end(), [](const pozycja_teryt& a, const pozycja_teryt& b) {
    // Asking in both directions finds names that collate as equal; those go by code, so two places
    // of the same name keep a fixed order.
    if (przed(a.nazwa, b.nazwa)) return true;
    if (przed(b.nazwa, a.nazwa)) return false;
    return a.kod < b.kod;
  });
}

std::string kod_wyboru(std::string_view woj, std::string_view pow, std::string_view gmi, std::string_view obr) {
  std::string kod;
  if (woj.empty()) return kod;
  // Each deeper code already contains the one above it, so it replaces the text instead of being
  // appended: "28", "2806" and an empty commune give "2806", whatever the precinct is.
  kod = woj;
  if (pow.empty()) return kod;
  kod = pow;
  if (gmi.empty()) return kod;
  kod = gmi;
  if (!obr.empty()) kod = obr;
  return kod;
}

std::string identyfikator_z_wyboru(std::string_view kod, std::string_view numer) {
  // For example "280608_5.0001" with "12/3" gives "280608_5.0001.12/3", while the commune "280608"
  // has 6 characters and gives "".
  if (kod.size() <= 7) return {};
  return std::string(kod) + "." + std::string(numer);
}

baza_teryt::baza_teryt(std::unique_ptr<kit::db::connection> db) : m_db(std::move(db)) {}
baza_teryt::baza_teryt(baza_teryt&&) noexcept = default;
baza_teryt& baza_teryt::operator=(baza_teryt&&) noexcept = default;
baza_teryt::~baza_teryt() = default;

std::optional<baza_teryt> baza_teryt::otworz(const std::filesystem::path& teryt_dat) {
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined counts as missing instead of
  // throwing.
  if (!std::filesystem::is_regular_file(teryt_dat, ec)) return std::nullopt;
  kit::db::open_options o;
  o.create = false;
  o.read_only = true;
  auto db = kit::db::connection::open(teryt_dat, o);
  if (!db) return std::nullopt;
  // A file of another kind (or an empty one) has no such table.
  if (!(*db)->prepare(std::string(kolumny_obrebu) + "LIMIT 1").valid()) return std::nullopt;
  return baza_teryt(std::move(*db));
}

std::vector<pozycja_teryt> baza_teryt::lista(const char* sql, std::string_view kod) const {
  std::vector<pozycja_teryt> wynik;
  auto st = m_db->prepare(sql);
  if (!st.valid()) return wynik;
  // The voivodeship query has no parameter, so its empty code is not bound.
  if (st.parameter_count() > 0 && !st.bind(1, std::string(kod))) return wynik;
  while (st.step() == kit::db::step_result::row) {
    pozycja_teryt p;
    p.kod = kit::to_text(st.column(0));
    // The code must be read before this, since it stands in for a missing name.
    p.nazwa = nazwa_lub_kod(kit::to_text(st.column(1)), p.kod);
    if (!p.kod.empty()) wynik.push_back(std::move(p));
  }
  sortuj_po_nazwie(wynik);
  return wynik;
}

std::vector<pozycja_teryt> baza_teryt::wojewodztwa() const {
  // The grouping gives one row per code, and max takes a filled name over a NULL or empty one when
  // the rows of a code differ.
  return lista("SELECT kod_woj, max(nazwa_woj) FROM obreby GROUP BY kod_woj", {});
}

std::vector<pozycja_teryt> baza_teryt::powiaty(std::string_view kod_woj) const {
  return lista("SELECT kod_pow2, max(nazwa_pow) FROM obreby WHERE kod_woj=? GROUP BY kod_pow2", kod_woj);
}

std::vector<pozycja_teryt> baza_teryt::gminy(std::string_view kod_pow) const {
  return lista("SELECT kod_gmi2, max(nazwa_gmi) FROM obreby WHERE kod_pow2=? GROUP BY kod_gmi2", kod_pow);
}

std::vector<pozycja_teryt> baza_teryt::jednostki(std::string_view kod_gmi) const {
  return lista("SELECT kod_jed, max(jedn_ewid) FROM obreby WHERE kod_gmi2=? GROUP BY kod_jed", kod_gmi);
}

std::vector<pozycja_teryt> baza_teryt::obreby(std::string_view kod_jed) const {
  // The commune's index narrows the rows; the unit's code picks them.
  auto st = m_db->prepare("SELECT id_obr, max(nazwa_obr) FROM obreby WHERE kod_gmi2=? AND kod_jed=? GROUP BY id_obr");
  std::vector<pozycja_teryt> wynik;
  if (!st.valid() || !st.bind(1, std::string(kod_jed.substr(0, std::min<size_t>(6, kod_jed.size())))) ||
      !st.bind(2, std::string(kod_jed)))
    return wynik;
  while (st.step() == kit::db::step_result::row) {
    pozycja_teryt p;
    p.kod = kit::to_text(st.column(0));
    p.nazwa = nazwa_lub_kod(kit::to_text(st.column(1)), p.kod);
    if (!p.kod.empty()) wynik.push_back(std::move(p));
  }
  sortuj_po_nazwie(wynik);
  return wynik;
}

std::optional<obreb_teryt> baza_teryt::obreb(std::string_view id_obr) const {
  auto st = m_db->prepare(std::string(kolumny_obrebu) + "WHERE id_obr=? LIMIT 1");
  if (!st.valid() || !st.bind(1, std::string(id_obr)) || st.step() != kit::db::step_result::row) return std::nullopt;
  return obreb_z_wiersza(st);
}

std::vector<obreb_teryt> baza_teryt::szukaj(std::string_view tekst, size_t limit) const {
  std::vector<obreb_teryt> wynik;
  const std::string szukany(kit::trim(tekst));
  if (szukany.empty() || limit == 0) return wynik;
  // Identifiers first: a typed code is meant as one.
  {
    // A substr comparison takes the typed text literally; with LIKE the "_" found in unit codes
    // would match any character.
    auto st = m_db->prepare(std::string(kolumny_obrebu) + "WHERE substr(id_obr, 1, ?) = ? ORDER BY id_obr LIMIT ?");
    if (st.valid() && st.bind(1, static_cast<int64_t>(szukany.size())) && st.bind(2, szukany) &&
        st.bind(3, static_cast<int64_t>(limit)))
      while (st.step() == kit::db::step_result::row) wynik.push_back(obreb_z_wiersza(st));
  }
  if (wynik.size() >= limit) return wynik;
  // Names compared folded, Polish letters included (SQLite's LIKE folds ASCII only).
  if (m_nazwy.empty()) {
    // Loaded once per object and then kept. It is filled inside a const method without a lock, so
    // one object's searches belong on one thread.
    auto st = m_db->prepare("SELECT nazwa_obr, id_obr FROM obreby");
    while (st.valid() && st.step() == kit::db::step_result::row)
      m_nazwy.push_back({kit::fold_case(kit::to_text(st.column(0))), kit::to_text(st.column(1))});
  }
  const std::string klucz = kit::fold_case(szukany);
  // The pointers lead into m_nazwy, which must not grow until the loop below has finished.
  std::vector<const nazwa_obrebu*> trafione;
  for (const auto& n : m_nazwy)
    if (n.zlozona.starts_with(klucz)) trafione.push_back(&n);
  std::stable_sort(trafione.begin(), trafione.end(), [](const nazwa_obrebu* a, const nazwa_obrebu* b) {
    if (przed(a->zlozona, b->zlozona)) return true;
    if (przed(b->zlozona, a->zlozona)) return false;
    return a->id_obr < b->id_obr;
  });
  for (const auto* n : trafione) {
    if (wynik.size() >= limit) break;
    // A precinct already found by its identifier, or listed twice under its name, is returned
    // once.
    if (std::any_of(wynik.begin(), wynik.end(), [&](const obreb_teryt& w) { return w.id_obr == n->id_obr; })) continue;
    if (auto o = obreb(n->id_obr)) wynik.push_back(std::move(*o));
  }
  return wynik;
}

}  // namespace dira
