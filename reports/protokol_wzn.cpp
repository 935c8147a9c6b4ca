/*
 * Builds the restoration protocol's two row sets, points and parties, and also reads and stores
 * its options and moves the old text list into its present form. A run first indexes the project's
 * objects in memory, then walks the point list into trap2 while noting the parcels met, and
 * finally walks those parcels to fill trap with their owners and holders. The points pass has to
 * come first, because the parties pass works only from what it found. The two tables, the parcel
 * numbers and the report's name reach the caller through the shared stan_raportu.
 */
#include "reports/protokol_wzn.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mem_json.h"
#include "common/sql_mem.h"
#include "kit/json/doc.h"
#include "model/czlony_wlasne.h"
#include "model/kody_punktow.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/udzialy.h"
#include "reports/opcje_wpisy.h"
#include "reports/protokol_ust.h"

namespace dira {

namespace {

using kit::mem::ftype;

// The same table object may come here again with the state of an earlier run, so it is closed and
// its filter, index and definitions are dropped before the new layout is set. A filter or index
// left over could hide or reorder the rows of the new report.
void nowa_tabela(kit::mem::table& t, std::vector<kit::mem::field_def> pola, std::vector<kit::mem::index_def> ix = {}) {
  t.close();
  t.set_filtered(false);
  t.set_filter("");
  t.set_index_name("");
  t.clear_definitions();
  t.define(std::move(pola), std::move(ix));
  t.create();
}

void tabela_punktow(kit::mem::table& t) {
  nowa_tabela(t, {{"id", ftype::autoinc},   {"ido", ftype::int64},    {"idp", ftype::text, 80},
                  {"ozr", ftype::text},     {"operat", ftype::memo},  {"gml_id", ftype::text, 100},
                  {"dzialki", ftype::memo}, {"idd", ftype::memo},     {"data", ftype::text, 20},
                  {"nr_szkicu", ftype::memo}, {"uwagi", ftype::memo}});
}

// The "sort" field is 50 wide, and przebieg_stron cuts the party's name to the same length. The
// two numbers have to change together.
void tabela_stron(kit::mem::table& t) {
  nowa_tabela(t,
              {{"id", ftype::autoinc},     {"ido", ftype::int64},  {"wlasc", ftype::memo}, {"dzialki", ftype::memo},
               {"punkty", ftype::memo},    {"punkty_operaty", ftype::memo}, {"idd", ftype::memo},
               {"kw", ftype::memo},        {"sort", ftype::text, 50}, {"nr_szkicu", ftype::memo}},
              {{"ido", "ido"}, {"sort", "sort"}});
}

/// The items of a ", " list.
bool ma_pozycje(std::string_view lista, std::string_view p) {
  // Compares whole items, so "12/1" is not found in "12/10, 12/11", where a plain substring search
  // would find it. After the last item b is the list's length and a becomes two more than that,
  // which ends the loop. An empty list counts as one empty item.
  size_t a = 0;
  while (a <= lista.size()) {
    size_t b = lista.find(", ", a);
    if (b == std::string_view::npos) b = lista.size();
    if (lista.substr(a, b - a) == p) return true;
    a = b + 2;
  }
  return false;
}

std::string polacz(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (const auto& x : v) out += (out.empty() ? "" : std::string(sep)) + x;
  return out;
}

// A linear search instead of a set, because the order of first appearance has to survive into the
// printed lists.
void dodaj_raz(std::vector<std::string>& v, const std::string& x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

/// The project's boundary points, parcels and survey points, each read once for the run.
struct obiekty_projektu {
  struct punkt {
    int64_t id = 0;
    std::string gml_id;
  };
  struct dzialka {
    int64_t id = 0;
    std::string gml_id, idd, kw, jrg2;
  };
  struct punkt_pomiarowy {
    std::string ozr, operat, uwagi;
  };
  std::unordered_map<std::string, punkt> punkty;                    ///< by idPunktu, the first of each
  // The values are indexes into `dzialki`, so that vector must keep its order once this map is
  // filled.
  std::unordered_map<std::string, std::vector<size_t>> dzialki_punktu;  ///< by the point's gml_id
  std::vector<dzialka> dzialki;                                     ///< in id order
  std::unordered_map<std::string, punkt_pomiarowy> pomiarowe;       ///< by "Numer", the first of each

  // Three passes over Obj, one a type, build the lookups that the run then uses without asking the
  // database for each point's parcels. Attributes that do not parse count as absent: such a parcel
  // is still kept, with empty texts, while a point or survey point without its identifier is left
  // out.
  explicit obiekty_projektu(const kontekst& k) {
    kit::db::store& db = *k.Database;
    const std::string n_idp = kodek(k).nazwa(czlon_rej::id_punktu);
    auto cp = db.fill_prepare("Obj", "typ=? order by id", {std::string("EGB_PunktGraniczny")}, "id,GML_Id,Attr");
    for (auto r = db.new_record("Obj"); cp.fill_one(r);) {
      const auto a = kit::json::doc::parse(var_txt(r["Attr"]));
      const std::string idp = json_txt(n_idp, a ? &*a : nullptr);
      // Reading in id order with try_emplace lets the lowest id win when two points share an
      // identifier. Empty identifiers are skipped, so an empty row of the point list can match
      // nothing.
      if (!idp.empty()) punkty.try_emplace(idp, punkt{r.id, var_txt(r["GML_Id"])});
    }
    const std::string n_pkt = kodek(k).nazwa(czlon_rej::punkty_granicy);
    const std::string n_jrg = kodek(k).nazwa(czlon_rej::jrg_dzialki);
    auto cd = db.fill_prepare("Obj", "typ=? order by id", {std::string("EGB_DzialkaEwidencyjna")}, "id,GML_Id,Attr,Links");
    for (auto r = db.new_record("Obj"); cd.fill_one(r);) {
      const auto a = kit::json::doc::parse(var_txt(r["Attr"]));
      const auto l = kit::json::doc::parse(var_txt(r["Links"]));
      const auto* at = a ? &*a : nullptr;
      dzialka d{r.id, var_txt(r["GML_Id"]), json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), at), {}, {}};
      d.kw = obetnij_spacje(json_txt(kodek(k).nazwa(czlon_rej::numer_ekw), at) + " " +
                            json_txt(kodek(k).nazwa(czlon_rej::numer_kw), at));
      d.jrg2 = l ? link_pierwszy(&*l, n_jrg) : std::string();
      // Each point once for its parcel, by its whole gml_id.
      std::set<std::string> byly;
      if (l)
        for (const auto& g : link_cele(&*l, n_pkt))
          if (byly.insert(g).second) dzialki_punktu[g].push_back(dzialki.size());
      dzialki.push_back(std::move(d));
    }
    auto cs = db.fill_prepare("Obj", "typ=? order by id", {std::string("Punkty")}, "id,Attr,TagStr");
    for (auto r = db.new_record("Obj"); cs.fill_one(r);) {
      const auto a = kit::json::doc::parse(var_txt(r["Attr"]));
      const std::string nr = json_txt(czl::numer, a ? &*a : nullptr);
      if (nr.empty()) continue;
      pomiarowe.try_emplace(nr, punkt_pomiarowy{json_txt(czl::ozr, a ? &*a : nullptr), json_txt(czl::operat, a ? &*a : nullptr),
                                                var_txt(r["TagStr"])});
    }
  }
  // Null means that no survey point has this number; ozr_punktu and operat_punktu both accept
  // that.
  const punkt_pomiarowy* pomiarowy(const std::string& nr) const {
    const auto p = pomiarowe.find(nr);
    return p == pomiarowe.end() ? nullptr : &p->second;
  }
};

/// A listed point found, as its trap2 row has it.
struct punkt_protokolu_wzn {
  std::string idp, operat;
  std::vector<size_t> dzialki;  ///< into obiekty_projektu::dzialki
};

// The steps run from weakest to strongest and a later one overwrites an earlier one. With an empty
// designation, a survey point marked "A7" and both ozr and ozr2 on, the identifier's number is set
// first and then replaced by "A7"; with ozr_id on as well, the number comes back and stands.
std::string ozr_punktu(const kontekst& k, const opcje_prot_wzn& o, const kit::json::doc* attr, const std::string& idp,
                       const obiekty_projektu::punkt_pomiarowy* sp) {
  std::string ozr = pkt_ozr(k, attr);
  const std::string nr = id_dz_czesc(idp, czesc_id::numer, false);
  if (o.ozr && ozr.empty()) ozr = nr;
  if (sp && o.ozr2 && !sp->ozr.empty()) ozr = sp->ozr;
  if (o.ozr_id) ozr = nr;
  return ozr;
}

// The point's own operat comes first. The option operat only fills a gap, while operat2 replaces a
// text already there, but never with an empty one, so a survey point without an operat leaves the
// point's text alone.
std::string operat_punktu(const kontekst& k, const opcje_prot_wzn& o, const kit::db::record& r,
                          const obiekty_projektu::punkt_pomiarowy* sp) {
  std::string op = operaty_txt(k, r, false);
  if (o.operat && op.empty() && sp) op = sp->operat;
  if (o.operat2 && sp && !sp->operat.empty()) op = sp->operat;
  return op;
}

/// The listed points of a parcel, each as `tekst` makes its line, that `juz` does not hold yet.
void dopisz_punkty(std::string& cel, std::set<std::string>& juz, const std::vector<std::string>& linie) {
  for (const auto& l : linie)
    if (juz.insert(l).second) cel += l + "\r\n";
}

// The lines already written for one party, kept apart for the two columns because their texts
// differ: a bare identifier in one, identifier and operat in the other.
struct strona {
  std::set<std::string> punkty, punkty_operaty;
};

}  // namespace

