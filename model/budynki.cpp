/*
 * Fills in-memory tables with buildings, separate premises and their annexed rooms, and composes
 * address texts for them. An object's own values come from its JSON Attr; its Links lead by GML id
 * to addresses, parcels and register units, which are looked up one by one. Some attribute names
 * depend on whether the project follows the 2021 schema, so they are chosen through kodek(k) at
 * each reading. bud_wiersz and lok_wiersz append one row to a table the caller has laid out, while
 * dz_budynki, bud_lokale and lok_pom_przynalezne build the whole table. Unit names are taken from
 * linked addresses first and from the TERYT part of the identifier only where still empty.
 */
#include "model/budynki.h"

#include <algorithm>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "model/adresy.h"
#include "model/dzialki.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"

namespace dira {

namespace {

constexpr const char* crlf = "\r\n";

/// Distinct values in order, compared as whole texts.
struct lista {
  std::vector<std::string> items;
  void dodaj(const std::string& v, bool distinct = true) {
    // Empty values are dropped even when repeats are allowed, so txt does not produce doubled or
    // trailing separators.
    if (v.empty()) return;
    if (distinct && std::find(items.begin(), items.end(), v) != items.end()) return;
    items.push_back(v);
  }
  std::string txt(std::string_view sep) const {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : std::string(sep)) + i;
    return out;
  }
};

// These overloads turn an absent attribute into a null value, which keeps "not given" apart from 0
// or false in the table.
kit::value opt(const std::optional<int>& v) { return v ? kit::value(int64_t{*v}) : kit::value{}; }
kit::value opt(const std::optional<double>& v) { return v ? kit::value(*v) : kit::value{}; }
kit::value opt(const std::optional<bool>& v) { return v ? kit::value(*v) : kit::value{}; }
kit::value opt(const std::optional<kit::date_time>& v) { return v ? kit::value(*v) : kit::value{}; }

/// The address parts of an address object in the project's attribute names.
struct adres_bud {
  // czesci fills these members by position, so their order must match its initialiser list.
  std::string ulica, nr, nrl, kod, msc, nazwa, kraj, woj, pow, gmi;
};

adres_bud czesci(const kontekst& k, const kit::json::doc* a) {
  // Only street, premises number and town are named differently in the two schemas; the other
  // parts are read under one name.
  const bool g21 = kodek(k).gml2021();
  return {json_txt(g21 ? "nazwaUlicy" : "ulica", a), json_txt("numerPorzadkowy", a),
          json_txt(g21 ? "numerLokalu" : "nrLokalu", a), json_txt("kodPocztowy", a),
          json_txt(g21 ? "nazwaMiejscowosci" : "miejscowosc", a), json_txt("nazwaWlasna", a), json_txt("kraj", a),
          json_txt("wojewodztwo", a), json_txt("powiat", a), json_txt("gmina", a)};
}

// The first non-empty value wins, so with several addresses the unit names come from the earliest
// one that has them.
void jesli_puste(kit::mem::table& t, const char* field, const std::string& v) {
  if (t.as_text(field).empty() && !v.empty()) t.set(field, v);
}

/// Fills adr, ulc and nra (and the unit names still empty) from the address objects linked
/// under `link`; `rozne` drops repeated address lines. Returns the last address's premises number.
std::string adresy_wiersza(const kontekst& k, const kit::json::doc& links, std::string_view link, bool rozne,
                           kit::mem::table& t) {
  lista adresy, ulice, nry;
  std::string nrl;
  for (const auto& g : link_cele(&links, link)) {
    auto ad = obj_po_gml_id(k, g);
    // A link whose target is not found is passed over and does not stop the others.
    if (!ad) continue;
    auto aa = kol_json(*ad, "Attr");
    const auto c = czesci(k, wsk(aa));
    adresy.dodaj(adres_txt(k, c.ulica, c.nr, c.nrl, c.kod, c.msc, "", c.nazwa, c.kraj), rozne);
    jesli_puste(t, "wjd", c.woj);
    jesli_puste(t, "pwj", c.pow);
    jesli_puste(t, "gmi", c.gmi);
    jesli_puste(t, "msc", c.msc);
    // Streets and numbers are collected separately and without repeats, so they do not pair up:
    // Polna 3 and Leśna 3 give "Polna, Leśna" and "3". The full pairs are in adr.
    ulice.dodaj(c.ulica);
    nry.dodaj(c.nr);
    // Each address found overwrites this, so an empty number in the last one clears an earlier
    // number.
    nrl = c.nrl;
  }
  t.set("adr", adresy.txt(crlf));
  t.set("ulc", ulice.txt(", "));
  t.set("nra", nry.txt(", "));
  return nrl;
}

void teryt_jesli_puste(kit::mem::table& t, const std::string& id) {
  // The prefix length selects the unit: "146501_1.0001.5" is looked up as "14", "1465" and
  // "146501". A shorter identifier is used whole.
  if (t.as_text("wjd").empty()) t.set("wjd", teryt_nazwa(id.substr(0, std::min<size_t>(2, id.size()))));
  if (t.as_text("pwj").empty()) t.set("pwj", teryt_nazwa(id.substr(0, std::min<size_t>(4, id.size()))));
  if (t.as_text("gmi").empty()) t.set("gmi", teryt_nazwa(id.substr(0, std::min<size_t>(6, id.size()))));
}

}  // namespace

