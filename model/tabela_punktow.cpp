/*
 * Gives a memory table its columns and indexes for one of two uses, a plain point list or a
 * comparison with earlier values. Both start from the same columns; the comparison adds its own
 * after them, so the shared columns keep their positions in either kind.
 */
#include "model/tabela_punktow.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace dira {

using kit::mem::ftype;

void make_tab_pkt(kit::mem::table& tt, int typ) {
  // The old table is closed and its definitions dropped before the new ones are set, and create()
  // comes last because it builds from what define() was given. Rows held before the call are lost.
  tt.close();
  tt.clear_definitions();
  std::vector<kit::mem::field_def> pola{
      {"id", ftype::int64},     {"nr", ftype::text, 100},      {"kod", ftype::text, 30},  {"x", ftype::float64},
      {"y", ftype::float64},    {"z", ftype::float64},         {"uwagi", ftype::memo},    {"opis", ftype::memo},
      {"data", ftype::text, 20}, {"data_mod", ftype::text, 20}, {"isd", ftype::text, 1},   {"spd", ftype::text, 1},
      {"stb", ftype::text, 1},  {"operat", ftype::memo},       {"ozr", ftype::text, 30},  {"kat", ftype::text, 100},
      {"dod", ftype::memo},     {"kolor", ftype::int64},       {"del", ftype::int32},     {"sort", ftype::text, 100},
      {"idd", ftype::text, 30}};
  // Two rows may not share an "id", but they may share an "nr", whose index is not unique.
  std::vector<kit::mem::index_def> indeksy{{.name = "", .fields = "id", .unique = true, .primary = true},
                                           {.name = "nr", .fields = "nr"}};
  if (typ == tabela_porownania) {
    for (kit::mem::field_def f : std::initializer_list<kit::mem::field_def>{
             {"id_dot", ftype::text, 30}, {"nr_dot", ftype::text, 100}, {"nr_nowy", ftype::text, 20},
             {"x_dot", ftype::float64},   {"y_dot", ftype::float64},    {"rzg_dot", ftype::text, 1},
             {"bpp_dot", ftype::text, 1}, {"zrd_dot", ftype::text, 1},  {"spd_dot", ftype::text, 1},
             {"isd_dot", ftype::text, 1}, {"stb_dot", ftype::text, 1},  {"operat_dot", ftype::memo},
             {"ozr_dot", ftype::text, 30}, {"dx", ftype::float64},      {"dy", ftype::float64},
             {"dl", ftype::float64}})
      pola.push_back(f);
    // The column "sort" exists in both kinds, but this index does not: ordering a plain list by it
    // needs an index added first.
    indeksy.push_back({.name = "sort", .fields = "sort"});
  }
  tt.define(std::move(pola), std::move(indeksy));
  tt.create();
}

}  // namespace dira
