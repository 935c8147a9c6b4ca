// "Dokumenty" over the county project: adding for the object chosen on the map, "Zapisz" and
// "Otwórz" leaving the other working files alone, a file that is no document asked about, the
// previews, the whole project's list, deleting and the edit of a document's data.
#include "documents/ui/dokumenty_frame.h"

#include <QImage>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "common/ui/kontekst_panelu.h"
#include "documents/dokumenty.h"
#include "documents/projekt_dokumentow.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "kit/io/dxf.h"
#include "kit/io/process.h"
#include "kit/io/workbook.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/ui/grid_view.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

struct panel_testowy {
  test::temp_dir dir;
  std::shared_ptr<kontekst_panelu> k = std::make_shared<kontekst_panelu>();
  std::vector<QString> pytania, informacje;
  bool odpowiedz = false;
  int64_t obiekt = 0;
  QStringList wybrane;
  QString cel;
  std::vector<fs::path> otwarte;
  std::unique_ptr<Tdokumenty_frame> f;

  panel_testowy() {
    k->dir_user = dir / "uzytkownik";
    fs::create_directories(k->dir_user / "tmp");
    k->pytanie = [this](const QString& p) {
      pytania.push_back(p);
      return odpowiedz;
    };
    k->informacja = [this](const QString& t) { informacje.push_back(t); };
    k->toast = [this](const QString& t) { informacje.push_back(t); };
    Tdokumenty_frame::uslugi u;
    u.ostatni_obiekt = [this] { return obiekt; };
    u.wybierz_pliki = [this] { return wybrane; };
    u.plik_zapisu = [this](const QString&) { return cel; };
    u.otworz = [this](const fs::path& p) { otwarte.push_back(p); };
    u.edytuj = [](const Tdokumenty_frame::uslugi::dane& d) -> std::optional<Tdokumenty_frame::uslugi::dane> {
      EXPECT_FALSE(d.data) << "a new document has no date";
      return Tdokumenty_frame::uslugi::dane{d.opis + " (zmieniony)", kit::date_time{46000}};
    };
    if (const auto s = kit::io::find_program("soffice")) u.soffice = *s;
    u.limit_konwersji = std::chrono::seconds(180);
    f = std::make_unique<Tdokumenty_frame>(k, std::move(u));
    f->resize(1200, 700);
    f->show();
  }
  void otworz(kit::db::store* db) {
    k->db = db;
    f->init();
  }
  int wiersze() const { return f->tabela().active() ? f->tabela().record_count() : 0; }
  void idz_do(const std::string& nazwa) {
    auto& t = f->tabela();
    for (int r = 0; r < t.record_count(); ++r)
      if (kit::to_text(t.cell(r, t.find_field("nazwa"))) == nazwa) {
        ASSERT_TRUE(f->siatka()->locate_key(std::get<int64_t>(t.cell(r, t.find_field("id")))));
        return;
      }
    FAIL() << "no row " << nazwa;
  }
};

int64_t obiekty(kit::db::store& db, const char* typ, int ktory) {
  const auto r = db.execute_list(std::string("select id from obj where typ='") + typ + "' order by id limit 1 offset " +
                                 std::to_string(ktory));
  return r && !r->rows.empty() ? std::get<int64_t>(r->rows[0][0]) : 0;
}

