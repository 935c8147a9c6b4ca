/*
 * Imports survey points from the sections D, M and N of an INI file as one operation that can be
 * undone. D copies boundary points of the register as deleted ones, M stores changed values for
 * boundary points it finds, and N adds points without looking in the register. A survey point that
 * M or N replaces is removed at once, while the new records are only gathered and go out in one
 * batch after the last section. The searches by number therefore do not see the points gathered in
 * the same run.
 */
#include "points/punkty_tvex.h"

#include <cmath>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/import_tabeli.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "points/punkty_import.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

// The category of each section's points.
constexpr std::string_view kat_d = kategorie_pkt[3];
constexpr std::string_view kat_m = kategorie_pkt[1];
constexpr std::string_view kat_n = kategorie_pkt[2];

/// One entry of section M or N as the file gives it.
struct wpis_tvex {
  std::string nr, gml, isd, spd, stb, ope, ozr, nr_tvex, kod, dod;
  std::optional<double> x, y;
};

// A key is the name followed by the entry's number: entry 3 of section M has its fields under
// "id3", "x3" and so on in [M]. The reader keeps a reference, so the `ini` must outlive it.
class czytnik {
 public:
  czytnik(const kit::io::ini_file& ini, char sekcja) : m_ini(ini), m_sekcja(1, sekcja) {}
  std::string operator()(const char* klucz, int n) const { return m_ini.read(m_sekcja, klucz + std::to_string(n)); }

  wpis_tvex wpis(int n, const opcje_tvex& o) const {
    wpis_tvex w;
    const auto& r = *this;
    w.nr = r("id", n);
    w.gml = r("GML", n);
    w.isd = r("ISD", n);
    w.spd = r("SPD", n);
    w.stb = r("STB", n);
    w.ope = r("OPE", n);
    w.ozr = r("OZR", n);
    w.nr_tvex = r("nr", n);
    w.kod = r("k", n);
    w.dod = r("DOD", n);
    w.x = liczba_importu(r("x", n));
    w.y = liczba_importu(r("y", n));
    // With OZR "12" and nr "7", `ozr1` alone keeps "12" and `ozr2` gives "7". With an empty OZR
    // both give "7". `ozr2` also writes an empty nr over a filled OZR.
    if (o.ozr1 && w.ozr.empty()) w.ozr = w.nr_tvex;
    if (o.ozr2) w.ozr = w.nr_tvex;
    return w;
  }

 private:
  const kit::io::ini_file& m_ini;
  std::string m_sekcja;
};

/// The first survey point of the number (0: none). A point without a number is nobody's.
int64_t punkt_numeru(kit::db::store& db, const std::string& nr) {
  if (nr.empty()) return 0;
  const auto id = db.one_field_value("Obj", "ID", "(typ=?) and (jsonget(attr,'Numer')=?) order by id",
                                     {std::string(warstwa_punktow), nr});
  return id ? var_int(*id) : 0;
}

std::optional<kit::db::record> punkt_graniczny(kit::db::store& db, const std::string& nr, const std::string& gml) {
  const std::string pola = "id,x,y,attr,kod,links";
  const std::string id_sql = kodek_obj::schemat_2021().sql(czlon_rej::id_punktu);
  // With a GML identifier either key is enough; without one only the number counts. Of several
  // matches the order by id puts the oldest row first.
  if (!gml.empty())
    return db.retrieve("Obj", "(typ=?) and ((" + id_sql + "=?) or (jsonget(attr,'lokalnyId')=?)) order by id",
                       {std::string(klasa_pkt_gr), nr, gml}, pola);
  if (nr.empty()) return std::nullopt;
  return db.retrieve("Obj", "(typ=?) and (" + id_sql + "=?) order by id", {std::string(klasa_pkt_gr), nr}, pola);
}

/// The documents of a boundary point as the register holds them (a 2015 project without
/// linked documents keeps them in its remarks).
std::string operat_rejestru(const kontekst& k, const kit::db::record& bp, const kit::json::doc* a, bool bez_punktu) {
  return kodek(k).operat_punktu(get_kerg(k, bp, bez_punktu, false), a);
}

kit::db::record nowy_punkt(kit::db::store& db) {
  kit::db::record p = db.new_record("Obj");
  p["Typ"] = std::string(warstwa_punktow);
  p["Kolor"] = int64_t{kolor_punktu};
  p["Visible"] = true;
  return p;
}

/// Numer, SPD, ISD, STB, OZR, KAT, Operat, DOD of an entry of M or N, every member written.
std::string atrybuty_wpisu(const wpis_tvex& w, const std::string& nr, std::string_view kat) {
  auto doc = kit::json::doc::object();
  auto root = doc.root();
  root.set_text("Numer", nr);
  root.set_text("SPD", w.spd);
  root.set_text("ISD", w.isd);
  root.set_text("STB", w.stb);
  root.set_text("OZR", w.ozr);
  root.set_text("KAT", kat);
  root.set_text("Operat", w.ope);
  root.set_text("DOD", w.dod);
  return doc.write();
}

