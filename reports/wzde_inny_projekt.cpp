/*
 * Appends to trap3 the parcels of a second project file that are newer than the open project's or
 * not held there. stan_nowy_z_projektu indexes the open project's versions by GML id, then walks
 * the other file once and decides parcel by parcel. What the id does not match is matched by shape
 * through znajdz_dz_dot, against old shapes loaded on first need. Parcel and land-use areas both
 * pass through pole_m2_z_zapisu, so they are rounded alike.
 */
#include "reports/wzde_inny_projekt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/civil.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/uzytki.h"

namespace dira {

namespace {

/// The start of a version; nullopt for none (a parcel without one is never newer).
std::optional<kit::civil_time> wersja(const kit::json::doc* attr) {
  const std::string t = json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), attr);
  return t.empty() ? std::nullopt : kit::parse_iso(t);
}

// Rounds to the nearest are, a tie going to the even one: 250 gives 200, 350 gives 400. The result
// is still in square metres.
int64_t do_arow_parzyscie(int64_t m2) {
  int64_t q = m2 / 100, r = m2 % 100;
  // Division truncates towards zero, so a negative remainder is moved into 0..99 and the quotient
  // lowered: -50 becomes q = -1, r = 50, and the tie then yields 0.
  if (r < 0) {
    r += 100;
    --q;
  }
  if (2 * r > 100 || (2 * r == 100 && q % 2 != 0)) ++q;
  return q * 100;
}

}  // namespace

int64_t pole_m2_z_zapisu(std::string_view pole, std::string_view uom, bool ary) {
  std::string t(pole);
  std::replace(t.begin(), t.end(), ',', '.');
  double v = txt_float(t);
  // The register's areas are hectares unless the unit says otherwise.
  if (uom == "a") v *= 100;
  else if (uom != "m2") v *= 10000;
  // Whole square metres come first, so the tie test on ares works on an integer and not on a
  // binary fraction: "0,1250" hectares is 1250, and with `ary` 1200.
  const int64_t m2 = std::llround(v);
  return ary ? do_arow_parzyscie(m2) : m2;
}

std::string znajdz_dz_dot(const kit::gis::shape& nowa, const std::vector<dzialka_dotychczasowa>& stare) {
  kit::gis::topology topo;
  const double n = nowa.area();
  for (const auto& s : stare) {
    // The box test spares the costly overlay for parcels that lie apart; an entry without an
    // identifier could not be told from "none found".
    if (!s.ksztalt || s.idd.empty() || !s.ksztalt->bounds().meets(nowa.bounds())) continue;
    const auto czesc = powierzchnia_nakladki(topo.combine(nowa, *s.ksztalt, kit::gis::combine_op::intersection));
    if (!czesc) continue;
    const double i = czesc->area(), o = s.ksztalt->area();
    // For a new parcel of 1000 m2 the common part must exceed 550 and the old parcel 998. The
    // first match ends the search, so the order of `stare` decides between several.
    if (std::fabs(n - i) < 0.45 * n && n - o < 2) return s.idd;
  }
  return {};
}