// ---------------------------------------------------------------- options

opcje_prot_wzn czytaj_opcje_prot_wzn(const magazyn_opcji& m, kit::date_time dzis) {
  opcje_prot_wzn o;
  o.operat = m.czytaj(opc::rap_wzn_pkt_operat);
  o.operat2 = m.czytaj(opc::rap_wzn_pkt_operat2);
  o.ozr = m.czytaj(opc::rap_wzn_pkt_ozr);
  o.ozr2 = m.czytaj(opc::rap_wzn_pkt_ozr2);
  o.ozr_id = m.czytaj(opc::rap_wzn_pkt_ozr_id);
  o.malz = m.czytaj(opc::rap_wzn_pkt_malz);
  o.ud = m.czytaj(opc::rap_wzn_pkt_ud);
  o.dz_obr = m.czytaj(opc::rap_wzn_pkt_dz_obr);
  o.naglowek = czytaj_naglowek_protokolu(m, dzis);
  return o;
}

std::string zapisz_opcje_prot_wzn(magazyn_opcji& m, const opcje_prot_wzn& o) {
  // The user's store is written first, and a failure there returns before the project's store is
  // touched. A failure in the second group leaves the first one's values stored.
  const auto u = m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::rap_prot_geodeta, o.naglowek.geodeta);
    m.ustaw(opc::geodeta_nr_upraw, o.naglowek.nr_upraw);
    m.ustaw(opc::rap_wzn_pkt_operat, o.operat);
    m.ustaw(opc::rap_wzn_pkt_operat2, o.operat2);
    m.ustaw(opc::rap_wzn_pkt_ozr, o.ozr);
    m.ustaw(opc::rap_wzn_pkt_ozr2, o.ozr2);
    m.ustaw(opc::rap_wzn_pkt_ozr_id, o.ozr_id);
    m.ustaw(opc::rap_wzn_pkt_malz, o.malz);
    m.ustaw(opc::rap_wzn_pkt_ud, o.ud);
    m.ustaw(opc::rap_wzn_pkt_dz_obr, o.dz_obr);
  });
  if (!u) return blad_zapisu_opcji(u);
  // The centre is not asked here: the project's stays as it is.
  const auto p = m.razem(miejsce_opcji::projekt, [&] {
    // A date below day 100 counts as not given and leaves the project's stored date unchanged.
    if (o.naglowek.data.days >= 100) m.ustaw(opc::rap_prot_data, o.naglowek.data);
    m.ustaw(opc::rap_prot_geodeta_projektu, o.naglowek.geodeta);
    m.ustaw(opc::geodeta_nr_upraw_projektu, o.naglowek.nr_upraw);
  });
  if (!p) return blad_zapisu_opcji(p);
  return {};
}

