/*
 * Builds the rows of the parcel area report in s.trap. The parcel shapes are read from the map and
 * indexed by object id, a query fills s.trap with the register's fields, and the result columns
 * are added to that table. One pass over the rows then formats the recorded area, gathers the
 * boundary points' codes at levels "1" and "2", and works out the shape's corrected area and the
 * differences. A parcel without a shape keeps its row, but its computed areas are not set.
 */
#include "reports/analiza_dzialek.h"

#include <array>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/sql_mem.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/dzialki.h"
#include "model/kody_punktow.h"
#include "model/ksztalt_gis.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/zaznaczenia.h"

namespace dira {

namespace {

constexpr const char* warstwa_dzialek = "EGB_DzialkaEwidencyjna";

/// The vertices of the shape: a ring's closing point repeating its first is not counted.
int liczba_wierzcholkow(const ksztalt_mapy& k) {
  int n = 0;
  for (const auto& c : k.czesci) {
    n += static_cast<int>(c.size());
    // A square stored as five points, the last repeating the first, counts as 4. The size test
    // keeps a piece of one point from being compared with itself and counted as 0.
    if (c.size() > 1 && pkt_rowne(c.front().x, c.front().y, c.back().x, c.back().y)) --n;
  }
  return n;
}

std::string lista_w_kolejnosci(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// punkty_dzialki fills these by position in its return statement, so a change of their order here
// must be made there too.
struct dane_punktow {
  std::string operat, spd, isd, stb;
};

// Visits each boundary point of the parcel and gathers its survey documents and three codes. The
// database pointer is used without a test, so it must be set.
dane_punktow punkty_dzialki(const kontekst& k, int64_t id) {
  std::vector<std::string> operaty, spd, isd, stb;
  for (const int64_t p : pkt_gran_obj(*k.Database, k.mapa, id)) {
    const auto r = k.Database->retrieve("Obj", "id=?", {p}, "id,Attr,Links");
    if (!r) continue;
    std::string ops = operaty_txt(k, *r, true);
    // A point without documents is listed as "0", so the gap shows in the report.
    if (ops.empty()) ops = "0";
    while (!ops.empty()) {
      const std::string o = obetnij_spacje(wytnij_token(ops, ','));
      // The linear search keeps documents in order of first appearance. Points with "A, B", "B"
      // and no document give "A, B, 0".
      if (!o.empty() && std::find(operaty.begin(), operaty.end(), o) == operaty.end()) operaty.push_back(o);
    }
    const auto attr = kit::json::doc::parse(var_txt((*r)["Attr"]));
    const kit::json::doc* a = attr ? &*attr : nullptr;
    // Codes are gathered with repeats; kody_punktow_txt merges them later.
    spd.push_back(pkt_spd(k, a));
    isd.push_back(pkt_isd(k, a));
    stb.push_back(pkt_stb(k, a));
  }
  return {lista_w_kolejnosci(operaty), kody_punktow_txt(spd), kody_punktow_txt(isd), kody_punktow_txt(stb)};
}

std::string lista_id(const std::vector<int64_t>& ids) {
  std::string s;
  for (const int64_t id : ids) s += (s.empty() ? "" : ",") + std::to_string(id);
  return s;
}

}  // namespace

std::string kody_punktow_txt(const std::vector<std::string>& kody) {
  // One flag for each code from 0 to 6 removes repeats and gives ascending order without sorting.
  // The codes "3", "", "1", "3" and "9" set flags 3, 0 and 1, and the result is "0, 1, 3".
  std::array<bool, 7> jest{};
  for (const auto& kod : kody) {
    const std::string t = obetnij_spacje(kod);
    if (t.empty() || !txt_jest_int(t)) {
      jest[0] = true;
      continue;
    }
    const int n = txt_int(t);
    if (n >= 0 && n <= 6) jest[static_cast<size_t>(n)] = true;
  }
  std::string out;
  for (size_t i = 0; i < jest.size(); ++i)
    if (jest[i]) out += (out.empty() ? "" : ", ") + std::to_string(i);
  return out;
}

wynik_analizy_dz analiza_dzialek(const kontekst& k, stan_raportu& s, const zakres_analizy_dz& z,
                                 const kit::progress& postep) {
  auto* warstwy = warstwy_mapy(k.mapa);
  // The huge box stands for the whole layer. A map without layers and a missing parcel layer both
  // end in brak_warstwy.
  const auto ksztalty =
      warstwy ? warstwy->w_zasiegu(warstwa_dzialek, {-1e12, -1e12, 1e12, 1e12}) : std::nullopt;
  if (!ksztalty) return wynik_analizy_dz::brak_warstwy;
  // The map points into ksztalty, which must stay alive and unchanged until the rows are done.
  std::unordered_map<int64_t, const ksztalt_mapy*> po_id;
  // The first shape of an object counts, as a search of the layer would find it.
  for (const auto& w : *ksztalty) po_id.emplace(w.id_obj, &w.ksztalt);

  const auto n = [&](czlon_rej c) { return kodek(k).sql(c); };
  // The field expressions come from the project's codec; the aliases idd, pew, drp and uom give
  // the loop below fixed names to read.
  std::string sql = "select id, " + n(czlon_rej::id_dzialki) + " idd, " + n(czlon_rej::pole_ewidencyjne) + " pew, " +
                    n(czlon_rej::dokladnosc_pola) + " drp, " + n(czlon_rej::pole_ewidencyjne_uom) +
                    " uom from obj where (typ='EGB_DzialkaEwidencyjna')";
  // An empty selection lists nothing: "id in ()" would not parse.
  if (z.zaznaczone) sql += " and (id in (" + (z.zaznaczone->empty() ? std::string("0") : lista_id(*z.zaznaczone)) + "))";
  if (!sql_do_mem(k.Database, s.trap, sql).ok) return wynik_analizy_dz::blad_odczytu;
  using kit::mem::ftype;
  s.trap.add_field({"pew_mat", ftype::float64});
  s.trap.add_field({"pew_mat_ha", ftype::float64});
  s.trap.add_field({"pow", ftype::text, 30});
  s.trap.add_field({"pow_mat", ftype::text, 30});
  s.trap.add_field({"roznica", ftype::text, 30});
  s.trap.add_field({"roznica2", ftype::float64});
  s.trap.add_field({"spd", ftype::text, 10});
  s.trap.add_field({"isd", ftype::text, 10});
  s.trap.add_field({"stb", ftype::text, 20});
  s.trap.add_field({"l_gra", ftype::int32});
  s.trap.add_field({"l_pow", ftype::int32});
  s.trap.add_field({"operat", ftype::memo});

  // A copy of the context with metry off, so that roznica2 stays in hectares whatever the user's
  // setting.
  kontekst ha = k;
  ha.opcje_usera.metry = false;
  const bool metry = k.opcje_usera.metry;
  const bool punkty = z.ana == "1" || z.ana == "2";
  const int64_t ile = s.trap.record_count();
  int64_t nr = 0;
  for (s.trap.first(); !s.trap.eof(); s.trap.next(), ++nr) {
    // Called on rows 0, 10, 20 and so on. Stopping here leaves s.trap partly filled.
    if (postep && nr % 10 == 0 && !postep(nr, ile)) return wynik_analizy_dz::przerwano;
    const int64_t id = s.trap.as_int("id");
    const std::string pew = s.trap.as_text("pew"), drp = s.trap.as_text("drp"), uom = s.trap.as_text("uom");
    s.trap.edit();
    // Must be set before the differences: roznica reads this text back.
    s.trap.set("pow", pow_txt(k, pew, drp, uom, true));
    if (punkty) {
      const auto d = punkty_dzialki(k, id);
      s.trap.set("operat", d.operat);
      s.trap.set("spd", d.spd);
      s.trap.set("isd", d.isd);
      s.trap.set("stb", d.stb);
    }
    const auto it = po_id.find(id);
    if (it != po_id.end()) {
      const ksztalt_mapy& ks = *it->second;
      if (z.ana == "2") {
        s.trap.set("l_gra", int64_t{liczba_wierzcholkow(ks)});
        const auto links = k.Database->one_field_value("Obj", "links", "id=?", {id});
        auto l = links ? kit::json::doc::parse(var_txt(*links)) : std::nullopt;
        const auto cele = link_cele(l ? &*l : nullptr, kodek(k).nazwa(czlon_rej::punkty_granicy));
        // Set when the link key exists, so a parcel without it keeps an unset l_pow instead of a
        // count of 0.
        if (l && l->root().find(kodek(k).nazwa(czlon_rej::punkty_granicy)))
          s.trap.set("l_pow", static_cast<int64_t>(cele.size()));
      }
      const auto shp = ksztalt_gis(ks);
      const auto c = shp->centroid();
      // A line encloses no area, so it counts as 0. The centroid is passed with y before x.
      const double a = ks.linia ? 0 : pole_korekta(z.epsg, shp->area(), c.y, c.x);
      // An area of 1234.56 square metres gives 0.1235 here and 1235 in pew_mat.
      const double pew_mat_ha = zaokraglij(a / 10000, 4);
      s.trap.set("pew_mat", zaokraglij(a, 0));
      s.trap.set("pew_mat_ha", pew_mat_ha);
      // Both sides of the difference in one unit: the user's (square metres with metry).
      const int d = metry ? 0 : drp == "2" ? 2 : 4;
      // For 12345 square metres this gives 12345 with metry, 1.23 when drp is "2" and 1.2345
      // otherwise.
      const double mat = metry ? zaokraglij(a, 0) : zaokraglij(a / 10000, d);
      s.trap.set("pow_mat", liczba_txt(mat, d));
      // Taken from the displayed, already rounded values, so the printed columns agree: 1.25
      // recorded and 1.23 on the map give 0.02. It is positive when the register holds more.
      s.trap.set("roznica", liczba_txt(txt_float(s.trap.as_text("pow")) - mat, d));
      s.trap.set("roznica2", txt_float(pow_txt(ha, pew, drp, uom, true)) - pew_mat_ha);
    }
    s.trap.post();
  }
  return wynik_analizy_dz::ok;
}

}  // namespace dira
