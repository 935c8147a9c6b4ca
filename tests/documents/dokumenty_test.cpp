// Files attached to a parcel of the county project, read back by sqlite3 and compared byte for
// byte; the working files' names; the office preview against LibreOffice's own conversion.
#include "documents/dokumenty.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "documents/projekt_dokumentow.h"
#include "kit/io/dxf.h"
#include "kit/io/process.h"
#include "kit/memtable/table.h"
#include "model/project_model.h"
#include "support/odmowa_zapisu.h"
#include "support/projekt_testow.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using test::command_output;
using test::quoted;

int64_t dzialka(kit::db::store& db) {
  const auto r = db.execute_list("select id from obj where typ='EGB_DzialkaEwidencyjna' order by id limit 1");
  return r && !r->rows.empty() ? std::get<int64_t>(r->rows[0][0]) : 0;
}

// A column of one document as another reader of the project reads it.
std::string kolumna(kit::db::store& db, const std::string& pole, int64_t id) {
  return test::odczyt_obok(db, "select " + pole + " from dok where id=" + std::to_string(id));
}

// One file of each kind a surveyor attaches.
struct pliki_testowe {
  test::temp_dir dir;
  fs::path jpg = dir / "skan działki.jpg", pdf = dir / "protokół.pdf", xlsx = dir / "Wykaz.XLSX", dxf = dir / "szkic.dxf";
  pliki_testowe() {
    QImage i(320, 200, QImage::Format_RGB32);
    i.fill(QColor(200, 120, 40));
    EXPECT_TRUE(i.save(QString::fromStdString(jpg.string()), "JPG", 90));
    test::make_pdf(pdf, 2, "protokol");
    // A sheet as another office program writes it (openpyxl: shared strings).
    EXPECT_EQ(std::system(("python3 -c \"import openpyxl, sys\nwb = openpyxl.Workbook()\nws = wb.active\n"
                           "ws.append(['Działka', 'Powierzchnia'])\nws.append(['213/2', 0.1051])\nwb.save(sys.argv[1])\" " +
                           quoted(xlsx))
                              .c_str()),
              0);
    kit::io::dxf_writer w;
    const kit::io::dxf_point pts[] = {{0, 0}, {10, 0}, {10, 5}};
    w.lwpolyline(pts, true);
    EXPECT_TRUE(w.save(dxf));
  }
};

TEST(DokumentyProjektu, FilesOnACountyParcelKeepTheirSizeAndBytesAndWorkInsideTmp) {
  auto* db = test::projekt_dokumentow();
  ASSERT_NE(db, nullptr);
  const int64_t idd = dzialka(*db);
  ASSERT_GT(idd, 0);
  pliki_testowe p;
  struct przypadek {
    fs::path plik;
    std::string nazwa;  ///< as stored: a served project's row may name anything
    podglad rodzaj;
  };
  const przypadek cases[] = {{p.jpg, p.jpg.filename().string(), podglad::obraz},
                             {p.pdf, p.pdf.filename().string(), podglad::pdf},
                             {p.xlsx, p.xlsx.filename().string(), podglad::biurowy},
                             {p.dxf, p.dxf.filename().string(), podglad::rysunek},
                             {p.pdf, "../../.config/autostart/x.pdf", podglad::pdf}};
  const fs::path tmp = p.dir / "uzytkownik" / "tmp";
  fs::create_directories(tmp);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    const auto id = zapisz_plik(*db, c.plik, c.nazwa, opis_z_nazwy(c.nazwa), idd);
    ASSERT_TRUE(id);
    EXPECT_EQ(kolumna(*db, "rozmiar", *id), std::to_string(fs::file_size(c.plik)));
    EXPECT_EQ(kolumna(*db, "idd", *id), std::to_string(idd));
    EXPECT_EQ(kolumna(*db, "typ", *id), "1");
    EXPECT_EQ(kolumna(*db, "nazwa", *id), c.nazwa);
    EXPECT_EQ(rodzaj_podgladu(c.nazwa), c.rodzaj);
    // "Zapisz" anywhere: the same bytes.
    const fs::path cel = p.dir / "zapisane" / ("kopia" + std::to_string(*id));
    fs::create_directories(cel.parent_path());
    ASSERT_TRUE(zapisz_do_pliku(*db, *id, cel));
    EXPECT_EQ(test::read_file(cel), test::read_file(c.plik));
    // The working file lies in tmp, whatever the stored name says.
    const fs::path roboczy = plik_roboczy(tmp, *id, c.nazwa);
    EXPECT_EQ(fs::weakly_canonical(roboczy).parent_path(), fs::weakly_canonical(tmp));
  }
  // A description is the name less its last four characters.
  EXPECT_EQ(opis_z_nazwy("scan.jpeg"), "scan.");
  // The list of the parcel: every document, none of another kind.
  kit::mem::table t;
  ASSERT_TRUE(lista_dokumentow(*db, idd, t));
  EXPECT_GE(t.record_count(), 5);
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) EXPECT_EQ(t.as_int("idd"), idd);
}