TEST(PanelDokumentow, AddsForTheChosenObjectSavesOpensAndPreviewsWithoutTouchingOtherFiles) {
  auto* db = test::projekt_dokumentow();
  ASSERT_NE(db, nullptr);
  panel_testowy p;
  // No project: said, nothing stored.
  p.f->mnu_dok_addClick();
  ASSERT_EQ(p.informacje.size(), 1u);
  EXPECT_EQ(p.informacje.back(), msg_brak_projektu_dok);
  p.otworz(db);
  // No object chosen on the map: said.
  p.f->mnu_dok_addClick();
  EXPECT_EQ(p.informacje.back(), msg_zaznacz_obiekt);

  const int64_t dz = obiekty(*db, "EGB_DzialkaEwidencyjna", 3);
  ASSERT_GT(dz, 0);
  p.obiekt = dz;
  const fs::path pdf = test::make_pdf(p.dir / "mapa.pdf", 1, "mapa");
  QImage i(400, 300, QImage::Format_RGB32);
  i.fill(Qt::darkGreen);
  ASSERT_TRUE(i.save(QString::fromStdString((p.dir / "foto.png").string())));
  test::write_file(p.dir / "instaluj.sh", "#!/bin/sh\necho\n");
  kit::io::workbook wb;
  wb.add_sheet("A").set_text(1, 1, "Wykaz zmian 213/2");
  ASSERT_TRUE(wb.save(p.dir / "wykaz.xlsx").has_value());
  kit::io::dxf_writer dxf;
  const kit::io::dxf_point pts[] = {{100, 100}, {160, 100}, {160, 140}};
  dxf.lwpolyline(pts, true);
  ASSERT_TRUE(dxf.save(p.dir / "szkic.dxf"));
  p.wybrane = {QString::fromStdString(pdf.string()), QString::fromStdString((p.dir / "foto.png").string()),
               QString::fromStdString((p.dir / "instaluj.sh").string()), QString::fromStdString((p.dir / "wykaz.xlsx").string()),
               QString::fromStdString((p.dir / "szkic.dxf").string()), QString::fromStdString((p.dir / "nie_ma.pdf").string())};
  p.informacje.clear();
  p.f->mnu_dok_addClick();
  // The file that cannot be read is said and left out; the others are stored.
  ASSERT_EQ(p.informacje.size(), 1u);
  EXPECT_EQ(p.informacje[0], msg_blad_otwarcia_pliku);
  EXPECT_EQ(p.wiersze(), 5);
  EXPECT_EQ(p.f->tabela().as_text("opis").empty(), false);

  // Another user's working file in tmp, and the one before it, stay through every command.
  test::write_file(p.k->dir_user / "tmp" / "cudzy.txt", "cudzy");
  p.idz_do("mapa.pdf");
  EXPECT_EQ(p.f->strony->currentWidget(), p.f->cxpdf_1);
  EXPECT_EQ(p.f->cxpdf_1->page_count(), 1);
  p.cel = QString::fromStdString((p.dir / "zapis" / "mapa kopia.pdf").string());
  fs::create_directories(p.dir / "zapis");
  p.f->mnu_dok_saveClick();
  EXPECT_EQ(test::read_file(p.dir / "zapis" / "mapa kopia.pdf"), test::read_file(pdf));
  EXPECT_EQ(test::read_file(p.k->dir_user / "tmp" / "cudzy.txt"), "cudzy");
  p.f->mnu_dok_viewClick();
  ASSERT_EQ(p.otwarte.size(), 1u);
  EXPECT_EQ(p.otwarte[0].parent_path(), p.k->dir_user / "tmp");
  EXPECT_EQ(test::read_file(p.otwarte[0]), test::read_file(pdf));
  EXPECT_TRUE(p.pytania.empty()) << "a PDF is opened without asking";

  // A script is asked about; "Nie" opens nothing.
  p.idz_do("instaluj.sh");
  p.f->mnu_dok_viewClick();
  ASSERT_EQ(p.pytania.size(), 1u);
  EXPECT_NE(p.pytania[0].indexOf("instaluj.sh"), -1);
  EXPECT_EQ(p.otwarte.size(), 1u);
  EXPECT_EQ(test::read_file(p.k->dir_user / "tmp" / "cudzy.txt"), "cudzy");

  // The previews.
  p.idz_do("foto.png");
  EXPECT_EQ(p.f->strony->currentIndex(), 0);
  EXPECT_FALSE(p.f->ImageEn1->pixmap().isNull());
  p.idz_do("szkic.dxf");
  EXPECT_EQ(p.f->strony->currentWidget(), p.f->gis);
  EXPECT_FALSE(p.f->gis->scene().is_empty());
  if (kit::io::find_program("soffice")) {
    p.idz_do("wykaz.xlsx");
    EXPECT_EQ(p.f->strony->currentWidget(), p.f->cxpdf_1);
    EXPECT_EQ(p.f->cxpdf_1->page_count(), 1);
    // The sheet's text in the preview (our workbook's cell, as LibreOffice prints it).
    const auto podglad = p.k->dir_user / "tmp" / ("dok_" + std::to_string(p.f->biezacy()) + "_podglad.pdf");
    EXPECT_NE(test::command_output("pdftotext " + test::quoted(podglad) + " -").find("Wykaz zmian 213/2"), std::string::npos);
  }
  EXPECT_EQ(test::read_file(p.k->dir_user / "tmp" / "cudzy.txt"), "cudzy");

  // Another object's documents, then the whole project's with "Wszystkie".
  const int64_t bud = obiekty(*db, "EGB_Budynek", 0);
  ASSERT_GT(bud, 0);
  p.obiekt = bud;
  p.wybrane = {QString::fromStdString(pdf.string())};
  p.f->mnu_dok_addClick();
  EXPECT_EQ(p.wiersze(), 1);
  p.f->mnu_dok_all->setChecked(true);
  EXPECT_GE(p.wiersze(), 6);
  // With "Wszystkie" down a click on the map leaves the list alone.
  p.f->zaladuj(dz, 0);
  EXPECT_GE(p.wiersze(), 6);
  p.f->mnu_dok_all->setChecked(false);
  EXPECT_EQ(p.wiersze(), 1);

  // Its data edited: the description and the date written, read back as sqlite3 reads them.
  p.f->mnu_dok_editClick();
  const auto id = p.f->biezacy();
  const auto r = db->execute_list("select opis, date(data_dok) from dok where id=" + std::to_string(id));
  ASSERT_TRUE(r && r->rows.size() == 1);
  EXPECT_EQ(kit::to_text(r->rows[0][0]), "mapa (zmieniony)");
  EXPECT_EQ(kit::to_text(r->rows[0][1]), "2025-12-09");

  // Deleted after "Tak": gone from the project and the list.
  p.odpowiedz = true;
  p.f->mnu_dok_delClick();
  EXPECT_EQ(p.pytania.back(), "Na pewno usunąć dokument \"mapa.pdf\"?");
  EXPECT_EQ(p.wiersze(), 0);
  EXPECT_FALSE(db->retrieve("Dok", id, "id"));
}

}  // namespace
}  // namespace dira
