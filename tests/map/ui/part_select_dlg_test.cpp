// "Edycja obiektu": the parts listed, the one chosen highlighted and handed back.

#include "map/ui/part_select_dlg.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"

namespace {

namespace gis = kit::gis;

// Works on a square with a hole. The outer ring reaches x = 10 and the inner one x = 4, so the
// highlighted shape's xmax tells which part is shown.
TEST(PartSelectDlg, TheChosenPartIsHighlightedAndHandedBack) {
  gis::shape s(gis::shape_type::polygon);
  for (const auto& ring : std::vector<std::vector<gis::point>>{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                                                              {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}}) {
    // add_part opens a new part and the points that follow go into it; without it both rings would
    // run together.
    s.add_part();
    for (const auto& p : ring) s.add_point(p);
  }
  dira::Tpart_select_dlg d(nullptr, s);
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Edycja obiektu"));
  ASSERT_EQ(d.view_el->count(), 2);
  EXPECT_EQ(d.view_el->item(0)->text(), QString::fromUtf8("Obiekt zamknięty (poligon)"));
  // Row 0 is named after the shape's type, the hole in row 1 is numbered from 1.
  EXPECT_EQ(d.view_el->item(1)->text(), QStringLiteral("Enklawa 1"));
  auto* zaz = static_cast<gis::vector_layer*>(d.gis1->scene().get(u"zaz"));
  ASSERT_TRUE(zaz);
  // Looks the shape up anew on each call, since a new choice may replace it; an empty layer gives
  // an empty extent.
  const auto zaznaczona = [&] {
    gis::shape* p = zaz->find_first({});
    return p ? p->bounds() : gis::extent{};
  };
  EXPECT_EQ(d.part, 0);
  EXPECT_DOUBLE_EQ(zaznaczona().xmax, 10);
  d.view_el->setCurrentRow(1);
  EXPECT_EQ(d.part, 1);
  EXPECT_DOUBLE_EQ(zaznaczona().xmax, 4);
  EXPECT_EQ(zaz->query({}).size(), 1u) << "one part highlighted at a time";
  // part follows the list before OK is pressed, so only ok tells a confirmed choice.
  EXPECT_FALSE(d.ok);
  d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.part, 1);
}

// The shape comes selected from the map; the dialog draws neither the whole shape nor the chosen
// part selected, or the selection's fill would cover the highlighted part.
TEST(PartSelectDlg, TheMapsSelectionStaysOnTheMap) {
  gis::shape s(gis::shape_type::line);
  for (const auto& czesc : std::vector<std::vector<gis::point>>{{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}}) {
    s.add_part();
    for (const auto& p : czesc) s.add_point(p);
  }
  // Set before the dialog is built, so anything it takes over from the shape could carry the
  // selection along.
  s.set_selected(true);
  dira::Tpart_select_dlg d(nullptr, s);
  d.view_el->setCurrentRow(1);
  // The layer "o" holds the whole shape and "zaz" the chosen part.
  for (const char16_t* n : {u"o", u"zaz"}) {
    auto* l = static_cast<gis::vector_layer*>(d.gis1->scene().get(n));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->query({}).size(), 1u);
    EXPECT_FALSE(l->query({})[0]->selected()) << QString::fromUtf16(n).toStdString();
  }
  EXPECT_TRUE(s.selected()) << "the map's own shape keeps its selection";
}

}  // namespace
