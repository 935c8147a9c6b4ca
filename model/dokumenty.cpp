/*
 * Turns links into table rows: an object's Links name a first basis object, whose own links name
 * documents and surveys, and each of those is looked up by GML_Id and copied in. ob_dokumenty does
 * this for the object, adds the surveys linked to it directly, then repeats the basis step for the
 * registration unit. The steps share one table, and its id column decides what is already there,
 * so the first path to reach a document sets its data_akc and opis_zm. A link whose target is not
 * found is passed over.
 */
#include "model/dokumenty.h"

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// A day count of 100 or less is taken as no date, and the column stays unset.
void data_kol(kit::mem::table& t, const char* field, const std::string& text) {
  const auto d = txt_data_iso(text);
  if (d.days > 100) t.set(field, kit::value(d));
}

void dodaj(const kontekst& k, kit::mem::table& t, const std::string& gml_id, bool operat, const std::string& data_akc,
           const std::string& opis_zm) {
  auto r = obj_po_gml_id(k, gml_id);
  if (!r) return;
  if (t.locate("id", {kit::value(r->id)})) return;
  auto attr = kol_json(*r, "Attr");
  const auto* a = wsk(attr);
  t.append();
  t.set("id", r->id);
  t.set("operat", operat);
  if (operat) {
    t.set("NSR", json_txt("nazwaTworcy", a));
    t.set("OPD", json_txt("opisOperatu", a));
    t.set("KDK", int64_t{99});
    data_kol(t, "DPO", json_txt("dataPrzyjeciaDoPZGIK", a));
    data_kol(t, "DSO", json_txt("dataSporzadzenia", a));
    t.set("IDO", json_txt("identyfikatorOperatuWgPZGIK", a));
  } else {
    t.set("tytul", json_txt("tytul", a));
    t.set("NSR", json_txt("nazwaTworcyDokumentu", a));
    const std::string opd = json_txt("opisDokumentu", a);
    // A description that is itself an XML text is kept out; OPD then stays unset.
    if (!opd.starts_with("<?xml")) t.set("OPD", opd);
    t.set("KDK", int64_t{txt_int_wiodacy(json_txt("rodzajDokumentu", a))});
    t.set("SYG", json_txt("sygnaturaDokumentu", a));
    data_kol(t, "DTD", json_txt("dataDokumentu", a));
    t.set("IDM", json_txt("oznKancelaryjneDokumentu", a));
  }
  t.set("data_akc", data_akc);
  t.set("opis_zm", opis_zm);
  t.post();
}

/// The documents and surveys of the first basis object named by the links.
void podstawa(const kontekst& k, kit::mem::table& t, const kit::json::doc* links) {
  const std::string basis = link_pierwszy(links, nazwa_gml2021("podstawaPrawnaUtworzeniaWersjiObiektu", kodek(k).gml2021()));
  if (basis.empty()) return;
  auto b = obj_po_gml_id(k, basis, "id,attr,links");
  if (!b) return;
  auto bl = kol_json(*b, "Links");
  if (!bl) return;
  auto ba = kol_json(*b, "Attr");
  // Both values belong to the basis object, so each row added from it carries the same pair.
  const std::string akc = json_txt("dataAkceptacjiZmiany", wsk(ba)), opis = json_txt("opisZmiany", wsk(ba));
  for (const auto& g : link_cele(&*bl, "dokument1")) dodaj(k, t, g, false, akc, opis);
  for (const auto& g : link_cele(&*bl, nazwa_gml2021("operatTechniczny", kodek(k).gml2021()))) dodaj(k, t, g, true, akc, opis);
}

}  // namespace

void ob_dokumenty(const kontekst& k, int id, std::string_view jr_gml_id, kit::mem::table& table) {
  def_tab_dok(table);
  auto* db = k.Database;
  if (!db) return;
  table.disable_controls();
  if (id >= 1) {
    if (auto r = db->retrieve("Obj", id, "id,links")) {
      auto links = kol_json(*r, "Links");
      podstawa(k, table, wsk(links));
      // No basis object stands behind these links, hence the two empty texts. Running after
      // podstawa lets a survey found there keep its filled columns.
      for (const auto& g : link_cele(wsk(links), "operatTechniczny2")) dodaj(k, table, g, true, "", "");
    }
  }
  // This does not depend on id: with id 0 the unit's documents alone are listed.
  if (!jr_gml_id.empty()) {
    if (auto u = obj_klasy_po_gml_id(k, "EGB_JednostkaRejestrowaGruntow", jr_gml_id, "links")) {
      auto links = kol_json(*u, "Links");
      if (links) podstawa(k, table, &*links);
    }
  }
  table.first();
  table.enable_controls();
}

}  // namespace dira
