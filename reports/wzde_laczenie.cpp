/*
 * Fills two linked tables for the lists of merged parcels and prints them. trap holds one row per
 * list and trap2 its lines, old parcels on the left and new ones on the right, joined by `id`.
 * definiuj_tabele_laczenia has to run first; then either wczytaj_plik_laczenia takes the groups
 * from a text file or zbierz_polaczone finds them by overlaying archived parcels on current ones.
 * numeruj_lp and drukuj_wykazy_laczenia then walk trap and narrow trap2 to one list at a time.
 * That filter is shared state, so the functions that set it clear it before they return.
 */
#include "reports/wzde_laczenie.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/topology.h"
#include "kit/io/codepage.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "reports/rozliczenie_uzytkow.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_wyrownanie.h"

namespace dira {

namespace {

using kit::mem::ftype;

constexpr const char* typ_dzialki = "EGB_DzialkaEwidencyjna";

// The carriage return is cut at the end only, where files with CRLF line ends leave it.
std::string przytnij(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return std::string(t);
}

/// The fields of a value cut at ";", in order (a missing field at the end is empty).
std::string pole(std::string& reszta) {
  // Takes the field off the front of `reszta`: "R;IIIa" gives "R" and leaves "IIIa". The last
  // field leaves it empty, which ends the callers' loops.
  const auto p = reszta.find(';');
  std::string f = reszta.substr(0, p);
  reszta = p == std::string::npos ? std::string() : reszta.substr(p + 1);
  return przytnij(f);
}


struct uzytek {
  std::string ofu, ozu, ozk, pole, uom;
};

/// The old parcel of an identifier: the project's current one, else its first archived version.
std::optional<kit::db::record> dzialka_dotychczasowa(const kontekst& k, const std::string& idd,
                                                     std::optional<std::vector<kit::db::record>>& archiwum) {
  if (const int id = dz_id_z_idd(k, idd); id > 0)
    if (auto r = k.Database->retrieve("Obj", id)) return r;
  // The archive is read on the first identifier the project lacks and kept by the caller, so
  // further misses in the same file search the list already in memory.
  if (!archiwum) archiwum = obj_lista(k.Database, "(typ=?)", {kit::value(std::string(typ_dzialki))}, "*", "ArchObj");
  for (const auto& r : *archiwum)
    if (kodek(k).txt(wsk(kol_json(r, "Attr")), czlon_rej::id_dzialki) == idd) return r;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& opis_pliku_laczenia() {
  static const std::vector<std::string> linie{
      "Format pliku z danymi dla nowego stanu:",
      "[Id. działki dotychczasowej1;Id. działki dotychczasowej2...]",
      "nr_działki_nowej1=pow. ew. nowej działki;OFU_1;OZU_1;OZK_1;Pow.ew.uż_1;OFU_n;OZU_n;OZK_n;Pow.ew.uż_n",
      "nr_działki_nowej2=pow. ew. nowej działki;OFU_1;OZU_1;OZK_1;Pow.ew.uż_1;OFU_n;OZU_n;OZK_n;Pow.ew.uż_n",
      "...",
      "Przykład:",
      "[123456_5.0001.129;123456_5.0001.130]",
      "135=5000;R;R;IIIa;3000;R;R;I;2000",
      "136=4000;R;R;IIIa;2000;R;R;I;2000",
      "[123456_5.0001.130;123456_5.0001.131;123456_5.0001.132]",
      "137=5000;S;R;IIIa;3000;R;R;I;2000",
  };
  return linie;
}

// Cuts the text into sections, each a bracketed name with its key and value pairs in file order.
// Blank lines, lines starting with ";" or "#", lines without "=" and pairs before the first
// section are dropped.
std::vector<sekcja_pliku> sekcje_pliku_laczenia(std::string_view tekst) {
  std::vector<sekcja_pliku> out;
  size_t od = 0;
  while (od < tekst.size()) {
    size_t do_ = tekst.find('\n', od);
    if (do_ == std::string_view::npos) do_ = tekst.size();
    const std::string l = przytnij(tekst.substr(od, do_ - od));
    od = do_ + 1;
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[') {
      const auto z = l.find(']');
      // A missing "]" takes the rest of the line as the name; for "[A;B]" z is 4 and three
      // characters are kept.
      out.push_back({przytnij(l.substr(1, z == std::string::npos ? std::string::npos : z - 1)), {}});
      continue;
    }
    const auto r = l.find('=');
    if (r == std::string::npos || out.empty()) continue;
    out.back().linie.emplace_back(przytnij(l.substr(0, r)), przytnij(l.substr(r + 1)));
  }
  return out;
}

// Rebuilds both tables. `id` is the key between them: the section's number in a run from a file,
// the current parcel's row id in a run from the archive. In trap2 idd2, pew2, ofu2 and the like
// hold the new state.
void definiuj_tabele_laczenia(stan_raportu& s) {
  auto txt = [](const char* n, int w) { return kit::mem::field_def{n, ftype::text, w}; };
  auto memo = [](const char* n) { return kit::mem::field_def{n, ftype::memo, 0}; };
  for (auto* t : {&s.trap, &s.trap2}) {
    bez_filtra_list(*t);
    t->close();
    t->set_index_name("");
    t->set_index_fields("");
    t->clear_definitions();
  }
  s.trap.define({{"i", ftype::autoinc, 0}, {"id", ftype::int64, 0}, txt("idd", 50), txt("obreb", 50), memo("kw"),
                 memo("dok_wl"), txt("jrg2", 250), txt("pew", 50), txt("dzp", 10), txt("uom", 10)},
                {{"id", "id"}, {"idd", "idd"}});
  s.trap.create();
  s.trap2.define({{"i", ftype::autoinc, 0}, {"id", ftype::int64, 0}, txt("lp", 10), txt("obreb", 50), memo("kw"),
                  memo("jr"), txt("jrg2", 250), txt("idd", 50), txt("pew", 50), txt("suma_pew", 50), txt("ofu", 10),
                  txt("ozu", 10), txt("ozk", 10), txt("kl_pew", 50), txt("suma_kl_pew", 50), txt("nr_dz", 50),
                  txt("idd2", 50), txt("pew2", 50), txt("suma_pew2", 50), txt("ofu2", 10), txt("ozu2", 10),
                  txt("ozk2", 10), txt("kl_pew2", 50), txt("suma_kl_pew2", 50), memo("wzde_wlasciciel"),
                  memo("wzde_wladajacy")},
                 {{"id", "id"}});
  s.trap2.create();
}

// Appends the groups of the file to trap and trap2 and returns how many there were. In each group
// the old parcels' land uses are written first, then the new side is laid beside them, then the
// sums go on the last row.
std::expected<int, std::string> wczytaj_plik_laczenia(const kontekst& k, const std::filesystem::path& plik,
                                                      stan_raportu& s) {
  std::ifstream in(plik, std::ios::binary);
  if (!in) return std::unexpected("Brak pliku z danymi dla stanu nowego: " + plik.string());
  if (!k.Database) return std::unexpected(std::string("Brak otwartego projektu."));
  const std::string bajty{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto sekcje = sekcje_pliku_laczenia(kit::io::to_utf8(bajty, kit::io::codepage::detect));
  const jedn_wykazu j = k.opcje_usera.metry ? jedn_wykazu::m2 : jedn_wykazu::ha;
  const kodek_obj& kd = kodek(k);
  std::optional<std::vector<kit::db::record>> archiwum;
  auto& t = s.trap;
  auto& t2 = s.trap2;
  int64_t nr = 0;
  for (const auto& sek : sekcje) {
    // A section without new parcels takes no number, so the ids run from 1 without gaps.
    if (sek.linie.empty()) continue;
    ++nr;
    {
      std::string r = sek.linie.front().second;
      t.append();
      t.set("id", nr);
      t.set("idd", sek.linie.front().first);
      t.set("pew", pow_txt(k, pole(r), "1", "m2", true));
      t.set("dzp", std::string("1"));
      t.set("uom", std::string("ha"));
      t.post();
    }
    // The left side: each old parcel's land uses.
    std::string jr, kw;  // of the section's last old parcel found
    std::string nazwa = sek.nazwa;
    while (!nazwa.empty()) {
      const std::string idd = pole(nazwa);
      if (idd.empty()) continue;
      const auto r = dzialka_dotychczasowa(k, idd, archiwum);
      const auto attr = r ? kol_json(*r, "Attr") : std::nullopt;
      if (!attr) continue;
      const auto* a = &*attr;
      std::string dzp = kd.txt(a, czlon_rej::dokladnosc_pola);
      if (dzp.empty()) dzp = "1";
      std::vector<uzytek> uz;
      for (const auto& c : kd.klasy(a)) uz.push_back({c.ofu, c.ozu, c.ozk, c.pole_txt, c.jednostka});
      for (size_t n = 0; n < uz.size(); ++n) {
        t2.append();
        t2.set("id", nr);
        // Identifier and area stand on the parcel's first row only, so suma_pew counts each area
        // once.
        if (n == 0) {
          t2.set("idd", kd.txt(a, czlon_rej::id_dzialki));
          t2.set("pew", dz_pow_txt(k, *r));
        }
        t2.set("ofu", uz[n].ofu);
        t2.set("ozu", uz[n].ozu);
        t2.set("ozk", uz[n].ozk);
        t2.set("kl_pew", pow_txt(k, uz[n].pole, dzp, uz[n].uom, true));
        t2.post();
      }
      // An identifier found nowhere leaves the last found parcel's unit and register.
      if (const auto links = kol_json(*r, "Links")) {
        const auto jrg = kd.cele(&*links, czlon_rej::jrg_dzialki);
        if (!jrg.empty()) jr = jrg_nr(k, jrg.front());
      }
      kw = kw_txt(a);
    }
    // The right side beside it, row by row from the group's first.
    filtruj_liste(t2, nr);
    // The rows are marked before the first write, because the edits and appends below move the
    // cursor.
    std::vector<kit::mem::bookmark> wiersze;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) wiersze.push_back(t2.get_bookmark());
    size_t c = 0;
    // Puts t2 in edit on the next left-hand row, or on a new one when those run out: with 3 old
    // rows and 5 new land uses, 3 are edited and 2 appended. The caller has to post.
    auto nastepny = [&] {
      if (c < wiersze.size()) {
        t2.go_to(wiersze[c]);
        t2.edit();
      } else {
        // A new row is added with the filter off and gets the group's id, by which the later
        // filter finds it.
        bez_filtra_list(t2);
        t2.append();
        t2.set("id", nr);
      }
      ++c;
    };
    for (const auto& [numer, wartosc] : sek.linie) {
      std::string r = wartosc;
      const std::string pow = pole(r);
      bool pierwszy = true;
      // Written once per new parcel, on its first row; clearing `pierwszy` also tells the code
      // after the loop that the parcel has a row.
      auto naglowek = [&] {
        t2.set("idd2", numer);
        t2.set("nr_dz", numer);
        t2.set("pew2", pow_txt(k, pow, "1", "m2", true));
        t2.set("jr", jr);
        t2.set("kw", kw);
        pierwszy = false;
      };
      while (!r.empty()) {
        // Declarators are evaluated left to right, so the four calls take the fields in file
        // order. "5000;R;R;IIIa;3000;R;R;I;2000" gives the area 5000 above and two turns here, of
        // 3000 and 2000.
        const std::string ofu = pole(r), ozu = pole(r), ozk = pole(r), kl = pole(r);
        nastepny();
        if (pierwszy) naglowek();
        t2.set("ofu2", ofu);
        t2.set("ozu2", ozu);
        t2.set("ozk2", ozk);
        t2.set("kl_pew2", pow_txt(k, kl, "1", "m2", true));
        t2.post();
      }
      // A new parcel without land uses is still listed with its number and area.
      if (pierwszy) {
        nastepny();
        naglowek();
        t2.post();
      }
    }
    // The sums on the group's last row, counted in square metres.
    filtruj_liste(t2, nr);
    int64_t s_kl = 0, s_p = 0, s_p2 = 0, s_kl2 = 0;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) {
      // The sums read back the texts as the rows show them, so a total is built from the printed
      // figures and not from unrounded ones.
      s_kl += m2_wykazu(t2.as_text("kl_pew"), j);
      s_p += m2_wykazu(t2.as_text("pew"), j);
      s_p2 += m2_wykazu(t2.as_text("pew2"), j);
      s_kl2 += m2_wykazu(t2.as_text("kl_pew2"), j);
    }
    if (t2.last()) {
      t2.edit();
      t2.set("suma_kl_pew", tekst_wykazu(s_kl, j));
      t2.set("suma_pew", tekst_wykazu(s_p, j));
      t2.set("suma_kl_pew2", tekst_wykazu(s_kl2, j));
      t2.set("suma_pew2", tekst_wykazu(s_p2, j));
      t2.post();
    }
    bez_filtra_list(t2);
  }
  t.first();
  return static_cast<int>(nr);
}

namespace {

struct lewy {
  std::string idd, pew, ofu, ozu, ozk, kl_pew;
};
struct prawy {
  std::string ofu, ozu, ozk, kl_pew2;
};

/// The old side of one ended parcel: a row per recorded land use, its identifier and area on
/// the first; a parcel without land uses still gets its row, so its area counts in the sum.
void strona_stara(const kontekst& k, const kit::db::record& r, std::vector<lewy>& out) {
  const kodek_obj& kd = kodek(k);
  const auto attr = kol_json(r, "Attr");
  const auto* a = wsk(attr);
  std::string dzp = kd.txt(a, czlon_rej::dokladnosc_pola);
  if (dzp.empty()) dzp = "1";
  const size_t od = out.size();
  for (const auto& c : kd.klasy(a)) out.push_back({"", "", c.ofu, c.ozu, c.ozk, pow_txt(k, c.pole_txt, dzp, c.jednostka, true)});
  if (out.size() == od) out.emplace_back();
  out[od].idd = kd.txt(a, czlon_rej::id_dzialki);
  out[od].pew = dz_pow_txt(k, r);
}

}  // namespace

// Finds mergers by area: each ended parcel of the archive goes to the current parcel it overlaps
// most, and a current parcel that gathers at least two becomes a list. Errors are returned before
// the first row is written, so the tables are then as they were.
std::expected<int, std::string> zbierz_polaczone(const kontekst& k, stan_raportu& s, const opcje_laczenia_archiwum& o) {
  if (!k.Database) return std::unexpected(std::string("Brak otwartego projektu."));
  mapa_warstwy* mapa = warstwy_mapy(k.mapa);
  // An empty box only asks whether the layer is there.
  if (!mapa || !mapa->w_zasiegu(typ_dzialki, {})) return std::unexpected(std::string("Brak warstwy EGB_DzialkaEwidencyjna"));
  if (o.rozlicz) {
    if (o.epsg.empty()) return std::unexpected(std::string("Proszę wskazać układ odwzorowania mapy (menu \"Informacje\")."));
    if (!mapa->w_zasiegu("EGB_KonturUzytkuGruntowego", {}))
      return std::unexpected(msg_brak_warstwy("EGB_KonturUzytkuGruntowego"));
  }
  const kodek_obj& kd = kodek(k);
  const jedn_wykazu j = k.opcje_usera.metry ? jedn_wykazu::m2 : jedn_wykazu::ha;

  // The ended parcels are read from the archive as they are: nothing is copied into the
  // project, so a run that stops leaves nothing behind and both backends read alike. Each is
  // compared only with the current parcels the map finds in its box.
  struct biezaca {
    // The map's own shape goes to rozlicz_uz_dz, the converted one to the overlays; a conversion
    // that gave nothing stays here as null and is not tried again.
    ksztalt_mapy ksztalt;
    std::unique_ptr<kit::gis::shape> ks;
    std::vector<kit::db::record> stare;  // its ended parcels
  };
  std::map<int64_t, biezaca> biezace;
  std::vector<int64_t> kolejnosc;  // the current parcels in the order first met
  kit::gis::topology topo;
  for (auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(std::string(typ_dzialki))}, "*", "ArchObj")) {
    if (kd.txt(wsk(kol_json(r, "Attr")), czlon_rej::koniec_obiekt).empty()) continue;
    const auto a = obj_to_shp(r);
    if (!a) continue;
    const double pa = a->area();
    const auto w = mapa->w_zasiegu(typ_dzialki, zasieg_gis(a->bounds()));
    if (!w) continue;
    int64_t naj = 0;
    double naj_p = 0;
    for (const auto& b : *w) {
      auto it = biezace.find(b.id_obj);
      if (it == biezace.end()) {
        auto ks = ksztalt_gis(b.ksztalt);
        it = biezace.emplace(b.id_obj, biezaca{b.ksztalt, std::move(ks), {}}).first;
      }
      if (!it->second.ks) continue;
      const auto c = powierzchnia_nakladki(topo.combine(*a, *it->second.ks, kit::gis::combine_op::intersection));
      if (!c) continue;
      // Strictly greater: on equal overlaps the parcel met first stays, and an empty overlap is
      // never taken.
      if (const double p = c->area(); p > naj_p) {
        naj_p = p;
        naj = b.id_obj;
      }
    }
    // The ended parcel has to lie in the current one but for the tolerance, and by more than half.
    // The last test matters for tiny parcels: of 1 m2 with 0.4 m2 in common the difference is only
    // 0.6, yet 0.8 <= 1 rejects it.
    if (naj == 0 || std::fabs(pa - naj_p) >= tolerancja_laczenia_m2 || 2 * naj_p <= pa) continue;
    auto& v = biezace[naj].stare;
    if (v.empty()) kolejnosc.push_back(naj);
    v.push_back(std::move(r));
  }
  // A merger joins two parcels at least; one ended parcel inside a current one is a parcel
  // renewed under another identity, not a merger, and its rows would only pad the list.
  std::erase_if(kolejnosc, [&](int64_t id) { return biezace[id].stare.size() < 2; });
  // `ary` holds for the sums only when every ended parcel of every list has precision "2" and
  // nothing is recomputed; one other parcel switches it off for the whole run.
  bool ary = !o.rozlicz;
  for (const int64_t id : kolejnosc)
    for (const auto& r : biezace[id].stare)
      if (kd.txt(wsk(kol_json(r, "Attr")), czlon_rej::dokladnosc_pola) != "2") ary = false;