std::string zapisz_date_prot_wzn(magazyn_opcji& m, kit::date_time data) {
  const auto p = m.razem(miejsce_opcji::projekt, [&] { m.ustaw(opc::rap_prot_data, data); });
  return p ? std::string() : blad_zapisu_opcji(p);
}

// An existing list row ends the work at once, whatever it holds, so a second call cannot overwrite
// a list the user has since edited. False therefore means either nothing to move or a row that
// could not be added.
bool przenies_stara_liste_prot_wzn(kit::db::store& db, const magazyn_opcji& m) {
  if (db.retrieve("Opcje", "nazwa=?", {std::string(nazwa_listy_punktow_prot_wzn)}, "id")) return false;
  std::string stara = m.czytaj(opc::rap_wzn_pkt_id);
  if (stara.empty()) return false;
  kit::mem::table t;
  json_do_mem(t, std::nullopt, "idd,d,nr");
  // Every line a row, empty ones too, as the old list held them.
  while (true) {
    const size_t e = stara.find('\n');
    // When no line break is left, e is npos and substr takes the whole rest, so the last line
    // needs no break of its own. "A\r\nB" gives the rows A and B, and "A\n" gives A and one empty
    // row.
    std::string l = stara.substr(0, e);
    if (l.ends_with('\r')) l.pop_back();
    t.append();
    t.set("idd", l);
    t.post();
    if (e == std::string::npos) break;
    stara.erase(0, e + 1);
  }
  auto r = db.new_record("Opcje");
  r["Nazwa"] = std::string(nazwa_listy_punktow_prot_wzn);
  r["Opc"] = mem_do_json(t).write();
  return db.add("Opcje", r) > 0;
}