std::string adres_budynku_txt(const kontekst& k, const kit::json::doc* a) {
  const auto c = czesci(k, a);
  return adres_txt(k, c.ulica, c.nr, c.nrl, c.kod, c.msc, "", c.nazwa, c.kraj);
}

// The table must already have the building columns of def_tab_bud. The row stays open from append
// to the post at the end, and the helpers called in between write into that same row.
void bud_wiersz(const kontekst& k, const kit::db::record& obj, kit::mem::table& t, std::string_view nr_dz) {
  auto* db = k.Database;
  auto attr = kol_json(obj, "Attr");
  const auto* a = wsk(attr);
  t.append();
  t.set("id", obj.id);
  t.set("nr_dz", std::string(nr_dz));
  t.set("idb", json_txt("idBudynku", a));
  t.set("sts", int64_t{json_int("statusBudynku", a)});
  t.set("nkw", json_txt("numerKW", a));
  t.set("dok_wl", json_txt("dokumentWlasnosci", a));
  t.set("ekw", json_txt("numerElektronicznejKW", a));
  // The two register numbers are joined with the electronic one first; trimming removes the space
  // left over when one is missing.
  const std::string kw_bud = obetnij_spacje(json_txt("numerElektronicznejKW", a) + " " + json_txt("numerKW", a));
  t.set("kw_bud", kw_bud);
  // Provisional: when the building has no register number of its own, the parcels' numbers replace
  // this below.
  t.set("kw", kw_bud);
  t.set("fuz", json_txt("rodzajWgKST", a));
  struct liczba {
    const char *col, *member;
  };
  // By their 2015 names: a 2021 project keeps some under new ones (the 2015 schema spells the
  // non-separated premises' area short).
  for (auto [col, member] : {liczba{"pun", "lacznaPowUzytkLokaliNiewyodrebnionych"},
                             {"puw", "lacznaPowUzytkowaLokaliWyodrebnionych"},
                             {"peb", "powierzchniaUzytkowaBudynkuZObmiarow"},
                             {"pebp", "powierzchniaUzytkowaBudynkuWgProjektuBudowlanego"},
                             {"pez", "powZabudowy"},
                             {"wrt", "wartoscBudynku"}})
    t.set(col, opt(json_float(nazwa_gml2021(member, kodek(k).gml2021()), a)));
  t.set("ppb", opt(json_float(nazwa_gml2021("powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali", kodek(k).gml2021()), a)));
  // These members have one name in both schemas, so they are read without nazwa_gml2021.
  for (auto [col, member] : {liczba{"rpb", "rokZakonczeniaPrzebudowy"}, {"wbb", "wiekZakonczeniaBudowy"},
                             {"wpb", "wiekZakonczeniaPrzebudowy"}, {"zpb", "zakresPrzebudowy"},
                             {"pzr", "stopienPewnosciUstaleniaDatyPrzebudowy"}, {"ifs", "innaFunkcjaBudynku"},
                             {"lkn", "liczbaKondygnacjiNadziemnych"}, {"lkp", "liczbaKondygnacjiPodziemnych"},
                             {"lsl", "liczbaUjawnionychSamodzielnychLokali"}, {"scn", "materialScianZewn"},
                             {"rbb", "rokZakonczeniaBudowy"}, {"pzb", "stopienPewnosciUstaleniaDatyBudowy"},
                             {"sub", "stanUzytkowaniaBudynku"}, {"prb", "przyczynaRozbiorkiBudynku"},
                             {"lir", "lacznaLiczbaIzbWBudynku"}, {"llw", "liczbaMieszkanZPonad10izbami"}})
    t.set(col, opt(json_int_var(member, a)));
  // Column and attribute names are both built from the count: n = 3 puts "liczbaMieszkan3izbowych"
  // into "ll3". Dwellings with more than ten rooms are in llw above.
  for (int n = 1; n <= 10; ++n)
    t.set("ll" + std::to_string(n), opt(json_int_var("liczbaMieszkan" + std::to_string(n) + "izbowych", a)));
  t.set("dob", json_txt("dodatkoweInformacje", a));
  t.set("bgi", opt(json_bool_var("budynekGotowyNaSzybkiInternet", a)));
  t.set("czyWiata", opt(json_bool_var("czyWiata", a)));
  t.set("kob", json_txt("klasaWgPKOB", a));
  t.set("fsb", json_txt("glownaFunkcjaBudynku", a));
  t.set("rzn", json_txt("numerRejestruZabytkow", a));
  t.set("dwr", opt(json_data_var("dataWyceny", a)));
  t.set("dop", opt(json_data_var("dataOddaniaDoUzytkowaniaBudynku", a)));
  t.set("drp", opt(json_data_var("dataRozbiorkiBudynku", a)));

  auto links = kol_json(obj, "Links");
  // Without a project or links the row keeps only the building's own values, and the unit names
  // come from its identifier.
  if (links && db) {
    lista kw, numery;
    for (const auto& g : link_cele(&*links, kodek(k).nazwa(czlon_rej::dzialki_budynku))) {
      auto d = obj_po_gml_id(k, g, "id,attr");
      if (!d) continue;
      auto da = kol_json(*d, "Attr");
      // Parcels sharing one register number list it once. The order is the reverse of the
      // building's own: plain number first, then the electronic one.
      kw.dodaj(obetnij_spacje(json_txt("numerKW", wsk(da)) + " " + json_txt("numerElektronicznejKW", wsk(da))));
      // Repeats are kept here, so two linked parcels with the same identifier both appear.
      numery.dodaj(json_txt("idDzialki", wsk(da)), false);
    }
    t.set("nr_dz_zlink", numery.txt(", "));
    t.set("kw_dz", kw.txt(", "));
    if (kw_bud.empty()) t.set("kw", kw.txt(", "));
    const std::string jr = link_pierwszy(&*links, kodek(k).nazwa(czlon_rej::jr_budynku));
    if (!jr.empty()) {
      // The unit's GML id is stored even if the unit itself is not found; only its number in jrb
      // needs the object.
      t.set("gml_id_jr", jr);
      if (auto u = obj_po_gml_id(k, jr, "attr")) {
        auto ua = kol_json(*u, "Attr");
        t.set("jrb", json_txt("idJednostkiRejestrowej", wsk(ua)));
      }
    }
    // The returned premises number is ignored, as this row describes a building.
    adresy_wiersza(k, *links, "adresBudynku", true, t);
  }
  // Has to follow the addresses, whose names take precedence over those derived from idb.
  teryt_jesli_puste(t, t.as_text("idb"));
  t.post();
}

