/*
 * Builds the one-line description of an Obj record from its class and its JSON attributes.
 * opis_obiektu parses the record and splits the work: parties go to opis_podmiotu, which may query
 * the database for the spouses of a marriage, and other classes go to opis_wedlug_klasy, which
 * needs only the attributes. Unreadable JSON travels on as a null pointer, and a class without a
 * branch gives an empty text.
 */
#include "model/opisy_obiektow.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/slowniki.h"

namespace dira {

namespace {

// Accepts only a JSON object: a text that parses to an array, a number or null counts as no
// document, so callers can look up members by name.
std::optional<kit::json::doc> dokument(const kit::db::record& r, std::string_view kol) {
  auto d = kit::json::doc::parse(var_txt(r[kol]));
  if (d && d->root().type() == kit::json::kind::object) return d;
  return std::nullopt;
}

/// The members joined by single blanks, a missing one as an empty text.
std::string polacz(const kit::json::doc* a, std::initializer_list<std::string_view> nazwy) {
  std::string out;
  // A flag rather than a test for an empty out, because the first member may itself be empty and
  // its blank must still follow. Each missing member keeps its blank: "Zawoja", "", "12", "" gives
  // "Zawoja  12 " with two blanks inside and one at the end.
  bool pierwszy = true;
  for (const auto n : nazwy) {
    if (!pierwszy) out += ' ';
    out += json_txt(n, a);
    pierwszy = false;
  }
  return out;
}

// The second given name brings its own blank, so the text begins "Jan Adam " with it and "Jan "
// without it. The blank before the second part of the surname is added even when that part is
// empty.
std::string osoba(const kit::json::doc* a) {
  const std::string drugie = json_txt("drugieImie", a);
  return json_txt("pierwszeImie", a) + " " + (drugie.empty() ? "" : drugie + " ") +
         json_txt("pierwszyCzlonNazwiska", a) + " " + json_txt("drugiCzlonNazwiska", a);
}

/// The first target of a link member, "" when there is none.
std::string pierwszy_cel(kit::json::doc* links, std::string_view nazwa) {
  if (!links) return {};
  const auto m = links->root().find(nazwa);
  if (!m) return {};
  // A link may be stored as an array or as a single value; of an array only the first element
  // counts, and an empty one gives "".
  if (m->type() == kit::json::kind::array) return m->size() > 0 ? kit::json::text_of(m->at(0)) : std::string();
  return kit::json::text_of(*m);
}

/// The name of the person a marriage's link points to; "" when the person is not in the project.
std::string osoba_z_linku(kit::db::store& db, const std::string& gml_id) {
  if (gml_id.empty()) return {};
  const auto r = db.retrieve("Obj", "(gml_id=?)", {gml_id}, "id,attr");
  if (!r) return {};
  const auto a = dokument(*r, "Attr");
  return osoba(a ? &*a : nullptr);
}

}  // namespace

// Uses `a` for persons and institutions and `l` only for a marriage, whose text comes from the two
// linked person records, not from its own attributes.
std::string opis_podmiotu(kit::db::store& db, const std::string& typ, const kit::json::doc* a, kit::json::doc* l) {
  if (typ == "EGB_OsobaFizyczna") return osoba(a);
  if (typ == "EGB_Instytucja" || typ == "EGB_PodmiotGrupowy") return json_txt("nazwaPelna", a);
  // This class is described by its own name; no attribute is read.
  if (typ == "EGB_WspolnotaGruntowa") return "EGB_WspolnotaGruntowa";
  if (typ != "EGB_Malzenstwo") return {};
  std::string out = osoba_z_linku(db, pierwszy_cel(l, "osobaFizyczna2"));
  // The separator is added only when the second spouse yields a text, so a marriage with one
  // person found does not end in "; ".
  if (const std::string druga = osoba_z_linku(db, pierwszy_cel(l, "osobaFizyczna3")); !druga.empty())
    out += "; " + druga;
  return out;
}

std::string opis_wedlug_klasy(std::string_view klasa, const kit::json::doc* a) {
  if (klasa == "EGB_PunktGraniczny") return json_txt("idPunktu", a);
  if (klasa == "EGB_Budynek") return json_txt("idBudynku", a);
  if (klasa == "EGB_LokalSamodzielny") return json_txt("idLokalu", a);
  // The stored value is a code of the room's kind, so it is turned into its description instead of
  // being printed as it stands.
  if (klasa == "EGB_PomieszczeniePrzynalezneDoLokalu")
    return pom_rodzaj_opis(json_txt("rodzajPomieszczeniaPrzynaleznego", a));
  if (klasa == "EGB_AdresNieruchomosci")
    return polacz(a, {"nazwaMiejscowosci", "nazwaUlicy", "numerPorzadkowy", "numerLokalu"});
  if (klasa == "EGB_AdresZameldowania" || klasa == "EGB_AdresStalegoPobytu")
    return polacz(a, {"kodPocztowy", "miejscowosc", "ulica", "numerPorzadkowy", "numerLokalu"});
  if (klasa == "EGB_Zmiana") return polacz(a, {"nrZmiany", "opisZmiany"});
  if (klasa == "EGB_Dokument")
    return polacz(a, {"tytul", "nazwaTworcyDokumentu", "sygnaturaDokumentu", "oznKancelaryjneDokumentu"});
  if (klasa == "EGB_OperatTechniczny") return polacz(a, {"identyfikatorOperatuWgPZGIK", "nazwaTworcy", "opisOperatu"});
  // Matched by prefix, so every class whose name begins this way, such as
  // EGB_JednostkaRejestrowaGruntow, shares this text.
  if (klasa.starts_with("EGB_JednostkaRejestrowa"))
    return json_txt("idJednostkiRejestrowej", a) + " gr. rej. " + json_txt("grupaRejestrowa", a);
  if (klasa == "EGB_ObrebEwidencyjny") return polacz(a, {"idObrebu", "nazwaWlasna"});
  if (klasa == "EGB_DzialkaEwidencyjna") return json_txt("idDzialki", a);
  if (klasa == "EGB_KonturKlasyfikacyjny") return json_txt("idKonturu", a);
  if (klasa == "EGB_KonturUzytkuGruntowego") return json_txt("idUzytku", a);
  if (klasa == "GES_Rzedna")
    return "rz.: " + json_txt("rzedna", a) + "; rz. góry: " + json_txt("rzednaGory", a) +
           "; rz. dołu: " + json_txt("rzednaDolu", a);
  return {};
}


// Keep this list in step with the branches of opis_podmiotu: a party class missing here would go
// to opis_wedlug_klasy, which has no branch for it, and get an empty description.
bool klasa_podmiotu(std::string_view typ) {
  static constexpr std::array<std::string_view, 5> klasy{"EGB_OsobaFizyczna", "EGB_Malzenstwo", "EGB_Instytucja",
                                                         "EGB_PodmiotGrupowy", "EGB_WspolnotaGruntowa"};
  return std::find(klasy.begin(), klasy.end(), typ) != klasy.end();
}

std::string opis_obiektu(kit::db::store& db, const kit::db::record& r) {
  const std::string typ = var_txt(r["Typ"]);
  const auto a = dokument(r, "Attr");
  if (klasa_podmiotu(typ)) {
    // Links are parsed only for parties. Both documents are locals that outlive the call, which
    // receives plain pointers to them.
    auto l = dokument(r, "Links");
    return opis_podmiotu(db, typ, a ? &*a : nullptr, l ? &*l : nullptr);
  }
  return opis_wedlug_klasy(typ, a ? &*a : nullptr);
}

}  // namespace dira
