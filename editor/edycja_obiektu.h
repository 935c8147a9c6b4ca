#pragma once
// The object editor's data: what it works with (the project, the schema table, the project's
// settings), the state of one edited object (its stored row, the attribute rows, the geometry
// and the labels as the user changes them), opening an object, the object assembled as the
// editor shows it, and its validation. The editor window (editor/ui) shows this state; saving
// is editor/zapis_obiektu.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/atrybuty_obiektu.h"
#include "editor/etykiety_edycji.h"
#include "editor/geometria_edycji.h"
#include "editor/klasa_edytora.h"
#include "kit/db/store.h"
#include "model/rekordy.h"

namespace kit::mem {
class table;
}

namespace dira {

class magazyn_opcji;

/// What the editor works with, lent by its caller.
struct kontekst_edycji {
  kit::db::store& db;
  const kit::mem::table& txsd;
  const kodek_obj* schemat = &kodek_obj::schemat_2021();  ///< the schema of the project's data
  std::string epsg;               ///< the project's system (option "EPSG"), for the reduced area
  /// The option stores (the project's TERYT code of new identities); nullptr: none.
  magazyn_opcji* opcje = nullptr;
  double wsp_etykiet = 1.15;      ///< the label scale factor (leader lines)
  ustawienia_etykiet etykiety;    ///< the user's settings of the label rules
  /// The map redaction of one object (db, id, symbol code); unset: the old redaction goes and
  /// nothing new is drawn.
  std::function<bool(kit::db::store&, int64_t, const std::string&)> redakcja;
  /// The time stamp of versions and archive copies ("2024-03-05T14:07:00"); the clock when unset.
  std::function<std::string()> znacznik;
};

/// The codec of the edited project's schema.
inline const kodek_obj& kodek(const kontekst_edycji& k) { return *k.schemat; }

/// One object being edited.
struct stan_edytora {
  bool edit = true;               ///< an existing row is edited (else a new object is made)
  kit::db::record o;              ///< the row as stored (a fresh record for a new object)
  std::string typ_ob_start;       ///< the class at opening
  bool nowy_ob_bez_attr = false;  ///< at opening the object had no attribute but its identity
  bool jest_geo_start = false;
  std::string iddzialki_old;      ///< a parcel's idDzialki at opening
  std::string gml_id_adr;         ///< the address made for new premises

  klasa_edytora klasa;
  std::vector<wiersz_atrybutu> wiersze;
  geometria_edycji geometria;
  /// The point panel's angle in degrees, when the geometry is a point.
  std::optional<double> kat_stopnie;

  std::vector<etykieta_edycji> etykiety;
  std::vector<int64_t> usuniete_etykiety;  ///< labels deleted in the editor (added ones too)
  bool zmiana_ety = false;                 ///< the labels were changed
  bool do_zmien_etykiety = false;          ///< attribute values changed since the texts were derived
  int dod_etyk_licznik = 0;                ///< labels added in the editor get -1, -2, ...

  /// The precision code in the grid ("dokladnoscReprezentacjiPola", the last such row).
  std::string dokladnosc() const { return wartosc_wiersza(wiersze, kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola)); }
};

/// Opens the row `id` (edit) or starts an empty object; an id that matches no row gives an
/// empty record (no class, no rows).
stan_edytora otworz_obiekt(const kontekst_edycji& k, int64_t id, bool edit = true);

/// Rebuilds the member table, rows, geometry and labels for the record (opening, a class change,
/// an auto-fill): the record becomes the editor's `o`.
void init_obiekt(const kontekst_edycji& k, stan_edytora& s, kit::db::record o);

/// The object as the editor shows it, assembled into a copy of the stored row: attribute and
/// link documents from the rows, the geometry of the lists, the angle, Style 0, Visible as the
/// class has a geometry, Redakcja emptied, the symbol code. Nothing is written.
kit::db::record zloz_obiekt(const kontekst_edycji& k, const stan_edytora& s);
/// The same into `baza`, a copy of the stored row whose identity and version the save has set.
kit::db::record zloz_obiekt(const kontekst_edycji& k, const stan_edytora& s, kit::db::record baza);

/// Why the editor cannot check an object of a register class ("EGB_", "GES_", "BDZ_", "OT_"):
/// no schema was read at all, or the schema read has no such class; "" when it can, and for
/// the map's own objects (notes, labels), which have no schema.
std::string brak_schematu(const kontekst_edycji& k, const stan_edytora& s);
inline constexpr const char* msg_brak_schematow =
    "Nie wczytano schematów GML (brak plików XSD w folderze \"xsd\" programu) - atrybutów obiektu nie można "
    "sprawdzić, więc nie można go zapisać.";

/// The validation messages of the object in its edited state: the geometry's kind against the
/// schema's first, then the schema's findings on required members and counts.
std::vector<std::string> waliduj_ob(const kontekst_edycji& k, const stan_edytora& s);

/// The labels that still show the derived text follow the attribute changes; clears
/// do_zmien_etykiety. True when a label changed.
bool zmien_etykiety(const kontekst_edycji& k, stan_edytora& s);

/// The object's default label appended to the labels (without a dialog); false when the object
/// has no shape or its class's rule gives no text.
bool dodaj_domyslna_etykiete(const kontekst_edycji& k, stan_edytora& s);
/// The default label, prepared but not added (the label dialog's starting values).
etykieta_edycji domyslna_etykieta(const kontekst_edycji& k, const stan_edytora& s);

/// Changing the class of the object asks first: an EGB, GES or OT object with descriptive
/// attributes loses them.
bool pytaj_o_zmiane_klasy(const stan_edytora& s);

}  // namespace dira
