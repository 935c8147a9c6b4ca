// The tab "Atlas"'s sketches and PDFs as a surveyor reaches them: "Generuj szkice orientacyjne"
// for the ticked sheet, the single-object sketch the picture dialog will open (headless here),
// "Generuj PDF-y" on its worker with "Przerwij", and the five items of "Zapisz PDF": the merge in
// the order of the ticks (qpdf's page count), separate files of one parcel's two sheets, and the
// operat never asked for a sheet without a PDF.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/io/process.h"
#include "map/opcje_wpisy.h"
#include "map/ramki_atlasu.h"
#include "map/ui/atlas_frame.h"
#include "map/ui/atlas_pdfy_dlg.h"
#include "map/ui/atlas_szkice_dlg.h"
#include "map/ui/tgis_frame.h"
#include "model/atlas.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/czekanie.h"
#include "support/pliki_pdf.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

class AtlasSzkicePdfy : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    m_user = dir_user;
    dir_user = m_dir.path().string() + "/";
    fs::create_directories(m_dir / "tmp");
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    ustaw_tablice_obj(r, "X", {1e20, 1, 0, 0, 400, 400, 0});
    ustaw_tablice_obj(r, "Y", {1e20, 1, 0, 400, 400, 0, 0});
    m_dzialka = m_db->add("Obj", r);
    const auto t = kit::report::report_template::parse(szablon_xml);
    ASSERT_TRUE(t);
    m_szablon = *t;
    for (int i = 0; i < 3; ++i) {
      zlecenie_ramek z;
      z.atlas = "Gmina";
      z.id_sz = 7;
      z.nr_start = i + 1;
      z.srodek = {100.0 + 100 * i, 200};
      ASSERT_EQ(generuj_ramki(m_k, m_szablon, z).arkusze, 1);
    }
    mapa.resize(800, 600);
    mapa.init(m_db.get(), tryb_mapy::glowna);
    mapa.wczytaj_mape(m_db.get(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .panel = "", .widget = &mapa}));
    tab = new Tatlas_frame(ramki);
    tab->resize(1200, 700);
    tab->init(m_db.get());
    tab->informacja = [this](const QString& s) { powiedziane.push_back(s); };
    ASSERT_EQ(tab->view->topLevelItemCount(), 3);
  }
  void TearDown() override {
    delete tab;
    dir_user = m_user;
    opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  QTreeWidgetItem* arkusz(int nr) { return tab->view->topLevelItem(nr - 1); }
  int64_t id_arkusza(int nr) { return arkusz(nr)->data(0, Qt::UserRole + 1).toLongLong(); }
  int64_t licz(const std::string& sql) {
    const auto r = m_db->execute_list(sql);
    return r && !r->rows.empty() ? var_int(r->rows[0][0]) : -1;
  }
  QAction* pozycja(const char* nazwa) {
    for (auto* m : tab->findChildren<QMenu*>())
      for (auto* a : m->actions())
        if (a->objectName() == QLatin1String(nazwa)) return a;
    return nullptr;
  }
  /// "Generuj PDF-y" over all sheets, the dialog confirmed as it shows.
  void pdfy_wszystkich() {
    tab->przygotuj_dialog = [this](QDialog& d) {
      auto& p = dynamic_cast<Tatlas_pdfy_dlg&>(d);
      p.szablon = [this](int64_t) { return std::optional(m_szablon); };
      // What the run says is heard, and a window left open by it closed.
      p.informacja = [this, &p](const QString& t) {
        powiedziane.push_back(t);
        QTimer::singleShot(0, &p, [&p] { p.done(QDialog::Rejected); });
      };
      p.rb_1->setChecked(true);
      QTimer::singleShot(0, &p, [&p] { p.BitBtn1Click(); });
    };
    tab->mnu_gen_pdfClick();
  }
  static std::string narzedzie(const std::string& program, const std::vector<std::string>& args) {
    return kit::io::run(*kit::io::find_program(program), args, std::chrono::minutes(2), true).out;
  }

  static constexpr const char* szablon_xml =
      R"(<report format="report" version="1" name="A" units="mm"><band kind="report-title" name="b" height="200">)"
      R"(<picture name="dodi_500" left="0" top="0" width="40" height="30"/><picture name="szkic" left="50" top="0" width="40" height="60"/>)"
      R"(<text name="t" left="0" top="100" width="100" height="10" font="Arial" size="10">NR:[nr_mapy]</text></band></report>)";
  std::string m_user;
  int64_t m_dzialka = 0;
  kit::report::report_template m_szablon;
  rejestr_ramek ramki{{.umiesc = [](const std::string&, QWidget*) { return true; }}};
  Tgis_frame mapa;
  Tatlas_frame* tab = nullptr;
  std::vector<QString> powiedziane;
};

