// The lists of changes for divided parcels in the tab "Raporty": the options dialog keeps what
// it shows and offers only the steps there are, and the program's template runs the lists of
// parcels a new-state file names through the dialog into the preview, one report per parcel
// kept for the atlas and written as a PDF of its own.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../../registers/wypis/projekt_wypisu.h"
#include "../analizy_wspolne.h"
#include "../wzde_projekt.h"
#include "common/katalogi.h"
#include "common/ui/informacje_projektu.h"
#include "common/session.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/report/engine.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wzde_auto_dlg.h"
#include "reports/ui/trap_wzde_dlg.h"
#include "reports/ui/wzde_podzial_ui.h"
#include "reports/wzde_stan_nowy.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"
#include "map_service/usluga_sceny.h"

namespace {

using namespace dira;

/// The notes of missing contour layers the dialog's OK showed, answered as the surveyor would.
QStringList s_uwagi;

void odpowiedz(std::function<void(Trap_wzde_dlg&)> ustaw, int proby = test::proby_co(30)) {
  QTimer::singleShot(30, [=] {
    if (auto* d = dynamic_cast<Trap_wzde_dlg*>(QApplication::activeModalWidget())) {
      if (ustaw) ustaw(*d);
      d->ostrzezenie = [d, pokaz = d->ostrzezenie](const QString& t) {
        if (t.startsWith("Na mapie brak warstwy z konturami")) s_uwagi << t;
        else pokaz(t);
      };
      d->BitBtn1->click();
    } else if (proby > 0) {
      odpowiedz(ustaw, proby - 1);
    }
  });
}

class wzde_podzial_ui : public test::wzde_projekt {
 protected:
  void SetUp() override {
    wzde_projekt::SetUp();
    static_cast<kontekst&>(session()) = m_k;
    m_dir_dane = dir_dane;
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  }
  void TearDown() override {
    dir_dane = m_dir_dane;
    wzde_projekt::TearDown();
  }
  test::sesja_testowa m_sesja;
  std::string m_dir_dane;
};

TEST_F(wzde_podzial_ui, the_dialog_offers_the_scopes_there_are_and_keeps_its_choices) {
  {
    Trap_wzde_dlg d("129/1");
    EXPECT_EQ(d.windowTitle(), "Raport");
    EXPECT_EQ(d.rb_1->text(), "wykaz dla działki \"129/1\" ");
    EXPECT_TRUE(d.rb_1->isChecked());
    EXPECT_TRUE(d.rb_sort1->isChecked());
    EXPECT_TRUE(d.cx_kw_dok_wl->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{d.rb_1, d.rb_2, d.rb_3, d.plik, d.btn_1, d.cx_idd2, d.rb_sort2,
                                                      d.cx_exp_pdf1, d.dir_pdf, d.rb_4, d.cx_1, d.cb_uz, d.cb_kl,
                                                      d.cx_klu_ignore, d.rb_kk5, d.plik_proj, d.cx_pyt,
                                                      d.cx_nie_zmieniaj_1m, d.cx_nie_zmieniaj_dok, d.cx_zmien_na_tp,
                                                      d.rb_zak_all, d.rb_zak_przejsc, d.rb_zak_podz, d.rb_5,
                                                      d.cx_arch})
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(d.cx_arch->currentText(), QString::fromUtf8("tylko podziały"));
    for (QWidget* w : std::initializer_list<QWidget*>{d.cx_wyr_dz, d.cx_takiesame})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Scope 3 asks for its file; a PDF folder that is not there is said.
    QString powiedziane;
    d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
    d.rb_3->setChecked(true);
    d.BitBtn1Click();
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(powiedziane, "Proszę wskazać plik z danymi dla nowego stanu!");
    d.plik->setText("/tmp/stan.txt");
    d.cx_exp_pdf1->setChecked(true);
    d.dir_pdf->setText((m_dir / "brak").string().c_str());
    d.BitBtn1Click();
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(powiedziane.startsWith("Brak katalogu dla plików PDF")) << powiedziane.toStdString();
    d.dir_pdf->setText(m_dir.path().string().c_str());
    d.cx_idd2->setChecked(true);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok) << powiedziane.toStdString();
  }
  Trap_wzde_dlg d("");
  EXPECT_EQ(d.rb_1->text(), "wykaz dla działki nr");
  EXPECT_TRUE(d.rb_3->isChecked());
  EXPECT_TRUE(d.cx_idd2->isChecked());
  EXPECT_TRUE(d.cx_exp_pdf1->isChecked());
  EXPECT_TRUE(d.plik->text().isEmpty()) << "the file is chosen anew each time";
  // Another project asks for its file; the list's finishing steps and scope are kept with it.
  {
    QString powiedziane;
    d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
    d.rb_kk5->setChecked(true);
    d.BitBtn1Click();
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(powiedziane, "Proszę wskazać plik projektu (.kk5) ze stanem nowym!");
    d.wybierz_plik = [](const QString&, const QString&) { return QString("/tmp/inny.kk5"); };
    d.plik_projPropertiesButtonClick();
    EXPECT_EQ(d.plik_proj->text(), "/tmp/inny.kk5");
    for (QCheckBox* c : {d.cx_nie_zmieniaj_1m, d.cx_nie_zmieniaj_dok, d.cx_zmien_na_tp, d.cx_pyt}) c->setChecked(true);
    d.rb_zak_podz->setChecked(true);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok) << powiedziane.toStdString();
  }
  Trap_wzde_dlg e("");
  EXPECT_TRUE(e.rb_kk5->isChecked());
  EXPECT_EQ(e.plik_proj->text(), "/tmp/inny.kk5");
  for (QCheckBox* c : {e.cx_nie_zmieniaj_1m, e.cx_nie_zmieniaj_dok, e.cx_zmien_na_tp, e.cx_pyt})
    EXPECT_TRUE(c->isChecked()) << c->objectName().toStdString();
  EXPECT_TRUE(e.rb_zak_podz->isChecked());
  // The archive scope with every modification; its new state is the present parcels, the
  // stored layer of new parcels stays for the settlement against a layer.
  const std::string war_nowe = e.opcje().war_nowe;
  e.ostrzezenie = [](const QString&) {};  // the contour layers this map lacks
  e.rb_5->setChecked(true);
  e.cx_arch->setCurrentIndex(0);
  EXPECT_EQ(e.opcje().zakres, 5);
  EXPECT_EQ(e.opcje().arch, 0);
  e.BitBtn1Click();
  EXPECT_TRUE(e.ok);
  Trap_wzde_dlg f("");
  EXPECT_TRUE(f.rb_5->isChecked());
  EXPECT_EQ(f.cx_arch->currentText(), QString::fromUtf8("wszystkie zmiany"));
  EXPECT_EQ(f.opcje().war_nowe, war_nowe);
}

