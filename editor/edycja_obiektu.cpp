/*
 * Turns a stored row into the state an editor works on, and that state back into a row.
 * otworz_obiekt notes what the object was at opening, then init_obiekt derives the class, rows,
 * labels, geometry and angle from the record. Later edits live in those parts, while the record in
 * the state keeps the stored values. zloz_obiekt merges both into a copy, and validation and label
 * texts use that copy, so they see unsaved changes. Label updates compare the text derived from
 * the stored record with the text derived from the copy, so the record must not be overwritten
 * with edited values.
 */
#include "editor/edycja_obiektu.h"

#include <algorithm>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/memtable/table.h"
#include "model/kody_sieci.h"
#include "model/kontrola_gml.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// Degrees in one radian: multiplying turns the stored radians into degrees and dividing turns them
// back, so 1.5707963 becomes 90.
constexpr double stopnie_na_radiany = 57.29577951308232;

bool zawiera(std::string_view s, std::string_view czesc) { return s.find(czesc) != std::string_view::npos; }

/// The object has no attribute of its own, only its identity.
bool bez_atrybutow(const kit::db::record& o) {
  auto attr = kit::json::doc::parse(var_txt(o["Attr"]));
  // Text that does not parse, or whose root is not an object, counts as having no attributes.
  if (!attr || attr->root().type() != kit::json::kind::object) return true;
  auto root = attr->root();
  for (size_t i = 0; i < root.size(); ++i) {
    const auto n = root.name(i);
    if (n.empty()) continue;
    bool tozsamosc = false;
    for (std::string_view t : {"lokalnyId", "przestrzenNazw", "wersjaId", "startObiekt", "startWersjaObiekt"})
      tozsamosc = tozsamosc || n == t;
    // One name outside the five identity members settles it. The value is not looked at, so a
    // member with an empty value still counts as an attribute.
    if (!tozsamosc) return false;
  }
  return true;
}

/// The rows of the labels' derivation for a GESUT elevation (they name their owners).
std::optional<kit::mem::table> rzedne_dla(const kontekst_edycji& k, const kit::db::record& o) {
  // Other classes get no table, and the callers then pass a null pointer to the label rules.
  if (var_txt(o["Typ"]) != "GES_Rzedna") return std::nullopt;
  kit::mem::table t;
  tab_rzednych_ges(k.db, t);
  return t;
}

}  // namespace

stan_edytora otworz_obiekt(const kontekst_edycji& k, int64_t id, bool edit) {
  stan_edytora s;
  s.edit = edit;
  auto o = k.db.new_record("Obj");
  if (edit) {
    if (auto r = k.db.retrieve("Obj", "id=?", {id})) o = std::move(*r);
    // The values at opening have to be read here, before init_obiekt takes the record out of o.
    s.typ_ob_start = var_txt(o["Typ"]);
    s.nowy_ob_bez_attr = bez_atrybutow(o);
    if (s.typ_ob_start == "EGB_DzialkaEwidencyjna") {
      const auto attr = kit::json::doc::parse(var_txt(o["Attr"]));
      s.iddzialki_old = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), attr ? &*attr : nullptr);
    }
  }
  init_obiekt(k, s, std::move(o));
  // Known only now, because init_obiekt has just read the class.
  s.jest_geo_start = s.klasa.jest_geo;
  return s;
}

