/*
 * Supplies the list of classes a user may choose from and puts the editor state into its starting
 * position for a new object or a changed class. The functions that set up an object work on a
 * record, hand it to init_obiekt, and adjust the state or the built rows afterwards. For new
 * premises start_obiekt also writes an address copy to the database and notes its GML id in
 * s.gml_id_adr, which is what anuluj_obiekt later uses to remove that row.
 */
#include "editor/nowy_obiekt.h"

#include <algorithm>
#include <set>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"
#include "model/archiwum.h"
#include "model/czlony_wlasne.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

bool zawiera(std::string_view s, std::string_view c) { return s.find(c) != std::string_view::npos; }

struct opis_wpis {
  std::string_view klasa, opis;
};

// Searched from the top by exact class name. The commas do not reliably separate entries, since
// some descriptions contain one themselves ("Osadnik, szambo", "Figura, krzyż"), so the text is
// meant to be used whole.
constexpr opis_wpis opisy[] = {
    {"OS_PunktOsnowyPoziomej",
     "Punkt podstawowej osnowy poziomej fundamentalnej, Punkt podstawowej osnowy poziomej bazowej, Punkt szczegółowej "
     "osnowy geodezyjnej poziomej"},
    {"OS_PunktOsnowyWysokosciowej",
     "Punkt osnowy podstawowej wysokościowej fundamentalnej, Punkt podstawowej osnowy wysokościowej bazowej, Punkt "
     "szczegółowej osnowy geodezyjnej wysokościowej"},
    {"OS_PunktOsnowyGrawimetrycznej",
     "Punkt osnowy grawimetrycznej fundamentalnej, Punkt osnowy grawimetrycznej bazowej"},
    {"OS_PunktOsnowyMagnetycznej", "Punkt osnowy magnetycznej fundamentalnej, Punkt osnowy magnetycznej bazowej"},
    {"PRG_Granica", "Granica państwa, Granica województwa, Granica powiatu, Granica gminy"},
    {"PRG_PunktGranicyPanstwa",
     "Punkt granicy państwa stabilizowany trwale, Punkt pośredni granicy państwa stabilizowany trwale"},
    {"EGB_JednostkaEwidencyjna", "Jednostka ewidencyjna"},
    {"EGB_ObrebEwidencyjny", "Obręb ewidencyjny"},
    {"EGB_DzialkaEwidencyjna", "Działka ewidencyjna"},
    {"EGB_PunktGraniczny", "Punkt graniczny"},
    {"EGB_KonturUzytkuGruntowego", "Kontur użytku gruntowego"},
    {"EGB_KonturKlasyfikacyjny", "Kontur klasyfikacyjny"},
    {"EGB_Budynek", "Budynek, Budynek (podziemny)"},
    {"EGB_BlokBudynku",
     "Kondygnacja nadziemna, Kondygnacja podziemna, Łącznik, Nawis, Przejazd przez budynek, Inny rodzaj bloku"},
    {"EGB_ObiektTrwaleZwiazanyZBudynkiem",
     "Taras, Weranda lub ganek, Wiatrołap, Schody, Podpora, Rampa, Wjazd do podziemia, Podjazd dla osób "
     "niepełnosprawnych"},
    {"GES_PrzewodWodociagowy", "Przewód wodociągowy"},
    {"GES_UrzadzeniaSiecWodociagowa", "Wodociągowe urządzenie techniczne, Hydrofornia"},
    {"GES_PrzewodKanalizacyjny", "Przewód kanalizacyjny"},
    {"GES_UrzadzeniaSiecKanalizacyjna",
     "Kanalizacyjne urządzenie techniczne, Studnia kanalizacyjna, Kratka ściekowa, Zasuwa lub zawór, Odwodnienie "
     "liniowe, Osadnik, szambo, Przydomowa oczyszczalnia ścieków, Przepompownia"},
    {"GES_PrzewodElektroenergetyczny",
     "Przewód elektroenergetyczny niskiego napięcia, Przewód elektroenergetyczny średniego napięcia, Przewód "
     "elektroenergetyczny wysokiego napięcia, Przewód elektroenergetyczny najwyższego napięcia"},
    {"GES_UrzadzeniaSiecElektroenergetyczna",
     "Elektroenergetyczne urządzenie techniczne, Szafa elektroenergetyczna lub kontener, Turbina wiatrowa, Latarnia, "
     "Maszt oświetleniowy, Stacja transformatorowa, Stacja ładowania pojazdów elektrycznych"},
    {"GES_PrzewodGazowy", "Przewód gazowy"},
    {"GES_UrzadzeniaSiecGazowa",
     "Gazowe urządzenie techniczne, Szafa gazowa lub kontener, Zasuwa lub zawór, Stacja gazowa, Zbiornik gazu"},
    {"GES_PrzewodCieplowniczy", "Przewód ciepłowniczy"},
    {"GES_UrzadzeniaSiecCieplownicza", "Ciepłownicze urządzenie techniczne, Zasuwa lub zawór"},
    {"GES_PrzewodTelekomunikacyjny", "Przewód telekomunikacyjny"},
    {"GES_UrzadzeniaSiecTelekomunikacyjna",
     "Telekomunikacyjne urządzenie techniczne, Szafa telekomunikacyjna lub kontener, Wieża telekomunikacyjna, Słupek "
     "telekomunikacyjny"},
    {"GES_PrzewodSpecjalny", "Przewód specjalny"},
    {"GES_UrzadzeniaTechniczneSieciSpecjalnej", "Urządzenie techniczne sieci specjalnej"},
    {"GES_PrzewodNiezidentyfikowany", "Przewód niezidentyfikowany"},
    {"GES_UrzadzenieNiezidentyfikowane", "Urządzenie techniczne sieci niezidentyfikowanej"},
    {"GES_UrzadzeniaTowarzyszczaceLiniowe", "Kanał technologiczny, Obudowa ochronna przewodu"},
    {"GES_InneUrzadzeniaTowarzyszace",
     "Komora podziemna, Właz do komory lub kanału, Słup przewodów napowietrznych, Słup trakcyjny, Podpora przewodów, "
     "Budowla podziemna - powierzchnia, Budowla podziemna, Komora podziemna"},
    {"GES_Rzedna", "Rzędna urządzenia technicznego, Rzędna przewodu"},
    {"OT_BudynekNiewykazanyWEGIB", "Budynek, Budynek w budowie, Budynek podziemny"},
    {"OT_BlokBudynku",
     "Blok - kondygnacja nadziemna, Blok - kondygnacja podziemna, Blok - łącznik, Blok - nawis, Blok - przejazd przez "
     "budynek, Inny rodzaj bloku"},
    {"OT_ObiektTrwaleZwiazanyZBudynkami",
     "Taras, Weranda lub ganek, Wiatrołap, Schody, Podpora związana z budynkiem, Rampa, Wjazd do podziemia, Podjazd "
     "dla niepełnosprawnych"},
    {"OT_Budowle",
     "Komin przemysłowy, Wieża ciśnień, Wieża szybu kopalnianego, Wieża widokowa, Zbiornik lub silos - powierzchnia, "
     "Zbiornik lub silos, Wieża przeciwpożarowa, Wiata, Śmietnik, Fontanna, Pomnik, Ruina zabytkowa, Figura, krzyż, "
     "Ściana oporowa, Podpora, Inna budowla, Chłodnia kominowa"},
    {"OT_Ogrodzenia", "Ogrodzenie trwałe, Brama, Furtka"},
    {"OT_Komunikacja",
     "Jezdnia, Krawężnik, Chodnik, Droga dla rowerów, Obszar utwardzony, Rów przydrożny, Schody w ciągu "
     "komunikacyjnym, Most, Przepust, Wiadukt, Estakada, Bariera ochronna, Ekran akustyczny, Tor, Peron, Rampa, Kolej "
     "linowa, Inny obiekt komunikacyjny"},
    {"OT_ZagospodarowanieTerenu",
     "Teren zalesiony, Zadrzewienie, zakrzewienie, Cmentarz, Trawnik, Drzewo liściaste, Drzewo iglaste, Inny obiekt "
     "zagospodarowania terenu"},
    {"OT_SportIRekreacja", "Basen odkryty, Plac sportowy, Plac gier i zabaw, Wyciąg narciarski, Inny obiekt sportowy"},
    {"OT_Wody",
     "Woda płynąca, Woda stojąca, Wał przeciwpowodziowy, Rów melioracyjny, Jaz, Śluza, Grobla, Zapora, Ostroga, Pomost "
     "lub molo, Inny obiekt związany z wodą"},
    {"OT_Skarpa", "Skarpa umocniona, Skarpa nieumocniona"},
    {"OT_Rzedna", "Pikieta sztuczna, Pikieta naturalna"},
    {"EGB_AdresNieruchomosci", "Adres nieruchomości"},
};

