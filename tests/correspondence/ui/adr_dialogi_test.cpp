// The values dialog's named sets (stored, kept on "Nie", chosen in "Wczytaj" and replacing every
// input) and the date and time prompts, over a new project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "common/konwersje.h"
#include "common/opcje_wpisy.h"
#include "correspondence/lista_adresowa.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/ui/adr_dialogi.h"
#include "kit/db/store.h"
#include "../../reports/magazyn_testowy.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

struct dialog_wartosci {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  Tadr_osoby_zaz_dlg d{db.get()};
  std::vector<QString> nazwy{}, pytania{}, powiadomienia{};
  bool odpowiedz = true;
  QString wybor;  ///< the set chosen in "Wczytaj"; "" chooses none
  dialog_wartosci() {
    d.podaj_nazwe = [this]() -> std::optional<QString> {
      if (nazwy.empty()) return std::nullopt;
      const QString n = nazwy.front();
      nazwy.erase(nazwy.begin());
      return n;
    };
    d.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return odpowiedz;
    };
    d.powiadomienie = [this](const QString& t) { powiadomienia.push_back(t); };
    d.wykonaj = [this](QDialog& dlg) {
      auto& o = dynamic_cast<Topc_open_dlg&>(dlg);
      EXPECT_EQ(o.windowTitle(), "Wczytaj");
      const auto z = o.lb_1->findItems(wybor, Qt::MatchExactly);
      if (!wybor.isEmpty() && !z.isEmpty()) o.lb_1->setCurrentItem(z.front());
      for (auto* b : o.findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
    };
  }
  void wypelnij(const QString& miejsce, const QString& kod) {
    d.cx_data->setDate(QDate(2025, 3, 7));
    d.cx_godz->setTime(QTime(9, 30));
    d.ed_miejsce->setText(miejsce);
    d.ed_kod->setText(kod);
  }
};

TEST(DialogWartosci, NamedSetsAreStoredAskedBeforeReplacingAndLoadedIntoClearedInputs) {
  dialog_wartosci t;
  // No name, and an empty one: nothing stored.
  t.d.btn_saveClick();
  t.nazwy = {"  "};
  t.d.btn_saveClick();
  EXPECT_EQ(t.powiadomienia, std::vector<QString>{"Brak nazwy!"});
  EXPECT_TRUE(nazwy_ustawien(*t.db, przedrostek_ustawien_adr).empty());

  t.wypelnij("Urząd Gminy", "12-345");
  t.nazwy = {"teren"};
  t.d.btn_saveClick();
  EXPECT_TRUE(t.pytania.empty());
  // The same name again: asked, and "Nie" keeps the stored set.
  t.wypelnij("gdzie indziej", "99-999");
  t.odpowiedz = false;
  t.nazwy = {"teren"};
  t.d.btn_saveClick();
  EXPECT_EQ(t.pytania, std::vector<QString>{"Nazwa \"teren\" już istnieje. Nadpisać?"});
  auto u = wczytaj_ustawienia_adr(*t.db, "teren");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->miejsce, "Urząd Gminy");
  EXPECT_EQ(u->kod, "12-345");
  ASSERT_TRUE(u->data);
  EXPECT_EQ(u->data->days, QDate(1899, 12, 30).daysTo(QDate(2025, 3, 7)));
  ASSERT_TRUE(u->godz);
  EXPECT_NEAR(*u->godz, 9.5 / 24, 1e-9);

  // A set without a date or a postcode: loading it leaves them empty.
  ustawienia_adr bez;
  bez.miejsce = "budynek";
  ASSERT_TRUE(zapisz_ustawienia_adr(*t.db, "bez daty", bez));
  t.wybor = "bez daty";
  t.d.btn_openClick();
  EXPECT_EQ(t.d.ed_miejsce->text(), "budynek");
  EXPECT_EQ(t.d.ed_kod->text(), "");
  EXPECT_FALSE(t.d.wartosci().data);
  EXPECT_FALSE(t.d.wartosci().godz);

  t.wybor = "teren";
  t.d.btn_openClick();
  EXPECT_EQ(t.d.ed_miejsce->text(), "Urząd Gminy");
  EXPECT_EQ(t.d.cx_data->date(), QDate(2025, 3, 7));
  EXPECT_EQ(t.d.cx_godz->time(), QTime(9, 30));
  EXPECT_EQ(t.d.ed_kod->text(), "12-345");

  // "Wczytaj" left without a choice changes nothing.
  t.wybor.clear();
  t.d.ed_kod->setText("00-001");
  t.d.btn_openClick();
  EXPECT_EQ(t.d.ed_kod->text(), "00-001");
}

TEST(DialogWartosci, WithoutAProjectTheSetsAreNotOffered) {
  Tadr_osoby_zaz_dlg d;
  EXPECT_FALSE(d.btn_save->isEnabled());
  EXPECT_FALSE(d.btn_open->isEnabled());
}

