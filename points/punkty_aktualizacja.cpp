/*
 * Writes the outcome of comparing survey points with boundary points into the project, as one
 * operation. Objects about to change are archived first, then the accepted effects of the analysis
 * are applied, then new codes go into the boundary points, and last the survey points are updated
 * or made. The writes made here go through zapis_aktualizacji, which hands an existing object to
 * the operation's group before changing it and marks the operation failed when a step fails. The
 * later steps check that mark, so a failure keeps them from running.
 */
#include "points/punkty_aktualizacja.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "model/archiwum.h"
#include "model/czlony_wlasne.h"
#include "model/etykiety.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "points/punkty_gra.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

constexpr int64_t kolor_punktu_nowego = 12632256;  // RGB(192,192,192)
constexpr int64_t kolor_punktu_odrzuconego = 255;  // red in the low byte

std::optional<double> liczba(const kit::mem::table& t, std::string_view pole) { return pole_liczbowe(t, pole); }
bool logiczna(const kit::mem::table& t, std::string_view pole) { return pole_logiczne(t, pole); }

/// The first boundary point of the number.
std::optional<kit::db::record> punkt_graniczny(const kontekst& k, const std::string& nr, std::string_view pola) {
  // The order by id makes the choice repeatable when several points share a number: the archiving
  // step and the step that writes the codes must pick the same point.
  return k.Database->retrieve("Obj", "(typ=?) and (" + kodek(k).sql(czlon_rej::id_punktu) + "=?) order by id",
                              {std::string(warstwa_punktow_gr), nr}, pola);
}

struct kod_punktu {
  const char* kolumna;
  czlon_rej czlon;
};
// Pairs each survey column of the table with the attribute it is compared with and written to.
constexpr kod_punktu kody[] = {{"spd2", czlon_rej::sposob_pozyskania},
                               {"isd2", czlon_rej::spelnienie_warunkow},
                               {"stb2", czlon_rej::stabilizacja},
                               {"ozr2", czlon_rej::ozn_w_materiale}};

/// Sets the codes the survey gives into the point's attributes; true when anything changed.
bool nowe_kody(const kontekst& k, const kit::mem::table& tt, kit::json::doc& a) {
  // Runs twice for a point: first on a copy, to learn whether the point must be archived, later on
  // the attributes that are written. An empty survey value never clears a code: stored "3" with
  // survey "" stays, with survey "4" it becomes "4" and the result is true.
  const auto& kod = kodek(k);
  bool zmiana = false;
  for (const auto& [kolumna, czlon] : kody)
    if (const std::string v = tt.as_text(kolumna); !v.empty() && v != kod.txt(&a, czlon)) {
      kod.ustaw(a, czlon, v);
      zmiana = true;
    }
  // The survey work is judged by the table's two columns, not by the value stored in the
  // attributes.
  if (const std::string o2 = tt.as_text("operat2"); !o2.empty() && operaty_rozne(tt.as_text("operat1"), o2)) {
    kod.ustaw(a, czlon_rej::numer_operatu, o2);
    zmiana = true;
  }
  return zmiana;
}

}  // namespace

zapis_aktualizacji::zapis_aktualizacji(const kontekst& k, std::string_view nazwa)
    : m_k(k), m_op(*k.Database, nazwa, k.lokalnie) {}

// Must be called before the object is changed or deleted, since the group is to receive its
// earlier state. On false the operation is already marked failed and the caller must not write.
bool zapis_aktualizacji::zachowaj(int64_t id) {
  if (!m_op.grupa().przed("Obj", id)) {
    m_op.blad();
    return false;
  }
  return true;
}

bool zapis_aktualizacji::zapisz(const kit::db::record& r, std::string_view pola) {
  // The update is tried only after the earlier state was kept; `pola` names the columns to write.
  if (!zachowaj(r.id) || !m_k.Database->update("Obj", r, pola)) {
    m_op.blad();
    return false;
  }
  return true;
}

// There is no earlier state to keep for a new object. An id of 0 or less tells the caller that
// adding failed.
int64_t zapis_aktualizacji::dodaj(kit::db::record& r) {
  const int64_t id = m_k.Database->add("Obj", r);
  if (id <= 0) m_op.blad();
  return id;
}

