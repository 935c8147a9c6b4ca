// The legend: groups, sub-layers, check boxes that switch layers, selection; the attribute panel.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTreeWidget>

#include "kit/gis/ui/legend.h"

namespace {

using namespace kit::gis;

layer* add_layer(viewer& v, const char* name, int z, bool hidden = false) {
  auto l = std::make_unique<vector_layer>();
  l->name = name;
  l->z_order = z;
  l->hide_from_legend = hidden;
  return v.scene().add(std::move(l));
}

std::vector<std::string> texts(QTreeWidgetItem* parent) {
  std::vector<std::string> out;
  for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i)->text(0).toStdString());
  return out;
}

struct legend_fixture : ::testing::Test {
  viewer v;
  legend lg;
  layer *dz, *bud, *ukryta, *inna, *ges;
  legend_group *egib, *gesut;
  void SetUp() override {
    dz = add_layer(v, "EGB_Dzialka", 20);
    bud = add_layer(v, "EGB_Budynek", 10);
    ukryta = add_layer(v, "pomocnicza", 5, true);
    inna = add_layer(v, "inna", 30);
    ges = add_layer(v, "GES_Przewod", 15);
    egib = lg.create_group("EGiB");
    gesut = lg.create_group("GESUT");
    lg.add_to_group(egib, dz);
    lg.add_to_group(egib, bud);
    lg.add_to_group(egib, ukryta);
    lg.add_to_group(gesut, ges);
    lg.attach(&v);
  }
};

TEST_F(legend_fixture, groups_list_their_layers_in_drawing_order) {
  auto* t = lg.tree();
  ASSERT_EQ(t->topLevelItemCount(), 2);
  EXPECT_EQ(t->topLevelItem(0)->text(0), "EGiB");
  EXPECT_EQ(texts(t->topLevelItem(0)), (std::vector<std::string>{"EGB_Budynek", "EGB_Dzialka"}));
  EXPECT_EQ(texts(t->topLevelItem(1)), std::vector<std::string>{"GES_Przewod"});
  lg.add_other_layers();
  lg.refresh();
  ASSERT_EQ(t->topLevelItemCount(), 3);
  EXPECT_EQ(t->topLevelItem(2)->text(0), "inna");
  // A layer moved and a layer removed show after refresh.
  v.scene().set_z_order(dz, 1);
  v.scene().remove(u"GES_Przewod");
  lg.refresh();
  EXPECT_EQ(texts(t->topLevelItem(0)), (std::vector<std::string>{"EGB_Dzialka", "EGB_Budynek"}));
  EXPECT_EQ(t->topLevelItem(1)->childCount(), 0);
  lg.detach();
  EXPECT_EQ(t->topLevelItemCount(), 0);
}

TEST_F(legend_fixture, check_boxes_switch_layers_and_groups) {
  std::vector<layer*> switched;
  std::vector<legend_group*> groups;
  QObject::connect(&lg, &legend::layer_active_changed, [&](layer* l) { switched.push_back(l); });
  QObject::connect(&lg, &legend::group_active_changed, [&](legend_group* g) { groups.push_back(g); });
  auto* g = lg.tree()->topLevelItem(0);
  EXPECT_EQ(g->checkState(0), Qt::Checked);
  g->child(0)->setCheckState(0, Qt::Unchecked);  // EGB_Budynek
  EXPECT_FALSE(bud->active);
  EXPECT_EQ(switched, std::vector<layer*>{bud});
  EXPECT_EQ(g->checkState(0), Qt::PartiallyChecked);
  g->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(dz->active);
  EXPECT_FALSE(ukryta->active);  // the group switches its unlisted layers too
  EXPECT_EQ(groups, std::vector<legend_group*>{egib});
  EXPECT_EQ(g->child(1)->checkState(0), Qt::Unchecked);
  g->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(bud->active && dz->active);
  EXPECT_TRUE(ges->active);
}