TEST_F(AtlasSzkicePdfy, SketchesOfTheTickedSheetAndOfOneObject) {
  ASSERT_TRUE(tab->mnu_szkice->isEnabled());
  arkusz(2)->setCheckState(0, Qt::Checked);
  bool bylo = false;
  tab->przygotuj_dialog = [&](QDialog& d) {
    auto& s = dynamic_cast<Tatlas_szkice_dlg&>(d);
    bylo = true;
    EXPECT_FALSE(s.gb_4->isHidden());
    EXPECT_TRUE(s.cx_rozmiar->isHidden());
    EXPECT_EQ(s.cx_skala->currentText(), "1:10000");  // the project's default
    EXPECT_EQ(s.cx_serwer->currentIndex(), 3);
    s.hosty.osm.clear();
    s.cx_serwer->setCurrentIndex(0);  // no tile mirror: the sketch without its background
    s.szablon = [this](int64_t) { return std::optional(m_szablon); };
    s.rb_3->setChecked(true);
    QTimer::singleShot(0, &s, [&s] { s.BitBtn1Click(); });
  };
  tab->mnu_szkiceClick();
  ASSERT_TRUE(bylo);
  EXPECT_EQ(licz("select count(*) from Dok where Typ=5"), 1);
  EXPECT_EQ(licz("select Idd from Dok where Typ=5"), id_arkusza(2));
  // The template's picture "szkic" 40 x 60 mm: a disc of 40 mm, 472 x 708 pixels.
  const auto d = dokument(*m_db, id_arkusza(2), dokument_arkusza::szkic);
  ASSERT_TRUE(d);
  QImage s;
  ASSERT_TRUE(s.loadFromData(QByteArray::fromStdString(*d)));
  EXPECT_EQ(s.size(), QSize(472, 708));

  // Single-object mode, as the picture dialog opens it: the parcel, "5 cm".
  const auto czerwone = [](const QImage& i) {
    int n = 0;
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        if (qAlpha(i.pixel(x, y)) > 200 && qRed(i.pixel(x, y)) > 200 && qGreen(i.pixel(x, y)) < 80) ++n;
    return n;
  };
  for (const bool zaznaczona : {false, true}) {
    if (auto* l = dynamic_cast<kit::gis::vector_layer*>(mapa.mapa().scena().get(u"EGB_DzialkaEwidencyjna")))
      l->for_each([&](kit::gis::shape& k) { k.set_selected(zaznaczona); });
    Tatlas_szkice_dlg j(mapa, *m_db, nullptr, "", m_dzialka);
    EXPECT_TRUE(j.gb_4->isHidden());
    EXPECT_FALSE(j.cx_rozmiar->isHidden());
    j.hosty.osm.clear();
    j.cx_serwer->setCurrentIndex(0);
    j.cx_rozmiar->setCurrentIndex(0);
    j.cx_skala->setCurrentIndex(j.cx_skala->findText("1:50000"));
    j.BitBtn1Click();
    EXPECT_TRUE(j.ok);
    QImage t(QString::fromStdString(Tatlas_szkice_dlg::plik_szkicu().string()));
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(t.size(), QSize(591, 886));
    // Nothing selected: centred on the object, no outline; the parcel selected: its outline in
    // red (its 400 m square well inside the 2.5 km disc of 1:50000).
    if (zaznaczona) EXPECT_GT(czerwone(t), 100);
    else EXPECT_EQ(czerwone(t), 0);
  }
  EXPECT_EQ(opcje_sesji().czytaj(opc::atlas_szkic_rozmiar), 0);
  EXPECT_EQ(opcje_sesji().czytaj(opc::atlas_szkic_skala), "1:50000");

  // An object that is gone: nothing is made and the caller finds no file.
  {
    Tatlas_szkice_dlg j(mapa, *m_db, nullptr, "", m_dzialka + 1000);
    j.hosty.osm.clear();
    j.cx_serwer->setCurrentIndex(0);
    j.BitBtn1Click();
    EXPECT_TRUE(j.ok);
    EXPECT_FALSE(fs::exists(Tatlas_szkice_dlg::plik_szkicu()));
  }
  // A stored scale not in the list chooses no item (the run then takes 1:10000).
  opcje_sesji().ustaw(opc::atlas_szkic_skala, "1:7777");
  Tatlas_szkice_dlg k(mapa, *m_db, tab, "ATLAS_Gmina", 0);
  EXPECT_EQ(k.cx_skala->currentIndex(), -1);
}

