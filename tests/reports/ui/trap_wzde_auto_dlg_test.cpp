// "Działki do wykazu" over a division's old parcels: the choices remembered from one list come
// back in the next (and neither come nor go with "Zapamiętuj stan ..." off), the menu works on
// the marked rows while its button alone changes nothing, named sets are saved (an existing
// name replaced only on Yes) and loaded through "Wczytaj stan wyboru rozliczenia", and the
// areas show in hectares or square metres.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "../../model/helpers/maly_projekt.h"
#include "common/magazyn_opcji.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "reports/opcje_wpisy.h"
#include "reports/ui/trap_wzde_auto_dlg.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_wybor.h"

namespace {

using namespace dira;

class wybor_dlg : public test::maly_projekt {
 protected:
  /// trap with one row per parcel: idd, its proposed choice, its register area in m2.
  void trap(const std::vector<std::tuple<const char*, int, const char*>>& wiersze) {
    m_trap.close();
    m_trap.clear_definitions();
    m_trap.define(pola_trap_wzde());
    m_trap.create();
    int64_t id = 0;
    for (const auto& [idd, c, pow] : wiersze) {
      m_trap.append();
      m_trap.set("id", ++id);
      m_trap.set("idd", std::string(idd));
      m_trap.set("pow_ew_m2", std::string(pow));
      m_trap.set("pow_zred_m2", 12340.0);
      m_trap.set("dp", 5.0);
      m_trap.set("corobic", int64_t{c});
      m_trap.post();
    }
  }
  std::map<std::string, int> wybor() { return wybor_z_tabeli(m_trap); }
  kit::mem::table m_trap;
};

TEST_F(wybor_dlg, remembered_choices_come_back_in_the_next_list_only_while_the_switch_is_on) {
  trap({{"A", 2, "12345"}, {"B", 2, "100"}});
  {
    Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), false);
    EXPECT_EQ(d.windowTitle(), "Działki do wykazu");
    EXPECT_TRUE(d.mnu_save->isChecked());
    d.grd->set_marked(1, true);
    d.mnu_1->trigger();
    d.BitBtn1->click();
    EXPECT_TRUE(d.ok);
  }
  // A second list over A and a new parcel C: A's proposal is 2 again, the remembered 1 wins.
  trap({{"A", 2, "12345"}, {"C", 3, "100"}});
  {
    Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), false);
    EXPECT_EQ(wybor(), (std::map<std::string, int>{{"A", 1}, {"C", 3}}));
    d.grd->set_marked(2, true);
    d.mnu_4->trigger();
    d.BitBtn1->click();
  }
  EXPECT_EQ(czytaj_wybor(*m_db, klucz_wyboru_pamietanego), (std::map<std::string, int>{{"A", 1}, {"B", 2}, {"C", 4}}));

  // Switched off: the next list keeps its proposals and its confirmation remembers nothing.
  trap({{"A", 2, "12345"}, {"C", 2, "100"}});
  {
    Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), false);
    d.mnu_save->setChecked(false);
    d.grd->set_marked(1, true);
    d.mnu_3->trigger();
    d.BitBtn1->click();
  }
  EXPECT_FALSE(opcje_sesji().czytaj(opc::wzde_save_roz));
  EXPECT_EQ(czytaj_wybor(*m_db, klucz_wyboru_pamietanego), (std::map<std::string, int>{{"A", 1}, {"B", 2}, {"C", 4}}));
  trap({{"A", 2, "12345"}, {"C", 2, "100"}});
  {
    Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), false);
    EXPECT_FALSE(d.mnu_save->isChecked());
    EXPECT_EQ(wybor(), (std::map<std::string, int>{{"A", 2}, {"C", 2}}));
    // Cancelled: nothing is stored.
    d.mnu_save->setChecked(true);
    d.BitBtn2->click();
    EXPECT_FALSE(d.ok);
  }
  EXPECT_FALSE(opcje_sesji().czytaj(opc::wzde_save_roz));
}

TEST_F(wybor_dlg, the_menu_works_on_the_marked_rows_and_its_button_alone_changes_nothing) {
  const struct {
    const char* opis;
    std::function<void(Trap_wzde_auto1_dlg&)> akcja;
    std::map<std::string, int> wynik;
  } przypadki[] = {
      {"the button opens the menu only", [](Trap_wzde_auto1_dlg& d) { d.btn_2->click(); },
       {{"A", 1}, {"B", 2}, {"C", 4}, {"D", 2}}},
      {"mnu_6 turns only the marked 2 into 3", [](Trap_wzde_auto1_dlg& d) { d.mnu_6->trigger(); },
       {{"A", 1}, {"B", 3}, {"C", 4}, {"D", 2}}},
      {"mnu_5 turns every 2 into 3", [](Trap_wzde_auto1_dlg& d) { d.mnu_5->trigger(); },
       {{"A", 1}, {"B", 3}, {"C", 4}, {"D", 3}}},
      {"mnu_2 sets the marked rows", [](Trap_wzde_auto1_dlg& d) { d.mnu_2->trigger(); },
       {{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}}},
      {"nothing marked: the focused row", [](Trap_wzde_auto1_dlg& d) {
         d.grd->clear_marks();
         d.grd->locate_key(4);
         d.mnu_1->trigger();
       },
       {{"A", 1}, {"B", 2}, {"C", 4}, {"D", 1}}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    trap({{"A", 1, "100"}, {"B", 2, "100"}, {"C", 4, "100"}, {"D", 2, "100"}});
    Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), false);
    d.show();
    for (const int64_t id : {1, 2, 3}) d.grd->set_marked(id, true);
    if (p.opis == std::string("the button opens the menu only"))
      QTimer::singleShot(50, d.pop_1, &QMenu::close);
    p.akcja(d);
    EXPECT_EQ(wybor(), p.wynik);
  }
}

