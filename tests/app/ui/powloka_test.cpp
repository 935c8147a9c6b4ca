// Pieces of the main window's shell offscreen: the GML open dialog's hint, the skin, what the
// close keeps, the mouse wheel over the window while the map has the focus.
#include <gtest/gtest.h>
#include <QStyleOption>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>

#include <QApplication>
#include <QAbstractScrollArea>
#include <QDockWidget>
#include <QVBoxLayout>
#include <QPushButton>
#include <QFontMetrics>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QKeyEvent>
#include <QFileDialog>
#include <QStyle>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "../konto_testowe.h"
#include "app/ui/mapa_wyglad.h"
#include "app/ui/otworz_gml.h"
#include "app/ui/skorka.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/uslugi_programu.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "model/archiwum.h"
#include "model/project_model.h"

namespace dira {
namespace {

class Powloka : public KontoTestowe {
 protected:
  void SetUp() override {
    KontoTestowe::SetUp();
    session().toast = [this](std::string_view t) { toasty.emplace_back(t); };
  }
  std::vector<std::string> toasty;
};

TEST_F(Powloka, TheGmlDialogAnnouncesTheSelectedFilesVersion) {
  dira::test::write_file(dir / "nowy.gml", "<x>\n<gml:featureMember>\n");
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(QString::fromStdString(dir.path().string()));
  podlacz_podpowiedz_gml(dialog);
  Q_EMIT dialog.currentChanged(QString::fromStdString((dir / "nowy.gml").string()));
  EXPECT_TRUE(toasty.empty()) << "the hint is off until the user switches it on";
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "hint_wer_gml" + id(), 1));
  Q_EMIT dialog.currentChanged(QString::fromStdString((dir / "nowy.gml").string()));
  EXPECT_EQ(toasty, std::vector<std::string>{"Wersja GML: 2021 - nowy.gml"});
}

TEST(Skorka, ANamedSkinDrawsItsPaletteAndAnEmptyNameTheNativeLook) {
  // Earlier windows of this run may have applied a skin: the native look is put back first.
  const auto native = zastosuj_skorke({"", ""});
  const QPalette natywna = QApplication::palette();
  EXPECT_EQ(native.skin_color, natywna.color(QPalette::Button));
  EXPECT_EQ(native.skin_select_color, natywna.color(QPalette::Highlight));

  const auto gloom = zastosuj_skorke({"TheBezier", "Gloom Gloom"});
  // Qt's portable style, under the skin's frame of check boxes.
  const auto* styl = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(styl, nullptr);
  EXPECT_EQ(styl->baseStyle()->name().toLower(), "fusion");
  EXPECT_EQ(gloom.skin_select_color, QApplication::palette().color(QPalette::Highlight));
  EXPECT_EQ(gloom.skin_text_color, QApplication::palette().color(QPalette::Text));
  EXPECT_LT(gloom.skin_color.lightness(), 128) << "a dark palette";

  const auto inna = zastosuj_skorke({"TheBezier", "Nieznana"});
  EXPECT_EQ(inna.skin_select_color, QApplication::style()->standardPalette().color(QPalette::Highlight));

  zastosuj_skorke({"", ""});
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), natywna.color(QPalette::Window));
}

// An unticked box is seen on the dark palette: in a grid (the layer export's attribute boxes)
// and alone, its frame stands out of the field it is drawn on.
TEST(Skorka, AnUntickedBoxIsSeenOnTheDarkPalette) {
  zastosuj_skorke({"TheBezier", "Gloom Gloom"});
  const QPalette pal = QApplication::palette();
  for (const auto element :
       {QStyle::PE_IndicatorItemViewItemCheck, QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton}) {
    SCOPED_TRACE(static_cast<int>(element));
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(pal.color(QPalette::Base));
    QStyleOptionViewItem o;
    o.rect = QRect(10, 10, 16, 16);
    o.palette = pal;
    o.state = QStyle::State_Enabled | QStyle::State_Off;
    {
      QPainter p(&img);
      QApplication::style()->drawPrimitive(element, &o, &p, nullptr);
    }
    int najjasniejszy = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) najjasniejszy = std::max(najjasniejszy, QColor(img.pixel(x, y)).lightness());
    EXPECT_GT(najjasniejszy - pal.color(QPalette::Base).lightness(), 60) << "the frame of an unticked box";
  }
  zastosuj_skorke({"", ""});
}

TEST(Skorka, TheSettingsDefaultToTheBezierGloomGloom) {
  dira::test::temp_dir dir;
  auto s = czytaj_skorke(dir.path());
  EXPECT_EQ(s.nazwa, "TheBezier");
  EXPECT_EQ(s.paleta, "Gloom Gloom");
  dira::test::write_file(dir / "opcje.ini", "[Wyglad]\nskin=\n");
  EXPECT_EQ(czytaj_skorke(dir.path()).nazwa, "");
}