// The new state's file is typed (or pasted, quotes and blanks about it) as well as chosen:
// what the field shows is what the run reads; a cancelled choice leaves the typed one.
TEST_F(wzde_podzial_ui, a_typed_path_of_the_new_state_is_the_file_read) {
  Trap_wzde_dlg d("129/1");
  d.rb_3->setChecked(true);
  d.plik->setFocus();
  const QString wpisana = QString::fromStdString((m_dir / "stan nowy.txt").string());
  for (const QChar c : "\"" + wpisana + "\" ") {
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(d.plik, &e);
  }
  EXPECT_EQ(d.plik->text(), "\"" + wpisana + "\" ");
  EXPECT_EQ(d.opcje().plik, (m_dir / "stan nowy.txt").string());
  int pytan = 0;
  d.wybierz_plik = [&](const QString&, const QString&) {
    ++pytan;
    return QString();
  };
  d.plikPropertiesButtonClick();
  EXPECT_EQ(pytan, 1);
  EXPECT_EQ(d.opcje().plik, (m_dir / "stan nowy.txt").string()) << "cancelled: the typed path stays";
  d.wybierz_plik = [&](const QString&, const QString&) { return QStringLiteral("/dane/wybrany.txt"); };
  d.plikPropertiesButtonClick();
  EXPECT_EQ(d.opcje().plik, "/dane/wybrany.txt");
  QString powiedziane;
  d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
  d.plik->setText("  ");
  d.BitBtn1Click();
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(powiedziane, "Proszę wskazać plik z danymi dla nowego stanu!");
}