TEST_F(wybor_dlg, named_sets_are_saved_replaced_on_yes_and_loaded_by_name) {
  trap({{"A", 1, "100"}, {"B", 2, "100"}});
  Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), false);
  std::optional<QString> nazwa;
  QStringList powiedziane, pytania;
  bool tak = false;
  d.podaj_nazwe = [&] { return nazwa; };
  d.ostrzezenie = [&](const QString& t) { powiedziane << t; };
  d.potwierdz = [&](const QString& t) {
    pytania << t;
    return tak;
  };
  d.btn_saveClick();  // cancelled
  nazwa = "";
  d.btn_saveClick();
  EXPECT_EQ(powiedziane, QStringList{"Nazwa nie może być pusta!"});
  EXPECT_TRUE(nazwy_zestawow_wyboru(*m_db).empty());
  nazwa = "wariant 1";
  d.btn_saveClick();
  EXPECT_EQ(czytaj_wybor(*m_db, "wzde_usersave_wariant 1"), (std::map<std::string, int>{{"A", 1}, {"B", 2}}));
  d.mnu_5->trigger();
  d.btn_saveClick();  // No keeps it
  EXPECT_EQ(pytania, QStringList{"Pod podaną nazwą jest już zapisany stan wyboru rozliczenia. Nadpisać?"});
  EXPECT_EQ(czytaj_wybor(*m_db, "wzde_usersave_wariant 1"), (std::map<std::string, int>{{"A", 1}, {"B", 2}}));
  tak = true;
  d.btn_saveClick();
  EXPECT_EQ(czytaj_wybor(*m_db, "wzde_usersave_wariant 1"), (std::map<std::string, int>{{"A", 1}, {"B", 3}}));
  ASSERT_TRUE(zapisz_wybor(*m_db, "wzde_usersave_drugi", {{"B", 4}, {"X", 1}}));

  {
    Trap_wzde_auto_open_dlg o(*m_db);
    EXPECT_EQ(o.windowTitle(), "Wczytaj stan wyboru rozliczenia");
    ASSERT_EQ(o.lb_1->count(), 2);
    EXPECT_EQ(o.lb_1->item(0)->text(), "wariant 1");
    EXPECT_EQ(o.lb_1->item(1)->text(), "drugi");
    EXPECT_EQ(o.lb_1->currentRow(), 0);
    o.lb_1->setCurrentRow(1);
    o.BitBtn1->click();
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.nazwa, "drugi");
  }
  // Loading applies the set to the rows it names; X is not in the list.
  d.wybierz_zestaw = [] { return QString("drugi"); };
  d.btn_openClick();
  EXPECT_EQ(wybor(), (std::map<std::string, int>{{"A", 1}, {"B", 4}}));
  d.wybierz_zestaw = [] { return QString(); };
  d.mnu_5->trigger();
  d.btn_openClick();
  EXPECT_EQ(wybor(), (std::map<std::string, int>{{"A", 1}, {"B", 4}}));
  // OK after loading: the remembered set gains the list's choices, not the loaded set's X.
  ASSERT_TRUE(zapisz_wybor(*m_db, klucz_wyboru_pamietanego, {{"Z", 3}}));
  d.BitBtn1->click();
  EXPECT_EQ(czytaj_wybor(*m_db, klucz_wyboru_pamietanego), (std::map<std::string, int>{{"A", 1}, {"B", 4}, {"Z", 3}}));

  // No set saved: an empty list, OK chooses nothing.
  ASSERT_TRUE(m_db->execute("delete from Opcje where nazwa like 'wzde_usersave_%'"));
  Trap_wzde_auto_open_dlg o(*m_db);
  EXPECT_EQ(o.lb_1->count(), 0);
  o.BitBtn1->click();
  EXPECT_TRUE(o.nazwa.isEmpty());
}

TEST_F(wybor_dlg, areas_show_in_hectares_or_square_metres_and_the_choices_by_caption) {
  trap({{"A", 2, "12345"}});
  for (const bool metry : {false, true}) {
    SCOPED_TRACE(metry);
    Trap_wzde_auto1_dlg d(m_trap, *m_db, opcje_sesji(), metry);
    auto* delegat = qobject_cast<QStyledItemDelegate*>(d.grd->view()->itemDelegateForColumn(1));
    ASSERT_NE(delegat, nullptr);
    EXPECT_EQ(delegat->displayText(QString("12345"), QLocale::c()), metry ? "12345" : "1.2345");
    EXPECT_EQ(delegat->displayText(QString("12345"), QLocale(QLocale::Polish)), metry ? QString("12\u00a0345") : QString("1,2345"));
    EXPECT_EQ(d.grd->display_text(0, "corobic"), "Użyj pow. zredukowanej + wykaz przejściowy");
    EXPECT_FALSE(d.grd->column_visible("id"));
  }
}

}  // namespace
