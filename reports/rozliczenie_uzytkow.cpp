#include "reports/rozliczenie_uzytkow.h"

#include <array>
#include <expected>
#include <functional>
#include <map>
#include <tuple>
#include <vector>
#include <memory>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/czlony_wlasne.h"
#include "model/ksztalt_gis.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/uzytki.h"
#include "reports/wzde_stan_nowy.h"

namespace dira {

namespace {

namespace gis = kit::gis;
using kit::mem::ftype;

struct kontur {
  std::unique_ptr<gis::shape> ksztalt;
  int64_t id_obj = 0;
};

std::vector<kontur> kontury(mapa_warstwy& m, const std::string& warstwa, const zasieg_mapy& box, bool& jest) {
  std::vector<kontur> out;
  const auto w = m.w_zasiegu(warstwa, box);
  jest = w.has_value();
  if (w)
    for (const auto& k : *w) out.push_back({ksztalt_gis(k.ksztalt), k.id_obj});
  return out;
}

struct dzialka_rozl {
  std::string idd, nr, pew;
};

void dodaj(kit::mem::table& t, const dzialka_rozl& d, const std::string& ofu, const std::string& ozu,
           const std::string& ozk, double pole, bool reszta, bool& dopisano) {
  const std::string klucz_sort = klucz_sort_dz(d.nr) + ofu + (reszta ? "" : ozu + ozk);
  bool jest = false;
  for (t.first(); !t.eof(); t.next())
    if (t.as_text("idd") == d.idd && t.as_text("ofu") == ofu && t.as_text("ozu") == ozu && t.as_text("ozk") == ozk) {
      jest = true;
      break;
    }
  if (jest) {
    t.edit();
    t.set("kl_pew", liczba_txt(txt_float(t.as_text("kl_pew")) + pole, 0));
  } else {
    t.append();
    t.set("kl_pew", liczba_txt(pole, 0));
    dopisano = true;
  }
  t.set("idd", d.idd);
  t.set("nr_dz", d.nr);
  t.set("ofu", ofu);
  t.set("ozu", ozu);
  t.set("ozk", ozk);
  t.set("pew", d.pew);
  t.set("sort", klucz_sort);
  t.set("bylo", int64_t{0});
  t.set("jest_dot", int64_t{0});
  t.post();
}

}  // namespace

void def_tab_rozliczenia(kit::mem::table& t) {
  t.close();
  t.set_index_fields("");
  t.define({{"id", ftype::autoinc},
            {"idd", ftype::text, 50},
            {"nowa", ftype::memo},
            {"ofu", ftype::text, 10},
            {"ozu", ftype::text, 10},
            {"ozk", ftype::text, 10},
            {"kl_pew", ftype::text, 20},
            {"pew", ftype::text, 20},
            {"nr_dz", ftype::text, 30},
            {"bylo", ftype::int32},
            {"jest_dot", ftype::int32},
            {"sort", ftype::text, 100}},
           {{.name = "idd", .fields = "idd"}, {.name = "sort", .fields = "sort"}});
  t.create();
  t.set_index_name("sort");
}

std::string msg_brak_warstwy(std::string_view nazwa) { return "Na mapie brak warstwy " + std::string(nazwa) + "."; }

namespace {

/// The thresholds of the overlay, in plane square metres (strictly greater counts).
struct progi_nakladki {
  double czesc = 0.49;         ///< a classification part
  double reszta = 0.5;         ///< what a piece keeps after its classification parts
  double reszta_bez_kl = -1;   ///< a piece when there is no classification layer
};

/// A piece or part of the settled shape: its land-use contour, its classification contour (0 for
/// the unclassified remainder) and its shape.
using czesc_nakladki = std::function<void(int64_t uz, int64_t kl, const gis::shape& czesc)>;

/// The overlay shared by both settlements: each land-use contour's piece of the shape, cut in
/// layer order by the classification contours, so an area under two of them counts for the
/// first; what remains is the piece's unclassified remainder.
void nakladka(const gis::shape& dzialka, const std::vector<kontur>& uzytki, const std::vector<kontur>* klasy,
              const progi_nakladki& p, const czesc_nakladki& dodaj_czesc) {
  gis::topology topo;
  // Interiors that meet: a contour that only touches the shape gives no piece, and the test is
  // cheaper than the overlay that would find so.
  const auto wnetrza = [](const gis::shape& a, const gis::shape& b) { return a.relate(b, "T********"); };
  for (const auto& u : uzytki) {
    if (!u.ksztalt->bounds().meets(dzialka.bounds()) || !wnetrza(*u.ksztalt, dzialka)) continue;
    auto reszta = powierzchnia_nakladki(topo.combine(dzialka, *u.ksztalt, gis::combine_op::intersection));
    if (!reszta) continue;
    if (!klasy) {
      if (reszta->area() > p.reszta_bez_kl) dodaj_czesc(u.id_obj, 0, *reszta);
      continue;
    }
    for (const auto& c : *klasy) {
      if (!reszta) break;
      // A contour that misses the piece's extent takes nothing from it.
      if (!c.ksztalt->bounds().meets(reszta->bounds()) || !wnetrza(*c.ksztalt, *reszta)) continue;
      const auto czesc = powierzchnia_nakladki(topo.combine(*reszta, *c.ksztalt, gis::combine_op::intersection));
      // Slivers of the digitised outlines are no class.
      if (!czesc || czesc->area() <= p.czesc) continue;
      reszta = powierzchnia_nakladki(topo.combine(*reszta, *c.ksztalt, gis::combine_op::difference));
      dodaj_czesc(u.id_obj, c.id_obj, *czesc);
    }
    if (reszta && reszta->area() > p.reszta) dodaj_czesc(u.id_obj, 0, *reszta);
  }
}

/// The attributes of an object; `jest` false when the project has no such object.
struct attr_obiektu {
  attr_obiektu(const kontekst& k, int64_t id, std::string_view tabela = "Obj") {
    const auto obj = k.Database ? k.Database->retrieve(tabela, "id=?", {id}, "id,Attr") : std::nullopt;
    jest = obj.has_value();
    if (obj) attr = kol_json(*obj, "Attr");
  }
  const kit::json::doc* wsk() const { return attr ? &*attr : nullptr; }
  bool jest = false;
  std::optional<kit::json::doc> attr;
};

/// What a settlement of one parcel works on: its shape, the land-use and classification
/// contours whose extent meets it, and its attributes.
struct wejscie_rozliczenia {
  std::string uz, kl;  ///< the contour layers' names
  std::unique_ptr<gis::shape> dzialka;
  std::vector<kontur> uzytki, klasy;
  bool jest_kl = false;
  std::optional<attr_obiektu> attr;
};

std::expected<wejscie_rozliczenia, wynik_rozliczenia> czytaj_wejscie(const kontekst& k, const ksztalt_mapy& ks,
                                                                      int64_t id_obj, const warstwy_rozliczenia& w,
                                                                      std::string_view tabela = "Obj") {
  auto* mapa = warstwy_mapy(k.mapa);
  if (!mapa) return std::unexpected(wynik_rozliczenia::brak_warstwy_uz);
  wejscie_rozliczenia we;
  we.uz = w.uz.empty() ? "EGB_KonturUzytkuGruntowego" : w.uz;
  we.kl = w.kl.empty() ? "EGB_KonturKlasyfikacyjny" : w.kl;
  we.dzialka = ksztalt_gis(ks);
  const auto b = we.dzialka->bounds();
  // Contours whose extent misses the parcel's give no piece: only those that meet it are read.
  const zasieg_mapy box{b.xmin, b.ymin, b.xmax, b.ymax};
  bool jest_uz = false;
  we.uzytki = kontury(*mapa, we.uz, box, jest_uz);
  if (!jest_uz) return std::unexpected(wynik_rozliczenia::brak_warstwy_uz);
  we.klasy = kontury(*mapa, we.kl, box, we.jest_kl);
  we.attr.emplace(k, id_obj, tabela);
  if (!we.attr->jest) return std::unexpected(wynik_rozliczenia::brak_obiektu);
  return we;
}

/// The parcel's identifier as its attributes give it, the register's own name first.
std::string identyfikator_dzialki(const kontekst& k, const kit::json::doc* a) {
  if (std::string n = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), a); !n.empty()) return n;
  for (const auto nazwa : czl::identyfikatory_dzialki_warstwy)
    if (std::string n = json_txt(nazwa, a); !n.empty()) return n;
  return {};
}

}  // namespace