// Scope 4 asks for a layer of the map; the layers and the threshold come back on the next
// opening; a chosen contour layer checks its box.
TEST_F(wzde_podzial_ui, the_layer_of_new_parcels_and_the_contour_layers_are_kept) {
  {
    Trap_wzde_dlg d("");
    EXPECT_FALSE(d.cb_uz->isChecked());
    EXPECT_FALSE(d.cb_kl->isChecked());
    EXPECT_EQ(d.ed_nowe_uz->text(), "EGB_KonturUzytkuGruntowego");
    EXPECT_DOUBLE_EQ(d.cx_klu_ignore->value(), 1.0);
    EXPECT_EQ(d.cx_kl_odjecie->currentIndex(), 0);
    d.ustaw_warstwy({"NOWE", "EGB_DzialkaEwidencyjna"}, {"EGB_KonturUzytkuGruntowego", "NOWE_KL|a"});
    EXPECT_EQ(d.cx_1->itemText(0), "EGB_DzialkaEwidencyjna") << "sorted";
    EXPECT_EQ(d.cx_1->currentIndex(), -1);
    QString powiedziane;
    d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
    d.rb_4->setChecked(true);
    d.BitBtn1Click();
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(powiedziane, "Proszę wskazać warstwę zawierającą granice nowych działek!");
    EXPECT_EQ(opcje_sesji().czytaj(opc::rap_wzde_zakres), 1) << "nothing stored";
    QStringList pokazane;
    d.wybierz_warstwe = [&](const QStringList& w) {
      pokazane = w;
      return QString("NOWE_KL|a");
    };
    d.ed_nowePropertiesButtonClick(false);
    EXPECT_EQ(pokazane, (QStringList{"EGB_KonturUzytkuGruntowego", "NOWE_KL|a"}));
    EXPECT_EQ(d.ed_nowe_kl->text(), "NOWE_KL|a");
    EXPECT_TRUE(d.cb_kl->isChecked());
    d.cx_1->setCurrentIndex(d.cx_1->findText("NOWE"));
    d.cx_klu_ignore->setValue(2.5);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok) << powiedziane.toStdString();
    const auto o = d.opcje();
    EXPECT_EQ(o.zakres, 4);
    EXPECT_EQ(o.war_nowe, "NOWE");
    EXPECT_TRUE(o.nowe_kl_chk && !o.nowe_uz_chk);
  }
  Trap_wzde_dlg d("");
  d.ustaw_warstwy({"EGB_DzialkaEwidencyjna", "NOWE"}, {});
  EXPECT_TRUE(d.rb_4->isChecked());
  EXPECT_EQ(d.cx_1->currentText(), "NOWE");
  EXPECT_EQ(d.ed_nowe_kl->text(), "NOWE_KL|a");
  EXPECT_TRUE(d.cb_kl->isChecked());
  EXPECT_DOUBLE_EQ(d.cx_klu_ignore->value(), 2.5);
  EXPECT_EQ(opcje_sesji().czytaj(opc::rap_wzde_klu_ignore), "2.50");
}

// OK notes each contour layer the map lacks, its box checked or not, a sub-layer looked for by
// its layer, and confirms all the same with the names kept.
TEST_F(wzde_podzial_ui, ok_notes_the_contour_layers_the_map_lacks_and_confirms) {
  const QString brak_uz = "Na mapie brak warstwy z konturami użytków (";
  const QString brak_kl = "Na mapie brak warstwy z konturami klasyfikacji (";
  const struct {
    const char *uz, *kl;
    bool zaznaczone;
    QStringList uwagi;
  } przypadki[] = {
      {"EGB_KonturUzytkuGruntowego", "EGB_KonturKlasyfikacyjny", true, {}},
      {"KONTURY", "EGB_KonturKlasyfikacyjny", true, {brak_uz + "KONTURY)!"}},
      {"EGB_KonturUzytkuGruntowego", "KLASY|a", false, {brak_kl + "KLASY|a)!"}},
      {"KONTURY", "KLASY", false, {brak_uz + "KONTURY)!", brak_kl + "KLASY)!"}},
      {"NOWE_KL|a", "NOWE_KL|b", true, {}},
      {"", "", false, {brak_uz + ")!", brak_kl + ")!"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.uz) + " " + p.kl);
    Trap_wzde_dlg d("");
    d.rb_1->setChecked(true);
    d.cx_exp_pdf1->setChecked(false);
    d.jest_warstwa = [](const QString& n) {
      return n == "EGB_KonturUzytkuGruntowego" || n == "EGB_KonturKlasyfikacyjny" || n == "NOWE_KL";
    };
    QStringList uwagi;
    d.ostrzezenie = [&](const QString& t) { uwagi << t; };
    d.ed_nowe_uz->setText(p.uz);
    d.ed_nowe_kl->setText(p.kl);
    d.cb_uz->setChecked(p.zaznaczone);
    d.cb_kl->setChecked(p.zaznaczone);
    d.BitBtn1Click();
    EXPECT_EQ(uwagi, p.uwagi);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(opcje_sesji().czytaj(opc::rap_wzde_nowe_uz), p.uz);
    EXPECT_EQ(opcje_sesji().czytaj(opc::rap_wzde_nowe_kl), p.kl);
  }
}

// The layers offered for the new parcels: the map's vector layers but its working ones - the
// editor's among them - and the drawing tools' "red_..."; the notes always.
TEST_F(wzde_podzial_ui, the_layers_of_new_parcels_leave_out_the_working_layers) {
  kit::gis::map widok;
  for (const char* n :
       {"NOWE", "edtlayer", "EdtLayer", "select_b", "l_tmp", "draw", "RED_x", "Red_y", "EGB_DzialkaEwidencyjna"}) {
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = n;
    widok.add(std::move(l));
  }
  Trap_frame f;
  f.init2(m_db.get());
  usluga_sceny usluga(&widok);
  f.mapa = [&usluga] { return &usluga; };
  QStringList oferowane;
  std::function<void(int)> zamknij = [&](int proby) {
    if (auto* d = dynamic_cast<Trap_wzde_dlg*>(QApplication::activeModalWidget())) {
      for (int i = 0; i < d->cx_1->count(); ++i) oferowane << d->cx_1->itemText(i);
      d->BitBtn2->click();
    } else if (proby > 0) {
      QTimer::singleShot(30, [&, proby] { zamknij(proby - 1); });
    }
  };
  QTimer::singleShot(30, [&] { zamknij(test::proby_co(30)); });
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek",
              dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
  EXPECT_EQ(oferowane, (QStringList{"EGB_DzialkaEwidencyjna", "Moje notatki", "NOWE"}));
}

