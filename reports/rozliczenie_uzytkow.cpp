#include "reports/rozliczenie_uzytkow.h"

#include <memory>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/ksztalt_gis.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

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

wynik_rozliczenia rozlicz_uz_dz(const kontekst& k, const ksztalt_mapy& ks, int64_t id_obj, const warstwy_rozliczenia& w,
                                std::string_view epsg, kit::mem::table& trap3) {
  auto* mapa = warstwy_mapy(k.mapa);
  if (!mapa) return wynik_rozliczenia::brak_warstwy_uz;
  const std::string uz = w.uz.empty() ? "EGB_KonturUzytkuGruntowego" : w.uz;
  const std::string kl = w.kl.empty() ? "EGB_KonturKlasyfikacyjny" : w.kl;
  const auto dzialka = ksztalt_gis(ks);
  const auto b = dzialka->bounds();
  // Contours whose extent misses the parcel's give no piece: only those that meet it are read.
  const zasieg_mapy box{b.xmin, b.ymin, b.xmax, b.ymax};
  bool jest_uz = false, jest_kl = false;
  const auto uzytki = kontury(*mapa, uz, box, jest_uz);
  if (!jest_uz) return wynik_rozliczenia::brak_warstwy_uz;
  const auto klasy = kontury(*mapa, kl, box, jest_kl);

  const auto obj = k.Database ? k.Database->retrieve("Obj", "id=?", {id_obj}, "id,Attr") : std::nullopt;
  if (!obj) return wynik_rozliczenia::brak_obiektu;
  const auto attr = kol_json(*obj, "Attr");
  const kit::json::doc* a = attr ? &*attr : nullptr;
  dzialka_rozl d;
  d.idd = json_txt(nazwa_rej(czlon_rej::id_dzialki, k.gml2021), a);
  for (const std::string& n : {d.idd, json_txt("idd", a), json_txt("numer", a), json_txt("nr", a), json_txt("nr_dz", a)})
    if (!n.empty()) {
      d.nr = id_dz_czesc(n, czesc_id::numer, k.ar_map);
      break;
    }
  d.pew = liczba_txt(pole_skorygowane(*dzialka, epsg), 0);

  gis::topology topo;
  bool dopisano = false;
  const auto attr_obj = [&](int64_t id, const char* nazwa) { return k.Database ? attr_po_id(k.Database, id, nazwa) : ""; };
  // Interiors that meet: a contour that only touches the shape gives no piece, and the test is
  // cheaper than the overlay that would find so.
  const auto wnetrza = [](const gis::shape& a, const gis::shape& b) { return a.relate(b, "T********"); };
  for (const auto& u : uzytki) {
    if (!wnetrza(*u.ksztalt, *dzialka)) continue;
    auto reszta = powierzchnia_nakladki(topo.combine(*dzialka, *u.ksztalt, gis::combine_op::intersection));
    if (!reszta) continue;
    const std::string ofu = attr_obj(u.id_obj, "OFU");
    if (!jest_kl) {
      dodaj(trap3, d, ofu, "", "", pole_skorygowane(*reszta, epsg), true, dopisano);
      continue;
    }
    for (const auto& c : klasy) {
      if (!reszta) break;
      // A contour that misses the piece's extent takes nothing from it.
      if (!c.ksztalt->bounds().meets(reszta->bounds()) || !wnetrza(*c.ksztalt, *reszta)) continue;
      const auto czesc = powierzchnia_nakladki(topo.combine(*reszta, *c.ksztalt, gis::combine_op::intersection));
      // Slivers of the digitised outlines are no class.
      if (!czesc || czesc->area() <= 0.49) continue;
      reszta = powierzchnia_nakladki(topo.combine(*reszta, *c.ksztalt, gis::combine_op::difference));
      dodaj(trap3, d, ofu, attr_obj(c.id_obj, "OZU"), attr_obj(c.id_obj, "OZK"), pole_skorygowane(*czesc, epsg), false, dopisano);
    }
    if (reszta && reszta->area() > 0.5) dodaj(trap3, d, ofu, "", "", pole_skorygowane(*reszta, epsg), true, dopisano);
  }
  return dopisano ? wynik_rozliczenia::dopisano : wynik_rozliczenia::bez_nowych;
}

}  // namespace dira