wynik_rozliczenia rozlicz_uz_dz(const kontekst& k, const ksztalt_mapy& ks, int64_t id_obj, const warstwy_rozliczenia& w,
                                std::string_view epsg, kit::mem::table& trap3) {
  auto we = czytaj_wejscie(k, ks, id_obj, w);
  if (!we) return we.error();
  const auto& dzialka = we->dzialka;
  const auto& uzytki = we->uzytki;
  const auto& klasy = we->klasy;
  const bool jest_kl = we->jest_kl;
  const kit::json::doc* a = we->attr->wsk();
  dzialka_rozl d;
  d.idd = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), a);
  if (const std::string n = identyfikator_dzialki(k, a); !n.empty()) d.nr = id_dz_czesc(n, czesc_id::numer, k.ar_map);
  d.pew = liczba_txt(pole_skorygowane(*dzialka, epsg), 0);

  bool dopisano = false;
  const auto attr_obj = [&](int64_t id, const char* nazwa) { return k.Database ? attr_po_id(k.Database, id, nazwa) : ""; };
  nakladka(*dzialka, uzytki, jest_kl ? &klasy : nullptr, {}, [&](int64_t u, int64_t c, const gis::shape& czesc) {
    const bool reszta = c == 0;
    dodaj(trap3, d, attr_obj(u, "OFU"), reszta ? "" : attr_obj(c, "OZU"), reszta ? "" : attr_obj(c, "OZK"),
          pole_skorygowane(czesc, epsg), reszta, dopisano);
  });
  return dopisano ? wynik_rozliczenia::dopisano : wynik_rozliczenia::bez_nowych;
}

