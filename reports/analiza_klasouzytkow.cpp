/*
 * Checks each parcel's recorded land-use classes against those worked out from the map's land-use
 * contours and writes the findings to s.trap. s.tmp holds the parcels to visit, while s.trap3 and
 * s.t_kl hold one parcel's map classes and recorded classes and are filled again for the next.
 * Options turn on three checks: classes missing on one side, area differences, and recorded
 * classes absent from the dictionary. The caller supplies the dictionary, which the last two
 * functions read from and write to an option record on the server.
 */
#include "reports/analiza_klasouzytkow.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/mem_json.h"
#include "common/sql_mem.h"
#include "model/dzialki.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/uzytki.h"

namespace dira {

namespace {

using kit::mem::ftype;
constexpr const char* rekord_slownika = "slo_uz";
constexpr const char* spec_slownika = "ofu,ozu,ozk";

// The first three fields identify the class. The other three stay as text and go to pow_txt when
// an area is shown.
struct klasa {
  std::string ofu, ozu, ozk, pew, dzp, uom;
};

// Areas are left out on purpose: a class with different areas on the two sides must still pair up,
// or the area check could not compare it.
bool rowne(const klasa& a, const klasa& b) { return a.ofu == b.ofu && a.ozu == b.ozu && a.ozk == b.ozk; }

// The pointer leads into v and holds while v is unchanged; nullptr means the class is absent. With
// repeated classes the first one is returned.
const klasa* znajdz(const std::vector<klasa>& v, const klasa& c) {
  for (const auto& x : v)
    if (rowne(x, c)) return &x;
  return nullptr;
}

std::string lista(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

/// The value of an area text in square metres (hectares unless the user works in metres).
double w_metrach(const kontekst& k, const std::string& txt) {
  // Without metry, "0.1234" becomes 1234 square metres, the unit of the threshold o.prog.
  const double v = txt_float_wiodacy(txt);
  return k.opcje_usera.metry ? v : v * 10000;
}

std::vector<klasa_slownika> z_tabeli(kit::mem::table& t) {
  std::vector<klasa_slownika> out;
  if (!t.active()) return out;
  for (t.first(); !t.eof(); t.next()) out.push_back({t.as_text("ofu"), t.as_text("ozu"), t.as_text("ozk")});
  return out;
}

}  // namespace

wynik_analizy_klu analiza_klasouzytkow(const kontekst& k, stan_raportu& s, const opcje_analizy_klu& o,
                                       const std::vector<klasa_slownika>& slownik, const kit::progress& postep) {
  wynik_analizy_klu w;
  auto* warstwy = warstwy_mapy(k.mapa);
  const auto ksztalty =
      warstwy ? warstwy->w_zasiegu("EGB_DzialkaEwidencyjna", {-1e12, -1e12, 1e12, 1e12}) : std::nullopt;
  if (!ksztalty) return w;
  std::unordered_map<int64_t, const ksztalt_mapy*> po_id;
  // Keeps the first shape of an object and points into ksztalty, which must outlive the loop.
  for (const auto& x : *ksztalty) po_id.emplace(x.id_obj, &x.ksztalt);

  std::string sql = "select id, " + kodek(k).sql(czlon_rej::id_dzialki) +
                    " idd from obj where (typ='EGB_DzialkaEwidencyjna')";
  if (o.zaznaczone) {
    std::string ids;
    for (const int64_t id : *o.zaznaczone) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    // An empty selection becomes "id in (0)", because an empty list in brackets is not valid SQL.
    sql += " and (id in (" + (ids.empty() ? std::string("0") : ids) + "))";
  }
  if (!sql_do_mem(k.Database, s.tmp, sql).ok) return w;
  // The report table may still hold an earlier layout and index, so both are cleared before the
  // new fields are defined.
  s.trap.close();
  s.trap.set_index_fields("");
  s.trap.define({{"id", ftype::autoinc},
                 {"ido", ftype::int64},
                 {"idd", ftype::text, 50},
                 {"uz_opis", ftype::memo},
                 {"uz_graf", ftype::memo},
                 {"opis", ftype::memo}});
  s.trap.create();
  def_tab_rozliczenia(s.trap3);
  // Set once the layer, the parcel list and the tables are ready. The breaks in the loop below
  // leave it true, with the findings made so far.
  w.ok = true;

  // Adds one finding as one row, so a parcel can appear several times or not at all.
  const auto znalezisko = [&](int64_t id, const std::string& idd, const std::string& opis_, const std::string& graf,
                              const std::string& opis) {
    s.trap.append();
    s.trap.set("ido", id);
    s.trap.set("idd", idd);
    s.trap.set("uz_opis", opis_);
    s.trap.set("uz_graf", graf);
    s.trap.set("opis", opis);
    s.trap.post();
  };
  const int64_t ile = s.tmp.record_count();
  int64_t nr = 0;
  for (s.tmp.first(); !s.tmp.eof(); s.tmp.next(), ++nr) {
    if (postep && !postep(nr, ile)) break;
    const int64_t id = s.tmp.as_int("id");
    const std::string idd = s.tmp.as_text("idd");
    const auto it = po_id.find(id);
    if (it == po_id.end()) {
      // Without a shape there is nothing to compare, so the parcel is counted and gets no finding.
      ++w.bez_ksztaltu;
      continue;
    }
    // Emptied before each settlement, so that the previous parcel's classes are not taken for this
    // one's.
    s.trap3.empty();
    const auto r = rozlicz_uz_dz(k, *it->second, id, o.warstwy, o.epsg, s.trap3);
    if (r == wynik_rozliczenia::brak_warstwy_uz) {
      // Ends the whole run, since the other parcels need the same layer. The result carries the
      // layer's name, the default one when the option is empty.
      w.brak_warstwy = o.warstwy.uz.empty() ? "EGB_KonturUzytkuGruntowego" : o.warstwy.uz;
      break;
    }
    if (r != wynik_rozliczenia::dopisano) continue;
    std::vector<klasa> graf, opis;
    for (s.trap3.first(); !s.trap3.eof(); s.trap3.next())
      graf.push_back({s.trap3.as_text("ofu"), s.trap3.as_text("ozu"), s.trap3.as_text("ozk"), s.trap3.as_text("kl_pew"),
                      "4", "m2"});
    dz_klu(k, static_cast<int>(id), s.t_kl);
    // When the table is not active opis stays empty, and the first check then reports each map
    // class as missing from the records.
    if (s.t_kl.active())
      for (s.t_kl.first(); !s.t_kl.eof(); s.t_kl.next())
        opis.push_back({s.t_kl.as_text("OFU"), s.t_kl.as_text("OZU"), s.t_kl.as_text("OZK"), s.t_kl.as_text("PEW_STR"),
                        s.t_kl.as_text("DZP"), s.t_kl.as_text("UOM")});
    const auto symbol = [](const klasa& c) { return klu_symbol(c.ofu, c.ozu, c.ozk); };
    // Looks in both directions, with at most one finding for each: all classes missing on a side
    // are joined into one list.
    if (o.l_kl) {
      std::vector<std::string> g, d;
      for (const auto& c : graf)
        if (!znajdz(opis, c)) g.push_back(symbol(c) + " " + pow_txt(k, c.pew, "4", "m2", true));
      if (!g.empty()) znalezisko(id, idd, "", lista(g), "Brak użytku w danych opisowych");
      for (const auto& c : opis)
        if (!znajdz(graf, c)) d.push_back(symbol(c) + " " + pow_txt(k, c.pew, c.dzp, c.uom, true));
      if (!d.empty()) znalezisko(id, idd, lista(d), "", "Brak użytku w rozliczeniu z danych graficznych");
    }
    if (o.pow_kl) {
      std::vector<std::string> g, d;
      for (const auto& c : graf) {
        const klasa* para = znajdz(opis, c);
        // A class without a partner belongs to the check above and is not an area difference.
        if (!para) continue;
        // The map area is formatted with the recorded entry's dzp, so both texts follow the same
        // precision.
        const std::string gt = pow_txt(k, c.pew, para->dzp, "m2", true);
        const std::string dt = pow_txt(k, para->pew, para->dzp, para->uom, true);
        // Compares the formatted texts, not the raw areas. In hectares, "0.1234" against "0.1200"
        // differs by about 34 square metres and is listed when prog is 30.
        if (std::abs(w_metrach(k, gt) - w_metrach(k, dt)) >= o.prog) {
          g.push_back(symbol(c) + " " + gt);
          d.push_back(symbol(c) + " " + dt);
        }
      }
      if (!g.empty()) znalezisko(id, idd, lista(d), lista(g), "Różnica pow. >= " + liczba_txt(o.prog, 0) + " m2");
    }
    // Only recorded classes are looked up, and each unknown one gets its own row.
    if (o.slow)
      for (const auto& c : opis)
        if (std::find(slownik.begin(), slownik.end(), klasa_slownika{c.ofu, c.ozu, c.ozk}) == slownik.end())
          znalezisko(id, idd, symbol(c), "", "Brak ozn. klasoużytku w słowniku");
  }
  // Leaves the table on its first row for whoever reads it next.
  s.trap.first();
  return w;
}

std::vector<klasa_slownika> slownik_klu_wczytaj(kit::db::rest_client* srv, int64_t main_user_id) {
  if (!srv) return {};
  kit::mem::table t;
  // The first request, with false, has priority; the record fetched with true is asked for only
  // when this one yields no classes.
  if (auto r = opc_srv_pobierz(*srv, rekord_slownika, false); r && r->id() > 0) json_do_mem(t, r->opc(), spec_slownika);
  auto out = z_tabeli(t);
  if (!out.empty()) return out;
  auto wspolny = opc_srv_pobierz(*srv, rekord_slownika, true);
  if (!wspolny || wspolny->id() <= 0) return out;
  json_do_mem(t, wspolny->opc(), spec_slownika);
  out = z_tabeli(t);
  // Stores the shared list under the user, so that the next load can find it in the first request.
  // An empty list is not stored.
  if (!out.empty()) slownik_klu_zapisz(srv, main_user_id, out);
  return out;
}

bool slownik_klu_zapisz(kit::db::rest_client* srv, int64_t main_user_id, const std::vector<klasa_slownika>& slownik) {
  if (!srv) return false;
  kit::mem::table t;
  // Called without a document, this gives the table its three columns before rows are appended.
  json_do_mem(t, std::nullopt, spec_slownika);
  for (const auto& c : slownik) {
    t.append();
    t.set("ofu", c.ofu);
    t.set("ozu", c.ozu);
    t.set("ozk", c.ozk);
    t.post();
  }
  const auto json = mem_do_json(t);
  rekord_dane r;
  r.set_typ(rekord_slownika);
  r.set_user(main_user_id);
  auto opc = r.opc_obiekt();
  const auto root = const_cast<kit::json::doc&>(json).root();
  // Copies each top-level member of the table's JSON into the record's option object, the form
  // slownik_klu_wczytaj reads back.
  for (size_t i = 0; i < root.size(); ++i) opc.set(root.name(i), root.value(i));
  return opc_srv_zapisz(*srv, r).has_value();
}

}  // namespace dira
