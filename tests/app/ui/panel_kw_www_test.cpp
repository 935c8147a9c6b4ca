// The WWW tab's downloads panel and settings over a project: the KW list kept by the project
// across openings, an imported CP1250 file, the stored pages grouped by number, the collective
// PDF written from the panel, and the settings dialog's one default per section.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTableWidget>
#include <QTreeWidget>

#include "app/dzialy_kw.h"
#include "app/strony_kw_testowe.h"
#include "app/ui/panel_kw_www.h"
#include "app/ui/www_dlg.h"
#include "kit/io/codepage.h"
#include "kit/pdf/pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// Runs the downloads panel on a project of the fixture's base class, with callbacks in place of
// the main window. Pages are stored in the project first, then init fills the panel's table of KW
// numbers and its tree of pages, and the tests compare both as plain lists of text. Numbers
// imported from a file go straight to the project, so a panel made after reopening shows them
// again. The settings dialog is tested alone, against a default opcje_www.
class PanelKwWww : public test::ListyKw {
 protected:
  uslugi_panelu_kw uslugi() {
    uslugi_panelu_kw u;
    // The panel gets a function, not a pointer, so it is given the store that db holds at the time
    // of asking.
    u.projekt = [this] { return db.get(); };
    u.dir_user = dir.path();
    u.otworz_kw = [this](const std::string& podpis, const std::string& kw) { otwarte.emplace_back(podpis, kw); };
    return u;
  }
  // Puts a row into one text: the number from the first column, with " +" added when the second
  // column is checked.
  std::vector<std::string> kolumna_kw(Tpanel_kw_www& p) {
    std::vector<std::string> w;
    for (int r = 0; r < p.view_kw()->rowCount(); ++r)
      w.push_back(p.view_kw()->item(r, 0)->text().toStdString() +
                  (p.view_kw()->item(r, 1)->checkState() == Qt::Checked ? " +" : ""));
    return w;
  }
  std::vector<std::pair<std::string, std::string>> otwarte;
};

TEST_F(PanelKwWww, TheKwListComesBackWithTheProjectAndOpensTheViewerPage) {
  zapisz("dzial_1o.html", tytul_dzialu_1o, "PO1L/00000002/2", 1);
  {
    Tpanel_kw_www p(uslugi());
    p.init(*db);
    EXPECT_EQ(p.view_kw()->rowCount(), 0);
    // The last line repeats the first, so four lines give three numbers. The spaces in the third
    // are kept in the list and removed only for the viewer's page.
    const std::string tekst = "PO1L/00000001/1\r\nPO1L/00000002/2\r\n ŁD1M / 00000003 / 3 \r\nPO1L/00000001/1\r\n";
    // "Ł" is a single byte in CP1250 and two in UTF-8, so the number comes out right only if the
    // file is read in its own code page.
    const auto cp = kit::io::from_utf8(tekst, kit::io::codepage::cp1250);
    test::write_file(dir / "kw.txt", std::string(reinterpret_cast<const char*>(cp.data()), cp.size()));
    EXPECT_EQ(p.wczytaj_plik_kw(dir / "kw.txt"), 3);
    EXPECT_EQ(zaladuj_liste_kw(*db).size(), 3u) << "in the project at once, not only when it closes";
    // A number whose pages the project holds comes in marked.
    EXPECT_EQ(kolumna_kw(p), (std::vector<std::string>{"PO1L/00000001/1", "PO1L/00000002/2 +", "ŁD1M / 00000003 / 3"}));
    // The viewer's page of a row: the number without spaces in brackets, as stored beside.
    p.ustaw_wiersz_kw(2);
    p.btn_kw_wwwClick();
    EXPECT_EQ(otwarte, (std::vector<std::pair<std::string, std::string>>{{"[ŁD1M/00000003/3]", "ŁD1M / 00000003 / 3"}}));
    p.zamykanie();
    // Closing empties the table but not the project's list, as the reopened project shows.
    EXPECT_EQ(p.view_kw()->rowCount(), 0);
  }
  otworz_ponownie();
  Tpanel_kw_www p(uslugi());
  p.init(*db);
  EXPECT_EQ(kolumna_kw(p), (std::vector<std::string>{"PO1L/00000001/1", "PO1L/00000002/2 +", "ŁD1M / 00000003 / 3"}));
}