// The result is an object in any case: empty text, text that does not parse and JSON of another
// kind, such as an array, give a new empty object. Callers can therefore set members without
// checking.
kit::json::doc dokument(const kit::db::record& r, std::string_view kol) {
  if (auto d = kit::json::doc::parse(var_txt(r[kol])); d && d->root().type() == kit::json::kind::object)
    return std::move(*d);
  return kit::json::doc::object();
}

// Link members hold an array of GML ids, so a single target is wrapped in an array of one.
kit::json::doc jedna_tablica(std::string_view gml_id) {
  auto a = kit::json::doc::array();
  a.root().push_back_text(gml_id);
  return a;
}

/// The highest leading number after the last "." of the identifiers; 0 when none has one.
int najwyzszy_numer(const std::vector<std::string>& identyfikatory) {
  // Starting from 0 makes the first number 1 when there are no identifiers yet. With premises
  // numbered 1 and 4 the result is 4, so the caller goes on with 5 and the gap is not filled.
  int n = 0;
  for (const auto& i : identyfikatory) n = std::max(n, txt_int_wiodacy(id_dz_czesc(i, czesc_id::numer, false)));
  return n;
}

}  // namespace

// A closed table or one without the "obiekt" column gives an empty list. Without the "geometria"
// column the geometry filter is skipped and classes with a geometry stay in.
std::vector<std::string> klasy_do_wyboru(const kit::mem::table& txsd, bool bez_geometrii) {
  std::vector<std::string> out;
  if (!txsd.active()) return out;
  const int f_obiekt = txsd.find_field("obiekt"), f_geo = txsd.find_field("geometria");
  if (f_obiekt < 0) return out;
  std::set<std::string> widziane;
  for (int w = 0, n = txsd.record_count(); w < n; ++w) {
    const std::string k = kit::to_text(txsd.cell(w, f_obiekt));
    // The name is remembered before the filters run, so the first row decides for the whole class
    // and later rows cannot bring a rejected class back.
    if (!widziane.insert(k).second) continue;
    // "GES_Przewod" is compared whole, so classes such as "GES_PrzewodGazowy" remain, whereas the
    // auxiliary names below reject a class that merely contains one of them.
    if (!zawiera(k, "_") || k == "GES_Przewod") continue;
    bool pomocnicza = false;
    for (std::string_view z : {"ObiektBDO", "ObiektGES", "IIP", "Etykieta", "OgolnyObiekt", "EGB_Klasouzytek", "Type"})
      pomocnicza = pomocnicza || zawiera(k, z);
    if (pomocnicza) continue;
    // Here "geometria" is a column holding 1 for a class with geometry; czytaj_klase looks for a
    // row whose name is "geometria" instead.
    if (bez_geometrii && f_geo >= 0 && var_int(txsd.cell(w, f_geo)) == 1) continue;
    out.push_back(k);
  }
  return out;
}

