#pragma once
// Deleting objects of the map: the objects selected on the map with everything that hangs on
// each (its redaction drawings, the labels and leader lines that refer to it, the sheet of an
// atlas frame, the document of a picture) as one operation with one undo group kept row for
// row and one archive copy of each object; one object for other parts of the program; a whole
// layer of a map; the archival versions of a project.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/kontekst.h"

namespace dira {

class odczyty_obiektow;

/// One shape selected on the map: its layer and its object.
struct zaznaczony_obiekt {
  QString warstwa;
  int64_t id = 0;
  bool grafika = false;  ///< the shape's "kod" is "GRAFIKA": its picture is a document
};

/// The layer holds atlas frames: its name, ASCII letters in upper case, begins with "ATLAS_".
bool warstwa_ramek_atlasu(const QString& nazwa);

/// The question before the selection is deleted.
QString pytanie_usuwania(int liczba);
inline constexpr const char* pytanie_ramek_atlasu =
    "Wśród zaznaczonych obiektów są ramki atlasu. Ich usunięcie usunie też dokumenty w atlasie. Kontynuować?";
/// The name of the undo group: "Usunięcie obiektu: " and the layer for one object, else
/// "Usunięcie obiektów (n szt.)".
std::string nazwa_usuwania(int liczba, const QString& warstwa);

/// What usun_zaznaczone did.
struct wynik_usuwania {
  bool zapisane = false;
  std::string grupa;                 ///< the undo group
  std::vector<int64_t> usuniete;     ///< the objects deleted (each once)
  std::vector<std::string> warstwy;  ///< the other layers touched (labels, redaction, owners)
  bool dzialki = false, budynki = false, atlas = false;
  int64_t zmieniony = 0;  ///< refused: stored by someone else since the map read it
};

/// Deletes the selected objects of map `dodi` from the project k.Database in one operation.
/// A selected redaction drawing (layer "RED_...") stands for the object it was drawn for. For
/// each object, read after that switch: its redaction drawings and the rows whose Ref is its
/// GML id on this map go with it, an atlas frame takes its sheet's objects and documents, a
/// picture its document; it is archived once as removed (an object selected twice is deleted
/// once). Every row deleted and every archive copy added is in the one undo group, so its
/// restore brings back all of them exactly (the documents too). A failed write rolls everything
/// back. With the map's stamps `odczyty`, one object stored by someone else since the map read
/// it refuses the whole deletion (wynik.zmieniony).
wynik_usuwania usun_zaznaczone(const kontekst& k, const std::vector<zaznaczony_obiekt>& lista, int dodi = 0,
                               const odczyty_obiektow* odczyty = nullptr);

/// What usun_obiekt did.
struct wynik_usun_obiekt {
  bool ok = false;
  std::string warstwy;  ///< the other layers touched, each followed by ","
  bool dzialka = false, budynek = false;
};
/// Deletes one object (a redaction drawing: its owner) with its redaction drawings and the
/// rows that refer to it on every map, archived as removed when asked; no undo group.
wynik_usun_obiekt usun_obiekt(const kontekst& k, int64_t id, bool archiwum);

/// Deletes layer `nazwa` of map `dodi`: its objects and the rows that refer to them. No undo
/// and no archive. False when a statement failed.
bool del1(const kontekst& k, const std::string& nazwa, int dodi);

/// The raster list (paths each followed by "|") without `sciezka` (ASCII case ignored).
std::string usun_z_listy_rastrow(const std::string& rastry, const std::string& sciezka);

/// A layer the legend may delete; an atlas frame layer may not (the message says why).
bool mozna_usunac_warstwe(const QString& nazwa);
inline constexpr const char* msg_warstwa_atlasu =
    "Jeśli chcesz usunąć warstwę ramek atlasu, to możesz to zrobić tylko przez usunięcie całego atlasu (na zakładce "
    "\"Atlas\").";

/// The number of archival versions (attribute koniecWersjaObiekt filled); -1 without a project
/// or when the count failed.
int liczba_archiwalnych(const kontekst& k);
/// The question before the archival versions are deleted.
QString pytanie_archiwalnych(int liczba);

/// Deletes every archival version (attribute koniecWersjaObiekt filled) and then every
/// redaction drawing or leader line whose owner is gone; `postep` (done, total) after each
/// row, returning false stops. The number of archival rows deleted; -1 when a write failed.
int usun_archiwalne(const kontekst& k, const std::function<bool(int, int)>& postep = {});

}  // namespace dira
