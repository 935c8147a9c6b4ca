#include "reports/wzde_laczenie.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "reports/wzde_wyrownanie.h"

namespace dira {

namespace {

using kit::mem::ftype;

constexpr const char* typ_dzialki = "EGB_DzialkaEwidencyjna";

std::string przytnij(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return std::string(t);
}

/// The fields of a value cut at ";", in order (a missing field at the end is empty).
std::string pole(std::string& reszta) {
  const auto p = reszta.find(';');
  std::string f = reszta.substr(0, p);
  reszta = p == std::string::npos ? std::string() : reszta.substr(p + 1);
  return przytnij(f);
}

void filtr(kit::mem::table& t2, int64_t id) {
  t2.set_filter("id=" + std::to_string(id));
  t2.set_filtered(true);
  t2.first();
}
void bez_filtru(kit::mem::table& t2) {
  t2.set_filtered(false);
  t2.set_filter("");
}

struct uzytek {
  std::string ofu, ozu, ozk, pole, uom;
};

/// The old parcel of an identifier: the project's current one, else its first archived version.
std::optional<kit::db::record> dzialka_dotychczasowa(const kontekst& k, const std::string& idd,
                                                     std::optional<std::vector<kit::db::record>>& archiwum) {
  if (const int id = dz_id_z_idd(k, idd); id > 0)
    if (auto r = k.Database->retrieve("Obj", id)) return r;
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
      out.push_back({przytnij(l.substr(1, z == std::string::npos ? std::string::npos : z - 1)), {}});
      continue;
    }
    const auto r = l.find('=');
    if (r == std::string::npos || out.empty()) continue;
    out.back().linie.emplace_back(przytnij(l.substr(0, r)), przytnij(l.substr(r + 1)));
  }
  return out;
}

void definiuj_tabele_laczenia(stan_raportu& s) {
  auto txt = [](const char* n, int w) { return kit::mem::field_def{n, ftype::text, w}; };
  auto memo = [](const char* n) { return kit::mem::field_def{n, ftype::memo, 0}; };
  for (auto* t : {&s.trap, &s.trap2}) {
    bez_filtru(*t);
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
    filtr(t2, nr);
    std::vector<kit::mem::bookmark> wiersze;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) wiersze.push_back(t2.get_bookmark());
    size_t c = 0;
    auto nastepny = [&] {
      if (c < wiersze.size()) {
        t2.go_to(wiersze[c]);
        t2.edit();
      } else {
        bez_filtru(t2);
        t2.append();
        t2.set("id", nr);
      }
      ++c;
    };
    for (const auto& [numer, wartosc] : sek.linie) {
      std::string r = wartosc;
      const std::string pow = pole(r);
      bool pierwszy = true;
      auto naglowek = [&] {
        t2.set("idd2", numer);
        t2.set("nr_dz", numer);
        t2.set("pew2", pow_txt(k, pow, "1", "m2", true));
        t2.set("jr", jr);
        t2.set("kw", kw);
        pierwszy = false;
      };
      while (!r.empty()) {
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
    filtr(t2, nr);
    int64_t s_kl = 0, s_p = 0, s_p2 = 0, s_kl2 = 0;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) {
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
    bez_filtru(t2);
  }
  t.first();
  return static_cast<int>(nr);
}

void numeruj_lp(stan_raportu& s, int wersja) {
  int n = 0;
  for (s.trap.first(); !s.trap.eof() && s.trap.record_count() > 0; s.trap.next()) {
    filtr(s.trap2, s.trap.as_int("id"));
    if (wersja == 0) n = 0;
    ++n;
    if (s.trap2.record_count() == 0) continue;
    s.trap2.edit();
    s.trap2.set("lp", std::to_string(n));
    s.trap2.post();
  }
  bez_filtru(s.trap2);
  s.trap.first();
}

int drukuj_wykazy_laczenia(stan_raportu& s, int wersja,
                           const std::function<bool(kit::report::prepared_document&)>& przygotuj,
                           kit::report::prepared_document& suma) {
  suma.clear();
  auto& t = s.trap;
  auto& t2 = s.trap2;
  if (wersja != 0) {
    bez_filtru(t2);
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
    filtr(t2, t.as_int("id"));
    std::vector<std::string> nazwy;
    std::set<std::string> byly;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next())
      for (const char* f : {"idd", "idd2"})
        if (std::string v = t2.as_text(f); !v.empty() && byly.insert(v).second) nazwy.push_back(std::move(v));
    t2.first();
    kit::report::prepared_document jeden;
    if (przygotuj) przygotuj(jeden);
    const std::string zapis = jeden.save();
    for (const auto& v : nazwy) {
      s.tatlas.append();
      s.tatlas.set("idd", v);
      s.tatlas.set("raport", zapis);
      s.tatlas.post();
    }
    suma.append(jeden);
    ++n;
  }
  bez_filtru(t2);
  return n;
}

}  // namespace dira