// ---------------------------------------------------------------- the run

namespace {

/// What the points pass found: the sketches and parcel numbers named, each once, the parcels met
/// (each once, in the order met) and the listed points with their parcels.
struct punkty_protokolu {
  std::vector<std::string> szkice, numery;
  std::vector<size_t> spotkane;
  std::vector<punkt_protokolu_wzn> znalezione;
  std::optional<kit::date_time> data_listy;
};

std::string numer_dzialki(const kontekst& k, czesc_id forma, const std::string& idd) {
  return id_dz_czesc(idd, forma, k.ar_map);
}

/// The points pass: the list's points that the project holds, a row of s.trap2 each, with the
/// parcels they lie on.
punkty_protokolu przebieg_punktow(const kontekst& k, const obiekty_projektu& p, const opcje_prot_wzn& o,
                                  czesc_id forma, stan_raportu& s) {
  punkty_protokolu out;
  for (const auto& wiersz : punkty_listy_protokolu(*k.Database, nazwa_listy_punktow_prot_wzn)) {
    // Dates and sketch numbers are taken before the point is looked up, so a row whose point is
    // not in the project still adds to both. Of several valid dates the last one stays.
    if (!wiersz.d.empty())
      if (const auto d = txt_data(wiersz.d); d.days > 0) out.data_listy = d;
    std::string nr_l = wiersz.nr;
    while (!nr_l.empty())
      if (const std::string x = obetnij_spacje(wytnij_token(nr_l, ',')); !x.empty()) dodaj_raz(out.szkice, x);
    const auto pk = p.punkty.find(wiersz.idd);
    if (pk == p.punkty.end()) continue;
    // The index keeps only id and gml_id, so the full record is read here for the attributes and
    // the operat. A record that cannot be read drops the point, just as an unknown identifier
    // does.
    const auto r = k.Database->retrieve("Obj", pk->second.id);
    if (!r) continue;
    punkt_protokolu_wzn z{wiersz.idd, {}, {}};
    std::vector<std::string> nry, idd;
    if (const auto dz = p.dzialki_punktu.find(pk->second.gml_id); dz != p.dzialki_punktu.end())
      for (const size_t i : dz->second) {
        const auto& d = p.dzialki[i];
        // The point's own list takes a number for each of its parcels, while the report-wide list
        // takes each number once. Two parcels numbered 12/3 in different precincts thus show twice
        // in the row and once in the heading when the precinct is not asked for.
        nry.push_back(numer_dzialki(k, forma, d.idd));
        dodaj_raz(out.numery, numer_dzialki(k, forma, d.idd));
        idd.push_back(d.idd);
        // `spotkane` and z.dzialki are filled together, so a parcel met is sure to have at least
        // one listed point when the parties pass looks for its lines.
        if (std::find(out.spotkane.begin(), out.spotkane.end(), i) == out.spotkane.end()) out.spotkane.push_back(i);
        z.dzialki.push_back(i);
      }
    const auto a = kit::json::doc::parse(var_txt((*r)["Attr"]));
    const auto* sp = p.pomiarowy(wiersz.idd);
    // Kept in z as well as in the row, because the parties pass prints the same operat beside the
    // identifier.
    z.operat = operat_punktu(k, o, *r, sp);
    s.trap2.append();
    s.trap2.set("ido", pk->second.id);
    s.trap2.set("idp", wiersz.idd);
    s.trap2.set("ozr", ozr_punktu(k, o, a ? &*a : nullptr, wiersz.idd, sp));
    s.trap2.set("operat", z.operat);
    s.trap2.set("gml_id", pk->second.gml_id);
    s.trap2.set("dzialki", polacz(nry, ", "));
    s.trap2.set("idd", polacz(idd, ", "));
    s.trap2.set("data", wiersz.d);
    s.trap2.set("nr_szkicu", wiersz.nr);
    s.trap2.set("uwagi", sp ? sp->uwagi : std::string());
    s.trap2.post();
    // z is moved from here, so its operat has to be in the row before this line.
    out.znalezione.push_back(std::move(z));
  }
  return out;
}

/// The owners and holders of parcel `d` into s.t_wl and s.t_wd, as the options ask for them.
void strony_dzialki(const kontekst& k, const opcje_prot_wzn& o, const obiekty_projektu::dzialka& d, stan_raportu& s) {
  // With malz on, the rows come from jr_strony, one a person; otherwise from jr_wl_wd, one a
  // share's subject. Both ways leave owners in t_wl and holders in t_wd, which is all that the
  // caller relies on.
  if (o.malz) {
    jr_strony(k, d.gml_id, d.jrg2, {.wlasciciele = true}, s.t_wl);
    jr_strony(k, d.gml_id, d.jrg2, {.wladajacy = true}, s.t_wd);
    return;
  }
  opcje_udzialow u;
  u.z_adresami = true;
  u.sufiks_linku = "G";
  u.wlasciciele = true;
  jr_wl_wd(k, d.jrg2, u, s.t_wl);
  // The same options serve both calls and only this flag changes, so the holders get the same
  // addresses and link suffix as the owners.
  u.wlasciciele = false;
  jr_wl_wd(k, d.jrg2, u, s.t_wd);
}

/// The parties pass: a row of s.trap for every party of the parcels met, in the project's order;
/// a party met again keeps its first description and gets the parcel and its points added.
void przebieg_stron(const kontekst& k, const obiekty_projektu& p, const opcje_prot_wzn& o, czesc_id forma,
                    const punkty_protokolu& pp, stan_raportu& s) {
  // The listed points of each parcel met, in the list's order (a point listed twice stays twice
  // here; a party's text takes it once).
  std::map<size_t, std::vector<std::string>> linie_pkt, linie_op;
  for (const auto& z : pp.znalezione)
    for (const size_t i : z.dzialki) {
      linie_pkt[i].push_back(z.idp);
      linie_op[i].push_back(z.idp + " / " + z.operat);
    }
  const std::string lista_szkicow = polacz(pp.szkice, ", ");
  std::vector<size_t> spotkane = pp.spotkane;
  // The indexes follow the parcels' id order, so sorting them puts the parcels in project order
  // instead of the order in which the list met them.
  std::sort(spotkane.begin(), spotkane.end());
  // Bookmarks lead back to a party's row when a later parcel brings the same subject. They are
  // taken while no index is active; the "sort" index is switched on only after this pass.
  std::map<int64_t, kit::mem::bookmark> wiersz_strony;
  std::map<int64_t, strona> juz;
  def_tab_wlasc(s.t_wl);
  def_tab_wlasc(s.t_wd);
  for (const size_t i : spotkane) {
    const auto& d = p.dzialki[i];
    // A parcel without a register unit has no parties to give, yet it stays in the points' rows
    // and in the list of parcel numbers.
    if (d.jrg2.empty()) continue;
    strony_dzialki(k, o, d, s);
    const std::string nr_d = numer_dzialki(k, forma, d.idd);
    // Owners go before holders, so a subject who is both on one parcel is described as an owner,
    // unless an earlier parcel already gave him a row.
    for (const bool wlasciciel : {true, false}) {
      kit::mem::table& t = wlasciciel ? s.t_wl : s.t_wd;
      for (t.first(); !t.eof(); t.next()) {
        const int64_t ido = t.as_int("id");
        strona& st = juz[ido];
        std::string pkt, pkt_op;
        // Done before the row is looked up, because a new and an existing row both need only the
        // lines this party does not have yet.
        dopisz_punkty(pkt, st.punkty, linie_pkt[i]);
        dopisz_punkty(pkt_op, st.punkty_operaty, linie_op[i]);
        if (const auto e = wiersz_strony.find(ido); e != wiersz_strony.end()) {
          s.trap.go_to(e->second);
          s.trap.edit();
          // One test guards both columns, so parcel and land-register entries are added in step. A
          // subject who comes up twice for one parcel, say as owner and as holder, adds neither a
          // second time.
          if (!ma_pozycje(s.trap.as_text("dzialki"), nr_d)) {
            s.trap.set("dzialki", s.trap.as_text("dzialki") + ", " + nr_d);
            s.trap.set("kw", s.trap.as_text("kw") + ", " + d.kw);
          }
          s.trap.set("punkty", s.trap.as_text("punkty") + pkt);
          s.trap.set("punkty_operaty", s.trap.as_text("punkty_operaty") + pkt_op);
          s.trap.post();
          continue;
        }
        std::string opis = t.as_text("nazwa");
        if (o.ud) {
          const std::string rp = t.as_text("rp");
          // The code of the right is read from a different dictionary for owners and for holders.
          // A share of 1/2 held by X becomes "1/2 [kind of right] X".
          opis = t.as_text("ud") + " [" + (wlasciciel ? rodzaj_prawa_opis(rp) : rodzaj_wladania_opis(rp)) + "] " + opis;
        }
        s.trap.append();
        s.trap.set("ido", ido);
        s.trap.set("wlasc", opis);
        s.trap.set("dzialki", nr_d);
        s.trap.set("kw", d.kw);
        s.trap.set("punkty", pkt);
        s.trap.set("punkty_operaty", pkt_op);
        s.trap.set("nr_szkicu", lista_szkicow);
        // Only a row started by an owner gets a sort key; one started by a holder keeps it empty.
        if (wlasciciel) s.trap.set("sort", t.as_text("nazwa").substr(0, 50));
        s.trap.post();
        wiersz_strony.emplace(ido, s.trap.get_bookmark());
      }
    }
  }
  // The points' texts end without the line break that joined the last one.
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    s.trap.edit();
    for (const char* kol : {"punkty", "punkty_operaty"}) {
      // The last break can go only now, since until the last parcel is done more lines may be
      // joined to the same text.
      std::string x = s.trap.as_text(kol);
      if (x.ends_with("\r\n")) x.resize(x.size() - 2);
      s.trap.set(kol, x);
    }
    s.trap.post();
  }
}

}  // namespace

