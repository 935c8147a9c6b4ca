// "Edycja PDF" and "Wstawianie grafiki" over an account server in the process: the library's
// choices, a stamp placed by clicks and saved into "tmp/edit.pdf" (pdfimages, qpdf), a save
// that could not be written said and not taken for done, and cancel leaving the file alone.
#include "documents/ui/pdf_edit_dlg.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QPushButton>
#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "common/ui/kontekst_panelu.h"
#include "documents/stemple.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/pdf/ui/stamp_editor.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"
#include "documents/serwer_kont.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using test::command_output;
using test::quoted;

class EdycjaPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(konta.przygotuj());
    srv = konta.srv.get();
    k.pytanie = [](const QString&) { return true; };
    k.informacja = [this](const QString& t) { informacje.push_back(t); };
    k.toast = [this](const QString& t) { informacje.push_back(t); };
    k.wykonaj = [](QDialog&) {};
    ks = {.k = &k, .srv = srv, .user = konta.user, .dir_user = dir / "uzytkownik"};
    fs::create_directories(ks.dir_user / "tmp");
  }
  test::serwer_kont konta;
  const fs::path& dir = konta.dir.path();
  kit::db::rest_client* srv = nullptr;
  kontekst_panelu k;
  kontekst_stempli ks;
  std::vector<QString> informacje;
};

QImage czerwony(int w, int h) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(Qt::red);
  i.setDotsPerMeterX(11811);  // 300 dpi
  i.setDotsPerMeterY(11811);
  return i;
}

TEST_F(EdycjaPdf, TheLibraryKeepsItsDialogOpenUntilAPictureIsFetchedAndRemembersOverOrUnder) {
  {
    Tpdf_edit_img_dlg d(ks);
    EXPECT_EQ(d.cxGrid1->count(), 0);
    EXPECT_TRUE(d.rb_nad->isChecked()) << "over the text by default";
    d.btn_ok->click();
    EXPECT_FALSE(d.ok) << "OK with an empty library keeps the dialog open";
    EXPECT_TRUE(d.imgpath.empty());
  }
  const auto id = dodaj_stempel(srv, czerwony(600, 300), "p.jpg", "Pieczęć", ks.user);
  ASSERT_TRUE(id);
  {
    Tpdf_edit_img_dlg d(ks);
    ASSERT_EQ(d.cxGrid1->count(), 1);
    // A picture stamp is not edited as text.
    d.edytuj_tresc();
    ASSERT_EQ(informacje.size(), 1u);
    EXPECT_EQ(informacje.back(), msg_stempel_nie_z_tresci);
    d.rb_pod->setChecked(true);
    d.btn_ok->click();
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.imgpath, ks.dir_user / "tmp" / "pdf_img.jpg");
    EXPECT_NE(command_output("file -b " + quoted(d.imgpath)).find("JPEG image data"), std::string::npos);
    EXPECT_EQ(d.wybrany_id(), *id);
  }
  Tpdf_edit_img_dlg d(ks);
  EXPECT_TRUE(d.rb_pod->isChecked()) << "the last choice";
  // Deleting after "Tak": gone from the library.
  d.usun();
  EXPECT_EQ(d.cxGrid1->count(), 0);
}

void klik(QWidget* w, QPoint at) {
  for (auto t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

TEST_F(EdycjaPdf, AStampPlacedByClicksIsSavedIntoThePageAndCancelOrAFailedSaveIsNoResult) {
  const auto id = dodaj_stempel(srv, czerwony(600, 300), "p.jpg", "Pieczęć", ks.user);
  ASSERT_TRUE(id);
  ASSERT_TRUE(pobierz_obraz_stempla(srv, *id, dir / "stempel.jpg"));
  const fs::path pdf = test::make_pdf(dir / "edit_pdf.pdf", 2, "operat");
  const fs::path wynik = ks.dir_user / "tmp" / "edit.pdf";
  {
    // Cancel: the caller's old result file is left as it was and nothing is taken.
    test::write_file(wynik, "stary");
    Tpdf_edit_dlg d(ks);
    ASSERT_TRUE(d.wczytaj(pdf));
    d.cxButton7->click();
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(test::read_file(wynik), "stary");
  }
  Tpdf_edit_dlg d(ks);
  d.resize(900, 1100);
  d.show();
  ASSERT_TRUE(d.wczytaj(pdf));
  d.wybierz_stempel = [&] { return std::optional(Tpdf_edit_dlg::wybor{dir / "stempel.jpg", *id, true}); };
  d.btn_img->click();
  EXPECT_EQ(d.WPViewPDF1->current_tool(), kit::pdf::stamp_editor::tool::place_by_click);
  auto* vp = d.WPViewPDF1->view()->viewport();
  for (const QPointF pt : {QPointF(60, 80), QPointF(60, 300)}) klik(vp, d.WPViewPDF1->view()->mapFromScene(pt));
  const auto s = d.WPViewPDF1->stamps();
  ASSERT_EQ(s.size(), 2u);
  // The stamp's own size from its record: 600 x 300 px at 300 dpi.
  EXPECT_EQ(s[0].rect_pt.size(), QSizeF(144, 72));
  EXPECT_FALSE(s[0].under_content);
  d.btn_select->click();
  klik(vp, d.WPViewPDF1->view()->mapFromScene(QPointF(200, 500)));
  EXPECT_EQ(d.WPViewPDF1->stamps().size(), 2u) << "the select tool places nothing";
  d.btn_ok->click();
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(test::qpdf_check(wynik));
  EXPECT_EQ(command_output("pdfimages -list " + quoted(wynik) + " | tail -n +3 | awk '{print $1}'"), "1\n1\n");
  EXPECT_EQ(test::page_text(wynik, 2), test::page_text(pdf, 2));

  // The file gone before the save: said, and the dialog stays without a result.
  Tpdf_edit_dlg z(ks);
  const fs::path znika = test::make_pdf(dir / "znika.pdf", 1, "z");
  ASSERT_TRUE(z.wczytaj(znika));
  fs::remove(znika);
  informacje.clear();
  z.btn_ok->click();
  EXPECT_FALSE(z.ok);
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_FALSE(fs::exists(wynik));
}

}  // namespace
}  // namespace dira