TEST_F(AtlasSzkicePdfy, PdfsOnAWorkerPrzerwijAndTheFiveSaveItems) {
  tab->pg_1->setCurrentWidget(tab->fgis);
  tab->view->setCurrentItem(arkusz(2));
  tab->zaladuj_mape(tab->id_focused);
  ASSERT_EQ(tab->last_dodi, id_arkusza(2));
  pdfy_wszystkich();
  // The tab's map was never the run's: it still shows the frame it showed.
  EXPECT_EQ(tab->last_dodi, id_arkusza(2));
  tab->view->setCurrentItem(arkusz(1));
  EXPECT_EQ(licz("select count(*) from Dok where Typ=6"), 3);
  EXPECT_EQ(licz("select count(distinct Idd) from Dok where Typ=6"), 3);

  // "Przerwij" right after "OK": the run stops before a later sheet, the dialog stays open.
  m_db->execute("delete from Dok where Typ=6");
  {
    Tatlas_pdfy_dlg d(mapa, *m_db, *tab, "ATLAS_Gmina");
    d.szablon = [this](int64_t) { return std::optional(m_szablon); };
    d.rb_1->setChecked(true);
    d.show();
    d.BitBtn1Click();
    EXPECT_EQ(d.BitBtn2->text(), "Przerwij");
    EXPECT_FALSE(d.BitBtn1->isEnabled());
    d.BitBtn2Click();
    ASSERT_TRUE(test::czekaj_az([&] { return d.BitBtn1->isEnabled(); }));
    EXPECT_TRUE(d.wynik.przerwano);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.BitBtn2->text(), "Anuluj");
    EXPECT_LT(licz("select count(*) from Dok where Typ=6"), 3);
  }
  pdfy_wszystkich();

  // Ticked 3, then 1: merged in that order, 1 + 1 pages.
  arkusz(3)->setCheckState(0, Qt::Checked);
  arkusz(1)->setCheckState(0, Qt::Checked);
  const fs::path razem = m_dir / "razem.pdf";
  QString proponowany;
  tab->plik_zapisu = [&](const QString& p) {
    proponowany = p;
    return QString::fromStdString(razem.string());
  };
  // The tab shown again (after a visit to another tab) keeps the ticks and their order.
  tab->hide();
  tab->show();
  EXPECT_EQ(tab->zaznaczone_arkusze(), (std::vector<int64_t>{id_arkusza(3), id_arkusza(1)}));
  ASSERT_TRUE(pozycja("mnu_save_zaz"));
  pozycja("mnu_save_zaz")->trigger();
  EXPECT_EQ(proponowany, "_mapy.pdf");  // no "id_pracy" in the project
  EXPECT_EQ(narzedzie("qpdf", {"--show-npages", razem.string()}), "2\n");
  EXPECT_NE(test::page_text(razem, 1).find("NR:3"), std::string::npos);
  EXPECT_NE(test::page_text(razem, 2).find("NR:1"), std::string::npos);

  // The focused sheet (1) to a file, its number proposed.
  const fs::path jeden = m_dir / "jeden.pdf";
  tab->plik_zapisu = [&](const QString& p) {
    proponowany = p;
    return QString::fromStdString(jeden.string());
  };
  pozycja("mnu_save_1pdf")->trigger();
  EXPECT_EQ(proponowany, "1.pdf");
  EXPECT_NE(test::page_text(jeden, 1).find("NR:1"), std::string::npos);

  // Separate files: sheets 1 and 3 of one parcel give two files.
  for (int nr : {1, 3}) {
    auto a = kit::json::doc::parse(var_txt(wiersz("Obj", id_arkusza(nr))["Attr"]));
    ASSERT_TRUE(a);
    json_ustaw("idDzialki", &*a, std::string("146518_8.0003.12/4"));
    ASSERT_TRUE(m_db->update_field("Obj", id_arkusza(nr), "Attr", a->write()));
  }
  tab->zaladuj_tr();
  for (int nr : {1, 2, 3}) arkusz(nr)->setCheckState(0, Qt::Unchecked);
  arkusz(1)->setCheckState(0, Qt::Checked);
  arkusz(3)->setCheckState(0, Qt::Checked);
  arkusz(2)->setCheckState(0, Qt::Checked);
  const fs::path folder = m_dir / "osobno";
  fs::create_directories(folder);
  tab->katalog_zapisu = [&](const QString&) { return QString::fromStdString(folder.string()); };
  pozycja("mnu_save_zaz_pdf_1")->trigger();
  EXPECT_NE(test::page_text(folder / "146518_8_0003_12_4.pdf", 1).find("NR:1"), std::string::npos);
  EXPECT_NE(test::page_text(folder / "146518_8_0003_12_4_2.pdf", 1).find("NR:3"), std::string::npos);
  EXPECT_NE(test::page_text(folder / "2.pdf", 1).find("NR:2"), std::string::npos);  // no parcel: its number
  EXPECT_EQ(tab->dir_exp, QString::fromStdString(folder.string()) + "/");

  // Into the operat: the focused sheet's PDF, then the ticked ones merged.
  std::vector<std::string> do_operatu;
  tab->do_operatu = [&](const std::string& plik, const std::string& nazwa) {
    EXPECT_TRUE(fs::exists(plik));
    do_operatu.push_back(nazwa);
    return int64_t{1};
  };
  pozycja("mnu_save_1pdf_operat")->trigger();
  pozycja("mnu_save_zaz_operat")->trigger();
  EXPECT_EQ(do_operatu, (std::vector<std::string>{"Gmina 1", "Gmina"}));
  // Without a stored PDF the operat is not asked, and the surveyor is told why.
  m_db->execute("delete from Dok where Typ=6 and Idd=?", {id_arkusza(1)});
  powiedziane.clear();
  pozycja("mnu_save_1pdf_operat")->trigger();
  EXPECT_EQ(do_operatu.size(), 2u);
  EXPECT_EQ(powiedziane, std::vector<QString>{QString::fromUtf8(msg_brak_pdf_arkusza)});
}