void dz_budynki(const kontekst& k, std::string_view parcel_gml_id, kit::mem::table& table,
                std::string_view nr_dz) {
  table.disable_controls();
  def_tab_bud(table);
  auto* db = k.Database;
  // An identifier under ten characters is not searched for. The fixed nine-letter text used
  // instead is itself too short to equal one that passes this test.
  const std::string key = parcel_gml_id.size() >= 10 ? std::string(parcel_gml_id) : std::string("aaabbbxxx");
  if (db)
    for (const auto& b :
         obj_po_linku(k, {"EGB_Budynek"}, {kodek(k).nazwa(czlon_rej::dzialki_budynku)}, key))
      bud_wiersz(k, b, table, nr_dz);
  // Reached without a project too, so the caller then gets a laid-out table without rows, and the
  // controls are enabled again.
  table.first();
  table.enable_controls();
}

void lok_wiersz(const kontekst& k, const kit::db::record& obj, kit::mem::table& t) {
  auto* db = k.Database;
  auto attr = kol_json(obj, "Attr");
  const auto* a = wsk(attr);
  t.append();
  t.set("id", obj.id);
  t.set("idl", json_txt("idLokalu", a));
  t.set("rodzaj", json_txt("rodzajLokalu", a));
  t.set("kw", json_txt("numerKW", a) + " " + json_txt("numerElektronicznejKW", a));
  // Areas and counts stay as the stored text here, unlike the numeric columns of a building.
  t.set("pow_uz", json_txt("powUzytkowaLokalu", a));
  t.set("dok_wl", json_txt("dokumentWlasnosci", a));
  t.set("l_pom", json_txt("liczbaPomieszczenPrzynaleznych", a));
  t.set("pow_pom", json_txt("powPomieszczenPrzynaleznychDoLokalu", a));
  t.set("kond", json_txt("nrKondygnacji", a));
  t.set("dod_inf", json_txt("dodatkoweInformacje", a));
  auto links = kol_json(obj, "Links");
  if (links && db) {
    if (auto u = obj_po_gml_id(k, link_pierwszy(&*links, "JRdlaLokalu"), "attr")) {
      auto ua = kol_json(*u, "Attr");
      t.set("jrl", json_txt("idJednostkiRejestrowej", wsk(ua)));
    }
    // The building is followed only for its identifier; the address comes from the premises' own
    // links.
    if (auto b = obj_po_gml_id(k, link_pierwszy(&*links, "budynekZWyodrebnionymLokalem"), "attr")) {
      auto ba = kol_json(*b, "Attr");
      t.set("idb", json_txt("idBudynku", wsk(ba)));
    }
    // Repeated address lines are kept for premises. The test leaves adr, ulc, nra and nrl unset
    // when there is no address link at all.
    if (links->root().find("adresLokalu")) t.set("nrl", adresy_wiersza(k, *links, "adresLokalu", false, t));
  }
  teryt_jesli_puste(t, t.as_text("idl"));
  t.post();
}