/// The register already holds the entry: codes, number, documents, OZR and the position
/// within 0.009 m of the register's coordinates rounded to centimetres.
bool jak_w_rejestrze(const kontekst& k, const wpis_tvex& w, const kit::db::record& bp, const kit::json::doc* a) {
  // The register's own codes: the survey point of the number is the one being replaced.
  if (w.spd != pkt_spd_wl(k, a) || w.isd != pkt_isd_wl(k, a) || w.stb != pkt_stb_wl(k, a)) return false;
  if (w.nr != json_txt(kodek(k).nazwa(czlon_rej::id_punktu), a)) return false;
  if (w.ope != operat_rejestru(k, bp, a, true)) return false;
  if (w.ozr != pkt_ozr_wl(k, a)) return false;
  const auto bx = wsp_punktu(tablica_obj(bp, "X")), by = wsp_punktu(tablica_obj(bp, "Y"));
  // A boundary point without a position never equals an entry, so the entry is imported and brings
  // the geometry.
  if (!bx || !by) return false;
  constexpr double dop = 0.009 + 1e-9;  // the comparison of decimals read back from text
  // `w.x` and `w.y` must be set before the call; sekcja_m checks them first. A register value of
  // 100.004 is compared as 100.00, so an entry of 100.00 is unchanged, while 100.01 differs by
  // 0.01, more than 0.009, and is a change.
  return std::abs(*w.x - zaokraglij(*bx, 2)) <= dop && std::abs(*w.y - zaokraglij(*by, 2)) <= dop;
}

class import_tvex {
 public:
  import_tvex(const kontekst& k, operacja_wierszy& op, const opcje_tvex& o, wynik_tvex& w)
      : m_k(k), m_db(*k.Database), m_op(op), m_o(o), m_w(w) {}

  void sekcja_d(const kit::io::ini_file& ini) {
    const czytnik r(ini, 'D');
    // Entries are numbered from 1 without gaps: the first empty id ends the section, and anything
    // numbered after it is not read.
    for (int n = 1; m_op.ok(); ++n) {
      const std::string nr = r("id", n);
      if (nr.empty()) break;
      // Unlike in M and N, a survey point that already has this number stays and the entry is
      // dropped.
      if (punkt_numeru(m_db, nr) > 0) {
        ++m_w.zachowane;
        continue;
      }
      const auto bp = punkt_graniczny(m_db, nr, {});
      if (!bp) {
        m_w.bez_punktu.push_back("D:" + nr);
        continue;
      }
      const auto a = kol_json(*bp, "Attr");
      const auto* d = wsk(a);
      auto p = nowy_punkt(m_db);
      auto doc = kit::json::doc::object();
      auto root = doc.root();
      // Number, codes and documents all come from the register; the file only names the point.
      root.set_text("Numer", json_txt(kodek(m_k).nazwa(czlon_rej::id_punktu), d));
      root.set_text("SPD", pkt_spd(m_k, d));
      root.set_text("ISD", pkt_isd(m_k, d));
      root.set_text("STB", pkt_stb(m_k, d));
      root.set_text("OZR", pkt_ozr(m_k, d));
      root.set_text("DOD", json_txt(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), d));
      root.set_text("KAT", kat_d);
      root.set_text("Operat", operat_rejestru(m_k, *bp, d, false));
      p["Attr"] = doc.write();
      // The id of the boundary point, stored as text, links the survey point to its source. Points
      // of section N have none.
      p["TagStr2"] = std::to_string(bp->id);
      p["X"] = (*bp)["X"];
      p["Y"] = (*bp)["Y"];
      m_nowe.push_back(std::move(p));
      ++m_w.usuniete;
    }
  }

  void sekcja_m(const kit::io::ini_file& ini) {
    const czytnik r(ini, 'M');
    for (int n = 1; m_op.ok(); ++n) {
      // An empty id alone does not end the section, since an entry may be known by its GML
      // identifier only. It takes an empty x as well.
      if (r("id", n).empty() && r("x", n).empty()) break;
      const wpis_tvex w = r.wpis(n, m_o);
      const auto bp = punkt_graniczny(m_db, w.nr, w.gml);
      if (!bp) {
        m_w.bez_punktu.push_back("M:" + (w.nr.empty() ? w.gml : w.nr));
        continue;
      }
      if (!w.x || !w.y) {
        m_w.bledne_wsp.push_back("M:" + w.nr);
        continue;
      }
      const auto a = kol_json(*bp, "Attr");
      if (jak_w_rejestrze(m_k, w, *bp, wsk(a))) {
        ++m_w.niezmienione;
        continue;
      }
      // An entry known by its GML identifier alone is the boundary point's number.
      const std::string nr = w.nr.empty() ? json_txt(kodek(m_k).nazwa(czlon_rej::id_punktu), wsk(a)) : w.nr;
      // The old survey point is removed only here, after the entry has a boundary point, valid
      // coordinates and a real difference. Entries turned away above leave it untouched.
      zastap(nr);
      auto p = nowy_punkt(m_db);
      p["Kod"] = w.kod;
      p["Attr"] = atrybuty_wpisu(w, nr, kat_m);
      if (m_o.nr) p["TagStr"] = w.nr_tvex;
      p["TagStr2"] = std::to_string(bp->id);
      auto x = tablica_obj(*bp, "X"), y = tablica_obj(*bp, "Y");
      // A boundary point stored without a point geometry gets one.
      if (x.size() < 3 || y.size() < 3) {
        x = tablica_punktu(*w.x);
        y = tablica_punktu(*w.y);
      }
      // Only the coordinate is exchanged; the other elements stay as the boundary point has them.
      x[2] = *w.x;
      y[2] = *w.y;
      ustaw_tablice_obj(p, "X", x);
      ustaw_tablice_obj(p, "Y", y);
      m_nowe.push_back(std::move(p));
      ++m_w.zmodyfikowane;
    }
  }

  void sekcja_n(const kit::io::ini_file& ini) {
    const czytnik r(ini, 'N');
    for (int n = 1; m_op.ok(); ++n) {
      // An entry without an id may still carry nr, which then serves as its number, so both must
      // be empty to end the section.
      if (r("id", n).empty() && r("nr", n).empty()) break;
      const wpis_tvex w = r.wpis(n, m_o);
      const std::string nr = w.nr.empty() ? w.nr_tvex : w.nr;
      if (!w.x || !w.y) {
        m_w.bledne_wsp.push_back("N:" + nr);
        continue;
      }
      zastap(nr);
      auto p = nowy_punkt(m_db);
      p["Kod"] = w.kod;
      p["Attr"] = atrybuty_wpisu(w, nr, kat_n);
      if (m_o.nr) p["TagStr"] = w.nr_tvex;
      ustaw_tablice_obj(p, "X", tablica_punktu(*w.x));
      ustaw_tablice_obj(p, "Y", tablica_punktu(*w.y));
      m_nowe.push_back(std::move(p));
      ++m_w.nowe;
    }
  }

  void zapisz() {
    // After a failure nothing is sent, although the entry at which it happened was still gathered.
    if (!m_op.ok() || m_nowe.empty()) return;
    auto paczka = m_db.start_batch("Obj", 32768);
    for (auto& r : m_nowe) paczka.add(r);
    if (!paczka.send()) m_op.blad();
  }

 private:
  /// The survey point of the number gives way to the one about to be written (kept for undo).
  void zastap(const std::string& nr) {
    const int64_t id = punkt_numeru(m_db, nr);
    if (id <= 0) return;
    // The row is recorded for undo before it is removed; afterwards there would be nothing left to
    // record. A failure of either step marks the operation as failed, which ends the section loops
    // through `m_op.ok()`.
    if (!m_op.grupa().przed("Obj", id) || !m_db.remove("Obj", id)) {
      m_op.blad();
      return;
    }
    ++m_w.zastapione;
  }

  const kontekst& m_k;
  kit::db::store& m_db;
  operacja_wierszy& m_op;
  const opcje_tvex& m_o;
  wynik_tvex& m_w;
  // Records waiting for zapisz, in the order D, M, N.
  std::vector<kit::db::record> m_nowe;
};

}  // namespace

