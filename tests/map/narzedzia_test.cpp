// How a tool set shows in the frame, and the snapping settings.

#include "map/narzedzia.h"

#include <gtest/gtest.h>

#include "map/rysowanie.h"

namespace {

using dira::Tgis_tool;
using dira::Tgis_tool_set;
using dira::tryb_narzedzia;
using S = std::vector<std::string>;

// Runs each tool set through wyglad and compares the whole appearance it gives: pressed buttons,
// map mode, the two crosshairs and the measurement bar.
TEST(Narzedzia, ButtonsModesAndCursorsOfToolSets) {
  const struct {
    Tgis_tool_set t;
    // Compared as a vector, so the order of the names counts as well: gtSelect with gtObjMove must
    // give "btn_dodi_select" before "btn_move".
    S wcisniete;
    tryb_narzedzia tryb;
    bool krzyz_wyboru, krzyz_edycji, domiary;
  } przypadki[] = {
      {{Tgis_tool::gtSelect, Tgis_tool::gtObjMove}, {"btn_dodi_select", "btn_move"}, tryb_narzedzia::wybor, false, false, false},
      {{Tgis_tool::gtOrto}, {"btn_orto"}, tryb_narzedzia::wybor, true, false, true},
      {{Tgis_tool::gtLine}, {"btn_draw_line"}, tryb_narzedzia::bez_zmiany, false, true, false},
      {{}, {}, tryb_narzedzia::bez_zmiany, false, false, false},
      {{Tgis_tool::gtZoom}, {"btn_dodi_zoom_area"}, tryb_narzedzia::powiekszanie, false, false, false},
      {{Tgis_tool::gtMove}, {"btn_dodi_move"}, tryb_narzedzia::przesuwanie, false, false, false},
      // The last mode applied wins: the move's drag comes after the zoom.
      {{Tgis_tool::gtZoom, Tgis_tool::gtMove}, {"btn_dodi_zoom_area", "btn_dodi_move"}, tryb_narzedzia::przesuwanie, false, false, false},
      {{Tgis_tool::gtSelectRect, Tgis_tool::gtObjMove}, {"btn_dodi_select", "btn_move"}, tryb_narzedzia::wybor, false, false, false},
      {{Tgis_tool::gtCircle}, {"btn_circle"}, tryb_narzedzia::wybor, true, false, false},
      {{Tgis_tool::gtText}, {}, tryb_narzedzia::bez_zmiany, false, false, false},
  };
  for (const auto& c : przypadki) {
    const auto w = dira::wyglad(c.t);
    // Puts the tool set's value into the failure message, because the rows carry no name.
    SCOPED_TRACE(c.t.value());
    EXPECT_EQ(w.wcisniete, c.wcisniete);
    EXPECT_EQ(w.tryb, c.tryb);
    EXPECT_EQ(w.krzyz_wyboru, c.krzyz_wyboru);
    EXPECT_EQ(w.krzyz_edycji, c.krzyz_edycji);
    EXPECT_EQ(w.pasek_domiarow, c.domiary);
  }
  EXPECT_TRUE(dira::narzedzie_rysowania({Tgis_tool::gtRect}));
  EXPECT_FALSE(dira::narzedzie_rysowania({Tgis_tool::gtSelect, Tgis_tool::gtObjMove}));
}

TEST(Narzedzia, SnappingSettings) {
  // No stored choice (nullopt) and a stored empty string differ: the first gives these three
  // layers, the second none. A trailing "|" adds no empty name.
  EXPECT_EQ(dira::warstwy_przyciagania(std::nullopt), (S{"EGB_PunktGraniczny", "Punkty", "EGB_DzialkaEwidencyjna"}));
  EXPECT_EQ(dira::warstwy_przyciagania(std::string("EGB_Budynek|Moje notatki|")), (S{"EGB_Budynek", "Moje notatki"}));
  EXPECT_TRUE(dira::warstwy_przyciagania(std::string()).empty()) << "an empty choice snaps to nothing";
  EXPECT_EQ(dira::znacznik_przyciagania(0), "SIZE:0 twips");
  // The marker's size is twice the value: 15 gives 30 twips.
  EXPECT_EQ(dira::znacznik_przyciagania(15), "SIZE:30 twips");
  EXPECT_EQ(dira::zakres_przyciagania(-3), 0);
  // Values are held within 0 to 1000, so -3 becomes 0 and 1500 becomes 1000.
  EXPECT_EQ(dira::zakres_przyciagania(1500), 1000);
}

TEST(Narzedzia, BothNumberingsOfLabelPositionsNameTheKitsNine) {
  namespace gis = kit::gis;
  using dira::numeracja_pozycji;
  // The stored justification: 1 upper right ... 9 lower left; the reading order the other way.
  EXPECT_EQ(dira::pozycja_etykiety(numeracja_pozycji::obiekt, 1), gis::up_right);
  EXPECT_EQ(dira::pozycja_etykiety(numeracja_pozycji::obiekt, 9), gis::down_left);
  EXPECT_EQ(dira::pozycja_etykiety(numeracja_pozycji::czytelna, 1), gis::up_left);
  EXPECT_EQ(dira::pozycja_etykiety(numeracja_pozycji::czytelna, 6), gis::middle_right);
  // Zero lies outside 1 to 9 and gives an empty optional, not a default position.
  EXPECT_FALSE(dira::pozycja_etykiety(numeracja_pozycji::obiekt, 0));
  for (int n = 1; n <= 9; ++n) {
    // Number to position and back must return the same number. The dereference relies on 1 to 9
    // each having a position.
    EXPECT_EQ(dira::nr_wyrownania(*dira::pozycja_etykiety(numeracja_pozycji::obiekt, n)), n);
    // Mirrored left to right, the same row.
    const int lustro = (n - 1) / 3 * 3 + (2 - (n - 1) % 3) + 1;
    // For n = 6 the row starts after 3 and the column is mirrored from 2 to 0, so lustro = 3 + 0 +
    // 1 = 4: reading number 6 and stored number 4 are both middle right.
    EXPECT_EQ(dira::pozycja_etykiety(numeracja_pozycji::czytelna, n), dira::pozycja_etykiety(numeracja_pozycji::obiekt, lustro));
  }
}

}  // namespace