wynik_sql bud_lokale(const kontekst& k, kit::mem::table& table, std::string_view building_gml_id) {
  table.disable_controls();
  // ifnull matters because a null operand would make the whole concatenation or length null in
  // SQL.
  const std::string idl = "ifnull(jsonget(attr,'idLokalu'),'')";
  auto m = [](const char* member) { return std::string("ifnull(jsonget(attr,'") + member + "'),'')"; };
  // idl_sort pads the premises number so that text order follows numeric order. For
  // "146501_1.0001.5_BUD.3_LOK", 25 characters long, the tail from position 15 is "5_BUD.3_LOK"
  // and its dot becomes 34-25 = 9 zeros. With 12_LOK it becomes 8 zeros, so both keys are 19
  // characters long and 3 sorts before 12.
  std::string sql = "select id, typ, gml_id, " + idl + " as idl, replace(substr(" + idl +
                    ",15), '.', substr('000000000000000000', 1, 34-length(" + idl + "))) as idl_sort, trim(" +
                    m("numerKW") + " || ' ' || " + m("numerElektronicznejKW") + ") as kw, " + m("rodzajLokalu") +
                    " as rodzaj, " + m("powUzytkowaLokalu") + " as pow_uz, " + m("dokumentWlasnosci") + " as dok_wl, " +
                    m("liczbaPomieszczenPrzynaleznych") + " as l_pom, " + m("powPomieszczenPrzynaleznychDoLokalu") +
                    " as pow_pom, " + m("nrKondygnacji") + " as kond, " + m("dodatkoweInformacje") +
                    " as dod_inf, jsonget(links,'adresLokalu') as adr, jsonget(links,'JRdlaLokalu') as idjr "
                    "from obj where (typ=?)";
  kit::db::params p = {kit::value(std::string("EGB_LokalSamodzielny"))};
  // Without a building id the premises of the whole project are listed. The condition and its
  // parameter are added together so that the placeholders keep matching p.
  if (!building_gml_id.empty()) {
    sql += " and " + link_warunek("budynekZWyodrebnionymLokalem");
    p.push_back(kit::value(link_wzorzec(building_gml_id)));
  }
  sql += " order by idl_sort";
  const auto wynik = sql_do_mem_rest(k.Database, table, sql, {}, {}, p, "adr,idjr,dod_inf");
  if (!wynik) {
    // The early return has to enable the controls itself, or the table's views would stay frozen.
    table.enable_controls();
    return wynik;
  }
  // These columns cannot come from the query: they need the linked objects, so they are added to
  // the loaded table and filled row by row.
  table.add_field({"adres", kit::mem::ftype::text, 250});
  table.add_field({"jr", kit::mem::ftype::text, 70});
  table.add_field({"gml_id_jr", kit::mem::ftype::text, 100});
  for (table.first(); !table.eof(); table.next()) {
    std::string adres;
    // The query delivers the links as JSON text, which is parsed again here; anything but an array
    // leaves the address unset.
    auto adr = kit::json::doc::parse(table.as_text("adr"));
    if (adr && adr->root().type() == kit::json::kind::array)
      for (size_t i = 0; i < adr->root().size(); ++i)
        adres = dolacz_srednik(adres, adres_podmiotu(k, kit::json::text_of(adr->root().at(i)), "", nullptr));
    if (!adres.empty()) table.set("adres", adres);
    auto jr = kit::json::doc::parse(table.as_text("idjr"));
    // The register unit is shown only when it is unambiguous: no link or several leave jr and
    // gml_id_jr unset. Unlike in bud_wiersz, the GML id is also left out when the unit is not
    // found.
    if (jr && jr->root().type() == kit::json::kind::array && jr->root().size() == 1) {
      const std::string g = kit::json::text_of(jr->root().at(0));
      if (auto u = obj_po_gml_id(k, g, "id,attr")) {
        auto ua = kol_json(*u, "Attr");
        table.set("gml_id_jr", g);
        table.set("jr", json_txt("idJednostkiRejestrowej", wsk(ua)));
      }
    }
    table.post();
  }
  table.first();
  table.enable_controls();
  return wynik;
}

