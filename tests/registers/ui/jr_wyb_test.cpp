// The unit finder over the county project: the units with their find panel filtering them, the
// parcels of the unit in focus, and what "Przejdź do działki" and "Anuluj" leave for the caller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include "kit/ui/grid_view.h"
#include "registers/jednostki_wyboru.h"
#include "registers/projekt_gml.h"
#include "registers/ui/tjr_wyb_dlg.h"

namespace {

using namespace dira;

// Reads the rows in the order and under the filter the user sees, not in the order of the model,
// so the results can be compared directly with an ordered list.
std::vector<std::string> pokazane(kit::ui::grid_view* g) {
  std::vector<std::string> out;
  for (const int row : g->display_order_rows()) out.push_back(g->display_text(row, "idd").toStdString());
  return out;
}

class JrWyb : public ::testing::Test {
 protected:
  test::projekt_gml p{{test::powiat()}};
};

TEST_F(JrWyb, TheUnitsFilterAndEachFocusedUnitListsItsParcels) {
  Tjr_wyb_dlg d(p.k());
  d.show();
  QApplication::processEvents();
  QStringList grupy;
  for (auto* g : d.findChildren<QGroupBox*>()) grupy << g->title();
  EXPECT_EQ(grupy, (QStringList{"Jednostki rejestrowe", "Działki wchodzące w skład JR"}));
  EXPECT_EQ(d.BitBtn1->text(), "Przejdź do działki");
  EXPECT_EQ(d.BitBtn2->text(), "Anuluj");

  const auto jednostki = jednostki_gruntow(p.k());
  ASSERT_EQ(pokazane(d.vjr).size(), jednostki.size());
  // The first and the last unit are tried. The index into jednostki is used as the display row
  // too, so this holds only while the grid shows the units in the order jednostki_gruntow()
  // returns them.
  for (size_t i : {size_t{0}, jednostki.size() - 1}) {
    SCOPED_TRACE(jednostki[i].idd);
    ASSERT_TRUE(d.vjr->focus_display_row(static_cast<int>(i)));
    std::vector<std::string> oczekiwane;
    for (const auto& dz : dzialki_jednostki(p.k(), jednostki[i].gml_id)) oczekiwane.push_back(dz.idd);
    EXPECT_EQ(pokazane(d.vdz), oczekiwane);
  }

  // The find text filters the units; the parcels are those of the one then in focus.
  const std::string szukana = jednostki[3].idd;
  d.vjr->set_find_text(QString::fromStdString(szukana));
  QApplication::processEvents();
  ASSERT_EQ(pokazane(d.vjr), std::vector<std::string>{szukana});
  d.vjr->focus_display_row(0);
  std::vector<std::string> oczekiwane;
  for (const auto& dz : dzialki_jednostki(p.k(), jednostki[3].gml_id)) oczekiwane.push_back(dz.idd);
  EXPECT_EQ(pokazane(d.vdz), oczekiwane);
  // A text that matches no unit empties the upper grid; the parcels of the earlier unit must go as
  // well, and the picked parcel falls back to 0.
  d.vjr->set_find_text("nie ma takiej");
  QApplication::processEvents();
  EXPECT_TRUE(pokazane(d.vdz).empty()) << "no unit in focus, no parcels";
  EXPECT_EQ(d.wybrana_dzialka(), 0);
}

TEST_F(JrWyb, TheButtonsTellTheCallerWhetherAParcelWasPicked) {
  // Each pass uses a new dialog, so the result of one button cannot leak into the other.
  for (const bool przejdz : {true, false}) {
    SCOPED_TRACE(przejdz ? "Przejdź do działki" : "Anuluj");
    Tjr_wyb_dlg d(p.k());
    d.show();
    QApplication::processEvents();
    d.vjr->focus_display_row(2);
    d.vdz->focus_display_row(0);
    // The id is taken before the click and compared after it: the picked parcel stays readable
    // even after "Anuluj". A caller therefore has to look at ok, and cannot take a non-zero id as
    // consent.
    const int64_t id = d.wybrana_dzialka();
    EXPECT_GT(id, 0);
    (przejdz ? d.BitBtn1 : d.BitBtn2)->click();
    EXPECT_EQ(d.ok, przejdz);
    EXPECT_EQ(d.result(), przejdz ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(d.wybrana_dzialka(), id);
  }
}

}  // namespace