// Against a layer of new parcels the run stops for "Działki do wykazu", whose menu takes the
// surveyor's keys (the run's progress blocked every window but the dialog itself, so its menu
// took none), and the lists follow the choice made there.
TEST_F(wzde_podzial_ui, the_settlement_choice_takes_the_surveyors_input_and_the_lists_follow_it) {
  int numer = 0;
  for (const auto& [c, d] : {std::pair{600.0, 640.0}, std::pair{640.0, 700.0}}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("NOWE");
    // The surveyor's own numbers: the run needs one on each new parcel.
    r["Attr"] = R"({"nr":"X)" + std::to_string(++numer) + R"("})";
    prostokat(r, 0, 100, c, d);
    ASSERT_GT(m_db->add("Obj", r), 0);
  }
  ASSERT_TRUE(opcje_sesji().ustaw(opc::epsg, "2178"));
  test::mapa_z_projektu mapa(*m_db);
  session().mapa = &mapa;
  kit::gis::map widok;
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->name = "NOWE";
  widok.add(std::move(l));
  Trap_frame f;
  f.init2(m_db.get());
  usluga_sceny usluga(&widok);
  f.mapa = [&usluga] { return &usluga; };
  odpowiedz([](Trap_wzde_dlg& d) {
    d.rb_4->setChecked(true);
    d.cx_1->setCurrentIndex(d.cx_1->findText("NOWE"));
    d.cx_exp_pdf1->setChecked(false);
    // The parcels stand for the contours: their boundaries are the land uses'.
    d.cb_uz->setChecked(true);
    d.ed_nowe_uz->setText("EGB_DzialkaEwidencyjna");
    d.cb_kl->setChecked(true);
    d.ed_nowe_kl->setText("EGB_DzialkaEwidencyjna");
  });
  std::map<std::string, int> proponowane;
  std::function<void(int)> wybierz = [&](int proby) {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << m->text().toStdString();
      m->accept();
    }
    auto* d = dynamic_cast<Trap_wzde_auto1_dlg*>(QApplication::activeModalWidget());
    if (!d) {
      if (proby > 0) QTimer::singleShot(30, [&, proby] { wybierz(proby - 1); });
      return;
    }
    d->grd->focus_display_row(0);
    proponowane[d->grd->display_text(0, "idd").toStdString()] = static_cast<int>(d->grd->key_of(0));
    // The first item of the menu by the keyboard, as the surveyor would.
    d->pop_1->popup(d->btn_2->mapToGlobal(QPoint(0, d->btn_2->height())));
    for (const int k : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(d->pop_1, &e);
    }
    d->BitBtn1->click();
  };
  QTimer::singleShot(30, [&] { wybierz(test::proby_co(30)); });
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek",
              dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
  session().mapa = nullptr;
  ASSERT_EQ(proponowane.size(), 1u) << "the choice was asked for parcel 6 alone";
  auto& s = f.stan();
  ASSERT_TRUE(s.trap.locate("idd", {kit::value{std::string(prefiks) + "6"}}));
  EXPECT_EQ(s.trap.as_int("corobic"), 1) << "the menu's first item";
  EXPECT_EQ(f.dokument().page_count(), 1);
  const QString tekst = f.dokument().texts().join("|");
  EXPECT_TRUE(tekst.contains("X1|0.4000")) << tekst.toStdString();
  EXPECT_TRUE(tekst.contains("X2|0.6000")) << tekst.toStdString();
}