// Deleting an object also concerns the objects tied to it, by its id in "redakcja" or by its GML
// id in "ref". All of them are collected and kept before usun_obj_red runs, so if one cannot be
// kept nothing is deleted.
bool zapis_aktualizacji::usun(int64_t id, std::string& warstwy) {
  auto& db = *m_k.Database;
  std::vector<int64_t> ids{id};
  const auto zbierz = [&](std::string_view where, const kit::value& v) {
    auto kursor = db.fill_prepare("Obj", where, {v}, "id");
    kit::db::record r;
    while (kursor.fill_one(r)) ids.push_back(r.id);
  };
  zbierz("redakcja=?", id);
  // An empty GML id is left out, as it would match objects whose "ref" is empty and that have no
  // tie to this one.
  if (const auto g = db.one_field_value("Obj", "GML_Id", "id=?", {id}); g && !var_txt(*g).empty())
    zbierz("(ref=?)", var_txt(*g));
  for (const int64_t i : ids)
    if (!zachowaj(i)) return false;
  if (!usun_obj_red(m_k, id, warstwy)) {
    m_op.blad();
    return false;
  }
  return true;
}

bool zapis_aktualizacji::zakoncz() { return m_op.zakoncz(); }

wynik_aktualizacji zastosuj_aktualizacje(const kontekst& k, kit::mem::table& tt, stan_analizy& s,
                                         bool operat_kwalifikuje, kit::gis::map& scena) {
  wynik_aktualizacji w;
  if (!k.Database || !tt.active() || tt.record_count() == 0) return w;
  auto& db = *k.Database;
  // The loops below move the table's current row, so its controls are switched off and the
  // bookmark brings the row back at the end.
  kit::mem::controls_off b(tt);
  const auto biezacy = tt.get_bookmark();
  zapis_aktualizacji zapis(k, nazwa_aktualizacji);

  // 1. What changes: the analysis's list, the accepted effects, the points that get new codes.
  std::string lista = s.s_arch.empty() ? ";" : s.s_arch;
  if (s.tz.active()) {
    kit::mem::controls_off bz(s.tz);
    const auto bt = s.tz.get_bookmark();
    for (bool ok = s.tz.first(); ok && !s.tz.eof(); ok = s.tz.next())
      if (logiczna(s.tz, "ok")) dodaj_do_listy(lista, s.tz.as_int("ido"));
    s.tz.go_to(bt);
  }
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    if (!logiczna(tt, "jest") || tt.as_text("idpkt1").empty()) continue;
    const auto p = punkt_graniczny(k, tt.as_text("idpkt1"), "id,attr");
    if (!p) continue;
    auto a = kol_json(*p, "Attr");
    if (!a) a = kit::json::doc::object();
    // The changed attributes are dropped here; only the answer counts. The point is read again and
    // written after its old state has been archived.
    if (nowe_kody(k, tt, *a)) dodaj_do_listy(lista, p->id);
  }

  // 2. Each of them archived as a new version.
  for (size_t od = 1; od < lista.size();) {
    // The list starts with ";", hence the start at 1. For ";12;40;" the first ";" found is at 3,
    // giving 12, and the next at 6, giving 40; then the position reaches the size, 7, and the loop
    // ends. A piece that is not a number leaves id at 0 and is skipped.
    const size_t p = lista.find(';', od);
    int64_t id = 0;
    std::from_chars(lista.data() + od, lista.data() + std::min(p, lista.size()), id);
    od = p == std::string::npos ? lista.size() : p + 1;
    auto r = id > 0 ? db.retrieve("Obj", id) : std::nullopt;
    if (!r) continue;
    if (!zapis.zachowaj(id)) break;
    // Archiving has to come before the effects and codes are applied, otherwise the archived
    // version would already hold the new values.
    if (!archiwizuj_obj(k, *r, rodzaj_wersji(*r), tryb_archiwum::zmiana, s.czas_wersji).has_value()) {
      zapis.blad();
      break;
    }
    zapis.zapisz(*r);
  }

  // 3. The accepted effects.
  if (zapis.ok()) w.analiza = analiza(k, tt, s, scena, tryb_analizy::zastosuj, &zapis);

  // 4. The new codes of the boundary points.
  for (bool ok = tt.first(); zapis.ok() && ok && !tt.eof(); ok = tt.next()) {
    if (!logiczna(tt, "jest") || tt.as_text("idpkt1").empty()) continue;
    // Read afresh, because applying the effects may have changed the point since the first pass.
    // Only "attr" is written back, so its geometry stays as that step left it.
    auto p = punkt_graniczny(k, tt.as_text("idpkt1"), "id,attr");
    if (!p) continue;
    auto a = kol_json(*p, "Attr");
    if (!a) a = kit::json::doc::object();
    if (!nowe_kody(k, tt, *a)) continue;
    (*p)["Attr"] = a->write();
    if (zapis.zapisz(*p, "attr")) ++w.atrybuty;
  }

  // 5. The survey points, changed or not.
  const std::string teraz = znacznik_czasu();
  for (bool ok = tt.first(); zapis.ok() && ok && !tt.eof(); ok = tt.next()) {
    const std::string nr = tt.as_text("idpkt2");
    if (nr.empty()) continue;
    const std::string kat(kategoria_zmiany(tt, operat_kwalifikuje));
    const auto x2 = liczba(tt, "x2"), y2 = liczba(tt, "y2");
    auto p = db.retrieve("Obj", "(typ=?) and (jsonget(attr,'Numer')=?) order by id", {std::string(warstwa_punktow), nr});
    if (p) {
      // The position is replaced only when both coordinates are known; half a position leaves the
      // stored one.
      if (x2 && y2) {
        auto x = tablica_obj(*p, "X"), y = tablica_obj(*p, "Y");
        // A point stored without coordinates gets the point form.
        if (x.size() < 3 || y.size() < 3) x = {brak_wartosci, 0, 0}, y = {brak_wartosci, 0, 0};
        // In the point form the coordinate is the third element, after the missing-value mark and
        // a 0.
        x[2] = *x2;
        y[2] = *y2;
        ustaw_tablice_obj(*p, "X", x);
        ustaw_tablice_obj(*p, "Y", y);
      }
      auto a = kol_json(*p, "Attr");
      if (!a) a = kit::json::doc::object();
      // Unlike nowe_kody, this passes empty survey columns on too, so the survey point follows the
      // table rather than keeping older codes.
      for (const auto& [czlon, kolumna] : {std::pair{czl::spd, "spd2"}, {czl::isd, "isd2"}, {czl::stb, "stb2"},
                                           {czl::ozr, "ozr2"}, {czl::operat, "operat2"}})
        json_ustaw(czlon, &*a, tt.as_text(kolumna));
      // A null "dod" leaves the stored text alone.
      if (!tt.is_null("dod")) json_ustaw(czl::dod, &*a, tt.as_text("dod"));
      json_ustaw(czl::kat, &*a, kat);
      (*p)["Attr"] = a->write();
      if (x2 && y2)
        if (const auto g = punkt_graniczny(k, nr, "id,x,y")) {
          // The boundary point is read after the effects were applied. If it still lies apart from
          // the survey position, that position was not taken over, and the survey point is
          // coloured red; otherwise its colour is left as it was.
          const auto gx = tablica_obj(*g, "X"), gy = tablica_obj(*g, "Y");
          if (gx.size() >= 3 && gy.size() >= 3 && !pkt_rowne(gx[2], gy[2], *x2, *y2))
            (*p)["Kolor"] = kolor_punktu_odrzuconego;
        }
      if (zapis.zapisz(*p)) ++w.punkty_zmienione;
      continue;
    }
    // A point of this category is made from the old state: position x1, y1, number idpkt1 and the
    // columns ending in "1", such as "spd1". Other points use the columns ending in "2".
    const bool usuniety = kat == kategorie_pkt[3];
    const auto x = usuniety ? liczba(tt, "x1") : x2, y = usuniety ? liczba(tt, "y1") : y2;
    // A point with no position to stand at is not made (it would stand at 0,0).
    if (!x || !y) continue;
    auto r = db.new_record("Obj");
    r["Typ"] = std::string(warstwa_punktow);
    r["Visible"] = true;
    r["Kolor"] = kolor_punktu_nowego;
    ustaw_tablice_obj(r, "X", {brak_wartosci, 0, *x});
    ustaw_tablice_obj(r, "Y", {brak_wartosci, 0, *y});
    auto a = kit::json::doc::object();
    const char* s1 = usuniety ? "1" : "2";
    json_ustaw(czl::numer, &a, tt.as_text(usuniety ? "idpkt1" : "idpkt2"));
    for (const auto& [czlon, kolumna] : {std::pair{czl::spd, "spd"}, {czl::isd, "isd"}, {czl::stb, "stb"},
                                         {czl::ozr, "ozr"}, {czl::operat, "operat"}})
      json_ustaw(czlon, &a, tt.as_text(std::string(kolumna) + s1));
    json_ustaw(czl::dod, &a, tt.as_text("dod"));
    json_ustaw(czl::kat, &a, kat);
    // One time stamp, taken before the loop, serves all points made in this run; points that
    // already existed keep their own.
    json_ustaw(czl::data, &a, teraz);
    r["Attr"] = a.write();
    if (zapis.dodaj(r) > 0) ++w.punkty_nowe;
  }
  tt.go_to(biezacy);
  // Reached after a failure as well, so the operation is closed either way and its result becomes
  // the outcome reported.
  w.ok = zapis.zakoncz();
  return w;
}

}  // namespace dira