TEST_F(AtlasSzkicePdfy, AProjectHeldAloneIsSharedWithTheRunOrTheRunSaysItCouldNotReachIt) {
  if (m_db->db().is_server()) GTEST_SKIP() << "a project file's lock";
  // The program holds its project file alone, as it does once it has written to it.
  ASSERT_TRUE(m_db->db().exec("PRAGMA locking_mode=EXCLUSIVE"));
  ASSERT_TRUE(m_db->execute("update Obj set Visible=Visible where id=?", {m_dzialka}));
  pdfy_wszystkich();
  EXPECT_EQ(licz("select count(*) from Dok where Typ=6"), 0);
  ASSERT_EQ(powiedziane.size(), 1u);
  EXPECT_TRUE(powiedziane[0].startsWith(QString::fromUtf8("Nie mogę otworzyć projektu do generowania PDF-ów")))
      << powiedziane[0].toStdString();
  // Shared for the run as the shell shares it: every sheet gets its PDF.
  int udostepnione = 0;
  tab->udostepnij = [&](kit::db::store& db) -> std::shared_ptr<void> {
    ++udostepnione;
    db.db().exec("PRAGMA locking_mode=NORMAL");
    db.execute_list("select count(*) from sqlite_master");
    return std::shared_ptr<void>(nullptr, [&db](void*) {
      db.db().exec("PRAGMA locking_mode=EXCLUSIVE");
      db.execute_list("select count(*) from sqlite_master");
    });
  };
  pdfy_wszystkich();
  EXPECT_EQ(udostepnione, 1);
  EXPECT_EQ(licz("select count(*) from Dok where Typ=6"), 3);
}

TEST_F(AtlasSzkicePdfy, WithoutTheAtlasLayerOnTheMainMapNothingIsMadeAndTheSurveyorIsTold) {
  ASSERT_TRUE(mapa.mapa().usun_warstwe("ATLAS_Gmina"));
  std::vector<QString> slowa;
  Tatlas_szkice_dlg s(mapa, *m_db, tab, "ATLAS_Gmina", 0);
  s.informacja = [&](const QString& t) { slowa.push_back(t); };
  s.rb_1->setChecked(true);
  s.BitBtn1Click();
  Tatlas_pdfy_dlg p(mapa, *m_db, *tab, "ATLAS_Gmina");
  p.informacja = [&](const QString& t) { slowa.push_back(t); };
  p.rb_1->setChecked(true);
  p.BitBtn1Click();
  EXPECT_FALSE(p.w_toku());
  for (QDialog* d : std::initializer_list<QDialog*>{&s, &p}) {
    test::zdarzenia_biezace();
    EXPECT_NE(d->result(), QDialog::Accepted);
  }
  EXPECT_FALSE(s.ok);
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(s.BitBtn1->isEnabled());
  EXPECT_TRUE(p.BitBtn1->isEnabled());
  ASSERT_EQ(slowa.size(), 2u);
  EXPECT_EQ(slowa[0], msg_brak_warstwy_atlasu("ATLAS_Gmina"));
  EXPECT_EQ(licz("select count(*) from Dok"), 0);
}

}  // namespace
