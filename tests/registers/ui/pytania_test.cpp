// The small questions: what each returns, what it keeps for next time, and its refusals.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "common/ui/tgis_war_dlg.h"
#include "registers/ui/dzialki_pytania.h"
#include "registers/zaznaczenia_dz.h"

namespace {

using namespace dira;

/// Options kept in a map, as the user's options on the server keep them.
struct opcje_testowe {
  // Keyed by the option's klucz, so a value saved by one dialog is found by the next one built
  // over the same object.
  std::map<QString, QString> wartosci;
  int zapisow = 0;
  // Both functions capture this, so the object has to outlive every dialog given them; the tests
  // declare it before the dialogs.
  opcje_pytan opcje() {
    const auto nazwa = [](const wpis_opcji<std::string_view>& o) { return QString::fromStdString(o.klucz()); };
    return {[this, nazwa](const wpis_opcji<std::string_view>& o) {
              const QString n = nazwa(o);
              // An option not saved yet reads as its own default; the size is passed because a
              // string_view need not end in a zero.
              return wartosci.contains(n) ? wartosci[n] : QString::fromUtf8(o.domyslna.data(), o.domyslna.size());
            },
            [this, nazwa](const std::vector<std::pair<const wpis_opcji<std::string_view>*, QString>>& w) {
              // Counts calls, not values, so a dialog that saves two options in one call adds 1.
              ++zapisow;
              for (const auto& [o, v] : w) wartosci[nazwa(*o)] = v;
              return true;
            }};
  }
};

void kliknij_ok(QDialog& d) { d.findChild<QPushButton*>("btn_ok")->click(); }

TEST(pytania, the_group_line_of_a_subgroup_gives_its_code) {
  Tgrupa_rej_dlg d;
  ASSERT_EQ(d.lb_1->count(), 59);
  // No row has been picked yet, so this also checks that the dialog opens with its first line
  // current.
  EXPECT_EQ(d.wybrana_linia(), "grupa 1 - Skarb Państwa, jeżeli nie występuje w zbiegu z użytkownikami wieczystymi;");
  EXPECT_EQ(d.lb_1->item(1)->text(), "podgrupa 1.1 - Agencja Własności Rolnej Skarbu Państwa 2 ;");
  EXPECT_EQ(d.lb_1->item(58)->text(), "podgrupa 15.3 - inne osoby, niewymienione w pkt 1 i 2.");
  // The space closing the prefix makes the whole number match, not just its beginning.
  for (int i = 0; i < d.lb_1->count(); ++i)
    if (d.lb_1->item(i)->text().startsWith("podgrupa 12.3 ")) d.lb_1->setCurrentRow(i);
  kliknij_ok(d);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(kod_grupy(d.wybrana_linia().toStdString()), "12.3");
}

TEST(pytania, the_status_question_shows_the_codes_chosen_last_time) {
  opcje_testowe o;
  {
    Tdzialki_zaz_status_dlg d(o.opcje());
    ASSERT_GT(d.cx_sti_wl->count(), 10);
    // Rows count from 0 and the codes here from 1: rows 0 and 3 give "1;4", row 1 of the other
    // list gives "2".
    d.cx_sti_wl->item(0)->setCheckState(Qt::Checked);
    d.cx_sti_wl->item(3)->setCheckState(Qt::Checked);
    d.cx_sti_wd->item(1)->setCheckState(Qt::Checked);
    kliknij_ok(d);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.sti_wl, "1;4");
    EXPECT_EQ(d.sti_wd, "2");
  }
  EXPECT_EQ(o.zapisow, 1) << "both in one save";
  // A second dialog over the same options must tick the same rows from the saved text alone.
  Tdzialki_zaz_status_dlg znowu(o.opcje());
  EXPECT_EQ(Tdzialki_zaz_status_dlg::kody(znowu.cx_sti_wl), "1;4");
  EXPECT_EQ(Tdzialki_zaz_status_dlg::kody(znowu.cx_sti_wd), "2");
  for (auto* l : {znowu.cx_sti_wl, znowu.cx_sti_wd})
    for (int i = 0; i < l->count(); ++i) l->item(i)->setCheckState(Qt::Unchecked);
  kliknij_ok(znowu);
  EXPECT_FALSE(znowu.ok) << "nothing ticked: nothing to do";
}

TEST(pytania, the_colour_question_remembers_solid_fill_and_gives_none_for_brak) {
  opcje_testowe o;
  {
    Tkolor_pyt_dlg d(o.opcje());
    EXPECT_TRUE(d.rb_1->isChecked()) << "hatching by default";
    d.cx_color->setCurrentIndex(d.cx_color->findText("red"));
    // Red sits in the lowest byte, the reverse of the usual RRGGBB notation.
    EXPECT_EQ(d.kolor(), 0x0000FF) << "red as a stored colour";
    d.rb_2->setChecked(true);
    kliknij_ok(d);
    EXPECT_TRUE(d.ok);
  }
  Tkolor_pyt_dlg znowu(o.opcje());
  EXPECT_TRUE(znowu.rb_2->isChecked());
  znowu.cx_color->setCurrentIndex(znowu.cx_color->findText("Brak"));
  // "Brak" yields an empty optional, which differs from black, a colour of value 0.
  EXPECT_FALSE(znowu.kolor());
}

TEST(pytania, the_kw_question_returns_the_parcels_number_or_exactly_what_was_typed) {
  Tnr_kw_dlg a;
  // The number is taken from the button's caption, without the text up to the colon and the space
  // after it.
  a.rb_1->setText("z działki 12: WA1G/00000001/1");
  kliknij_ok(a);
  EXPECT_EQ(a.kw, "WA1G/00000001/1");
  Tnr_kw_dlg b;
  b.rb_3->setChecked(true);
  b.ed_kw->setText(" WA1G/00000009/9");
  kliknij_ok(b);
  EXPECT_TRUE(b.ok);
  // The leading space survives: typed text is not trimmed.
  EXPECT_EQ(b.kw, " WA1G/00000009/9");
}

TEST(pytania, a_layer_already_listed_is_refused) {
  Tgis_war_dlg d;
  QString ostrzezenie;
  // Catches the warning as text, so no message box stops the test.
  d.ostrzezenie = [&](const QString& t) { ostrzezenie = t; };
  d.ustaw_warstwy({"EGB_DzialkaEwidencyjna", "EGB_Budynek"}, false);
  EXPECT_EQ(d.wybrane(), QStringList{"EGB_DzialkaEwidencyjna"}) << "the first is chosen";
  EXPECT_FALSE(d.dodaj_warstwe("EGB_Budynek"));
  EXPECT_EQ(ostrzezenie, "Warstwa \"EGB_Budynek\" jest już na liście!");
  EXPECT_FALSE(d.dodaj_warstwe(""));
  EXPECT_TRUE(d.dodaj_warstwe("Nowa"));
  // The added layer becomes the only chosen one, replacing the first.
  EXPECT_EQ(d.wybrane(), QStringList{"Nowa"});
}

}  // namespace
