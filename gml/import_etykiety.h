#pragma once
// Labels and leader lines after the reading pass of a 2021 project: the labels this run
// stored get their text, size, colour and family letter from the objects they label, and
// leader lines still stored as a point are drawn to the underline of their label's first line.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::db {
class store;
}
namespace kit::mem {
class table;
}

namespace dira {

/// The label fields the label rules may change.
struct etykieta_rekord {
  std::string etykieta;
  int size = 18;
  int kolor = 0;
};

/// The label rules of the shared helpers (labelled object's GML id, class, code, Attr JSON text,
/// the elevation table of tab_rzednych_ges read from the import's connection, nullptr: none).
using etykieta_obj_ustal_fn =
    std::function<void(std::string_view gml_id, std::string_view klasa, std::string_view kod, std::string_view attr,
                       kit::mem::table* rzedne, etykieta_rekord& r)>;

/// Every label of the project, earlier imports' included: labels of boundary points removed,
/// the rest recomputed from the objects they label. The elevation table is built once from `db`
/// (inside the import's transaction) for the whole run. ok false on a database error; ile the
/// labels recomputed and czas what that took.
struct wynik_etykietowania {
  bool ok = false;
  int ile = 0;
  std::chrono::milliseconds czas{0};
};
wynik_etykietowania etykietowanie(kit::db::store& db, const etykieta_obj_ustal_fn& ustal);

/// "Czas etykiet - ile: <n>; czas: <ss.zzz>", the caption the Admin account gets.
std::string tytul_etykietowania(int ile, std::chrono::milliseconds czas);

/// Leader lines still stored as a single point; k is the label scale factor.
bool odnosniki(kit::db::store& db, double k);

/// The leader line from point (ax0, ay0) to the underline of a label at (ax, ay); empty when
/// the alignment is outside 1-9; `kat` is the label's angle in radians. Returns {X, Y} in the
/// stored layout.
struct linia_odnosnika {
  std::vector<double> X, Y;
};
linia_odnosnika odnosnik_do_etykiety(double x0, double y0, double ax, double ay, int align, int size,
                                     std::string_view tekst, double k, double kat = 0);

}  // namespace dira
