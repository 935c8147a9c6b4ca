#pragma once
// Labels, leader lines and the redaction of single objects. A label is an Obj row of class
// "Etykieta" whose Ref is the labelled object's GML_Id; a leader line a row of class "Odnosnik"
// whose Redakcja is its label's id; redaction objects rows of "RED_" classes whose Redakcja is
// the id of the object they were drawn for. Everything here works on the project of the
// context handed in, on the main thread; the label rules themselves (model/etykiety_reguly.h)
// are pure and also serve the GML import's worker.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "common/uslugi_programu.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/etykiety_reguly.h"

namespace dira {

class operacja_wierszy;

class cofanie;

/// Computes the label of the stored object and writes its label row (the existing one updated,
/// else a new one); the label row's id, 0 when no label was written (also when the elevation
/// table could not be read: blad_bazy, the user is told "Wystąpił błąd połączenia z bazą
/// danych!").
struct wynik_etykiety {
  int64_t id = 0;
  bool blad_bazy = false;
};
wynik_etykiety etykieta_obj_zapisz(const kontekst& k, int64_t id);

/// The label of an object just added inside the operation, as the map's redaction labels its
/// class (a parcel its number), in the size and colour most of the project's labels of that
/// class have (the rule's when it has none); a database error fails the operation, and
/// "Etykieta|" joins the classes to rebuild when a label was written.
void etykieta_nowego_obj(const kontekst& k, operacja_wierszy& op, int64_t id, std::string& warstwy);

/// One label row for every object of the class that has a shape, in one batch: the text of
/// attribute 1, then separator and attribute 2 when attribute 2 is named; the height text in
/// metres ("," or "."), 1.8 when it reads as 0. False when a write failed.
bool etykiety_dla_warstwy(const kontekst& k, std::string_view klasa, std::string_view atr1, std::string_view atr2,
                          std::string_view separator, std::string_view wysokosc, int kolor, int just);

/// The three-point leader from the object's point (x northing, y easting) to the box of its
/// label (the row named by the leader's Redakcja). The leader stays as it is when its label is
/// missing, not a point, or justified outside 1-9. Not saved here. The label scale is the
/// context's.
void odnosnik_geometria(const kontekst& k, kit::db::record& odnosnik, double x, double y);

/// The first row whose Redakcja is the object's id; -1 when none.
int64_t red_obj_id(const kontekst& k, int64_t id);

/// Regenerates the redaction of one object: its "RED_" rows of the given map go, the map
/// redaction runs for the object alone (the program's service k.uslugi->redakcja; without it
/// nothing new is drawn) and the affected layers of the main map are reloaded and restyled.
void redakcja_obj_odswiez(const kontekst& k, int64_t id, const std::string& kod, int mapa);
/// The same inside a row-for-row operation: the object's redaction rows of that map are kept in
/// the operation's undo group first; false, and nothing regenerated, when they cannot be.
bool redakcja_obj_odswiez(const kontekst& k, operacja_wierszy& op, int64_t id, const std::string& kod, int mapa);


/// What a removal came to.
struct wynik_usuniecia {
  bool ok = false;                 ///< false when no project is open or a write failed
  bool archiwum_nieudane = false;  ///< the archive copy could not be written (msg_archiwum_nieudane)
  explicit operator bool() const { return ok; }
};
/// Archives and deletes the object, its redaction objects and the rows that refer to it (its
/// labels and leaders); every affected class goes into `warstwy` as "class|" once. With `undo`
/// the object's snapshot joins the caller's open undo group.
wynik_usuniecia usun_obj_red_undo(const kontekst& k, int64_t id, std::string& warstwy, cofanie* undo);
wynik_usuniecia usun_obj_red(const kontekst& k, int64_t id, std::string& warstwy);

}  // namespace dira
