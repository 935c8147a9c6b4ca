/*
 * Runs the redaction stages in a fixed order over one database and gives them a shared context for
 * reading sources and queueing writes. A stage reads its rows through czytaj, builds drawings with
 * nowy and queues them, with the marks of the sources, in one batch that is sent when the stage
 * ends. A failed read or write clears ok, and the stages after it are skipped. The final marks are
 * set only after the last stage, because symbol placement still selects by null marks.
 */
#include "gml/redakcja_mapy.h"

#include <cmath>

#include "common/konwersje.h"
#include "gml/redakcja_wspolne.h"
#include "model/geometria_obj.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace red {

namespace {
constexpr int wiersze_transakcji = 4096;
}

kontekst::kontekst(kit::db::store& baza, const ustawienia_redakcji& ust)
    : db(baza), u(ust), m_partia(baza.start_batch("Obj", wiersze_transakcji)) {
  // The highest ID before the run lets oznacz_koniec tell the rows added by this run from older
  // ones.
  if (auto v = baza.execute_list("select max(ID) from Obj"); v && !v->rows.empty())
    if (const auto* i = std::get_if<int64_t>(&v->rows[0][0])) m_id_przed = *i;
}

wiersze_etapu kontekst::czytaj(std::string_view warunek, const kit::db::params& p, std::string_view pola,
                               bool z_filtrem) {
  std::string where;
  kit::db::params wszystkie;
  if (z_filtrem && u.ob_id >= 1) {
    where = "(id=?) and ";
    // The object's id goes in first because its placeholder stands first in the text.
    wszystkie.push_back(u.ob_id);
  }
  where += warunek;
  wszystkie.insert(wszystkie.end(), p.begin(), p.end());
  std::vector<int64_t> ids;
  // The same columns as the rows are read with, so that SQL walks them by the same plan and
  // the stage meets them in the order it always has.
  auto c = db.fill_prepare("Obj", where, wszystkie, pola);
  // One statement collects the ids up front; this one is restarted for each id to read its row.
  // The 0 is only a placeholder until then.
  auto wiersz = db.fill_prepare("Obj", "id=?", {int64_t{0}}, pola);
  if (!c.valid() || !wiersz.valid()) {
    ok = false;
    return {{}, std::move(wiersz)};
  }
  kit::db::record r;
  while (c.fill_one(r)) ids.push_back(r.id);
  return {std::move(ids), std::move(wiersz)};
}

void wiersze_etapu::wczytaj(size_t& i) {
  // An id whose row can no longer be read is skipped; i reaching the size means the end.
  for (; i < m_ids.size(); ++i)
    if (m_kursor.restart({m_ids[i]}) && m_kursor.fill_one(m_wiersz)) return;
}

// Two codes give "((kod=?) or (kod=?))" and two values appended to p. The outer brackets keep the
// "or" together when the caller adds further conditions.
std::string kontekst::kody_sql(const std::vector<std::string_view>& kody, kit::db::params& p) {
  std::string s = "(";
  for (size_t i = 0; i < kody.size(); ++i) {
    if (i) s += " or ";
    s += "(kod=?)";
    p.emplace_back(std::string(kody[i]));
  }
  return s + ")";
}

kit::db::record kontekst::nowy(std::string_view kod_zrodla) const {
  auto r = db.new_record("Obj");
  r["Typ"] = klasa_redakcji(kod_zrodla);
  r["Visible"] = true;
  if (u.dodi > 0) r["Dira"] = int64_t{u.dodi};
  return r;
}

void kontekst::dodaj(kit::db::record& r) {
  m_partia.add(r);
  ++dodane;
}

void kontekst::oznacz(int64_t id) {
  auto r = db.new_record("Obj");
  r.id = id;
  r["Redakcja"] = int64_t{0};
  // Naming the column limits the update to the mark, as the record is otherwise unfilled.
  m_partia.update(r, "Redakcja");
}

