// The dialogs of the text-file imports: what they describe and offer, "OK" doing nothing while
// the file is missing, and an import run from the dialog with its keys found nowhere told.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <fstream>

#include "exchange/ui/import_txt_dlg.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(ImportTxtDlg, OkRunsTheImportOnlyOnAFileThatIsThereAndTellsTheMisses) {
  test::temp_dir dir;
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(s);
  auto& db = **s;
  auto r = db.new_record("Obj");
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  // The attribute's key is built by the same nazwa_rej the check at the end uses, so the test does
  // not depend on how the name is spelled.
  r["Attr"] = "{\"" + nazwa_rej(czlon_rej::id_dzialki, false) + "\":\"146501_1.0001.1\"}";
  const int64_t id = db.add("Obj", r);
  ASSERT_GT(id, 0);
  kontekst k;
  k.Database = &db;
  test::sesja_testowa sesja(k);

  Timport_txt_dlg dlg(import_txt::kw, db);
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Import numerów KW"));
  EXPECT_TRUE(dlg.opis->text().startsWith(
      QString::fromUtf8("Opcja importu oczekuje, że w pliku tekstowym są dane w postaci: idDzialki;numerKW\n")));
  EXPECT_TRUE(dlg.opis->text().endsWith("\n..."));
  // The pointers are null for import kinds without these options, as the last loop shows, so they
  // are asserted before use.
  ASSERT_TRUE(dlg.cx_old && dlg.cx_arch);
  EXPECT_TRUE(dlg.cx_old->isChecked());
  EXPECT_TRUE(dlg.cx_arch->isChecked());
  QStringList komunikaty;
  // Adds up the changed objects over all runs: still 0 after the missing file, 1 after the real
  // one.
  int po = 0;
  dlg.komunikat = [&](const QString& t) { komunikaty << t; };
  dlg.po_imporcie = [&](const wynik_importu_obiektow& w) { po += w.zmienione; };

  // The callback does not run and the dialog is not accepted, and the same dialog can then be
  // given another file.
  dlg.filename = dir / "brak.txt";
  dlg.BitBtn1Click();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(po, 0);

  dlg.filename = dir / "kw.csv";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before the import reads it.
  std::ofstream(dlg.filename) << "idDzialki;numerKW\n146501_1.0001.1;BB1B/12345678/7\n";
  dlg.BitBtn1Click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Of the two lines, "146501_1.0001.1" matches the parcel added above and changes it, while the
  // header's "idDzialki" matches nothing and ends up in the message.
  EXPECT_EQ(po, 1);
  EXPECT_EQ(komunikaty, QStringList{QString::fromUtf8("Brak w bazie obiektów o identyfikatorach z pliku: \nidDzialki")})
      << "the header line is a line like any other";
  // Read again from the database, so the check covers what was stored and not just what was
  // reported.
  auto attr = kit::json::doc::parse(kit::to_text((*db.retrieve("Obj", id, "attr"))["Attr"]));
  EXPECT_EQ(kit::json::text_of(*attr->root().find(nazwa_rej(czlon_rej::numer_kw, false))), "BB1B/12345678/7");

  for (const auto& [rodzaj, tytul] : {std::pair{import_txt::id_dzialek, "Import identyfikatorów działek"},
                                      {import_txt::id_budynkow, "Import identyfikatorów budynków"}}) {
    Timport_txt_dlg d(rodzaj, db);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8(tytul));
    EXPECT_FALSE(d.cx_old) << "no options";
  }
}

}  // namespace
}  // namespace dira
