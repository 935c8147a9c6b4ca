#pragma once
// The comparison of the open project (A) with another project file (B): the register
// objects found in one of them alone, and those in both whose version starts differ. The
// key is the object's local identifier (lokalnyId); attributes, links and geometry are not
// compared, so an object of one key and one version start counts as unchanged.

#include <cstdint>
#include <string>
#include <vector>

namespace kit::db {
class store;
}

namespace dira {

/// Which classes are compared.
struct opcje_porownania {
  bool tylko_udzialy = false;  ///< ownership shares alone (the three below then do not apply)
  bool egib = true;            ///< classes EGB_*
  bool gesut = true;           ///< classes GES_*
  bool bdot = true;            ///< classes OT_*
  bool gml2021 = false;        ///< the projects follow the 2021 model (the share class's name)
};

enum class rodzaj_roznicy : int {
  tylko_w_a = 1,    ///< "Obiekty występujące w projekcie A, których brak w B"
  tylko_w_b = 2,    ///< "Obiekty występujące w projekcie B, których brak w A"
  inna_wersja = 6,  ///< "Obiekty różniące się wersją"
};

/// The caption of a kind's group in the result list.
const char* podpis_rodzaju(rodzaj_roznicy r);

struct roznica_obiektu {
  rodzaj_roznicy rodzaj = rodzaj_roznicy::tylko_w_a;
  int64_t id_a = -1;  ///< the Obj id in A, -1 when A lacks the object
  int64_t id_b = -1;  ///< the Obj id in B, -1 when B lacks it
  std::string gml_id;  ///< the key (lokalnyId)
  std::string obreb;   ///< the precinct's name
  std::string klasa;   ///< the object's class (Typ)
  std::string opis;
};

/// The differences: first A's objects missing in B, then, in B's key order, B's objects
/// missing in A or of another version start, each side in the order of its keys. Version
/// starts are compared as moments in time ("2015-03-02" and "2015-03-02T00:00:00" are one).
/// nazwa_a and nazwa_b name the projects in the descriptions. Both stores are only read.
std::vector<roznica_obiektu> porownaj_projekty(kit::db::store& a, kit::db::store& b, const opcje_porownania& o,
                                               const std::string& nazwa_a, const std::string& nazwa_b);

}  // namespace dira