namespace {

/// The layer of a name as the layer chooser writes it: "layer|sub-layer" reads the sub-layer.
std::string nazwa_warstwy(const std::string& w) { return w.substr(0, w.find('|')); }

struct wiersz_uz {
  std::string idd, nr, idd2, pew, ofu_proj;
  int64_t id_obj = 0;
  bool ofu_proj_pisz = false;
};

void dodaj_uz(kit::mem::table& t, const wiersz_uz& d, const std::string& ofu, const std::string& ozu,
              const std::string& ozk, double pole, bool reszta) {
  bool jest = false;
  for (t.first(); !t.eof(); t.next())
    if (t.as_text("idd") == d.idd && t.as_text("nr_dz") == d.nr && t.as_text("ofu2") == ofu &&
        t.as_text("ozu2") == ozu && t.as_text("ozk2") == ozk) {
      jest = true;
      break;
    }
  if (jest) {
    t.edit();
    t.set("kl_pew2", liczba_txt(txt_float(t.as_text("kl_pew2")) + pole, 0));
  } else {
    t.append();
    t.set("kl_pew2", liczba_txt(pole, 0));
  }
  // The remainder row leaves the object and planned land use of a row it only grows.
  if (!jest || !reszta) {
    t.set("id_obj", d.id_obj);
    if (d.ofu_proj_pisz) t.set("ofu_proj", d.ofu_proj);
  }
  t.set("idd", d.idd);
  t.set("nr_dz", d.nr);
  t.set("idd2", d.idd2);
  t.set("ofu2", ofu);
  t.set("ozu2", ozu);
  t.set("ozk2", ozk);
  t.set("pew2", d.pew);
  t.set("sort", klucz_sort_dz(d.nr) + ofu + (reszta ? "" : ozu + ozk));
  t.set("bylo", int64_t{0});
  t.set("jest_dot", int64_t{0});
  t.post();
}

}  // namespace