// Scope 4 without the project's coordinate system asks whether to set it now: "Nie" stops the
// run, "Tak" opens the project's information, and the run goes on only when a system was set
// there.
TEST_F(wzde_podzial_ui, scope_4_without_a_coordinate_system_offers_to_set_it_and_goes_on_only_with_one) {
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("NOWE");
  r["Attr"] = std::string(R"({"nr":"X1"})");
  prostokat(r, 0, 100, 600, 640);
  ASSERT_GT(m_db->add("Obj", r), 0);
  test::mapa_z_projektu mapa(*m_db);
  session().mapa = &mapa;
  kit::gis::map widok;
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->name = "NOWE";
  widok.add(std::move(l));
  const struct {
    QMessageBox::StandardButton odpowiedz;
    int ustawiony;  // the system the information window sets, 0 for none
    bool otwarte, dalej;
  } przypadki[] = {
      {QMessageBox::No, 2178, false, false},
      {QMessageBox::Yes, 0, true, false},
      {QMessageBox::Yes, 2178, true, true},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::to_string(p.odpowiedz) + " " + std::to_string(p.ustawiony));
    ASSERT_TRUE(opcje_sesji().ustaw(opc::epsg, "0"));
    bool otwarte = false;
    otworz_informacje_projektu = [&](QWidget*) {
      otwarte = true;
      if (p.ustawiony) ASSERT_TRUE(opcje_sesji().ustaw(opc::epsg, std::to_string(p.ustawiony)));
    };
    Trap_frame f;
    f.init2(m_db.get());
    usluga_sceny usluga(&widok);
    f.mapa = [&usluga] { return &usluga; };
    odpowiedz([](Trap_wzde_dlg& d) {
      d.rb_4->setChecked(true);
      d.cx_1->setCurrentIndex(d.cx_1->findText("NOWE"));
      d.cx_exp_pdf1->setChecked(false);
      d.cb_uz->setChecked(true);
      d.ed_nowe_uz->setText("EGB_DzialkaEwidencyjna");
      d.cb_kl->setChecked(true);
      d.ed_nowe_kl->setText("EGB_DzialkaEwidencyjna");
    });
    QString pytanie;
    bool dalej = false;
    // The retries die with this case: a later one must not answer with this one's state.
    QObject straz;
    std::function<void(int)> odpowiadaj = [&](int proby) {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (pytanie.isEmpty()) {
          pytanie = m->text();
          m->button(p.odpowiedz)->click();
        } else {
          m->accept();
        }
      } else if (auto* d = dynamic_cast<Trap_wzde_auto1_dlg*>(QApplication::activeModalWidget())) {
        // The run reached its choice of settlement: it went on.
        dalej = true;
        d->BitBtn1->click();
        return;
      }
      if (proby > 0) QTimer::singleShot(30, &straz, [&, proby] { odpowiadaj(proby - 1); });
    };
    QTimer::singleShot(30, &straz, [&] { odpowiadaj(test::proby_co(30)); });
    f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek",
                dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
    EXPECT_EQ(pytanie,
              "Proszę wskazać układ odwzorowania mapy (menu \"Informacje\"). Czy chcesz to zrobić teraz?");
    EXPECT_EQ(otwarte, p.otwarte);
    EXPECT_EQ(dalej, p.dalej);
    if (!p.dalej) EXPECT_EQ(f.dokument().page_count(), 0);
  }
  otworz_informacje_projektu = nullptr;
  session().mapa = nullptr;
}

TEST_F(wzde_podzial_ui, the_format_window_shows_the_description) {
  Twzde_opis_pliku_dlg d;
  EXPECT_EQ(d.windowTitle(), "Opis");
  EXPECT_TRUE(d.memo->isReadOnly());
  const QStringList linie = d.memo->toPlainText().split('\n');
  ASSERT_EQ(linie.size(), static_cast<int>(opis_pliku_stanu_nowego().size()));
  EXPECT_EQ(linie[6], "129/1=5000;R;R;IIIa;3000;R;R;I;2000");
  EXPECT_FALSE(d.BitBtn1->isVisibleTo(&d));
}

TEST_F(wzde_podzial_ui, one_report_per_parcel_of_the_file_kept_for_the_atlas_and_as_pdfs) {
  test::write_file(m_dir / "stan.txt", "[" + std::string(prefiks) + "6]\n6/1=6000;R;;V;6000\n6/2=4000;R;;V;4000\n[" +
                                           std::string(prefiks) + "9]\n9/1,10000,Ł,,V,10000\n");
  Trap_frame f;
  f.init2(m_db.get());
  odpowiedz([this](Trap_wzde_dlg& d) {
    d.rb_3->setChecked(true);
    d.plik->setText((m_dir / "stan.txt").string().c_str());
    d.cx_exp_pdf1->setChecked(true);
    d.dir_pdf->setText(m_dir.path().string().c_str());
  });
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek",
              dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
  auto& s = f.stan();
  ASSERT_TRUE(s.tatlas.active());
  EXPECT_EQ(s.tatlas.record_count(), 2);
  const auto& doc = f.dokument();
  ASSERT_EQ(doc.page_count(), 2);
  const QString tekst = doc.texts().join("|");
  EXPECT_TRUE(tekst.contains("6/1|0.6000")) << tekst.toStdString();
  EXPECT_TRUE(tekst.contains("6/2|0.4000"));
  EXPECT_TRUE(tekst.contains("9/1|1.0000|ŁV|1.0000"));
  EXPECT_TRUE(tekst.contains("Działki w stanie nowym: 6/1 o pow. 0.6000 ha, 6/2 o pow. 0.4000 ha"));
  for (const char* pdf : {"_dz_6.pdf", "_dz_9.pdf"}) EXPECT_TRUE(std::filesystem::exists(m_dir / pdf)) << pdf;
}

