#pragma once
// The classes a new object or a class change may take (from the schema table, with their
// descriptions), and the state of the editor for a new object: one without geometry chosen by
// the user, one started by another panel (new premises of a building: its number, its link to
// the building and a copy of the building's address), and a change of the edited object's class
// (a survey point becoming a boundary point takes its codes along). Nothing here writes the
// edited object; the address copy of new premises is the only row written, and it goes again
// when the premises are cancelled or saved without it (anuluj_obiekt, zapisz_ob).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edycja_obiektu.h"

namespace dira {

/// The classes offered, each once in the order of its first row in txsd: names holding "_",
/// none of the auxiliary schema names ("ObiektBDO", "ObiektGES", "IIP", "Etykieta",
/// "OgolnyObiekt", "EGB_Klasouzytek", "Type"), not "GES_Przewod". bez_geometrii also leaves out
/// the classes whose first row says they have a geometry.
std::vector<std::string> klasy_do_wyboru(const kit::mem::table& txsd, bool bez_geometrii);

/// The description of a class in lower case ("działka ewidencyjna"); "" for a class without one.
std::string opis_klasy(std::string_view klasa);

/// A new object of the class without geometry: an empty record, hidden, in the new-object state.
void nowy_obiekt_bez_geometrii(const kontekst_edycji& k, stan_edytora& s, std::string_view klasa);

/// What start_obiekt did besides preparing the state.
struct start_obiektu {
  bool budynek = false;  ///< new premises found their building
  std::string adres;     ///< the GML id of the address copy made for them ("" when none)
};
/// Prepares the editor for a new object of the class on behalf of another panel. For
/// "EGB_LokalSamodzielny" `id` is the building's row: the premises get the link to it, the next
/// free number "<building>.<n>_LOK", and a copy of the first of its addresses that still exists
/// (written into the project, linked as "adresLokalu" and kept in s.gml_id_adr).
start_obiektu start_obiekt(const kontekst_edycji& k, stan_edytora& s, std::string_view nowy_typ, int64_t id);

/// The attributes a survey point ("Punkty") gives the rows of a boundary point.
struct wartosc_z_punktu {
  std::string wiersz, atrybut;
};
const std::vector<wartosc_z_punktu>& punkt_na_graniczny();

/// The edited object takes another class: the rows are built for it from the attributes held in
/// the record (values typed before are not carried over); a survey point becoming a boundary
/// point fills the rows of its number and codes. The rows filled from the point.
std::vector<std::string> zmien_klase(const kontekst_edycji& k, stan_edytora& s, std::string_view klasa);

/// The editor's caption after a class change: "Zmiana: <start> -> <class>", or
/// "Edycja obiektu GML" when the class is the one it started with.
std::string tytul_po_zmianie(const stan_edytora& s);

/// Cancelling a new object: the address copy made for it goes. True when one was removed.
bool anuluj_obiekt(const kontekst_edycji& k, stan_edytora& s);

}  // namespace dira