std::string opis_klasy(std::string_view klasa) {
  for (const auto& o : opisy)
    if (o.klasa == klasa) return kit::fold_case(o.opis);
  return {};
}

void nowy_obiekt_bez_geometrii(const kontekst_edycji& k, stan_edytora& s, std::string_view klasa) {
  auto o = k.db.new_record("Obj");
  o["Typ"] = std::string(klasa);
  o["Visible"] = false;
  init_obiekt(k, s, std::move(o));
  // Set after init_obiekt so that these values stand whatever it puts into the state. With edit
  // false, anuluj_obiekt treats the object as new.
  s.edit = false;
  s.jest_geo_start = false;
}

// Expects s.o to hold the record prepared for the new object: its attributes are kept and
// extended, while its links are replaced by the ones collected here. An id that finds no row, or a
// row that is not "EGB_Budynek", leaves w.budynek false and the premises without link, number and
// address. For other classes id is not used.
start_obiektu start_obiekt(const kontekst_edycji& k, stan_edytora& s, std::string_view nowy_typ, int64_t id) {
  start_obiektu w;
  s.typ_ob_start = std::string(nowy_typ);
  auto attr = dokument(s.o, "Attr");
  auto links = kit::json::doc::object();
  if (nowy_typ == "EGB_LokalSamodzielny") {
    // Forgets an address copy noted for an earlier object, so that a later cancel cannot remove
    // that one.
    s.gml_id_adr.clear();
    if (const auto bud = k.db.retrieve("Obj", "id=?", {id}); bud && var_txt((*bud)["Typ"]) == "EGB_Budynek") {
      w.budynek = true;
      const std::string gml_bud = var_txt((*bud)["GML_Id"]);
      links.root().set(kodek_obj::schemat_2021().nazwa(czlon_rej::budynek_lokalu), jedna_tablica(gml_bud).root());

      std::vector<std::string> numery;
      // Finds the premises already linked to this building. The two parameters follow the order of
      // the placeholders: first the type, then the link pattern.
      for (const auto& r : obj_lista(&k.db, "(typ=?) and " + link_warunek(kodek_obj::schemat_2021().nazwa(czlon_rej::budynek_lokalu)),
                                     {std::string("EGB_LokalSamodzielny"), link_wzorzec(gml_bud)}, "id,attr"))
        numery.push_back(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_lokalu), wsk(kol_json(r, "Attr"))));
      const auto bud_attr = dokument(*bud, "Attr");
      // The new number is the building's identifier, a dot, the next number and "_LOK". For a
      // building identified as B with premises 1 and 2 this gives "B.3_LOK", and "B.1_LOK" when it
      // has none.
      json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::id_lokalu), &attr,
                 json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku), &bud_attr) + "." +
                     std::to_string(najwyzszy_numer(numery) + 1) + "_LOK");

      // The premises get their own copy of the first of the building's addresses still there.
      auto bud_links = dokument(*bud, "Links");
      for (const auto& adr : link_cele(&bud_links, kodek_obj::schemat_2021().nazwa(czlon_rej::adres_budynku))) {
        auto a = k.db.retrieve("Obj", "gml_id=?", {adr});
        // A link may point to an address that has been deleted; the next one is tried then.
        if (!a) continue;
        kontekst projekt;
        projekt.Database = &k.db;
        projekt.schemat = k.schemat;
        projekt.opcje = k.opcje;
        // The record was read from an existing row; clearing its id keeps the copy from carrying
        // that row's number.
        a->id = 0;
        const auto t = nowy_gml_id(projekt, *a);
        // A failure to get a GML id or to add the row ends the search instead of trying the next
        // address. The premises are then set up without an address, and as s.gml_id_adr is filled
        // only after a successful add, there is nothing to remove on cancel.
        if (t.gml_id.empty() || k.db.add("Obj", *a) <= 0) break;
        s.gml_id_adr = t.gml_id;
        w.adres = t.gml_id;
        links.root().set("adresLokalu", jedna_tablica(t.gml_id).root());
        break;
      }
    }
  }
  // The changes go into a copy that is moved into init_obiekt, because that call receives s as
  // well and s.o must not be half changed or moved from meanwhile.
  auto o = s.o;
  o["Attr"] = attr.write();
  o["Links"] = links.write();
  o["Typ"] = std::string(nowy_typ);
  init_obiekt(k, s, std::move(o));
  return w;
}