// The order matters: the record goes in first, the class is read from its Typ, and the rows need
// both. The fields that describe the opening are left alone, so after a class change the old class
// can still be compared with the new one.
void init_obiekt(const kontekst_edycji& k, stan_edytora& s, kit::db::record o) {
  s.o = std::move(o);
  s.klasa = czytaj_klase(k.txsd, var_txt(s.o["Typ"]));
  s.wiersze = wiersze_obiektu(s.klasa, s.o);
  s.etykiety = wczytaj_etykiety(k.db, var_txt(s.o["GML_Id"]));
  s.geometria = czytaj_geometrie(s.o);
  // Cleared first because this also runs on a state already in use, where an angle from an earlier
  // point geometry would otherwise remain. A point's angle is shown with three decimals: 0.5
  // radians becomes 28.648 degrees.
  s.kat_stopnie.reset();
  if (!s.geometria.elementy.empty() && s.geometria.elementy.front().typ == element_punkt)
    s.kat_stopnie = zaokraglij(var_float(s.o["Angle"]) * stopnie_na_radiany, 3);
  // A new, empty parcel starts with the area precision code "1".
  const bool pusty = std::all_of(s.wiersze.begin(), s.wiersze.end(), [](const auto& w) { return w.wartosc.empty(); });
  // One filled row is enough to keep the default away, so values already entered or stored are not
  // mixed with it.
  if (pusty && var_txt(s.o["Typ"]) == "EGB_DzialkaEwidencyjna")
    for (auto& w : s.wiersze)
      if (w.nazwa == kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola)) {
        w.wartosc = "1";
        break;
      }
}

kit::db::record zloz_obiekt(const kontekst_edycji& k, const stan_edytora& s) { return zloz_obiekt(k, s, s.o); }

kit::db::record zloz_obiekt(const kontekst_edycji&, const stan_edytora& s, kit::db::record o) {
  // A record without a definition is handed back as it came, before any field is set.
  if (!o.def) return o;
  o["Typ"] = s.klasa.klasa;
  // After a class change only what the rows of the new class carry is kept: members of the
  // old class (a link to a premises' address, a survey point's codes) would not fit it.
  kit::db::record poprzedni = s.o;
  // After a class change the stored record may already carry the new Typ, so the class at opening
  // is put back into the copy. The documents and the code comparison below then see the object as
  // it was.
  if (!s.typ_ob_start.empty()) poprzedni["Typ"] = s.typ_ob_start;
  const auto d = zbuduj_dokumenty(s.klasa, s.wiersze, poprzedni, tozsamosc(o));
  o["Attr"] = d.attr;
  o["Links"] = d.links;
  if (s.klasa.jest_geo) zapisz_geometrie(s.geometria, o);
  // Back to radians, the unit of the row. Without a panel angle the row keeps the Angle it has.
  if (s.kat_stopnie) o["Angle"] = *s.kat_stopnie / stopnie_na_radiany;
  o["Style"] = int64_t{0};
  o["Visible"] = s.klasa.jest_geo;
  o["Redakcja"] = kit::value{};
  // The code the object has stays unless what it is made of changed (the class, or an attribute
  // the code is read from): a 2015 project's parcel keeps "EGBD03", which the table would
  // make "EGDE".
  kod_obj_ustal(poprzedni);
  // The present code is set aside before kod_obj_ustal overwrites it. Both the earlier and the
  // edited object then have their codes derived in the same way: if both give "EGDE", nothing
  // relevant changed and a stored "EGBD03" is put back. New objects and empty codes take the
  // derived one.
  const kit::value kod = o["Kod"];
  kod_obj_ustal(o);
  if (s.edit && !var_txt(kod).empty() && var_txt(poprzedni["Kod"]) == var_txt(o["Kod"])) o["Kod"] = kod;
  return o;
}

std::vector<std::string> waliduj_ob(const kontekst_edycji& k, const stan_edytora& s) {
  std::vector<std::string> out;
  const auto& t = s.klasa.typ_geo;
  if (!t.empty()) {
    if (s.geometria.elementy.empty()) {
      out.push_back("Brak geometrii obiektu");
    } else {
      // The first element alone decides the kind; enclaves and further parts are not compared with
      // the schema.
      const int r = s.geometria.elementy.front().typ;
      const std::string wymagana = "Geometria obiektu nie jest zgodna z wymaganą (wymagany ";
      if (zawiera(t, "Surface") && r != element_poligon) out.push_back(wymagana + "obiekt zamknięty)");
      if (zawiera(t, "Curve") && r != element_linia) out.push_back(wymagana + "obiekt otwarty)");
      if (zawiera(t, "Point") && r != element_punkt) out.push_back(wymagana + "punkt)");
    }
  }
  std::string komunikaty;
  sprawdz_obj_xsd(k.txsd, zloz_obiekt(k, s), komunikaty, nullptr);
  // The findings come as one text separated by bars. The loop ends because each cut shortens that
  // text, and empty pieces are dropped.
  while (!komunikaty.empty()) {
    std::string m = wytnij_token_txt(komunikaty, "|");
    if (!m.empty()) out.push_back(std::move(m));
  }
  return out;
}