TEST_F(PanelKwWww, StoredPagesAreGroupedByNumberAndJoinedIntoOnePdf) {
  // Stored out of order on purpose: the tree has to put number 1 before number 2 and keep sections
  // 1o and 3 together under it.
  zapisz("dzial_2.html", tytul_dzialu_2, "PO1L/00000002/2", 2, "II");
  zapisz("dzial_1o.html", tytul_dzialu_1o, "PO1L/00000001/1", 1, "IO");
  zapisz("dzial_3.html", tytul_dzialu_3, "PO1L/00000001/1", 3, "III");
  Tpanel_kw_www p(uslugi());
  p.init(*db);
  std::vector<std::string> drzewo;
  for (int i = 0; i < p.view_www()->topLevelItemCount(); ++i) {
    auto* g = p.view_www()->topLevelItem(i);
    drzewo.push_back(g->text(0).toStdString());
    for (int j = 0; j < g->childCount(); ++j) drzewo.push_back("  " + g->child(j)->text(0).toStdString());
  }
  EXPECT_EQ(drzewo, (std::vector<std::string>{"PO1L/00000001/1", "  " + std::string(tytul_dzialu_1o),
                                              "  " + std::string(tytul_dzialu_3), "PO1L/00000002/2",
                                              "  " + std::string(tytul_dzialu_2)}));
  ASSERT_TRUE(p.zapisz_zbiorczy(dir / "razem.pdf"));
  // The pages given to zapisz add up: 1 + 3 for the first number and 2 for the second make 6.
  EXPECT_EQ(kit::pdf::page_count(dir / "razem.pdf"), 6);
  EXPECT_TRUE(kit::pdf::check(dir / "razem.pdf"));
  fs::create_directories(dir / "kw");
  ASSERT_TRUE(p.zapisz_kazdy(dir / "kw"));
  // One file for each number, with the slashes of the number turned into underscores, as a file
  // name cannot hold them. This one has 1 + 3 pages.
  EXPECT_EQ(kit::pdf::page_count(dir / "kw" / "PO1L_00000001_1.pdf"), 4);
  EXPECT_EQ(kit::pdf::page_count(dir / "kw" / "PO1L_00000002_2.pdf"), 2);
}

TEST(WwwOpcDlg, TheDialogShowsTheDefaultsTheDownloadUses) {
  Twww_opc_dlg d(opcje_www{});
  const std::pair<const char*, bool> pola[] = {{"cx_save_kw_lok", false}, {"cx_klik1", false}, {"cx_auto_get", false},
                                               {"cx_1o", true},           {"cx_1sp", true},    {"cx_2", true},
                                               {"cx_3", true},            {"cx_4", false}};
  for (const auto& [nazwa, stan] : pola) {
    auto* c = d.findChild<QCheckBox*>(nazwa);
    ASSERT_NE(c, nullptr) << nazwa;
    EXPECT_EQ(c->isChecked(), stan) << nazwa;
  }
  // A dialog nobody touched must give back exactly the options it was opened with.
  EXPECT_EQ(d.opcje(), opcje_www{});
  d.findChild<QCheckBox*>("cx_4")->setChecked(true);
  d.cx_klik1->setChecked(true);
  opcje_www o;
  // Comparing whole objects also shows that the two changed boxes did not disturb any other
  // option.
  o.dzial[4] = o.klik1 = true;
  EXPECT_EQ(d.opcje(), o);
}

}  // namespace
}  // namespace dira
