// The import window over real files: what it reads as the user changes its choices, the
// clipboard of the vertex importer, and which closing keeps the settings of each importer.
#include "common/ui/import_tabeli_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>

#include "kit/io/ini.h"
#include "support/test_support.h"

namespace dira {
namespace {

using test::temp_dir;

TEST(OknoImportu, ReadsAgainAfterEveryChoice) {
  temp_dir dir;
  test::write_file(dir / "lista.txt", "Nr;X;Y\n1;5512345,67;7543210,12\n2;5512350;7543215,5\n");
  Tpkt_txt_import_dlg d(2, dir / "lista.txt", dir.path());
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Import z pliku tekstowego lub xls/xlsx"));
  EXPECT_TRUE(d.rs->isChecked());  // a point list starts with the space
  EXPECT_TRUE(d.ed->toPlainText().startsWith(QStringLiteral("Nr;X;Y")));
  d.ri->setChecked(true);
  EXPECT_EQ(d.tt.record_count(), 3);
  EXPECT_TRUE(d.komunikat->isVisible() || !d.komunikat->text().isEmpty());
  EXPECT_TRUE(d.komunikat->text().contains(QStringLiteral(": 1.")));
  d.rxw->setValue(1);
  ASSERT_EQ(d.tt.record_count(), 2);
  EXPECT_TRUE(d.komunikat->text().isEmpty());
  d.tt.first();
  EXPECT_EQ(d.tt.as_text("numer"), "1");
  EXPECT_DOUBLE_EQ(d.tt.as_float("x"), 5512345.67);
  // The result shows a coordinate as it was written, not as 5.51235e+06.
  const QModelIndex x = d.DBGrid1->model()->index(0, 1);
  const auto* pokaz = qobject_cast<QStyledItemDelegate*>(d.DBGrid1->itemDelegate());
  ASSERT_TRUE(pokaz);
  EXPECT_EQ(pokaz->displayText(x.data(), QLocale()), QStringLiteral("5512345.67"));
  d.ustaw_pozycje(1, QStringLiteral("brak"));
  d.tt.first();
  EXPECT_TRUE(d.tt.is_null("x"));
}

// The preview of a point list writes each number with the decimals the file gives it: the
// trailing zeros of 5792255.50 and 7478575.00 stay, a whole number stays whole, one with an
// exponent is written out; the table itself holds the numbers.
TEST(OknoImportu, ThePreviewShowsTheNumbersAsTheFileWritesThem) {
  temp_dir dir;
  test::write_file(dir / "punkty.txt", "501 pkt 5792255.50 7478575.00 101.300\n502 pkt 5792260,5 7478580 1.2e2\n");
  Tpkt_txt_import_dlg d(1, dir / "punkty.txt", dir.path());
  d.rs->setChecked(true);
  d.odswiez();
  ASSERT_EQ(d.tt.record_count(), 2);
  const auto* m = d.DBGrid1->model();
  const struct {
    int wiersz, kolumna;  // x, y, h are the third to fifth columns
    const char* tekst;
  } komorki[] = {{0, 2, "5792255.50"}, {0, 3, "7478575.00"}, {0, 4, "101.300"},
                 {1, 2, "5792260.5"},  {1, 3, "7478580"},    {1, 4, "120"}};
  for (const auto& c : komorki) {
    SCOPED_TRACE(c.tekst);
    EXPECT_EQ(m->index(c.wiersz, c.kolumna).data().toString(), QString::fromLatin1(c.tekst));
  }
  EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("501"));
  d.tt.first();
  EXPECT_DOUBLE_EQ(d.tt.as_float("x"), 5792255.5);
  EXPECT_DOUBLE_EQ(d.tt.as_float("y"), 7478575);
}

// The point list's "Anuluj" keeps nothing; the vertex importer keeps its settings either way.
TEST(OknoImportu, WhichClosingKeepsTheSettings) {
  temp_dir dir;
  test::write_file(dir / "lista.txt", "1 2 3\n");
  const auto ini = [&] { return kit::io::ini_file::load(dir / "txt_imp.ini"); };
  {
    Tpkt_txt_import_dlg d(1, dir / "lista.txt", dir.path());
    d.rxw->setValue(4);
    d.reject();
  }
  EXPECT_FALSE(ini().has_section("Wyr1"));
  {
    Tpkt_txt_import_dlg d(1, dir / "lista.txt", dir.path());
    d.rxw->setValue(4);
    d.accept();
  }
  EXPECT_EQ(ini().read("Wyr1", "W"), "4");
  EXPECT_EQ(ini().read("Wyr1", "pkt_gr"), "1");
  {
    Twyr_txt_importer_frm d(2, dir / "lista.txt", dir.path());
    d.rxw->setValue(3);
    d.reject();
  }
  EXPECT_EQ(ini().read("Wyr2", "W"), "3");
}

TEST(OknoImportu, ClipboardAndSchemesOfTheVertexImporter) {
  temp_dir dir;
  QApplication::clipboard()->setText(QStringLiteral("5512345.10\t7543210.20\n5512346.10\t7543211.20\n"));
  Twyr_txt_importer_frm d(1, {}, dir.path());
  EXPECT_TRUE(std::filesystem::exists(dir / "tmp.txt"));
  ASSERT_EQ(d.tt.record_count(), 2);
  d.tt.last();
  EXPECT_DOUBLE_EQ(d.tt.as_float("y"), 7543211.20);

  d.ustaw_pozycje(0, QStringLiteral("2"));
  d.ustaw_pozycje(1, QStringLiteral("1"));
  EXPECT_TRUE(d.zapisz_zestaw(QStringLiteral("RTK: odwrócone")));
  EXPECT_TRUE(std::filesystem::exists(dir / "RTK_ odwrócone.imp_txt_1"));
  EXPECT_EQ(d.cb_zestaw->count(), 1);
  EXPECT_FALSE(d.zapisz_zestaw(QStringLiteral(" . ")));
  d.ustaw_pozycje(0, QStringLiteral("1"));
  ASSERT_TRUE(d.zastosuj_zestaw(QStringLiteral("RTK_ odwrócone")));
  d.tt.first();
  EXPECT_DOUBLE_EQ(d.tt.as_float("x"), 7543210.20);
  EXPECT_TRUE(d.usun_zestaw(QStringLiteral("RTK_ odwrócone")));
  EXPECT_EQ(d.cb_zestaw->count(), 0);
}

}  // namespace
}  // namespace dira