TEST(DokumentyProjektu, NamesTellThePreviewTheQuestionAndAPlainWorkingFile) {
  struct przypadek {
    const char* nazwa;
    podglad rodzaj;
    bool bez_pytania;
    const char* roboczy;  ///< for document 7
  };
  const przypadek cases[] = {
      {"Raport.XLSX", podglad::biurowy, true, "dok_7.xlsx"},
      {"scan.jpeg", podglad::obraz, true, "dok_7.jpeg"},
      {"bez_rozszerzenia", podglad::brak, false, "dok_7"},
      {"plan.DWG", podglad::rysunek, true, "dok_7.dwg"},
      {"notatka.txt", podglad::brak, true, "dok_7.txt"},
      {"instaluj.sh", podglad::brak, false, "dok_7.sh"},
      {"start.desktop", podglad::brak, false, "dok_7.desktop"},
      {"..\\..\\x.pdf", podglad::pdf, true, "dok_7.pdf"},
      {"dziwne.p$f", podglad::brak, false, "dok_7"},
      {"a.b/c", podglad::brak, false, "dok_7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    EXPECT_EQ(rodzaj_podgladu(c.nazwa), c.rodzaj);
    EXPECT_EQ(dokument_do_otwarcia(c.nazwa), c.bez_pytania);
    EXPECT_EQ(plik_roboczy("/t", 7, c.nazwa), fs::path("/t") / c.roboczy);
  }
}

TEST(DokumentyProjektu, ARefusedWriteLeavesNoRowAndAFailedWriteOutLeavesTheTarget) {
  test::temp_dir dir;
  test::miejsce_projektu miejsce;
  auto s = miejsce.otworz(dir / "p.kk5");
  ASSERT_TRUE(s);
  auto& db = *s;
  pliki_testowe p;
  // A file that cannot be read: no row.
  const auto brak = zapisz_plik(db, dir / "nie_ma.pdf", "nie_ma.pdf", "nie_ma", 5);
  ASSERT_FALSE(brak);
  EXPECT_EQ(brak.error(), blad_zapisu_dokumentu::plik);
  // The project refuses: no row either.
  ASSERT_TRUE(test::odmow_zapisu(db.db(), {"bez_dok", "insert", "Dok", "pelny dysk"}));
  const auto odmowa = zapisz_plik(db, p.pdf, "a.pdf", "a", 5);
  ASSERT_FALSE(odmowa);
  EXPECT_EQ(odmowa.error(), blad_zapisu_dokumentu::baza);
  EXPECT_EQ(test::odczyt_obok(db, "select count(*) from dok"), "0");
  ASSERT_TRUE(test::pozwol_zapisu(db.db(), "bez_dok", "Dok"));
  // Writing out a document that is gone (another surveyor deleted it): the target as it was.
  const auto id = zapisz_plik(db, p.pdf, "a.pdf", "a", 5);
  ASSERT_TRUE(id);
  test::write_file(dir / "cel.pdf", "stary plik");
  ASSERT_TRUE(usun_dokument(db, *id));
  EXPECT_FALSE(zapisz_do_pliku(db, *id, dir / "cel.pdf"));
  EXPECT_EQ(test::read_file(dir / "cel.pdf"), "stary plik");
  // Described and dated; a date of day 100 or less is no date and leaves the stored one.
  const auto id2 = zapisz_plik(db, p.pdf, "b.pdf", "b", 5);
  ASSERT_TRUE(id2);
  ASSERT_TRUE(zmien_dane_dokumentu(db, *id2, "Protokół graniczny", kit::date_time{46000}));
  ASSERT_TRUE(zmien_dane_dokumentu(db, *id2, "Protokół graniczny 2", kit::date_time{0}));
  // Day 46000 after 30 December 1899 is 9 December 2025 (a hand count: 45658 is 1 January 2025).
  const std::string w = test::odczyt_obok(db, "select opis, data_dok from dok where id=" + std::to_string(*id2));
  EXPECT_TRUE(w.starts_with("Protokół graniczny 2|2025-12-09")) << w;
}

TEST(DokumentyProjektu, AnOfficePreviewReadsAsLibreOfficesOwnAndAHungConverterIsStopped) {
  const auto soffice = kit::io::find_program("soffice");
  if (!soffice) GTEST_SKIP() << "LibreOffice is not installed";
  pliki_testowe p;
  const fs::path pdf = p.dir / "podglad.pdf";
  ASSERT_TRUE(podglad_biurowy(*soffice, p.xlsx, pdf, std::chrono::seconds(180)));
  // LibreOffice's own conversion, run apart with a profile of its own.
  const fs::path obok = p.dir / "obok";
  fs::create_directories(obok);
  command_output("soffice -env:UserInstallation=file://" + (p.dir / "profil").string() +
                 " --headless --convert-to pdf --outdir " + quoted(obok) + " " + quoted(p.xlsx) + " >/dev/null 2>&1");
  const std::string jego = command_output("pdftotext " + quoted(obok / "Wykaz.pdf") + " -");
  ASSERT_NE(jego.find("213/2"), std::string::npos) << jego;
  EXPECT_EQ(command_output("pdftotext " + quoted(pdf) + " -"), jego);

  // A converter that never ends is stopped at the limit and leaves no preview.
  const fs::path wiszacy = p.dir / "soffice";
  test::write_file(wiszacy, "#!/bin/sh\nexec sleep 86400\n");
  fs::permissions(wiszacy, fs::perms::owner_all);
  EXPECT_FALSE(podglad_biurowy(wiszacy, p.xlsx, pdf, std::chrono::seconds(2)));
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
}  // namespace dira
