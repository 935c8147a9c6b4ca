/*
 * Gathers the operat identifiers of an object by following its JSON links through the Obj table,
 * and files a finished document through the shell's callbacks. operaty_txt parses Attr, tries the
 * survey point first and otherwise fills one list from the object and then from its first basis
 * document. The helpers add to that same list, so the order of the calls is the order of the
 * printed text.
 */
#include "model/operat_linki.h"

#include <algorithm>
#include <vector>

#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "model/nazwy_gml2021.h"
#include "model/rekordy.h"

namespace dira {
namespace {

std::optional<kit::json::doc> dokument(const kit::value& v) { return kit::json::doc::parse(var_txt(v)); }

/// The elements of a link member as GML ids.
std::vector<std::string> cele(kit::json::doc& links, std::string_view member) {
  std::vector<std::string> out;
  const auto lista = links.root().find(member);
  if (!lista) return out;
  for (size_t i = 0; i < lista->size(); ++i) out.push_back(kit::json::text_of(lista->at(i)));
  return out;
}

void dodaj(std::vector<std::string>& lista, std::string identyfikator) {
  if (!identyfikator.empty() && std::find(lista.begin(), lista.end(), identyfikator) == lista.end())
    lista.push_back(std::move(identyfikator));
}

/// The national-register identifiers of the operat objects named by the link member.
void operaty_z_linkow(kit::db::store& db, kit::json::doc& links, std::string_view member,
                      std::vector<std::string>& lista) {
  for (const auto& gml_id : cele(links, member)) {
    const auto operat = db.retrieve("Obj", "(gml_id=?)", {gml_id}, "id,Attr");
    if (!operat) continue;
    const auto attr = dokument((*operat)["Attr"]);
    dodaj(lista, json_txt("identyfikatorOperatuWgPZGIK", attr ? &*attr : nullptr));
  }
}

// Matches the object's idPunktu with the Numer of a Punkty record and takes that record's Operat.
// An object without a number ends early, so no search is made for an empty one.
std::string operat_punktu(kit::db::store& db, const kit::json::doc& attr) {
  const std::string numer = json_txt("idPunktu", &attr);
  if (numer.empty()) return {};
  const auto punkt =
      db.retrieve("Obj", "(typ=?) and (jsonget(attr,\"Numer\")=?)", {std::string("Punkty"), numer}, "id,Attr");
  if (!punkt) return {};
  const auto a = dokument((*punkt)["Attr"]);
  return json_txt("Operat", a ? &*a : nullptr);
}

std::string polacz(const std::vector<std::string>& lista) {
  std::string out;
  for (const auto& s : lista) out += (out.empty() ? "" : ", ") + s;
  return out;
}

}  // namespace

std::string operaty_txt(const kontekst& k, const kit::db::record& obj, bool bez_punktu) {
  auto* db = k.Database;
  if (!db || obj.index_of("Attr") < 0) return {};
  const auto attr = dokument(obj["Attr"]);
  if (!attr) return {};
  // A non-empty operat of the point is returned alone; the object's own number and links are then
  // not read.
  if (!bez_punktu)
    if (std::string operat = operat_punktu(*db, *attr); !operat.empty()) return operat;

  const bool gml2021 = kodek(k).gml2021();
  std::vector<std::string> lista;
  if (gml2021) dodaj(lista, json_txt("numerOperatuTechnicznego", &*attr));
  auto links = obj.index_of("Links") >= 0 ? dokument(obj["Links"]) : std::nullopt;
  // Without readable links the list can still hold the object's own number, added above for a 2021
  // project.
  if (!links) return polacz(lista);
  if (gml2021) operaty_z_linkow(*db, *links, "operatTechniczny2", lista);

  // Only the first basis document is followed, and the operats come from its Links, so the query
  // asks for that column and not for Attr.
  const auto podstawa = cele(*links, nazwa_gml2021("podstawaPrawnaUtworzeniaWersjiObiektu", gml2021));
  if (!podstawa.empty()) {
    const auto dok = db->retrieve("Obj", "(gml_id=?)", {podstawa.front()}, "id,Links");
    if (dok)
      if (auto links_dok = dokument((*dok)["Links"]))
        operaty_z_linkow(*db, *links_dok, nazwa_gml2021("operatTechniczny", gml2021), lista);
  }
  return polacz(lista);
}

int64_t plik_do_operatu(const kontekst& k, std::string_view file, std::string_view proposed) {
  if (!k.uslugi) return 0;
  const auto& u = k.uslugi->operat;
  // These two callbacks are required; ostatni_sort and zaladuj_operat may be unset and are tested
  // where they are used.
  if (!u.dialog || !u.zapisz_plik) return 0;
  const auto opis = u.dialog(proposed);
  if (!opis) return 0;
  // A last sort of 40 gives 50; with no callback or no last value the file gets 10.
  const double sort = (u.ostatni_sort ? u.ostatni_sort().value_or(0) : 0) + 10;
  const int64_t id = u.zapisz_plik(file, plik_nazwa_popraw(opis->nazwa), opis->opis, sort, "");
  if (u.zaladuj_operat) u.zaladuj_operat(id);
  return id;
}

}  // namespace dira