wynik_prot_wzn protokol_wzn_pkt(const kontekst& k0, stan_raportu& s, const opcje_prot_wzn& o, const std::string& nr) {
  // A working copy, so that the link index added below serves this run and the caller's context
  // stays as it was.
  kontekst k = k0;
  // The run only reads: the shares of each parcel's unit come from one pass over the links.
  if (!k.linki && k.Database) k.linki = indeks_linkow_rejestru(*k.Database);
  wynik_prot_wzn w;
  s.nazwa_raportu = nazwa_prot_wzn;
  s.numery_dzialek.clear();
  s.rap_nr = nr;
  // Both tables are laid out before the database is checked, so even without one the caller gets
  // empty tables with the expected columns.
  tabela_punktow(s.trap2);
  tabela_stron(s.trap);
  const czesc_id forma = o.dz_obr ? czesc_id::obreb_i_numer : czesc_id::numer;
  if (!k.Database) {
    w.brak_wlascicieli = w.brak_punktow = true;
    return w;
  }
  const obiekty_projektu p(k);
  const punkty_protokolu pp = przebieg_punktow(k, p, o, forma, s);
  w.data_listy = pp.data_listy;
  s.numery_dzialek = polacz(pp.numery, ", ");
  przebieg_stron(k, p, o, forma, pp, s);
  // The order is set once all rows are complete, then both tables go back to their first row for
  // the reader.
  s.trap.set_index_name("sort");
  s.trap.first();
  s.trap2.first();
  w.brak_wlascicieli = s.trap.record_count() == 0;
  w.brak_punktow = s.trap2.record_count() == 0;
  return w;
}

}  // namespace dira