class Okno : public ::testing::Test {
 protected:
  konfiguracja_okna konf() const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    return k;
  }
  // The map frame reads its settings from the program's per-user folder.
  void SetUp() override {
    m_dir_user = dir_user;
    dir_user = dir.path().string() + "/";
  }
  void TearDown() override {
    dir_user = m_dir_user;
    opcje_sesji().wyczysc();
    zastosuj_skorke({"", ""});
  }
  dira::test::temp_dir dir;
  std::string m_dir_user;
};

TEST_F(Okno, CloseKeepsTheCurrentParcelTheLegendAndTheOtherKeys) {
  dira::test::write_file(dir / "opcje.ini", "[Wyglad]\nlegenda_fs=12\n[Login]\nuser=jan\n");
  {
    Tmainfrm okno(konf());
    okno.show();
    QApplication::processEvents();
    ASSERT_TRUE(okno.db_open(dir / "p.kk5", false));
    auto* db = okno.proj().Database();
    auto dz = db->new_record("Obj");
    dz["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    dz["Attr"] = std::string(R"({"idDzialki":"146501_1.0001.7"})");
    const auto id = db->add("Obj", dz);
    okno.ustaw_dane(static_cast<int32_t>(id), true);
    okno.close();
  }
  const auto ini = kit::io::ini_file::load(dir / "opcje.ini");
  EXPECT_EQ(ini.read("Login", "user"), "jan");
  EXPECT_EQ(ini.read_int("Wyglad", "legenda_fs", 0), 12);
  EXPECT_TRUE(ini.read_bool("Wyglad", "legenda", false));
  EXPECT_EQ(ini.read("Opc", "last_db_name"), (dir / "p.kk5").string());
  auto p = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(p.has_value());
  opcje_sesji().ustaw_projekt(p->get());
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "last_idd_dz", ""), "146501_1.0001.7");
  opcje_sesji().ustaw_projekt(nullptr);
}

TEST_F(Okno, ClosingWithoutAProjectStillWritesTheLook) {
  {
    Tmainfrm okno(konf());
    okno.close();
  }
  const auto ini = kit::io::ini_file::load(dir / "opcje.ini");
  EXPECT_EQ(ini.read_int("Wyglad", "legenda_fs", 0), 8);
  EXPECT_NE(dira::test::read_file(dir / "opcje.ini").find("legenda="), std::string::npos);
}

/// Counts the wheel events a widget receives.
struct licznik_kolka : QObject {
  int ile = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Wheel) ++ile;
    return false;
  }
};

TEST_F(Okno, TheWheelOverAnotherPanelGoesToTheMapWhileTheMapHasTheFocusButAListScrollsItself) {
  Tmainfrm okno(konf());
  okno.show();
  okno.activateWindow();
  QApplication::processEvents();
  QWidget* mapa = przegladarka(okno.fgis());
  ASSERT_TRUE(mapa);
  licznik_kolka licznik;
  mapa->installEventFilter(&licznik);
  QWidget* inny = okno.panel("pnl_dz")->widget();
  auto kolko_nad = [&](QWidget* w) {
    const QPointF srodek(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(srodek, w->mapToGlobal(srodek), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  auto kolko = [&] { kolko_nad(inny); };
  inny->setFocusPolicy(Qt::StrongFocus);
  inny->setFocus();
  QApplication::processEvents();
  kolko();
  EXPECT_EQ(licznik.ile, 0) << "the map has no focus";
  mapa->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), mapa);
  kolko();
  EXPECT_EQ(licznik.ile, 1);
  // Over the "Dane" panel's list the wheel scrolls the list, the map stays as it is.
  auto* dane = okno.panel("pnl_data")->widget()->findChild<QAbstractScrollArea*>();
  ASSERT_TRUE(dane);
  kolko_nad(dane->viewport());
  EXPECT_EQ(licznik.ile, 1) << "the wheel over the panel's list went to the map";
  ASSERT_EQ(QApplication::focusWidget(), mapa);
}

// A small dialog shown over the main window is wide enough for its title and the program's
// name after it (the window manager cut "Wniosek o wpis w księdze wieczystej" to "Wniosek o
// ..."); a dialog wider than that keeps its width.
TEST_F(Okno, ADialogIsShownWideEnoughForItsTitle) {
  Tmainfrm okno(konf());
  okno.show();
  QApplication::processEvents();
  const QString tytul = QString::fromUtf8("Wniosek o wpis w księdze wieczystej");
  const int tekst = QFontMetrics(QApplication::font()).horizontalAdvance(tytul + " \u2014 " +
                                                                          QApplication::applicationDisplayName());
  QDialog maly(&okno);
  maly.setWindowTitle(tytul);
  auto* l = new QVBoxLayout(&maly);
  l->addWidget(new QPushButton("OK", &maly));
  ASSERT_LT(maly.sizeHint().width(), tekst) << "the dialog's own size would cut its title";
  maly.show();
  QApplication::processEvents();
  EXPECT_GE(maly.width(), tekst);
  maly.close();

  QDialog szeroki(&okno);
  szeroki.setWindowTitle(tytul);
  szeroki.resize(tekst * 2, 100);
  szeroki.show();
  QApplication::processEvents();
  EXPECT_EQ(szeroki.width(), tekst * 2);
  szeroki.close();
}

// Whichever decimal point is typed, a number box of any of the window's dialogs reads it as its
// own: "0.08" and "0,08" are 0.08 under the Polish and the C locale alike.
TEST_F(Okno, ADecimalPointTypedEitherWayIsTheNumberBoxsOwn) {
  Tmainfrm okno(konf());
  okno.show();
  QApplication::processEvents();
  for (const char* jezyk : {"pl_PL", "C"}) {
    for (const char* tekst : {"0.08", "0,08"}) {
      SCOPED_TRACE(std::string(jezyk) + " " + tekst);
      QDialog d(&okno);
      auto* pole = new QDoubleSpinBox(&d);
      pole->setLocale(QLocale(jezyk));
      pole->setDecimals(4);
      pole->setRange(0, 1e7);
      d.show();
      pole->setFocus();
      pole->selectAll();
      // Typed as the keyboard sends it: through the application, whose filters see every key.
      for (const QChar c : QString::fromLatin1(tekst)) {
        const int klawisz = c == '.' ? Qt::Key_Period : c == ',' ? Qt::Key_Comma : Qt::Key_0 + c.digitValue();
        QKeyEvent e(QEvent::KeyPress, klawisz, Qt::NoModifier, QString(c));
        QApplication::sendEvent(pole, &e);
      }
      EXPECT_DOUBLE_EQ(pole->value(), 0.08);
      d.close();
    }
  }
}

class PoPokazaniu : public KontoTestowe {
 protected:
  void SetUp() override {
    KontoTestowe::SetUp();
    m_dir_user = dir_user;
    dir_user = dir.path().string() + "/";
  }
  void TearDown() override {
    dir_user = m_dir_user;
    zastosuj_skorke({"", ""});
    KontoTestowe::TearDown();
  }
  konfiguracja_okna konf() const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    return k;
  }
  std::string m_dir_user;
};