  auto& t = s.trap;
  auto& t2 = s.trap2;
  int n = 0;
  for (const int64_t id : kolejnosc) {
    const biezaca& nowa = biezace[id];
    // A parcel that cannot be read back is left out of both tables and of the count.
    const auto b = k.Database->retrieve("Obj", id);
    if (!b) continue;
    const auto attr = kol_json(*b, "Attr");
    const auto* a = wsk(attr);
    const std::string idd = kd.txt(a, czlon_rej::id_dzialki);
    std::string dzp = kd.txt(a, czlon_rej::dokladnosc_pola);
    const std::string uom = kd.txt(a, czlon_rej::pole_ewidencyjne_uom);
    const std::string pew = pow_txt(k, kd.txt(a, czlon_rej::pole_ewidencyjne), dzp, uom, true);
    t.append();
    t.set("id", id);
    t.set("idd", idd);
    t.set("dzp", dzp);
    t.set("uom", uom);
    t.set("pew", pew);
    t.post();
    ++n;

    std::vector<lewy> l;
    for (const auto& r : nowa.stare) strona_stara(k, r, l);
    std::string jr;
    if (const auto links = kol_json(*b, "Links")) {
      const auto jrg = kd.cele(&*links, czlon_rej::jrg_dzialki);
      if (!jrg.empty()) jr = jrg_nr(k, jrg.front());
    }
    std::vector<prawy> p;
    std::string pew2 = pew;
    if (!o.rozlicz) {
      if (dzp.empty()) dzp = "1";
      for (const auto& c : kd.klasy(a)) p.push_back({c.ofu, c.ozu, c.ozk, pow_txt(k, c.pole_txt, dzp, c.jednostka, true)});
    } else {
      // `ks` cannot be null here: a parcel without a shape was skipped in the overlay and so never
      // gathered ended parcels.
      pew2 = pow_txt(k, liczba_txt(pole_skorygowane(*nowa.ks, o.epsg), 0), "1", "m2", true);
      kit::mem::table t3;
      def_tab_rozliczenia(t3);
      rozlicz_uz_dz(k, nowa.ksztalt, id, {}, o.epsg, t3);
      for (t3.first(); !t3.eof() && t3.record_count() > 0; t3.next())
        p.push_back({t3.as_text("ofu"), t3.as_text("ozu"), t3.as_text("ozk"),
                     pow_txt(k, t3.as_text("kl_pew"), "1", "m2", true)});
    }
    // The sides are laid next to each other and the shorter one is left blank: 3 old land uses and
    // 2 new ones make 3 rows.
    const size_t wierszy = std::max({l.size(), p.size(), size_t{1}});
    for (size_t w = 0; w < wierszy; ++w) {
      t2.append();
      t2.set("id", id);
      if (w < l.size()) {
        t2.set("idd", l[w].idd);
        t2.set("pew", l[w].pew);
        t2.set("ofu", l[w].ofu);
        t2.set("ozu", l[w].ozu);
        t2.set("ozk", l[w].ozk);
        t2.set("kl_pew", l[w].kl_pew);
      }
      if (w == 0) {
        t2.set("jr", jr);
        t2.set("kw", kw_txt(a));
        t2.set("idd2", idd);
        t2.set("nr_dz", id_dz_czesc(idd, czesc_id::numer, k.ar_map));
        t2.set("pew2", pew2);
      }
      if (w < p.size()) {
        t2.set("ofu2", p[w].ofu);
        t2.set("ozu2", p[w].ozu);
        t2.set("ozk2", p[w].ozk);
        t2.set("kl_pew2", p[w].kl_pew2);
      }
      t2.post();
    }
    // wyrownaj_uzytki is given the table and no id, so the filter has to be set before it to
    // confine it to this list.
    filtruj_liste(t2, id);
    int64_t s2 = 0;
    if (o.rozlicz) {
      std::vector<opis_wyrownania> opisy;  // the merger list prints no equalisation notes
      s2 = wyrownaj_uzytki(t2, j, false, opisy);
    }
    int64_t s_kl = 0, s_p = 0;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) {
      s_kl += m2_wykazu(t2.as_text("kl_pew"), j);
      s_p += m2_wykazu(t2.as_text("pew"), j);
      if (!o.rozlicz) s2 += m2_wykazu(t2.as_text("kl_pew2"), j);
    }
    if (t2.last()) {
      t2.edit();
      t2.set("suma_kl_pew", tekst_wykazu(s_kl, j, ary));
      t2.set("suma_pew", tekst_wykazu(s_p, j, ary));
      t2.set("suma_kl_pew2", tekst_wykazu(s2, j, ary));
      t2.set("suma_pew2", pew2);
      t2.post();
    }
    bez_filtra_list(t2);
  }
  t.first();
  return n;
}