// Each pair names the row of the boundary point first and the survey point's attribute that fills
// it second. The list is built on the first call and lives until the program ends, so the
// reference may be kept.
const std::vector<wartosc_z_punktu>& punkt_na_graniczny() {
  static const std::vector<wartosc_z_punktu> p{
      {kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), std::string(czl::numer)},
      {kodek_obj::wspolna(czlon_rej::sposob_pozyskania), std::string(czl::spd)},
      {kodek_obj::wspolna(czlon_rej::spelnienie_warunkow), std::string(czl::isd)},
      {kodek_obj::schemat_2021().nazwa(czlon_rej::stabilizacja), std::string(czl::stb)},
      {kodek_obj::schemat_2021().nazwa(czlon_rej::ozn_w_materiale), std::string(czl::ozr)},
      {kodek_obj::wspolna(czlon_rej::numer_operatu), std::string(czl::operat)}};
  return p;
}

// The test is on the starting class in s.typ_ob_start, not on the class the record had just before
// this call. The values go into the rows in s.wiersze, which init_obiekt has to build first; the
// record's own attributes are not rewritten here.
std::vector<std::string> zmien_klase(const kontekst_edycji& k, stan_edytora& s, std::string_view klasa) {
  auto o = s.o;
  o["Typ"] = std::string(klasa);
  init_obiekt(k, s, std::move(o));
  std::vector<std::string> wypelnione;
  if (s.typ_ob_start != "Punkty" || klasa != "EGB_PunktGraniczny") return wypelnione;
  const auto attr = dokument(s.o, "Attr");
  for (const auto& p : punkt_na_graniczny()) {
    const auto w = std::find_if(s.wiersze.begin(), s.wiersze.end(), [&](const auto& r) { return r.nazwa == p.wiersz; });
    // A row that the new class does not have is passed over and is also missing from the returned
    // names.
    if (w == s.wiersze.end()) continue;
    w->wartosc = json_txt(p.atrybut, &attr);
    wypelnione.push_back(p.wiersz);
  }
  return wypelnione;
}

// A survey point turned into a boundary point gives "Zmiana: Punkty -> EGB_PunktGraniczny";
// switching back to "Punkty" restores the plain caption.
std::string tytul_po_zmianie(const stan_edytora& s) {
  const std::string typ = var_txt(s.o["Typ"]);
  return typ != s.typ_ob_start ? "Zmiana: " + s.typ_ob_start + " -> " + typ : "Edycja obiektu GML";
}

bool anuluj_obiekt(const kontekst_edycji& k, stan_edytora& s) {
  if (s.edit || s.gml_id_adr.empty()) return false;
  const auto id = k.db.one_field_value("Obj", "ID", "gml_id=?", {s.gml_id_adr});
  // Cleared before the removal, so a second call does nothing. False also comes back when the row
  // is already gone or the removal fails.
  s.gml_id_adr.clear();
  return id && k.db.remove("Obj", static_cast<int64_t>(var_float(*id)));
}

}  // namespace dira
