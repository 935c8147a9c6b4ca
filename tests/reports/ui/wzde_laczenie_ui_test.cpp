// The change lists for merged parcels in the tab "Raporty": the program's two templates name
// their kind, a map without the parcel layer is said before any window, and the window takes
// a merge file or none (the mergers then found in the archive), shows the file's format and
// offers the method of the new areas (its storing: opcje_dlg_test).
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "kit/report/template.h"
#include "reports/opcje_raportu.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/wzde_laczenie_ui.h"
#include "reports/wzde_laczenie.h"
#include "support/komunikaty.h"

namespace {

using namespace dira;

using dira::test::komunikaty;

TEST(WzdeLaczenieUi, TheTwoTemplatesNameTheMergerLists) {
  const struct {
    const char* plik;
    int wersja;
  } tabela[] = {{"wzde_laczenie.rpt.xml", 0}, {"wzde_laczenie_zbiorczy.rpt.xml", 1}};
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.plik);
    const auto t = kit::report::report_template::load(std::string(DIRA_SOURCE_DIR) + "/data/raporty/zestawienia/" + c.plik);
    ASSERT_TRUE(t);
    opcje_raportu o;
    o.ui = t->options().at("ui");
    const auto w = rozdziel_raport(o);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rodzaj, rodzaj_raportu::wzde_laczenie);
    EXPECT_EQ(w->wersja, c.wersja);
  }
}

TEST(WzdeLaczenieUi, WithoutTheParcelLayerNoWindowOpens) {
  Trap_frame f;
  komunikaty k;
  rap_wzde_laczenie(f, 0);
  EXPECT_EQ(k.teksty, QStringList{"Brak warstwy EGB_DzialkaEwidencyjna"});
}

TEST(WzdeLaczenieUi, TheWindowTakesAFileOrNoneAndShowsItsFormat) {
  {
    // No file: the archive's mergers, by the method chosen.
    Trap_wzde_laczenie_dlg d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("WZDE łączenie działek"));
    EXPECT_TRUE(d.rb_suma->isChecked());
    EXPECT_TRUE(d.rb_rozlicz->isEnabled());
    komunikaty k;
    d.BitBtn1->click();
    EXPECT_TRUE(k.teksty.isEmpty()) << k.teksty.join("|").toStdString();
    EXPECT_TRUE(d.ok);
  }
  Trap_wzde_laczenie_dlg d;
  d.wybierz_plik = [] { return QString("/tmp/laczenie.txt"); };
  d.plik->actions().front()->trigger();
  EXPECT_EQ(d.plik->text(), "/tmp/laczenie.txt");
  d.BitBtn1->click();
  EXPECT_TRUE(d.ok);

  Twzde_lacz_opis_pliku_dlg o;
  const QStringList linie = o.memo->toPlainText().split('\n');
  ASSERT_EQ(linie.size(), 11);
  EXPECT_EQ(linie.front(), "Format pliku z danymi dla nowego stanu:");
  EXPECT_EQ(linie.back(), "137=5000;S;R;IIIa;3000;R;R;I;2000");
  EXPECT_FALSE(o.BitBtn1->isVisible());
}

}  // namespace
