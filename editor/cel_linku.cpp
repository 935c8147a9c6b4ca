#include "editor/cel_linku.h"

#include <algorithm>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/slowniki.h"

namespace dira {

namespace {

using lista = std::vector<std::string_view>;

const lista podmioty{"EGB_Podmiot",    "EGB_OsobaFizyczna",  "EGB_Malzenstwo",
                     "EGB_Instytucja", "EGB_PodmiotGrupowy", "EGB_WspolnotaGruntowa"};
const lista jednostki{"EGB_JednostkaRejestrowa",
                      "EGB_JednostkaRejestrowaGruntow",
                      "EGB_JednostkaRejestrowaBudynkow",
                      "EGB_JednostkaRejestrowaLokali",
                      "EGB_PodmiotGrupowy",
                      "EGB_WspolnotaGruntowa"};

std::optional<kit::json::doc> dokument(const kit::db::record& r, std::string_view kol) {
  auto d = kit::json::doc::parse(var_txt(r[kol]));
  if (d && d->root().type() == kit::json::kind::object) return d;
  return std::nullopt;
}

/// The members joined by single blanks, a missing one as an empty text.
std::string polacz(const kit::json::doc* a, std::initializer_list<std::string_view> nazwy) {
  std::string out;
  bool pierwszy = true;
  for (const auto n : nazwy) {
    if (!pierwszy) out += ' ';
    out += json_txt(n, a);
    pierwszy = false;
  }
  return out;
}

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

std::string opis_podmiotu(kit::db::store& db, const std::string& typ, const kit::json::doc* a, kit::json::doc* l) {
  if (typ == "EGB_OsobaFizyczna") return osoba(a);
  if (typ == "EGB_Instytucja" || typ == "EGB_PodmiotGrupowy") return json_txt("nazwaPelna", a);
  if (typ == "EGB_WspolnotaGruntowa") return "EGB_WspolnotaGruntowa";
  if (typ != "EGB_Malzenstwo") return {};
  std::string out = osoba_z_linku(db, pierwszy_cel(l, "osobaFizyczna2"));
  if (const std::string druga = osoba_z_linku(db, pierwszy_cel(l, "osobaFizyczna3")); !druga.empty())
    out += "; " + druga;
  return out;
}

std::string opis(std::string_view klasa, const kit::json::doc* a) {
  if (klasa == "EGB_PunktGraniczny") return json_txt("idPunktu", a);
  if (klasa == "EGB_Budynek") return json_txt("idBudynku", a);
  if (klasa == "EGB_LokalSamodzielny") return json_txt("idLokalu", a);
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
  if (klasa.starts_with("EGB_JednostkaRejestrowa"))
    return json_txt("idJednostkiRejestrowej", a) + " gr. rej. " + json_txt("grupaRejestrowa", a);
  if (klasa == "EGB_ObrebEwidencyjny") return polacz(a, {"idObrebu", "nazwaWlasna"});
  if (klasa == "EGB_DzialkaEwidencyjna") return json_txt("idDzialki", a);
  if (klasa == "GES_Rzedna")
    return "rz.: " + json_txt("rzedna", a) + "; rz. góry: " + json_txt("rzednaGory", a) +
           "; rz. dołu: " + json_txt("rzednaDolu", a);
  return {};
}

}  // namespace

std::string klasa_celu(std::string_view typ) {
  const auto p = typ.find("PropertyType");
  std::string k(p == std::string_view::npos ? typ : typ.substr(0, p));
  if (const auto d = k.find(':'); d != std::string::npos) k.erase(0, d + 1);
  return k;
}

std::vector<kandydat_linku> kandydaci_linku(kit::db::store& db, std::string_view klasa) {
  const lista* klasy = klasa == "EGB_Podmiot" ? &podmioty : klasa == "EGB_JednostkaRejestrowa" ? &jednostki : nullptr;
  std::string warunek;
  kit::db::params p;
  if (klasy) {
    warunek = "typ in (";
    for (size_t i = 0; i < klasy->size(); ++i) {
      warunek += i ? ",?" : "?";
      p.push_back(std::string((*klasy)[i]));
    }
    warunek += ") order by id";
  } else {
    warunek = "(typ=?) order by id";
    p.push_back(std::string(klasa));
  }
  std::vector<kandydat_linku> out;
  auto c = db.fill_prepare("Obj", warunek, p, "id,typ,gml_id,attr,links");
  kit::db::record r;
  while (c.fill_one(r)) {
    kandydat_linku k{r.id, var_txt(r["Typ"]), var_txt(r["GML_Id"]), {}};
    const auto a = dokument(r, "Attr");
    const auto* pa = a ? &*a : nullptr;
    if (klasa == "EGB_Podmiot") {
      auto l = dokument(r, "Links");
      k.opis = opis_podmiotu(db, k.typ, pa, l ? &*l : nullptr);
    } else {
      // Every candidate is described by the rule of the link's class.
      k.opis = opis(klasa, pa);
    }
    out.push_back(std::move(k));
  }
  return out;
}

}  // namespace dira