void lok_pom_przynalezne(const kontekst& k, int premises_id, kit::mem::table& table) {
  auto* client = k.Database;
  table.disable_controls();
  // Laid out before anything is read, so a missing project or premises gives an empty table and
  // not the previous rows.
  def_tab_pow(table);
  if (client) {
    if (auto r = client->retrieve("Obj", premises_id, "links")) {
      auto links = kol_json(*r, "Links");
      for (const auto& g : link_cele(wsk(links), "pomPrzynalezne")) {
        auto o = obj_po_gml_id(k, g);
        if (!o) continue;
        auto oa = kol_json(*o, "Attr");
        const auto* a = wsk(oa);
        const std::string rodzaj = json_txt("rodzajPomieszczeniaPrzynaleznego", a);
        const std::string pew = json_txt("powierzchniaPomieszczeniaPrzynaleznego", a);
        table.append();
        table.set("id", o->id);
        table.set("rodzaj", rodzaj);
        table.set("rodzaj_opis", pom_rodzaj_opis(rodzaj));
        // The area is kept twice: pew_str holds the text as stored, pew the number
        // txt_float_wiodacy takes from it.
        table.set("pew_str", pew);
        table.set("pew", txt_float_wiodacy(pew));
        table.set("dod", json_txt("dodatkoweInformacje", a));
        table.set("idb", json_txt("idBudynku", a));
        table.post();
      }
    }
  }
  table.first();
  table.enable_controls();
}

std::string adres_nier_txt(const kontekst& k, std::string_view gml_id) {
  auto* db = k.Database;
  if (!db) return {};
  const bool g21 = kodek(k).gml2021();
  // The address class itself depends on the schema, so an object of the other class is not found
  // and gives an empty text.
  auto r = obj_klasy_po_gml_id(k, g21 ? "EGB_AdresNieruchomosci" : "EGB_Adres", gml_id, "attr");
  if (!r) return {};
  auto attr = kol_json(*r, "Attr");
  const auto* a = wsk(attr);
  std::string text;
  if (g21)
    text = obetnij_spacje(json_txt("nazwaUlicy", a)) + " " + json_txt("numerPorzadkowy", a) + ", " +
           json_txt("nazwaMiejscowosci", a);
  else
    text = obetnij_spacje(json_txt("nazwaWlasna", a) + " " + json_txt("ulica", a)) + " " +
           json_txt("numerPorzadkowy", a) + ", " + json_txt("kodPocztowy", a) + " " + json_txt("miejscowosc", a);
  text = obetnij_spacje(text);
  // Without street and number the text starts with the comma: ", Kraków" becomes "Kraków". When
  // all parts are empty just "," is left, and the min keeps substr from throwing on a start beyond
  // the end.
  if (text.starts_with(",")) text = obetnij_spacje(text.substr(std::min<size_t>(2, text.size())));
  return text;
}

}  // namespace dira