sekcje_tvex sekcje_z_parametrow(std::string_view par) {
  sekcje_tvex s;
  std::string reszta(par);
  while (!reszta.empty()) {
    // "del;new" sets `d` and `n` and leaves `m` as it was. Words are compared whole, unknown ones
    // are ignored, and a repeated one changes nothing.
    const std::string slowo = wytnij_token(reszta, ';');
    s.d = s.d || slowo == "del";
    s.m = s.m || slowo == "mod";
    s.n = s.n || slowo == "new";
  }
  return s;
}

std::filesystem::path plik_tvex(const std::filesystem::path& projekt) { return projekt.parent_path() / "pkt.ini"; }

wynik_tvex importuj_tvex(const kontekst& k, const std::filesystem::path& plik, sekcje_tvex s, const opcje_tvex& o) {
  wynik_tvex w;
  std::error_code ec;
  // The error_code form does not throw: an unreadable path counts as no file, and `plik` tells the
  // caller so.
  if (!k.Database || !std::filesystem::is_regular_file(plik, ec)) return w;
  w.plik = true;
  // T-Vex writes the Windows code page of Polish systems whatever the system reading it.
  const auto ini = kit::io::ini_file::load(plik, kit::io::codepage::cp1250);
  operacja_wierszy op(*k.Database, nazwa_importu_tvex, k.lokalnie);
  import_tvex imp(k, op, o, w);
  if (s.d) imp.sekcja_d(ini);
  if (s.m) imp.sekcja_m(ini);
  if (s.n) imp.sekcja_n(ini);
  imp.zapisz();
  w.zapisano = op.zakoncz();
  // These counters grew while the sections were read, before it was known whether the writing
  // would succeed. The others describe what the file holds and what was skipped, so they stay
  // valid after a failure.
  if (!w.zapisano) w.usuniete = w.zmodyfikowane = w.nowe = w.zastapione = 0;
  return w;
}

}  // namespace dira
