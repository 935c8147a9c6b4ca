/*
 * Finds the objects a link row may point to and describes each in a short text. klasa_celu reduces
 * a schema type to a class name, and kandydaci_linku selects the rows of that class, widening two
 * general classes to fixed lists of types. The parsed documents serve only the description, so a
 * row with an unreadable one still stays in the list.
 */
#include "editor/cel_linku.h"

#include <algorithm>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/opisy_obiektow.h"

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

// Text that does not parse, or whose root is not an object, gives nullopt, which is passed on as a
// null pointer.
std::optional<kit::json::doc> dokument(const kit::db::record& r, std::string_view kol) {
  auto d = kit::json::doc::parse(var_txt(r[kol]));
  if (d && d->root().type() == kit::json::kind::object) return d;
  return std::nullopt;
}

}  // namespace

std::string klasa_celu(std::string_view typ) {
  // "ns:EGB_AdresPropertyType" loses its ending first and then everything up to the colon, leaving
  // "EGB_Adres".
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
    // Placeholders and parameters grow together: three types give "typ in (?,?,?)".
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
      k.opis = opis_wedlug_klasy(klasa, pa);
    }
    out.push_back(std::move(k));
  }
  return out;
}

}  // namespace dira