// Puts the ordinal on one row of each list. With `wersja` 0 the count restarts, so each list gets
// 1; otherwise it runs on, so three lists get 1, 2, 3.
void numeruj_lp(stan_raportu& s, int wersja) {
  int n = 0;
  for (s.trap.first(); !s.trap.eof() && s.trap.record_count() > 0; s.trap.next()) {
    filtruj_liste(s.trap2, s.trap.as_int("id"));
    if (wersja == 0) n = 0;
    ++n;
    // The number is already spent, so in a running count a list without rows leaves a gap.
    if (s.trap2.record_count() == 0) continue;
    s.trap2.edit();
    s.trap2.set("lp", std::to_string(n));
    s.trap2.post();
  }
  bez_filtra_list(s.trap2);
  s.trap.first();
}

// Prepares the printout through `przygotuj`, which is handed only the document; the tables are
// filtered and positioned before the call. A nonzero `wersja` makes one document of all lists and
// leaves tatlas alone; 0 makes one per list, stores it under its parcels and joins them in `suma`.
int drukuj_wykazy_laczenia(stan_raportu& s, int wersja,
                           const std::function<bool(kit::report::prepared_document&)>& przygotuj,
                           kit::report::prepared_document& suma) {
  suma.clear();
  auto& t = s.trap;
  auto& t2 = s.trap2;
  if (wersja != 0) {
    bez_filtra_list(t2);
    t2.first();
    if (przygotuj) przygotuj(suma);
    return t.record_count();
  }
  s.tatlas.close();
  s.tatlas.set_index_name("");
  s.tatlas.clear_definitions();
  s.tatlas.define({{"id", ftype::autoinc, 0}, {"idd", ftype::text, 80}, {"raport", ftype::memo, 0}}, {{"idd", "idd"}});
  s.tatlas.create();
  int n = 0;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) {
    filtruj_liste(t2, t.as_int("id"));
    std::vector<std::string> nazwy;
    std::set<std::string> byly;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next())
      for (const char* f : {"idd", "idd2"})
        if (std::string v = t2.as_text(f); !v.empty() && byly.insert(v).second) nazwy.push_back(std::move(v));
    // The loop above ran to the end, so the cursor goes back before the report is prepared.
    t2.first();
    kit::report::prepared_document jeden;
    if (przygotuj) przygotuj(jeden);
    const std::string zapis = jeden.save();
    // One saved text serves all parcels of the list: two old ones merged into one new make three
    // rows with the same content.
    for (const auto& v : nazwy) {
      s.tatlas.append();
      s.tatlas.set("idd", v);
      s.tatlas.set("raport", zapis);
      s.tatlas.post();
    }
    suma.append(jeden);
    ++n;
  }
  bez_filtra_list(t2);
  return n;
}

}  // namespace dira
