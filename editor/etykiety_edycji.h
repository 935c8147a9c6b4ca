#pragma once
// The labels of the edited object as the editor's labels page holds them until the object is
// saved: loading them from the project, the default label of an object (its place, position code
// and angle on the object's shape, its text from the label rules), and the texts that follow
// attribute changes. The label itself and its typed height are common/etykieta_edycji.
//
// x is the northing and y the easting, as in the arrays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/etykieta_edycji.h"
#include "kit/db/store.h"
#include "model/etykiety_reguly.h"

namespace kit::mem {
class table;
}

namespace dira {

/// The labels (class "Etykieta") whose Ref is the object's GML id, in row order.
std::vector<etykieta_edycji> wczytaj_etykiety(kit::db::store& db, std::string_view gml_id);

/// The row id of the first row hanging on `id` by Redakcja (a label's leader line); -1 when none.
int64_t red_obj_id(kit::db::store& db, int64_t id);

/// Where the default label of an object goes: a point on its shape, position code 1 (4 on a line)
/// and the angle of the outline segment that point lies on, folded into -100..100 grads.
struct polozenie_etykiety {
  int align = 1;
  double angle = 0;
  std::optional<double> x, y;  ///< empty when the object has no shape
};
polozenie_etykiety domyslne_polozenie(const kit::db::record& o);

/// The text, height and colour the label rules derive for the object as the record holds it
/// (its Etykieta emptied first; Size 25 and Kolor 0 unless the class's rule sets others).
struct etykieta_wyliczona {
  std::string tekst;
  int size = 25;
  int kolor = 0;
};
etykieta_wyliczona wylicz_etykiete(const ustawienia_etykiet& u, const kit::db::record& o, kit::mem::table* rzedne);

/// Labels loaded with the text the rules derived before the attributes changed get the new
/// text; the number of labels changed.
int zmien_etykiety(std::vector<etykieta_edycji>& etykiety, const std::string& stary, const std::string& nowy);

}  // namespace dira