bool zmien_etykiety(const kontekst_edycji& k, stan_edytora& s) {
  // Cleared before the comparison, so the request counts as handled even when no label changes.
  s.do_zmien_etykiety = false;
  const auto nowy_obiekt = zloz_obiekt(k, s);
  auto rzedne = rzedne_dla(k, nowy_obiekt);
  const auto nowa = wylicz_etykiete(k.etykiety, nowy_obiekt, rzedne ? &*rzedne : nullptr);
  const auto stara = wylicz_etykiete(k.etykiety, s.o, rzedne ? &*rzedne : nullptr);
  // The old text comes from the stored record and the new one from the edited state. The flag
  // below is raised here but not lowered, so an earlier label change is not forgotten.
  if (zmien_etykiety(s.etykiety, stara.tekst, nowa.tekst) == 0) return false;
  s.zmiana_ety = true;
  return true;
}

etykieta_edycji domyslna_etykieta(const kontekst_edycji& k, const stan_edytora& s) {
  etykieta_edycji e;
  // The place is taken on the object as stored, as the labels page's map shows it.
  const auto p = domyslne_polozenie(s.o);
  e.align = p.align;
  e.angle = p.angle;
  e.x = p.x;
  e.y = p.y;
  // Unlike the place, the text, height and colour come from the edited state, so unsaved
  // attributes already show in the label.
  const auto o = zloz_obiekt(k, s);
  auto rzedne = rzedne_dla(k, o);
  const auto w = wylicz_etykiete(k.etykiety, o, rzedne ? &*rzedne : nullptr);
  e.etykieta = w.tekst;
  e.size = w.size;
  e.kolor = w.kolor;
  return e;
}

bool dodaj_domyslna_etykiete(const kontekst_edycji& k, stan_edytora& s) {
  auto e = domyslna_etykieta(k, s);
  if (e.etykieta.empty()) return false;
  s.zmiana_ety = true;
  if (!e.x) return false;
  // Decremented before use: from 0 the first added label gets -1 and the next -2.
  e.id = --s.dod_etyk_licznik;
  s.etykiety.push_back(std::move(e));
  return true;
}

std::string brak_schematu(const kontekst_edycji& k, const stan_edytora& s) {
  const std::string typ = var_txt(s.o["Typ"]);
  const std::string rodzina = przed_znakiem(typ, '_');
  if (rodzina != "EGB" && rodzina != "GES" && rodzina != "BDZ" && rodzina != "OT") return {};
  // Members read for the class prove that the schema knows it. The schema table is looked at only
  // afterwards, to choose between the two messages.
  if (!s.klasa.czlonki.empty()) return {};
  if (!k.txsd.active() || k.txsd.record_count() == 0) return msg_brak_schematow;
  return "Schemat GML wczytany dla tego projektu nie zna klasy \"" + typ +
         "\" - atrybutów obiektu nie można sprawdzić, więc nie można go zapisać.";
}

bool pytaj_o_zmiane_klasy(const stan_edytora& s) {
  // The record must already hold the newly chosen class when this is called, since it is compared
  // with the class at opening.
  if (!s.edit || s.nowy_ob_bez_attr || s.typ_ob_start == var_txt(s.o["Typ"])) return false;
  const std::string rodzina = przed_znakiem(s.typ_ob_start, '_');
  return rodzina == "EGB" || rodzina == "GES" || rodzina == "OT";
}

}  // namespace dira