TEST_F(legend_fixture, a_layer_the_map_frees_leaves_the_list_at_once) {
  lg.add_other_layers();
  lg.refresh();
  lg.set_selected_layer(bud);
  // Freed with no refresh of the legend: its item and its place in the group go with it.
  v.scene().remove(u"EGB_Budynek");
  auto* g = lg.tree()->topLevelItem(0);
  EXPECT_EQ(texts(g), std::vector<std::string>{"EGB_Dzialka"});
  EXPECT_EQ(egib->layers, (std::vector<layer*>{dz, ukryta}));
  EXPECT_EQ(lg.selected_layer(), dz);
  // The group's box switches only the living layers (the sanitized build would catch another).
  g->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(dz->active);
  // Detached, the legend still lets go; a new viewer takes over the watch.
  lg.detach();
  v.scene().remove(u"EGB_Dzialka");
  EXPECT_EQ(egib->layers, std::vector<layer*>{ukryta});
  {
    viewer w;
    layer* x = add_layer(w, "x", 1);
    lg.add_to_group(gesut, x);
    lg.attach(&w);
    v.scene().close();  // the old viewer's map is no longer watched
    EXPECT_EQ(lg.tree()->topLevelItem(1)->childCount(), 1);
  }
  // The viewer's end frees its layers too: none is left in the groups or the list.
  EXPECT_TRUE(gesut->layers.empty());
  EXPECT_EQ(lg.tree()->topLevelItem(1)->childCount(), 0);
  EXPECT_EQ(lg.attached(), nullptr);
  lg.refresh();
}

TEST_F(legend_fixture, selection_and_font_size) {
  std::vector<layer*> picked;
  QObject::connect(&lg, &legend::layer_selected, [&](layer* l) { picked.push_back(l); });
  lg.set_selected_layer(ges);
  EXPECT_EQ(lg.selected_layer(), ges);
  EXPECT_EQ(lg.selected_group(), gesut);
  EXPECT_EQ(picked, std::vector<layer*>{ges});
  lg.refresh();
  EXPECT_EQ(lg.selected_layer(), ges);
  lg.set_font_size(30);
  EXPECT_EQ(lg.font_size(), 20);
  lg.set_font_size(4);
  EXPECT_EQ(lg.font_size(), 8);
  EXPECT_EQ(lg.tree()->font().pointSize(), 8);
}

TEST(attribute_panel, lists_fields_read_only) {
  vector_layer l;
  l.add_field("numer", field_type::text, 20);
  l.add_field("pole", field_type::floating, 12, 2);
  auto s = shape::from_wkt("POINT(1 2)");
  s->set_field("numer", std::string("12/3"));
  s->set_field("pole", 0.25);
  shape* added = l.add_shape(*s);
  attribute_panel p;
  p.show_shape(added);
  auto* t = p.table();
  ASSERT_EQ(t->rowCount(), 2);
  EXPECT_EQ(t->item(0, 0)->text(), "numer");
  EXPECT_EQ(t->item(0, 1)->text(), "12/3");
  EXPECT_EQ(t->item(1, 1)->text(), "0.25");
  EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
  p.show_shape(nullptr);
  EXPECT_EQ(t->rowCount(), 0);
}

TEST_F(legend_fixture, names_fit_and_show_whole_as_tooltips) {
  auto* dlugi = add_layer(v, "EGB_ObiektTrwaleZwiazanyZBudynkiem", 12);
  lg.add_to_group(egib, dlugi);
  lg.refresh();
  const QFontMetrics fm(lg.tree()->font());
  EXPECT_GT(lg.names_width(), fm.horizontalAdvance("EGB_ObiektTrwaleZwiazanyZBudynkiem") + lg.tree()->indentation());
  // A bigger font needs more room.
  const int przed = lg.names_width();
  lg.set_font_size(16);
  EXPECT_GT(lg.names_width(), przed);
  QTreeWidgetItem* g = lg.tree()->topLevelItem(0);
  ASSERT_EQ(g->text(0), "EGiB");
  bool znaleziony = false;
  for (int i = 0; i < g->childCount(); ++i)
    if (g->child(i)->text(0) == "EGB_ObiektTrwaleZwiazanyZBudynkiem") {
      znaleziony = true;
      EXPECT_EQ(g->child(i)->toolTip(0), "EGB_ObiektTrwaleZwiazanyZBudynkiem");
    }
  EXPECT_TRUE(znaleziony);
  // A caption shows with the layer's name in its tooltip.
  dlugi->caption = "Obiekty przy budynkach";
  lg.refresh();
  g = lg.tree()->topLevelItem(0);
  bool z_opisem = false;
  for (int i = 0; i < g->childCount(); ++i)
    if (g->child(i)->text(0) == "Obiekty przy budynkach") {
      z_opisem = true;
      EXPECT_EQ(g->child(i)->toolTip(0), "Obiekty przy budynkach (EGB_ObiektTrwaleZwiazanyZBudynkiem)");
    }
  EXPECT_TRUE(z_opisem);
}

}  // namespace