std::expected<stan_z_projektu, std::string> stan_nowy_z_projektu(const kontekst& k, const std::filesystem::path& plik,
                                                                  const std::string& typ, kit::mem::table& trap3) {
  std::error_code ec;
  if (plik.empty() || !std::filesystem::is_regular_file(plik, ec))
    return std::unexpected("Brak pliku projektu ze stanem nowym: " + plik.string());
  if (!k.Database) return std::unexpected(std::string("Brak otwartego projektu."));
  auto inny = kit::db::store::open_read_only(plik, model_projektu());
  if (!inny) return std::unexpected("Nie mogę otworzyć projektu " + plik.string() + ": " + inny.error().text);
  const kodek_obj& kd = kodek(k);

  // The open project's versions by GML id.
  std::map<std::string, std::optional<kit::civil_time>> biezace;
  for (const auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(typ)}, "id,GML_Id,Attr"))
    biezace.emplace(kol_txt(r, "GML_Id"), wersja(wsk(kol_json(r, "Attr"))));
  // The old parcels' shapes, read once when a new parcel needs them.
  std::optional<std::vector<dzialka_dotychczasowa>> stare;

  stan_z_projektu w;
  trap3.disable_indexes();
  for (const auto& r : obj_lista(inny->get(), "(typ=?)", {kit::value(std::string("EGB_DzialkaEwidencyjna"))})) {
    const auto attr = kol_json(r, "Attr");
    const auto* a = wsk(attr);
    const auto inna = wersja(a);
    if (!inna) continue;
    const auto b = biezace.find(kol_txt(r, "GML_Id"));
    // A parcel the open project holds without a version start counts as not held, and goes on to
    // the search by shape.
    const bool jest = b != biezace.end() && b->second;
    // Equal versions are skipped too: only a strictly later start counts as a change.
    if (jest && !(*inna > *b->second)) continue;
    const std::string idd2 = kd.txt(a, czlon_rej::id_dzialki);
    std::string idd = idd2;
    if (!jest) {
      if (!stare) {
        stare.emplace();
        for (const auto& s : obj_lista(k.Database, "(typ=?)", {kit::value(typ)}))
          stare->push_back({kd.txt(wsk(kol_json(s, "Attr")), czlon_rej::id_dzialki), obj_to_shp(s)});
      }
      const auto ks = obj_to_shp(r);
      idd = ks ? znajdz_dz_dot(*ks, *stare) : std::string();
      if (idd.empty()) {
        // Without an ancestor the row keeps the parcel's own identifier in `idd`, and the caller
        // learns of it from this list.
        w.bez_starej.push_back(idd2);
        idd = idd2;
      }
    }
    const bool ary = kd.txt(a, czlon_rej::dokladnosc_pola) == "2";
    const std::string uom = kd.txt(a, czlon_rej::pole_ewidencyjne_uom);
    const std::string pew2 = std::to_string(pole_m2_z_zapisu(kd.txt(a, czlon_rej::pole_ewidencyjne), uom, ary));
    const std::string nr = id_dz_czesc(idd2, czesc_id::numer, k.ar_map);
    const std::string kw = kd.txt(a, czlon_rej::numer_kw);
    // Where the schema keeps a parcel's land uses as objects of their own, the other file links them.
    std::vector<klasa_uzytku> klasy = kd.klasy(a);
    if (!kd.cechy().klasy_w_dzialce) {
      // r.id is a row id of the other file, so the lookup needs a context whose Database is that
      // file; the copy leaves the caller's context as it was.
      kontekst ki = k;
      ki.Database = inny->get();
      kit::mem::table t_kl;
      dz_klu(ki, static_cast<int>(r.id), t_kl);
      for (t_kl.first(); t_kl.active() && !t_kl.eof(); t_kl.next()) {
        klasa_uzytku c;
        c.ofu = t_kl.as_text("OFU");
        c.ozu = t_kl.as_text("OZU");
        c.ozk = t_kl.as_text("OZK");
        c.pole_txt = t_kl.as_text("PEW_STR");
        klasy.push_back(std::move(c));
      }
    }
    for (const auto& c : klasy) {
      trap3.append();
      trap3.set("id_obj", kit::value(int64_t{0}));
      trap3.set("dok", kit::value(int64_t{ary ? 2 : 4}));
      trap3.set("bylo", kit::value(int64_t{0}));
      trap3.set("jest_dot", kit::value(int64_t{0}));
      trap3.set("idd", kit::value(idd));
      trap3.set("idd2", kit::value(idd2));
      trap3.set("nr_dz", kit::value(nr));
      trap3.set("pew2", kit::value(pew2));
      trap3.set("ofu2", kit::value(c.ofu));
      trap3.set("ozu2", kit::value(c.ozu));
      trap3.set("ozk2", kit::value(c.ozk));
      // The group's area in the parcel's unit and precision.
      trap3.set("kl_pew2", kit::value(std::to_string(pole_m2_z_zapisu(c.pole_txt, uom, ary))));
      trap3.set("sort", kit::value(klucz_sort_dz(nr) + c.ofu + c.ozu + c.ozk));
      trap3.set("kw", kit::value(kw));
      trap3.post();
      ++w.wierszy;
    }
  }
  trap3.enable_indexes();
  return w;
}

}  // namespace dira