void kontekst::zapisz_xy(const kit::db::record& zrodlo) { m_partia.update(zrodlo, "X,Y"); }

void kontekst::zapisz_kod(int64_t id, const std::string& kod) {
  auto r = db.new_record("Obj");
  r.id = id;
  r["Kod"] = kod;
  m_partia.update(r, "Kod");
}

bool kontekst::wyslij() {
  // ok is not set back to true, so a good send after an earlier failure still returns false.
  if (!m_partia.send()) ok = false;
  return ok;
}

bool kontekst::oznacz_koniec() {
  for (const int64_t id : m_na_koniec)
    if (!db.execute("update Obj set Redakcja=0 where (ID=?) and (Redakcja is null)", {id})) return ok = false;
  // Symbol placement marks the points of a code with 0; a point drawn for an object says which.
  if (!db.execute("update Obj set Redakcja=Tag where (ID>?) and (Typ like 'RED\\_%' escape '\\') and (Tag>=1) and "
                  "(ifnull(Redakcja,0)=0)",
                  {m_id_przed}))
    ok = false;
  return ok;
}

std::vector<double> punkt(double v) { return {1e20, 0, v}; }

std::string tekst(const kit::db::record& r, std::string_view kolumna) {
  return r.index_of(kolumna) < 0 ? std::string() : var_txt(r[kolumna]);
}

int64_t liczba(const kit::db::record& r, std::string_view kolumna) {
  if (r.index_of(kolumna) < 0) return 0;
  const auto& v = r[kolumna];
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

TPoint_d czytaj_pos(std::string& t) {
  TPoint_d p{0, 0};
  p.x = txt_float(wytnij_token(t, ' '));
  if (t.empty()) return p;
  p.y = txt_float(wytnij_token(t, ' '));
  return p;
}

}  // namespace red

double kat_odcinka(TPoint_d a, TPoint_d b) {
  using red::pi;
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t;
  if (dx == 0) {
    t = dy > 0 ? pi / 2 : 3 * pi / 2;
  } else if (dy == 0) {
    t = dx > 0 ? 0 : pi;
  } else {
    // atan only gives angles between -pi/2 and pi/2, so the signs of dx and dy pick the quadrant.
    // For dx = -1, dy = 1 it gives -pi/4, corrected to 3pi/4, and the final quarter turn makes
    // 5pi/4.
    t = std::atan(dy / dx);
    if (dx < 0 && dy < 0)
      t += pi;
    else if (dy < 0 && dx > 0)
      t = 2 * pi - std::fabs(t);
    else if (dx < 0 && dy >= 0)
      t = pi - std::fabs(t);
  }
  if (t >= 2 * pi) t -= 2 * pi;
  return t + pi / 2;
}

wynik_redakcji redakcja_mapy(kit::db::store& db, const ustawienia_redakcji& u) {
  red::kontekst k(db, u);
  // Each stage writes its queue before the next one reads: later stages select by marks and
  // codes that earlier ones set.
  const auto etap = [&](void (*f)(red::kontekst&)) {
    if (!k.ok) return;
    f(k);
    k.wyslij();
  };
  etap(red::symbole_w_wierzcholkach);
  etap(red::symbol_w_srodku);
  etap(red::kody_punktow_granicznych);
  if (u.schemat->cechy().redakcja_linii) {
    etap(red::linie_odsuniete);
    etap(red::kreskowanie_wzdluz_bazy);
    etap(red::kreskowanie_skarp);
    etap(red::symbole_linii_napowietrznych);
    etap(red::symbole_przy_odcinkach);
  } else {
    etap(red::kody_budynkow);
    etap(red::kody_obiektow_zwiazanych);
    etap(red::kody_blokow);
  }
  etap(red::wstaw_symbole);
  // Every redacted object and every redaction object then carries its mark: a second run (the
  // next import of the same file) draws nothing twice.
  if (k.ok) k.oznacz_koniec();
  return {k.ok, k.dodane};
}

}  // namespace dira
