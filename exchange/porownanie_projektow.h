#pragma once
// The comparison of the open project (A) with another project file (B): the register
// objects found in one of them alone, and those in both whose version starts differ. The
// key is the object's local identifier (lokalnyId); attributes, links and geometry are not
// compared, so an object of one key and one version start counts as unchanged. A share's
// row also names its owners and unit on each side it has, and points at the unit's parcel or
// building there.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "model/rekordy.h"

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
  const kodek_obj* schemat = &kodek_obj::schemat_2015();  ///< the projects' schema (the share class's name)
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
  /// The Obj id in A, -1 when A lacks the object; of a share, the first parcel or building of
  /// its unit in A when there is one.
  int64_t id_a = -1;
  int64_t id_b = -1;  ///< the same in B
  std::string gml_id;  ///< the key (lokalnyId)
  std::string obreb;   ///< the precinct's name
  std::string klasa;   ///< the object's class (Typ)
  std::string opis;  ///< of a share also "Podmiot: " its owners and "Przedmiot: " its unit, per side
  /// The object as the panels name it: a parcel "dz. 242/3", a building, premises, land use or
  /// contour by its identifier; "" for an object without one (shown by its class).
  std::string nazwa = {};
};

/// The differences: first A's objects missing in B, then, in B's key order, B's objects
/// missing in A or of another version start, each side in the order of its keys. Version
/// starts are compared as moments in time ("2015-03-02" and "2015-03-02T00:00:00" are one).
/// nazwa_a and nazwa_b name the projects in the descriptions. A is k.Database, read with
/// k's display settings, as B is; both are only read. Each side's precincts are named by its
/// own objects.
std::vector<roznica_obiektu> porownaj_projekty(const kontekst& k, kit::db::store& b, const opcje_porownania& o,
                                               const std::string& nazwa_a, const std::string& nazwa_b);

}  // namespace dira