// The window holds its project file locked: the land-use task's own connection gets the file
// only while the run lets the project be shared, and the lists come; without that it is said.
TEST_F(wzde_podzial_ui, the_task_reads_a_project_the_window_holds_locked) {
  test::write_file(m_dir / "stan.txt", "[" + std::string(prefiks) + "6]\n6/1=6000;R;;V;6000\n6/2=4000;R;;V;4000\n");
  auto pragma = [this](const char* sql) {
    ASSERT_TRUE(m_db->db().exec(sql));
    ASSERT_TRUE(m_db->execute_list("select count(*) from sqlite_master"));
  };
  pragma("PRAGMA locking_mode=EXCLUSIVE");
  ASSERT_TRUE(m_db->execute("update Obj set Visible=Visible"));  // the lock is taken by a write
  QStringList powiedziane;
  QTimer zegar;
  QObject::connect(&zegar, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      powiedziane << m->text();
      m->accept();
    }
  });
  zegar.start(5);
  int udostepnione = 0;
  for (const bool wspolny : {false, true}) {
    SCOPED_TRACE(wspolny);
    Trap_frame f;
    f.init2(m_db.get());
    if (wspolny)
      f.udostepnij = [&](kit::db::store&) -> std::shared_ptr<void> {
        ++udostepnione;
        pragma("PRAGMA locking_mode=NORMAL");
        return std::shared_ptr<void>(nullptr, [&](void*) { pragma("PRAGMA locking_mode=EXCLUSIVE"); });
      };
    odpowiedz([this](Trap_wzde_dlg& d) {
      d.rb_3->setChecked(true);
      d.plik->setText((m_dir / "stan.txt").string().c_str());
      d.cx_exp_pdf1->setChecked(false);
    });
    f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek",
                dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
    EXPECT_EQ(f.dokument().page_count(), wspolny ? 1 : 0);
  }
  EXPECT_EQ(udostepnione, 1);
  ASSERT_EQ(powiedziane.size(), 1);
  EXPECT_TRUE(powiedziane[0].contains("Nie można ponownie otworzyć projektu")) << powiedziane[0].toStdString();
  // The window's lock is back after the run.
  EXPECT_EQ(m_db->execute_list("PRAGMA locking_mode")->rows.at(0).at(0), kit::value(std::string("exclusive")));
}