wynik_rozliczenia rozlicz_uz(const kontekst& k, const ksztalt_mapy& ks, int64_t id_obj, std::string_view idd_dot,
                             int nowych_dot, const opcje_rozlicz_uz& o, std::string_view epsg, int& bez_numeru,
                             kit::mem::table& trap3, std::string* blad) {
  auto we = czytaj_wejscie(k, ks, id_obj, o.warstwy, o.tabela);
  if (!we) return we.error();
  const std::string& uz = we->uz;
  const std::string& kl = we->kl;
  const auto& dzialka = we->dzialka;
  const auto& uzytki = we->uzytki;
  const auto& klasy = we->klasy;
  const bool jest_kl = we->jest_kl;
  const kit::json::doc* a = we->attr->wsk();
  wiersz_uz d;
  d.id_obj = id_obj;
  const std::string id_wlasny = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), a);
  d.idd2 = identyfikator_dzialki(k, a);
  d.nr = d.idd2.empty() ? "" : id_dz_czesc(d.idd2, czesc_id::numer, k.ar_map);
  const bool przejsciowa = idd_dot.ends_with('P');
  const std::string_view dot = przejsciowa ? idd_dot.substr(0, idd_dot.size() - 1) : idd_dot;
  if (d.nr.empty()) {
    if (nowych_dot == 1 && !dot.empty())
      d.nr = id_dz_czesc(dot, czesc_id::numer, k.ar_map);
    else
      d.nr = "X" + std::to_string(++bez_numeru);
  }
  if (przejsciowa) d.nr += "P";
  d.idd = idd_dot.empty() ? id_wlasny : std::string(idd_dot);
  d.pew = liczba_txt(pole_skorygowane(*dzialka, epsg), 0);
  d.ofu_proj_pisz = o.ofu_proj;
  if (o.ofu_proj && o.tabela == "Obj") d.ofu_proj = get_ofu_proj(k, id_obj);

  // The parcel layer as contours: a covering parcel's recorded class is the piece's only when it
  // records one, since its several classes have no outlines to split the piece by.
  const bool uz_dzialki = nazwa_warstwy(uz) == o.war_dzialki, kl_dzialki = nazwa_warstwy(kl) == o.war_dzialki;
  std::map<int64_t, std::array<std::string, 3>> klasa_dzialki;
  const auto klasa_pokrywajacej = [&](int64_t id) -> const std::array<std::string, 3>* {
    auto it = klasa_dzialki.find(id);
    if (it == klasa_dzialki.end()) {
      kit::mem::table t_kl;
      dz_klu(k, static_cast<int>(id), t_kl);
      std::array<std::string, 3> kl3;
      int n = 0;
      if (t_kl.active())
        for (t_kl.first(); !t_kl.eof(); t_kl.next(), ++n) kl3 = {t_kl.as_text("OFU"), t_kl.as_text("OZU"), t_kl.as_text("OZK")};
      if (n > 1) return nullptr;
      it = klasa_dzialki.emplace(id, kl3).first;
    }
    return &it->second;
  };
  const auto attr_obj = [&](int64_t id, const char* nazwa) { return k.Database ? attr_po_id(k.Database, id, nazwa) : ""; };
  const progi_nakladki p{.czesc = o.prog_m2, .reszta = o.prog_m2, .reszta_bez_kl = o.prog_m2};
  int64_t niejednoznaczna = 0;
  std::vector<std::tuple<std::string, std::string, std::string, double, bool>> wiersze;
  nakladka(*dzialka, uzytki, jest_kl ? &klasy : nullptr, p, [&](int64_t u, int64_t c, const gis::shape& czesc) {
    if (niejednoznaczna) return;
    const bool reszta = c == 0;
    std::string ofu = attr_obj(u, "OFU"), ozu, ozk;
    if (uz_dzialki) {
      const auto* kl3 = klasa_pokrywajacej(u);
      if (!kl3) {
        niejednoznaczna = u;
        return;
      }
      ofu = (*kl3)[0];
    }
    if (!reszta) {
      ozu = attr_obj(c, "OZU");
      ozk = attr_obj(c, "OZK");
      if (kl_dzialki) {
        const auto* kl3 = klasa_pokrywajacej(c);
        if (!kl3) {
          niejednoznaczna = c;
          return;
        }
        ozu = (*kl3)[1];
        ozk = (*kl3)[2];
      }
    }
    wiersze.emplace_back(ofu, ozu, ozk, pole_skorygowane(czesc, epsg), reszta);
  });
  if (niejednoznaczna) {
    if (blad)
      *blad = "Działka " + attr_obj(niejednoznaczna, kodek(k).nazwa(czlon_rej::id_dzialki).c_str()) +
              " ma kilka klasoużytków, a ich granic nie ma na mapie: wybierz warstwę konturów.";
    return wynik_rozliczenia::klasy_niejednoznaczne;
  }
  for (const auto& [ofu, ozu, ozk, pole, reszta] : wiersze) dodaj_uz(trap3, d, ofu, ozu, ozk, pole, reszta);
  return wiersze.empty() ? wynik_rozliczenia::bez_nowych : wynik_rozliczenia::dopisano;
}

}  // namespace dira