TEST_F(PoPokazaniu, TheMainTabComesFirstUnlessTheUserStartsWithSurveyWorks) {
  {
    Tmainfrm okno(konf());
    okno.po_pokazaniu();
    EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "dock");
  }
  dira::test::write_file(dir / "opcje.ini", "[Opc]\nprace_start=1\n");
  Tmainfrm okno(konf());
  okno.po_pokazaniu();
  EXPECT_EQ(okno.pg1()->currentIndex(), 0);
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "tab_prace");
}

TEST_F(PoPokazaniu, TheCountyTableIsLoadedAndLentToTheHelpersWhileTheWindowLives) {
  rekord_dane r;
  r.set_typ("teryt_csv");
  auto opc = r.opc_obiekt();
  opc.set_text("pow1", "krakowski");
  opc.set_text("ter1", "1206");
  opc.set_text("uk1", "21");
  ASSERT_GT(opc_srv_zapisz(*session().db_srv, r).value_or(0), 0);
  {
    Tmainfrm okno(konf());
    okno.po_pokazaniu();
    EXPECT_EQ(okno.teryt_csv.record_count(), 1);
    EXPECT_EQ(uslugi_sesji().archiwum.teryt_csv, &okno.teryt_csv);
    EXPECT_EQ(epsg_z_teryt(session(), "1206"), 2178);
  }
  EXPECT_EQ(uslugi_sesji().archiwum.teryt_csv, nullptr);
}

// The first sign-in: the server serves nothing but the password change, so the window asks it
// for nothing (no "Błąd połączenia z serwerem (opc-get)") until the password is changed.
TEST(PierwszeLogowanie, NothingIsAskedOfTheServerBeforeTheFirstPasswordIsChanged) {
  test::sesja_testowa sesja;
  dira::test::temp_dir dir;
  const std::string stary_dir_user = dir_user;
  dir_user = dir.path().string() + "/";
  ustawienia_programu u;
  u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
  auto p = polacz_z_serwerem(u, dir.path());
  ASSERT_TRUE(p.klient);
  ASSERT_TRUE(p.klient->sign_in("Admin", "pierwsze"));
  ustaw_serwer_sesji(p.klient.get());
  std::vector<std::string> toasty;
  session().toast = [&](std::string_view t) { toasty.emplace_back(t); };
  {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    Tmainfrm okno(k);
    okno.po_pokazaniu();
    EXPECT_EQ(toasty, std::vector<std::string>{});
    // Changed, the options and the counties are read.
    ASSERT_EQ(zmien_haslo(*p.klient, "pierwsze", "drugie-haslo"), zmiana_hasla::zmienione);
    okno.timer_start_tick();
    EXPECT_EQ(toasty, std::vector<std::string>{});
    EXPECT_TRUE(okno.teryt_csv.active());
  }
  opcje_sesji().wyczysc();
  ustaw_serwer_sesji(nullptr);
  dir_user = stary_dir_user;
}

}  // namespace
}  // namespace dira
