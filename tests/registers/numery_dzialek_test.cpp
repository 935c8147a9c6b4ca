// The final numbers of new parcels on a small layer: which objects are listed and how, the
// identifier rule, the description, the import of numbers, the prefix, and the save with its
// undo.
#include <gtest/gtest.h>

#include "common/import_tabeli.h"
#include "common/json_attr.h"
#include "kit/gis/map.h"
#include "map/cofnij_lista.h"
#include "map/mapa_projektu.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "registers/numery_dzialek.h"
#include "registers/projekty_kw.h"
#include "support/test_support.h"

namespace {

using namespace dira;
using test::warstwa_podzialu;

// Reads one column as text in row order, whichever row is current, so a whole column can be
// compared with one list. Doubles lose their fraction; a value that is neither a double nor a
// string, such as a null, becomes "-", which keeps an unset number apart from an empty one.
std::vector<std::string> kolumna(const kit::mem::table& tt, const char* pole) {
  std::vector<std::string> out;
  for (int i = 0; i < tt.record_count(); ++i) {
    const auto v = tt.cell(i, tt.find_field(pole));
    out.push_back(std::holds_alternative<double>(v) ? std::to_string(static_cast<int>(std::get<double>(v)))
                                                    : std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                                             : std::string("-"));
  }
  return out;
}

/// Types a number into the row of a temporary identifier as the grid posts it.
void wpisz(kit::mem::table& tt, const std::string& id_new, const std::string& nr) {
  // The row is found by id_new2, which keeps the loaded identifier, because id_new is rebuilt once
  // a number is typed. The same key therefore still finds the row when its number is typed again
  // or cleared. A failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(tt.locate("id_new2", {kit::value(id_new)}));
  tt.edit();
  tt.set("nr_new", kit::value(nr));
  ASSERT_TRUE(tt.post());
}

TEST(numery_dzialek, the_layers_divided_parcels_listed_in_number_order) {
  warstwa_podzialu w;
  kit::mem::table tt;
  wczytaj_numery_dzialek(w.db(), "Nowe|podwarstwa", tt);
  EXPECT_EQ(kolumna(tt, "id_new"),
            (std::vector<std::string>{"X4", "141201_1.0001.X1", "141201_1.0001.X2", "141201_1.0001.X3"}))
      << "only objects with both identifiers, of that layer, ordered by the parcel sort key (no prefix first)";
  // Both identifiers start equal after loading; they part only when a number, a prefix or a hand
  // edit changes id_new.
  EXPECT_EQ(kolumna(tt, "id_new2"), kolumna(tt, "id_new"));
  EXPECT_EQ(kolumna(tt, "id_old"),
            (std::vector<std::string>{"141201_1.0001.15", "141201_1.0001.12", "141201_1.0001.12", "141201_1.0001.15"}));
  EXPECT_EQ(kolumna(tt, "pew_new"), (std::vector<std::string>{"25", "101", "123", "-"}))
      << "whole square metres; none without geometry";
  // The table is left on its first record. Records count from 1 here, while cell() in kolumna
  // takes rows from 0.
  EXPECT_EQ(tt.rec_no(), 1);
  // Parcel 15 first: its first new parcel stands first in the table.
  EXPECT_EQ(opis_podzialu(tt, false),
            "Działka nr 15 dzieli się na działki nr: X4, X3\r\nDziałka nr 12 dzieli się na działki nr: X1, X2");
}

TEST(numery_dzialek, identifier_rule) {
  struct przypadek {
    const char* nazwa;
    const char* nr, *id_new, *id_old, *id_new2, *wynik;
  };
  // The number replaces what follows the last dot: "141201_1.0001.X3" with "17/5" gives
  // "141201_1.0001.17/5". "X4" has no such prefix, so it is borrowed from the divided parcel
  // "141201_1.0001.15", and "7" gives "141201_1.0001.7". An empty number ignores both and returns
  // id_new2.
  const przypadek przypadki[] = {
      {"number after the temporary identifier's prefix", "17/5", "141201_1.0001.X3", "141201_1.0001.17",
       "141201_1.0001.X3", "141201_1.0001.17/5"},
      {"a changed number replaces the last one", "17/6", "141201_1.0001.17/5", "141201_1.0001.17",
       "141201_1.0001.X3", "141201_1.0001.17/6"},
      {"identifier without '_': the divided parcel's prefix", "7", "X4", "141201_1.0001.15", "X4",
       "141201_1.0001.7"},
      {"number cleared: the loaded identifier again", "", "141201_1.0001.17/5", "141201_1.0001.17",
       "141201_1.0001.X3", "141201_1.0001.X3"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    EXPECT_EQ(id_z_numeru(c.nr, c.id_new, c.id_old, c.id_new2), c.wynik);
  }
}

TEST(numery_dzialek, typed_numbers_rebuild_identifiers_and_description) {
  warstwa_podzialu w;
  kit::mem::table tt;
  wczytaj_numery_dzialek(w.db(), "Nowe", tt);
  // The rule has to be attached before the first number is typed, since it rebuilds id_new when a
  // row is posted.
  dolacz_regule_numerow(tt);
  wpisz(tt, "141201_1.0001.X1", "12/1");
  // "X4" has no "_", so its prefix comes from id_old "141201_1.0001.15" and the row becomes
  // "141201_1.0001.15/2".
  wpisz(tt, "X4", "15/2");
  wpisz(tt, "141201_1.0001.X3", "15/1");
  EXPECT_EQ(kolumna(tt, "id_new"), (std::vector<std::string>{"141201_1.0001.15/2", "141201_1.0001.12/1",
                                                             "141201_1.0001.X2", "141201_1.0001.15/1"}))
      << "rows keep their places";
  // The description groups rows by the divided parcel and follows the table's row order, so 15/2
  // stands before 15/1. A parcel still without a number appears under the last part of its
  // temporary identifier, here X2.
  EXPECT_EQ(opis_podzialu(tt, false),
            "Działka nr 15 dzieli się na działki nr: 15/2, 15/1\r\nDziałka nr 12 dzieli się na działki nr: 12/1, X2");
  wpisz(tt, "141201_1.0001.X1", "");
  EXPECT_EQ(kolumna(tt, "id_new")[1], "141201_1.0001.X1") << "typing and clearing restores the loaded identifier";
}

TEST(numery_dzialek, import_matches_temporary_identifiers_exactly_once) {
  warstwa_podzialu w;
  kit::mem::table tt;
  wczytaj_numery_dzialek(w.db(), "Nowe", tt);
  dolacz_regule_numerow(tt);
  kit::mem::table imp;
  przygotuj_tabele(imp, importer_tabeli::pkt, 3);
  // The rows come in another order than the table's, so matching has to go by identifier.
  // "141201_1.0001.X" is only the beginning of three loaded identifiers and must match none of
  // them.
  const std::pair<const char*, const char*> wiersze[] = {{"141201_1.0001.X2", "12/2"},
                                                         {"141201_1.0001.X1", ""},
                                                         {"141201_1.0001.X", "12/9"},
                                                         {"X4", "15/2"}};
  for (const auto& [tym, nr] : wiersze) {
    imp.append();
    imp.set("Id_dz_tymczasowy", kit::value(std::string(tym)));
    imp.set("Nowy_nr_dzialki", kit::value(std::string(nr)));
    imp.post();
  }
  EXPECT_EQ(zastosuj_import_numerow(tt, imp), 2) << "an empty number and an unknown identifier are skipped";
  EXPECT_EQ(kolumna(tt, "nr_new"), (std::vector<std::string>{"15/2", "-", "12/2", "-"}));
  EXPECT_EQ(kolumna(tt, "id_new")[0], "141201_1.0001.15/2");
  // The second run compares with the current id_new: X2 and X4 have become 12/2 and 15/2 there. X1
  // still matches, but its import row has no number, so nothing is applied.
  EXPECT_EQ(zastosuj_import_numerow(tt, imp), 0) << "the temporary identifiers are gone";
}

TEST(numery_dzialek, prefix_and_save_write_only_new_identifiers_and_undo_restores) {
  warstwa_podzialu w;
  kit::mem::table tt;
  wczytaj_numery_dzialek(w.db(), "Nowe", tt);
  dolacz_regule_numerow(tt);
  wpisz(tt, "141201_1.0001.X1", "12/1");
  dopisz_przedrostek(tt, "PL_");
  // The prefix goes in front of every id_new, with or without a number, and the rows keep their
  // order. The typed number and the loaded identifier stay as they were, as the next two checks
  // show.
  EXPECT_EQ(kolumna(tt, "id_new"), (std::vector<std::string>{"PL_X4", "PL_141201_1.0001.12/1", "PL_141201_1.0001.X2",
                                                             "PL_141201_1.0001.X3"}));
  EXPECT_EQ(kolumna(tt, "nr_new")[1], "12/1");
  EXPECT_EQ(kolumna(tt, "id_new2")[1], "141201_1.0001.X1");
  // X4 became "XX4" by hand: no number and no "_", so it is not written.
  ASSERT_TRUE(tt.locate("id_new2", {kit::value(std::string("X4"))}));
  // The handler is taken off so that the hand-typed identifier survives the post; with an empty
  // number the rule would put "X4" back.
  tt.before_post = nullptr;
  tt.edit();
  tt.set("id_new", kit::value(std::string("XX4")));
  ASSERT_TRUE(tt.post());

  // The dump is taken after the edits of the table but before the save, so it holds the stored
  // state that the undo must give back.
  const std::string przed = w.zrzut();
  const auto wynik = zapisz_numery_dzialek(w.db(), "Nowe", tt, true);
  EXPECT_TRUE(wynik.zapisano);
  // X2 and X3 are written although no number was typed for them, because the prefix changed their
  // identifiers and these contain "_". Only the fourth row, "XX4", is passed over.
  EXPECT_EQ(wynik.zapisane, 3);
  EXPECT_EQ(w.idd(w.x1), "PL_141201_1.0001.12/1");
  EXPECT_EQ(w.idd(w.x2), "PL_141201_1.0001.X2");
  EXPECT_EQ(w.idd(w.x3), "PL_141201_1.0001.X3");
  EXPECT_EQ(w.idd(w.x4), "X4");

  kit::gis::map scena;
  mapa_projektu mapa(scena);
  // Restoring a group works through a project map, so an otherwise empty one is pointed at the
  // test's database.
  mapa.db_map = &w.db();
  const auto lista = lista_cofnij(w.db(), undo_cofnij, 0);
  // The three identifiers written by one save form a single undo group, so one restore takes all
  // of them back.
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista.front().nazwa, std::string(nazwa_numerow_dzialek));
  przywroc_grupe(mapa, lista.front().id);
  EXPECT_EQ(w.zrzut(), przed);
}

TEST(numery_dzialek, layer_without_divided_parcels_gives_nothing_to_save) {
  warstwa_podzialu w;
  kit::mem::table tt;
  wczytaj_numery_dzialek(w.db(), "EGB_DzialkaEwidencyjna", tt);
  EXPECT_EQ(tt.record_count(), 0);
  EXPECT_EQ(opis_podzialu(tt, false), "");
  const auto wynik = zapisz_numery_dzialek(w.db(), "EGB_DzialkaEwidencyjna", tt, true);
  EXPECT_EQ(wynik.zapisane, 0);
  // A save that writes nothing must not leave an empty group in the undo list.
  EXPECT_TRUE(lista_cofnij(w.db(), undo_cofnij, 0).empty());
}

}  // namespace
