#pragma once
// The parcel list the merging windows are given in their tests: one row per parcel of the
// project, marked by its object id.

#include <cstdint>
#include <variant>

#include "common/kontekst.h"
#include "common/ui/panel_rejestru.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/dzialki.h"

namespace dira::test {

struct lista_dzialek : panel_rejestru {
  explicit lista_dzialek(const kontekst& k)
      : panel_rejestru({.nazwa = "fdzialki",
                        .definicja =
                            [](kit::mem::table& t) {
                              t.define({{"id", kit::mem::ftype::int32}, {"idd", kit::mem::ftype::text, 60}});
                              t.create();
                            },
                        .kolumny = {{.pole = "id", .widoczna = false}, {.pole = "idd", .tytul = "Ident. dz."}},
                        .sortuj = "idd"}) {
    const auto t = k.Database->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id");
    for (const auto& w : t->rows) {
      tabela().append();
      tabela().set("id", {w[0]});
      tabela().set("idd", {dz_idd_z_id(k, static_cast<int>(std::get<int64_t>(w[0])))});
      tabela().post();
    }
  }
};

}  // namespace dira::test