// The blank date and hour take what is typed into them, and Delete empties them again.
TEST(DialogWartosci, ADateAndAnHourAreTypedIntoTheBlankEditorsAndDeleteEmptiesThem) {
  Tadr_osoby_zaz_dlg d;
  d.wyczysc();
  d.show();
  auto pisz = [](QWidget* w, const QString& tekst) {
    for (const QChar c : tekst) {
      // As a keyboard sends them: the key's code with its text.
      const int kod = Qt::Key_0 + c.digitValue();
      QKeyEvent e(QEvent::KeyPress, kod, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &e);
    }
  };
  // Digits only: each full section moves on to the next.
  pisz(d.cx_data, "15012027");
  pisz(d.cx_godz, "1030");
  auto w = d.wartosci();
  ASSERT_TRUE(w.data);
  EXPECT_EQ(w.data->days, QDate(1899, 12, 30).daysTo(QDate(2027, 1, 15)));
  ASSERT_TRUE(w.godz);
  EXPECT_NEAR(w.godz->days, 10.5 / 24, 1e-9);
  for (QWidget* e : {static_cast<QWidget*>(d.cx_data), static_cast<QWidget*>(d.cx_godz)}) {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(e, &del);
  }
  w = d.wartosci();
  EXPECT_FALSE(w.data);
  EXPECT_FALSE(w.godz);
  EXPECT_EQ(d.cx_data->text(), " ");
}

// Enter in a prompt takes what was typed, not yet committed, and confirms.
TEST(Pytania, EnterTakesTheTypedDateOrTime) {
  auto enter = [](QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  Tpyt_data1_dlg data;
  EXPECT_EQ(data.windowTitle(), "Wprowadź datę");
  EXPECT_EQ(data.ed_data->date(), QDate::currentDate());
  data.show();
  data.ed_data->findChild<QLineEdit*>()->setText("07.03.2025");
  enter(data.ed_data);
  EXPECT_TRUE(data.ok);
  EXPECT_EQ(data.ed_data->date(), QDate(2025, 3, 7));

  Tpyt_godz1_dlg godz;
  EXPECT_EQ(godz.windowTitle(), "Wprowadź godzinę");
  godz.show();
  godz.cxtime->findChild<QLineEdit*>()->setText("14:45");
  enter(godz.cxtime);
  EXPECT_TRUE(godz.ok);
  EXPECT_EQ(godz.cxtime->time(), QTime(14, 45));

  Tpyt_godz1_dlg anulowana;
  anulowana.reject();
  EXPECT_FALSE(anulowana.ok);
}

// The meeting-data import's options: the defaults on a user without them, OK storing them for
// the next import (the encoding the user's own), the template handed on without its closing
// line break, "Pomoc" the help page under the address set.
TEST(DialogImportuTerminow, OptionsComeFromTheUsersStoreAndOkStoresThem) {
  auto opcje = std::make_unique<test::magazyn_testowy>();
  {
    Tadr_imp_data_godz_dlg d(*opcje, "7");
    EXPECT_EQ(d.windowTitle(), "Import daty, godziny i miejsca spotkania");
    EXPECT_TRUE(d.cx_uwagi->isChecked());
    EXPECT_FALSE(d.cx_cls->isChecked());
    EXPECT_FALSE(d.cx_utf8->isChecked());
    EXPECT_EQ(d.mem_uwagi->toPlainText(),
              "- dz. [nr_dz], obręb [obreb], KW [kw], dnia [data] o godz. [godz], miejsce spotkania [miejsce]");
    d.cx_uwagi->setChecked(false);
    d.cx_utf8->setChecked(true);
    d.cx_cls->setChecked(true);
    d.mem_uwagi->setPlainText("spotkanie [data] [godz]\n");
    const auto o = d.opcje();
    EXPECT_FALSE(o.uwagi);
    EXPECT_TRUE(o.cls);
    EXPECT_EQ(o.utf8, std::optional<bool>(true));
    EXPECT_EQ(o.szablon, "spotkanie [data] [godz]");
    for (auto* b : d.findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
    EXPECT_TRUE(d.ok);
  }
  EXPECT_EQ(opcje->zapisy, 1) << "the three options in one save";
  EXPECT_FALSE(opcje->czytaj(opc::adr_imp_data));
  EXPECT_TRUE(opcje->czytaj(opc::adr_imp_utf8, "7"));
  EXPECT_FALSE(opcje->czytaj(opc::adr_imp_utf8, "8")) << "the encoding is each user's own";
  Tadr_imp_data_godz_dlg again(*opcje, "7");
  EXPECT_FALSE(again.cx_uwagi->isChecked());
  EXPECT_TRUE(again.cx_utf8->isChecked());
  EXPECT_FALSE(again.cx_cls->isChecked()) << "the clearing is asked each time";
  EXPECT_EQ(again.mem_uwagi->toPlainText(), "spotkanie [data] [godz]\n");
  EXPECT_FALSE(Tadr_imp_data_godz_dlg(*opcje, "8").cx_utf8->isChecked());

  // Cancel stores nothing.
  {
    Tadr_imp_data_godz_dlg d(*opcje, "7");
    d.cx_uwagi->setChecked(true);
    for (auto* b : d.findChildren<QPushButton*>())
      if (b->text() == "Anuluj") b->click();
    EXPECT_FALSE(d.ok);
  }
  EXPECT_FALSE(opcje->czytaj(opc::adr_imp_data));

  static_cast<magazyn_opcji&>(*opcje).ustaw(opc::adres_pomocy, "https://pomoc.example");
  QString otwarta;
  again.otworz_strone = [&](const QString& a) { otwarta = a; };
  again.btn_pomoc->click();
  EXPECT_EQ(otwarta, "https://pomoc.example/porady/"
                     "jak-wstawic-do-pisma-zbiorcza-liste-spotkan-jesli-zawiadamiana-osoba-posiada-kilka-dzialek");
}

}  // namespace
}  // namespace dira