// A template with a map picture ("dodi") moves the bar at every list and offers "Przerwij": a click
// while the second of five lists is made leaves two in the preview and for the atlas.
TEST_F(wzde_podzial_ui, przerwij_during_the_second_of_five_lists_keeps_two) {
  std::string stan;
  for (const char* nr : {"5", "6", "7", "8", "9"})
    stan += "[" + std::string(prefiks) + nr + "]\n" + nr + "/1=6000;R;;V;6000\n" + nr + "/2=4000;R;;V;4000\n";
  test::write_file(m_dir / "stan.txt", stan);
  std::string szablon = test::read_file(dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
  const auto naglowek = szablon.find("<text", szablon.find("kind=\"group-header\""));
  ASSERT_NE(naglowek, std::string::npos);
  szablon.insert(naglowek, "<picture name=\"dodi\" left=\"250\" top=\"10\" width=\"20\" height=\"15\"/>\n    ");
  test::write_file(m_dir / "dodi.rpt.xml", szablon);
  Trap_frame f;
  f.init2(m_db.get());
  odpowiedz([this](Trap_wzde_dlg& d) {
    d.rb_3->setChecked(true);
    d.plik->setText((m_dir / "stan.txt").string().c_str());
    d.cx_exp_pdf1->setChecked(false);
  });
  auto* stop = f.findChild<QPushButton*>("btn_stop");
  ASSERT_TRUE(stop);
  // Meanwhile a click elsewhere (closing the project, say) is not taken; "Przerwij" is.
  QPushButton inny("Zamknij projekt");
  inny.show();
  int klikniecia = 0;
  QObject::connect(&inny, &QPushButton::clicked, [&] { ++klikniecia; });
  auto klik = [](QWidget* w) {
    const QPointF p(w->rect().center());
    QMouseEvent wcisniety(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QMouseEvent puszczony(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
    QApplication::sendEvent(w, &wcisniety);
    QApplication::sendEvent(w, &puszczony);
  };
  bool widoczny = false;
  QTimer zegar;
  QObject::connect(&zegar, &QTimer::timeout, [&] {
    if (f.postep_pozycja() != 2 || stop->isHidden()) return;
    widoczny = true;
    klik(&inny);
    klik(stop);
    zegar.stop();
  });
  zegar.start(1);
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek", m_dir / "dodi.rpt.xml");
  EXPECT_TRUE(widoczny);
  EXPECT_EQ(f.stan().tatlas.record_count(), 2);
  EXPECT_EQ(f.dokument().page_count(), 2);
  EXPECT_TRUE(f.dokument().texts().join("|").contains("6/2|0.4000"));
  EXPECT_FALSE(f.dokument().texts().join("|").contains("7/1"));
  EXPECT_TRUE(stop->isHidden());
  EXPECT_EQ(klikniecia, 0);
  klik(&inny);
  EXPECT_EQ(klikniecia, 1) << "after the run the window takes clicks again";
}

// The two combined templates print every list in one report, numbered in the order printed:
// "zbiorczy" in the dialog's order (here by parcel number), "wg nr KW" by land-register number
// whatever the dialog says (9 has none, so it comes first).
TEST_F(wzde_podzial_ui, the_combined_templates_print_all_lists_in_one_report) {
  test::write_file(m_dir / "stan.txt", "[" + std::string(prefiks) + "9]\n9/1,10000,Ł,,V,10000\n[" + std::string(prefiks) +
                                           "7]\n7/1=6000;R;;V;6000\n7/2=4000;R;;V;4000\n[" + std::string(prefiks) +
                                           "5]\n5/1=9990;R;;V;9990\n");
  struct przypadek {
    const char* plik;
    const char* nazwa;
    QStringList kolejnosc;  // "Nr n" with its old parcel, as printed
  };
  const przypadek przypadki[] = {
      {"wzde_podzial_zbiorczy.rpt.xml", "Wykaz zmian danych ewidencyjnych - podział działek (zbiorczy)",
       {"Nr 1:5", "Nr 2:7", "Nr 3:9"}},
      {"wzde_podzial_kw.rpt.xml", "Wykaz zmian danych ewidencyjnych - podział działek (wg nr KW)",
       {"Nr 1:9", "Nr 2:5", "Nr 3:7"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.plik);
    const auto szablon = kit::report::report_template::load(dir_dane + "raporty/zestawienia/" + p.plik);
    ASSERT_TRUE(szablon);
    EXPECT_EQ(szablon->name, QString::fromUtf8(p.nazwa));
    Trap_frame f;
    f.init2(m_db.get());
    odpowiedz([this](Trap_wzde_dlg& d) {
      d.rb_3->setChecked(true);
      d.rb_sort1->setChecked(true);
      d.plik->setText((m_dir / "stan.txt").string().c_str());
      d.cx_exp_pdf1->setChecked(false);
    });
    f.start_rap(0, QString::fromUtf8(p.nazwa), dir_dane + "raporty/zestawienia/" + p.plik);
    QStringList kolejnosc;
    QString nr;
    for (const QString& t : f.dokument().texts()) {
      if (t.startsWith("Nr ")) nr = t;
      if (t.startsWith("Działki w stanie dotychczasowym: ")) kolejnosc << nr + ":" + t.mid(33);
    }
    EXPECT_EQ(kolejnosc, p.kolejnosc);
    const QString tekst = f.dokument().texts().join("|");
    EXPECT_TRUE(tekst.contains("Działki w stanie nowym: 7/1 o pow. 0.6000 ha, 7/2 o pow. 0.4000 ha")) << tekst.toStdString();
    EXPECT_TRUE(tekst.contains("9/1|1.0000|ŁV|1.0000"));
    EXPECT_FALSE(f.stan().tatlas.active() && f.stan().tatlas.record_count() > 0) << "one report, nothing per parcel";
    // Each list on a page of its own, the pages numbered within the one report.
    ASSERT_EQ(f.dokument().page_count(), 3);
    EXPECT_TRUE(tekst.contains("strona 3 z 3"));
  }
}

// The county's file with the new state of five divided parcels: five one-page PDFs of distinct
// names that qpdf finds sound, five reports kept for the atlas, and in each PDF's text its new
// parcels with their areas and the "Razem:" line worked out apart in decimal from the GML and
// the new-state file (areas rounded half up to the are or the square metre, sums of the printed
// areas: 1050 m2 to the are prints 0.11, so 215's new parcels add up to 0.20).
TEST(wzde_podzial_powiat, five_pdfs_of_the_county_with_the_sums_decimal_gives) {
  const auto gml = test::shared_data("gml/county-2015/poprawiony.gml");
  const std::string stan = std::string(DIRA_SOURCE_DIR) + "/tests/data/reports/wzde_stan_nowy_pdf.txt";
  test::projekt_wypisu p({gml});
  ASSERT_TRUE(p.db());
  test::sesja_testowa sesja(p.k());
  opcje_sesji().ustaw_projekt(p.db());
  const std::string stary_dir = dir_dane;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  const auto pdf = p.katalog() / "pdf";
  std::filesystem::create_directories(pdf);
  // Each list's old parcel with the registration unit its header names.
  auto jednostki = [](const QStringList& teksty) {
    std::map<QString, QString> w;
    QString jr;
    for (const QString& t : teksty) {
      if (t.startsWith("Jednostka rejestrowa: ")) jr = t;
      if (t.startsWith("Działki w stanie dotychczasowym: ")) w[t.mid(33)] = jr;
    }
    return w;
  };
  std::map<QString, QString> jednostki_osobno;
  {
    Trap_frame f;
    f.init2(p.db());
    odpowiedz([&](Trap_wzde_dlg& d) {
      d.rb_3->setChecked(true);
      d.rb_sort1->setChecked(true);
      d.plik->setText(QString::fromStdString(stan));
      d.cx_exp_pdf1->setChecked(true);
      d.dir_pdf->setText(QString::fromStdString(pdf.string()));
    });
    f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek",
                dir_dane + "raporty/zestawienia/wzde_podzial.rpt.xml");
    ASSERT_TRUE(f.stan().tatlas.active());
    EXPECT_EQ(f.stan().tatlas.record_count(), 5);
    EXPECT_EQ(f.dokument().page_count(), 5);
    jednostki_osobno = jednostki(f.dokument().texts());
    // The same lists in one report by land-register number: each list names its own unit
    // (the current old parcel does not move with the lists of one report).
    odpowiedz([&](Trap_wzde_dlg& d) {
      d.rb_3->setChecked(true);
      d.plik->setText(QString::fromStdString(stan));
      d.cx_exp_pdf1->setChecked(false);
    });
    f.start_rap(0, "Wykaz zmian danych ewidencyjnych - podział działek (wg nr KW)",
                dir_dane + "raporty/zestawienia/wzde_podzial_kw.rpt.xml");
    EXPECT_EQ(jednostki(f.dokument().texts()), jednostki_osobno);
    // No page begins with lines or a "Razem:" left without their list's header: the top text
    // of every page is a list's title.
    const auto& doc = f.dokument();
    EXPECT_GT(doc.page_count(), 1);
    for (int i = 0; i < doc.page_count(); ++i) {
      const kit::report::prepared_item* gora = nullptr;
      for (const auto& it : doc.page(i)->items)
        if (it.kind == kit::report::object_kind::text && !it.text.isEmpty() &&
            (!gora || it.rect_mm.top() < gora->rect_mm.top()))
          gora = &it;
      ASSERT_TRUE(gora);
      EXPECT_EQ(gora->text, "WYKAZ ZMIAN DANYCH EWIDENCYJNYCH") << "page " << i + 1;
    }
  }
  EXPECT_EQ(jednostki_osobno.size(), 5u);
  std::set<QString> rozne;
  for (const auto& [dz, jr] : jednostki_osobno) rozne.insert(jr);
  EXPECT_GT(rozne.size(), 1u) << "the parcels lie in units of their own";
  dir_dane = stary_dir;
  opcje_sesji().wyczysc();

  // What decimal arithmetic gives: per old parcel its sums, then its new parcels' areas.
  std::map<std::string, std::string> razem;
  std::map<std::string, std::vector<std::string>> nowe;
  {
    std::istringstream in(test::wyjscie("python3 '" + std::string(DIRA_SOURCE_DIR) + "/tests/reports/dane/wzde_sumy.py' '" +
                                        gml.string() + "' '" + stan + "'"));
    std::string stara;
    for (std::string l; std::getline(in, l);) {
      std::vector<std::string> c;
      std::stringstream ls(l);
      for (std::string x; std::getline(ls, x, '|');) c.push_back(x);
      if (c.size() == 5) {
        stara = c[0];
        razem[stara] = "Razem: " + c[1] + " " + c[2] + " Razem: " + c[3] + " " + c[4];
      } else if (c.size() == 2) {
        nowe[stara].push_back(c[0] + " o pow. " + c[1] + " ha");
      }
    }
  }
  ASSERT_EQ(razem.size(), 5u);
  EXPECT_EQ(razem["215"], "Razem: 0.19 0.19 Razem: 0.20 0.20");

  std::set<std::string> widziane;
  int pliki = 0;
  for (const auto& e : std::filesystem::directory_iterator(pdf)) {
    ++pliki;
    const std::string f = e.path().string();
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(std::system(("qpdf --check '" + f + "' > /dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(test::wyjscie("qpdf --show-npages '" + f + "'"), "1\n");
    // One line of words: pdftotext breaks the new parcels' line where the page does.
    const std::string tekst = std::regex_replace(test::wyjscie("pdftotext -layout '" + f + "' -"), std::regex("\\s+"), " ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tekst, m, std::regex("Działki w stanie dotychczasowym: ([0-9/]+)")));
    const std::string stara = m[1];
    widziane.insert(stara);
    EXPECT_NE(tekst.find(razem[stara]), std::string::npos) << tekst;
    for (const auto& n : nowe[stara]) EXPECT_NE(tekst.find(n), std::string::npos) << n << "\n" << tekst;
  }
  EXPECT_EQ(pliki, 5);
  EXPECT_EQ(widziane, (std::set<std::string>{"194", "212/2", "214/2", "214/5", "215"}));
}

}  // namespace
