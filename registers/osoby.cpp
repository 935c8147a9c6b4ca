/*
 * Fills two work tables, one with the subjects of the register and one with the objects tied to a
 * single subject. Each has a function that lays it out and one that reloads it; the layout has to
 * come first, since loading only empties the table and appends to fields already defined. The
 * second table is loaded by a subject's GML id, which the first keeps in gml_id.
 */
#include "registers/osoby.h"

#include "model/obiekty_podmiotu.h"

namespace dira {

using kit::mem::ftype;

void def_tab_osoby(kit::mem::table& t) {
  t.close();
  t.define({{"id", ftype::int64},
            {"typ", ftype::text, 100},
            {"gml_id", ftype::memo},
            {"nazwa", ftype::text, 250},
            {"ojma", ftype::text, 250},
            {"pesel", ftype::text, 250},
            {"nip", ftype::text, 250},
            {"adres", ftype::text, 250}},
           {{.name = "#id", .fields = "id", .unique = true, .primary = true}});
  t.create();
}

bool zaladuj_osoby(const kontekst& k, kit::mem::table& t) {
  // Emptied before the project is checked, so a false result also leaves no rows of an earlier
  // load.
  t.empty();
  if (!k.Database) return false;
  // The indexes rest while rows are appended and return before the table is positioned on its
  // first row.
  t.disable_indexes();
  for (const auto& p : podmioty_rejestru(k)) {
    t.append();
    t.set("id", kit::value(p.id));
    t.set("typ", kit::value(p.typ));
    t.set("gml_id", kit::value(p.gml_id));
    t.set("nazwa", kit::value(p.nazwa));
    t.set("ojma", kit::value(p.ojma));
    t.set("pesel", kit::value(p.pesel));
    t.set("nip", kit::value(p.nip));
    t.set("adres", kit::value(p.adres));
    t.post();
  }
  t.enable_indexes();
  t.first();
  return true;
}

void def_tab_osoby_dz(kit::mem::table& t) {
  t.close();
  // The key is a counter of the table's own; object ids go to idd, idb and idl.
  t.define({{"id", ftype::autoinc},
            {"idd", ftype::int64},
            {"idb", ftype::int64},
            {"idl", ftype::int64},
            {"nr", ftype::text, 100},
            {"obr", ftype::text, 100},
            {"jr", ftype::text, 100},
            {"typ", ftype::text, 10},
            {"rodzaj", ftype::text, 10}},
           {{.name = "#id", .fields = "id", .unique = true, .primary = true}});
  t.create();
}

void zaladuj_osoby_dz(const kontekst& k, std::string_view gml_id, kit::mem::table& t) {
  t.empty();
  if (gml_id.empty()) return;
  for (const auto& o : obiekty_podmiotu(k, gml_id)) {
    t.append();
    // The kind decides which of the three fields gets the object's id, the others being 0:
    // premises with id 7 give 0, 0, 7.
    t.set("idd", kit::value(o.rodzaj == rodzaj_przedmiotu::dzialka ? o.id : int64_t{0}));
    t.set("idb", kit::value(o.rodzaj == rodzaj_przedmiotu::budynek ? o.id : int64_t{0}));
    t.set("idl", kit::value(o.rodzaj == rodzaj_przedmiotu::lokal ? o.id : int64_t{0}));
    t.set("nr", kit::value(o.nr));
    t.set("obr", kit::value(o.obreb));
    t.set("jr", kit::value(o.jr));
    t.set("typ", kit::value(std::string(rola_txt(o.rola))));
    t.set("rodzaj", kit::value(std::string(rodzaj_txt(o.rodzaj))));
    t.post();
  }
  t.first();
}

}  // namespace dira
