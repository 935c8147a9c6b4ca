// The address list and the operat registered as the main window registers them, over a copy
// of the county project: parties of a main parcel added through "Dodawanie osób" and shown in
// their group, an edit stored at once and a refused store said; documents added, dropped into
// place, deleted after the question, and an output of another part filed after the last one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QComboBox>
#include <QPushButton>
#include <QMenu>
#include <QTextCursor>
#include <map>
#include <set>
#include <fstream>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/zarzadzanie_szablonami.h"
#include "common/uslugi_programu.h"
#include "correspondence/lista_adresowa.h"
#include "correspondence/operat.h"
#include "correspondence/ui/adr_dialogi.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "correspondence/ui/adr_poczta.h"
#include "correspondence/ui/operat_dialogi.h"
#include "correspondence/ui/operat_frame.h"
#include "correspondence/ui/ramki_korespondencji.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "kit/pdf/pdf.h"
#include "kit/text/rich_document.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"
#include "model/slowniki_uzytkownika.h"
#include "correspondence/operat_pdf.h"
#include "model/operat_linki.h"
#include "model/project_model.h"
#include "support/pliki_pdf.h"

namespace {

using namespace dira;

class Ramki : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* src = test::projekt_powiatu();
    ASSERT_TRUE(src);
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    sesja = std::make_unique<test::sesja_projektu>(db.get(), false);
    opcje_sesji().ustaw_projekt(db.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    opcje_sesji().ustaw_int(miejsce_opcji::projekt, "adr_oso_uklad", 1);
    uslugi_sesji().operat = {};
    r = dodaj_ramki_korespondencji(ramki, &okno, dir.path());
    ASSERT_TRUE(r.adresy);
    ASSERT_TRUE(r.operat);
    for (auto* k : {&r.adresy->kontekst_ramki(), &r.operat->kontekst_ramki()}) {
      k->pytanie = [this](const QString& t) {
        pytania.push_back(t);
        return true;
      };
      k->informacja = [this](const QString& t) { informacje.push_back(t); };
      k->toast = [this](const QString& t) { toasty.push_back(t); };
    }
    ramki.init("fadr_oso", *db);
    ramki.init("foperat", *db);
  }
  void TearDown() override {
    ramki.zamykanie();
    uslugi_sesji().operat = {};
    opcje_sesji().ustaw_projekt(nullptr);
  }

  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<test::sesja_projektu> sesja;
  QWidget okno;
  rejestr_ramek ramki{{.umiesc = [this](const std::string& panel, QWidget* w) {
    w->setParent(&okno);
    return panele.contains(panel);
  }}};
  std::set<std::string> panele{"pnl_adr_oso", "tab_operat"};
  ramki_korespondencji r;
  std::vector<QString> pytania, informacje, toasty;
};

TEST_F(Ramki, PartiesOfAMainParcelAreShownInTheirGroupAndEditsAreStored) {
  auto* f = r.adresy;
  EXPECT_EQ(f->get_uklad_os(), 1);
  Tadr_osoby_dod_dlg d(std::shared_ptr<kontekst_panelu>(&f->kontekst_ramki(), [](auto*) {}), 1, true, "",
                       {.zaladuj_liste = [f] { f->zaladuj(); }}, &okno);
  d.edit1->setText("215");
  d.wstaw_z_dz(0);
  EXPECT_TRUE(d.edit1->text().isEmpty());
  d.edit1->setText("215");
  d.wstaw_z_dz(0);
  ASSERT_EQ(toasty.size(), 1u);
  EXPECT_TRUE(toasty[0].startsWith("Działka główna ")) << toasty[0].toStdString();
  EXPECT_TRUE(toasty[0].endsWith(" jest już na liście!"));
  d.reject();

  auto* g = f->cx_view_adr;
  const int n = g->shown_count();
  ASSERT_GT(n, 0);
  ASSERT_EQ(g->display_groups().size(), 1);
  EXPECT_TRUE(g->display_groups()[0].endsWith(".215"));
  // Numbered in the order shown.
  const auto ids = f->sort_order(0, false);
  ASSERT_EQ(static_cast<int>(ids.size()), n);
  for (int i = 0; i < n; ++i) {
    f->tadr.locate("id", {ids[static_cast<size_t>(i)]});
    EXPECT_EQ(f->tadr.as_int("lp"), i + 1);
  }
  // An edit in the grid is stored at once.
  auto* m = g->view()->model();
  int kol = -1;
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString() == "Ulica") kol = c;
  ASSERT_GE(kol, 0);
  // A postcode that is no Polish one stands out.
  int kod = -1;
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString() == "Kod") kod = c;
  ASSERT_GE(kod, 0);
  int zle = 0;
  for (int w = 0; w < m->rowCount(); ++w) {
    const bool dobry = kod_pocztowy_poprawny(m->index(w, kod).data().toString().toStdString());
    const auto tlo = m->index(w, kod).data(Qt::BackgroundRole);
    EXPECT_EQ(tlo.isValid() && tlo.value<QColor>() == QColor(252, 190, 190), !dobry) << w;
    zle += dobry ? 0 : 1;
  }
  EXPECT_GT(zle, 0);
  ASSERT_TRUE(m->setData(m->index(0, kol), "Polna 7"));
  const auto z = db->execute_list("select count(*) from Adr where Ulica='Polna 7'");
  EXPECT_EQ(var_int(z->rows[0][0]), 1);
  // The project refusing the row: said, and the stored row unchanged.
  db->execute("create trigger nie before update on Adr begin select raise(abort, 'nie'); end");
  EXPECT_FALSE(m->setData(m->index(0, kol), "Leśna 1"));
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_EQ(informacje[0], "Nie udało się zapisać wiersza listy adresowej w projekcie.");
  const auto l = db->execute_list("select count(*) from Adr where Ulica='Leśna 1'");
  EXPECT_EQ(var_int(l->rows[0][0]), 0);
  // A row deleted after the question, the others numbered anew from 1.
  db->execute("drop trigger nie");
  ASSERT_TRUE(g->focus_display_row(0));
  const int64_t usuwany = g->focused_key();
  f->usun_wiersz();
  EXPECT_EQ(pytania.back(), "Usunąć rekord?");
  EXPECT_FALSE(db->one_field_value("Adr", "id", "id=?", {usuwany}));
  const auto po = f->sort_order(0, false);
  ASSERT_EQ(static_cast<int>(po.size()), n - 1);
  EXPECT_EQ(var_int(*db->one_field_value("Adr", "lp", "id=?", {po[0]})), 1);
  EXPECT_EQ(var_int(*db->one_field_value("Adr", "lp", "id=?", {po.back()})), n - 1);
  // A layout change with rows on the list is refused.
  f->ustaw_uklad_listy(0);
  EXPECT_EQ(informacje.back(), "Zmiana trybu działania jest możliwa tylko przy pustej liście adresowej");
  EXPECT_EQ(f->get_uklad_os(), 1);
}

// Each row's number stands in its indicator (from "Początkowy numer Lp"), and a double click on
// "Status" shows the whole shipment history in its pop-up.
TEST_F(Ramki, TheIndicatorNumbersTheRowsAndStatusOpensItsHistory) {
  auto* f = r.adresy;
  const std::string historia = "2025-03-10 12:00 Doręczono [P_D]\r\n2025-03-08 09:15 Awizo [P_A]\r\n"
                               "2025-03-07 08:00 Nadano w placówce pocztowej o bardzo długiej nazwie [P_NAD]\r\n";
  for (const char* n : {"Nowak Jan", "Kowalska Anna", "Wiśniewski Piotr"})
    db->execute("insert into Adr (Nazwa, IDDG, Typ_adr, Koresp, Status) values (?, '1.215', 1, 1, ?)",
                {std::string(n), std::string(n[0] == 'K' ? historia : "")});
  f->zaladuj();
  f->cx_start_lp->setValue(7);
  auto* g = f->cx_view_adr;
  ASSERT_EQ(g->shown_count(), 3);
  ASSERT_TRUE(g->indicator_text);
  int lp = 7;
  for (const int row : g->display_order_rows()) EXPECT_EQ(g->indicator_text(row), QString::number(lp++));

  f->tadr.locate("nazwa", {std::string("Kowalska Anna")});
  const int64_t id = f->tadr.as_int("id");
  ASSERT_TRUE(g->locate_key(id));
  auto* v = g->view();
  int kol = -1;
  for (int c = 0; c < v->model()->columnCount(); ++c)
    if (v->model()->headerData(c, Qt::Horizontal).toString() == "Status") kol = c;
  ASSERT_GE(kol, 0);
  const QModelIndex i = v->model()->index(v->currentIndex().row(), kol);
  v->setCurrentIndex(i);
  Q_EMIT v->doubleClicked(i);
  ASSERT_TRUE(f->pop_status);
  EXPECT_TRUE(f->pop_status->isVisible());
  auto* tekst = f->pop_status_tekst;
  EXPECT_EQ(tekst->toPlainText(), QString::fromStdString(historia).replace("\r\n", "\n"));
  EXPECT_EQ(f->pop_status->size(), QSize(390, 280));
  EXPECT_TRUE(tekst->isReadOnly());
  EXPECT_EQ(tekst->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(tekst->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Escape in the text, and a press outside the pop-up, close it.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(tekst, &esc);
  EXPECT_FALSE(f->pop_status->isVisible());
  Q_EMIT v->doubleClicked(i);
  ASSERT_TRUE(f->pop_status->isVisible());
  const QPointF obok(-20, -20);
  QMouseEvent klik(QEvent::MouseButtonPress, obok, f->pop_status->mapToGlobal(obok), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(f->pop_status, &klik);
  EXPECT_FALSE(f->pop_status->isVisible());
  // Another column opens nothing.
  Q_EMIT v->doubleClicked(v->model()->index(i.row(), 0));
  EXPECT_FALSE(f->pop_status->isVisible());
}

// With the "Raporty" panel of the tab placed too.
class RamkiRaportow : public Ramki {
 protected:
  RamkiRaportow() { panele.insert("pnl_adr_rap"); }
  void TearDown() override {
    zarzadzaj_szablonami = {};
    Ramki::TearDown();
  }
};

// "Edycja szablonów" opens the template manager of the list reports, which the reports register
// only after this subsystem has built its panels.
TEST_F(RamkiRaportow, TemplateEditingOpensTheManagerRegisteredAfterThePanels) {
  auto* f = ramki.znajdz<Tadr_raport_frame>("fadr_rap");
  ASSERT_TRUE(f);
  QAction* edycja = nullptr;
  for (auto* a : f->findChildren<QAction*>())
    if (a->text() == "Edycja szablonów") edycja = a;
  ASSERT_TRUE(edycja);
  // Nothing registered yet (a build without the reports): the click opens nothing, nor fails.
  edycja->trigger();
  std::vector<std::pair<QWidget*, std::string>> otwarte;
  zarzadzaj_szablonami = [&](QWidget* w, const std::string& typ) { otwarte.emplace_back(w, typ); };
  edycja->trigger();
  ASSERT_EQ(otwarte.size(), 1u);
  EXPECT_EQ(otwarte[0].first, f);
  EXPECT_EQ(otwarte[0].second, "adr_raport");
}

TEST_F(Ramki, DocumentsAreAddedDroppedIntoPlaceAndDeleted) {
  auto* f = r.operat;
  QStringList pliki;
  for (const char* n : {"a.pdf", "b.pdf", "c.pdf"}) {
    std::ofstream(dir / n, std::ios::binary) << "%PDF-1.4 " << n;
    pliki << QString::fromStdString((dir / n).string());
  }
  f->wybierz_pliki = [&] { return pliki; };
  f->mnu_dodClick();
  auto* g = f->view_operat;
  EXPECT_EQ(g->shown_count(), 3);
  EXPECT_EQ(g->footer_text("nazwa"), "Liczba dokumentów: 3");
  const auto ids = kolejnosc_operatu(*db);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(g->focused_key(), ids[2]);
  // The last row dropped on the first lands above it.
  Q_EMIT g->row_dropped(g->row_of(ids[2]), g->row_of(ids[0]));
  EXPECT_EQ(kolejnosc_operatu(*db), (std::vector<int64_t>{ids[2], ids[0], ids[1]}));
  EXPECT_EQ(g->display_text(g->display_order_rows()[0], "nazwa"), "c.pdf");

  f->mnu_delClick();
  EXPECT_EQ(toasty, std::vector<QString>{"Brak zaznaczonych dokumentów!"});
  g->set_marked(ids[0], true);
  f->mnu_delClick();
  EXPECT_EQ(pytania.back(), "Na pewno usunąć dokumenty (1 szt.)?");
  EXPECT_EQ(kolejnosc_operatu(*db), (std::vector<int64_t>{ids[2], ids[1]}));

  // An output of another part is filed after the last document and shown.
  uslugi_sesji().operat.dialog = [](std::string_view p) { return std::optional<opis_dokumentu>({std::string(p), "Wypis"}); };
  std::ofstream(dir / "wypis.pdf", std::ios::binary) << "%PDF-1.4 wypis";
  const int64_t nowy = plik_do_operatu(session(), (dir / "wypis.pdf").string(), "wypis.pdf");
  ASSERT_GT(nowy, 0);
  EXPECT_EQ(kolejnosc_operatu(*db).back(), nowy);
  EXPECT_EQ(g->focused_key(), nowy);
  EXPECT_EQ(g->footer_text("nazwa"), "Liczba dokumentów: 3");
  // A file that cannot be read is said and leaves no document.
  EXPECT_EQ(f->zapisz_plik(QString::fromStdString((dir / "brak.pdf").string()), "x", "x", 100, {}), 0);
  EXPECT_EQ(informacje.back(), "Wystąpił błąd przy próbie otwarcia pliku. Być może jest on już otwarty w innym programie.");
  EXPECT_EQ(kolejnosc_operatu(*db).size(), 3u);
}

TEST_F(Ramki, TheOperatBecomesOneNumberedPdfAndChosenDocumentsJoin) {
  auto* f = r.operat;
  auto* g = f->view_operat;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data";
  QStringList pliki;
  for (const auto& [nazwa, stron] : {std::pair{"a.pdf", 2}, std::pair{"b.pdf", 1}, std::pair{"c.pdf", 3}})
    pliki << QString::fromStdString(test::make_pdf(dir / nazwa, stron, QString(nazwa).left(1)).string());
  f->wybierz_pliki = [&] { return pliki; };
  f->mnu_dodClick();
  const auto ids = kolejnosc_operatu(*db);
  ASSERT_EQ(ids.size(), 3u);
  std::vector<QString> otwarte;
  f->otworz = [&](const QString& p) {
    otwarte.push_back(p);
    return true;
  };
  f->szablon_uzytkownika = [](const QString&) { return QByteArray(); };  // the user keeps no templates
  f->ghostscript = [] { return std::nullopt; };  // the file as the program writes it, not rewritten

  // "Utwórz zbiorczy PDF" over a file that is there: asked, replaced, told, opened.
  const auto wynik = dir / "operat.pdf";
  test::write_file(wynik, "stary");
  QString proponowana;
  f->plik_operatu = [&](const QString& p) {
    proponowana = p;
    return QString::fromStdString(wynik.string());
  };
  f->mnu_pokazClick();
  EXPECT_TRUE(proponowana.endsWith("_operat.pdf")) << proponowana.toStdString();
  EXPECT_EQ(pytania.back(), "Plik już istnieje. Chcesz go nadpisać?");
  EXPECT_EQ(toasty.back(), "Generowanie zbiorczego pliku PDF zakończone");
  EXPECT_TRUE(informacje.empty()) << informacje.front().toStdString();
  EXPECT_EQ(kit::pdf::page_count(wynik), 7);
  EXPECT_NE(test::page_text(wynik, 1).find("SPIS TREŚCI"), std::string::npos) << test::page_text(wynik, 1);
  EXPECT_NE(test::page_text(wynik, 7).find("-7-"), std::string::npos);
  EXPECT_EQ(otwarte, std::vector<QString>{QString::fromStdString(wynik.string())});

  // a.pdf and c.pdf chosen: one razem.pdf in a's place, before b.pdf.
  g->set_marked(ids[2], true);
  g->set_marked(ids[0], true);
  f->nazwa_polaczonego_pdf = [](const QString& p) -> std::optional<QString> {
    EXPECT_EQ(p, "a.pdf");
    return QString("razem");
  };
  f->mnu_mergeClick();
  const auto po = kolejnosc_operatu(*db);
  ASSERT_EQ(po.size(), 2u);
  EXPECT_EQ(g->display_text(g->display_order_rows()[0], "nazwa"), "razem.pdf");
  EXPECT_EQ(g->display_text(g->display_order_rows()[1], "nazwa"), "b.pdf");
  EXPECT_EQ(g->focused_key(), po[0]);

  // A stored shell script is never handed to the system, whatever it is called.
  test::write_file(dir / "x.sh", "#!/bin/sh\necho\n");
  const int64_t x = f->zapisz_plik(QString::fromStdString((dir / "x.sh").string()), "x.sh", "x", 100, {});
  f->zaladuj_operat(x);
  f->mnu_previewClick();
  EXPECT_EQ(otwarte.size(), 1u);
  EXPECT_EQ(informacje.back(), "Dokument nie jest plikiem PDF - nie zostanie otwarty.");
  // The first document opens from a .pdf of its name.
  f->zaladuj_operat(po[0]);
  f->mnu_previewClick();
  ASSERT_EQ(otwarte.size(), 2u);
  EXPECT_TRUE(otwarte.back().endsWith("/tmp/razem.pdf")) << otwarte.back().toStdString();
}

TEST_F(Ramki, ADocumentFromATemplateGoesLastAndItsEditedTextMakesItsPdf) {
  auto* f = r.operat;
  auto pismo = [](const QString& t) {
    kit::text::rich_document d;
    QTextCursor(&d.body()).insertText(t);
    return d.save();
  };
  std::map<int64_t, std::optional<QByteArray>> szablony{{5, pismo("Zawiadomienie o czynnościach")}, {6, QByteArray()},
                                                        {7, std::nullopt}};
  f->szablony_dokumentow = [] {
    return std::vector<std::pair<int64_t, QString>>{{5, "Zawiadomienie"}, {6, "Pusty"}, {7, "Niedostępny"}};
  };
  f->tresc_szablonu = [&](int64_t id) { return szablony.at(id); };
  // The templates show in "Dodaj" under "Dokument z szablonu:" each time it opens.
  QMenu* dodaj = f->menu("Dodaj");
  Q_EMIT dodaj->aboutToShow();
  Q_EMIT dodaj->aboutToShow();
  QStringList pozycje;
  for (auto* a : dodaj->actions()) pozycje << a->text();
  EXPECT_EQ(pozycje, (QStringList{"Plik PDF", "", "Dokument z szablonu:", "Zawiadomienie", "Pusty", "Niedostępny"}));

  test::make_pdf(dir / "a.pdf", 1, "a");
  ASSERT_GT(f->zapisz_plik(QString::fromStdString((dir / "a.pdf").string()), "a.pdf", "a", 30, {}), 0);
  f->add_dok(5, "Zawiadomienie");
  const int64_t id = f->view_operat->focused_key();
  ASSERT_EQ(kolejnosc_operatu(*db).back(), id);
  EXPECT_EQ(f->view_operat->display_text(f->view_operat->focused_row(), "nazwa"), "Zawiadomienie.pdf");
  EXPECT_EQ(db->execute_list("select sort from dok where id=?", {id})->rows[0][0], kit::value(30.0));
  f->add_dok(6, "Pusty");
  EXPECT_EQ(informacje.back(), "Brak treści dokumentu w wybranym szablonie!");
  f->add_dok(7, "Niedostępny");
  EXPECT_EQ(informacje.back(), "Nie mogę pobrać szablonu dokumentu!");
  EXPECT_EQ(kolejnosc_operatu(*db).size(), 2u);

  // "Edytuj treść": the editor saves a new text, the PDF says it.
  f->edytuj_tresc = [&](int64_t d) {
    return db->update_field("Dok", d, "Tag", pismo("Wezwanie - Łęczna").toStdString());
  };
  f->mnu_trescClick();
  const auto plik = dir / "z.pdf";
  ASSERT_TRUE(zapisz_dokument_do_pliku(*db, id, plik));
  EXPECT_NE(test::page_text(plik, 1).find("Wezwanie - Łęczna"), std::string::npos);
  // A document from a file has no text to edit.
  f->zaladuj_operat(kolejnosc_operatu(*db).front());
  f->edytuj_tresc = [](int64_t) -> bool { ADD_FAILURE() << "no editor for a file"; return false; };
  f->mnu_trescClick();
  EXPECT_EQ(toasty.back(), "Dokument nie został utworzony z szablonu - nie ma treści do edycji.");
}

TEST_F(Ramki, TheDocumentDialogInsertsDictionaryWordsAndEditsATemplatesText) {
  auto* f = r.operat;
  test::make_pdf(dir / "a.pdf", 1, "a");
  const int64_t a = f->zapisz_plik(QString::fromStdString((dir / "a.pdf").string()), "a.pdf", "granica", 10, {});
  kit::text::rich_document d;
  QTextCursor(&d.body()).insertText("Zawiadomienie");
  const QByteArray tekst = d.save();
  const int64_t t = f->zapisz_plik(QString::fromStdString((dir / "a.pdf").string()), "z.pdf", "Zawiadomienie", 20,
                                   QString::fromUtf8(tekst));
  bool tresc_widoczna = true;
  f->kontekst_ramki().wykonaj = [&](QDialog& dlg) {
    auto* e = dynamic_cast<Toperat_edit_dlg*>(&dlg);
    ASSERT_TRUE(e);
    tresc_widoczna = !e->btn_txt->isHidden();
    e->cx_slow->addItem("szkic");
    e->cx_slow->setCurrentIndex(e->cx_slow->count() - 1);
    e->btn_wstaw->click();
    if (tresc_widoczna) e->btn_txt->click();
    e->ok = true;
  };
  f->zaladuj_operat(a);
  f->mnu_editClick();
  EXPECT_FALSE(tresc_widoczna) << "a document from a file has no text to edit";
  EXPECT_EQ(db->execute_list("select opis from dok where id=?", {a})->rows[0][0], kit::value(std::string("granica szkic")));

  // "Edytuj treść" saved a new text: the PDF is made from it when the dialog closes.
  f->edytuj_tresc = [&](int64_t id) {
    kit::text::rich_document n;
    QTextCursor(&n.body()).insertText("Wezwanie - Łęczna");
    return db->update_field("Dok", id, "Tag", n.save().toStdString());
  };
  f->zaladuj_operat(t);
  f->mnu_editClick();
  EXPECT_TRUE(tresc_widoczna);
  EXPECT_EQ(db->execute_list("select opis from dok where id=?", {t})->rows[0][0],
            kit::value(std::string("Zawiadomienie szkic")));
  ASSERT_TRUE(zapisz_dokument_do_pliku(*db, t, dir / "t.pdf"));
  EXPECT_NE(test::page_text(dir / "t.pdf", 1).find("Wezwanie - Łęczna"), std::string::npos);
}

// "Edycja dokumentu"'s dictionary button opens the program's dictionary "operat_opis" under its
// title; after a change the box holds the dictionary's words anew, without one it stays.
TEST_F(Ramki, TheDictionaryButtonEditsTheDictionaryAndTheBoxReadsItAgain) {
  auto* f = r.operat;
  test::make_pdf(dir / "a.pdf", 1, "a");
  const int64_t a = f->zapisz_plik(QString::fromStdString((dir / "a.pdf").string()), "a.pdf", "granica", 10, {});
  QString tytul;
  std::string slownik;
  bool zmieniony = false;
  f->slownik = [&](QWidget*, const QString& t, const std::string& s) {
    tytul = t;
    slownik = s;
    return zmieniony;
  };
  QStringList po;
  bool widoczny = false;
  f->kontekst_ramki().wykonaj = [&](QDialog& dlg) {
    auto* e = dynamic_cast<Toperat_edit_dlg*>(&dlg);
    ASSERT_TRUE(e);
    widoczny = !e->btn_slow->isHidden() && e->btn_slow->isEnabled();
    e->cx_slow->addItem("wpisane tylko w oknie");
    e->btn_slow->click();
    po.clear();
    for (int i = 0; i < e->cx_slow->count(); ++i) po << e->cx_slow->itemText(i);
  };
  f->zaladuj_operat(a);
  f->mnu_editClick();
  EXPECT_TRUE(widoczny);
  EXPECT_EQ(tytul, "Operat opis ");
  EXPECT_EQ(slownik, "operat_opis");
  EXPECT_EQ(po, QStringList{"wpisane tylko w oknie"}) << "unchanged: the box as it was";
  zmieniony = true;
  f->mnu_editClick();
  QStringList slowa;
  for (const auto& w : slownik_lista(opcje_sesji(), "operat_opis")) slowa << QString::fromStdString(w);
  EXPECT_EQ(po, slowa) << "changed: the dictionary's own words";
}

// The options dialog offers the title page's and the contents' editors; without the account
// server each says so and the contents' design stays in its working file.
TEST_F(Ramki, TheOptionsOpenTheTitlePageAndContentsEditors) {
  auto* f = r.operat;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data";
  bool tytulowa = false, spis = false;
  f->kontekst_ramki().wykonaj = [&](QDialog& dlg) {
    auto* o = dynamic_cast<Toperat_opc_dlg*>(&dlg);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->btn_tytulowa->text(), "Edycja strony tytułowej");
    EXPECT_EQ(o->btn_spis->text(), "Edycja szablonu spisu treści");
    tytulowa = static_cast<bool>(o->edytuj_tytulowa);
    spis = static_cast<bool>(o->edytuj_spis);
  };
  f->mnu_opcjeClick();
  EXPECT_TRUE(tytulowa);
  EXPECT_TRUE(spis);

  f->szablon_uzytkownika = [](const QString&) { return QByteArray(); };
  std::filesystem::path projekt;
  std::string przed;
  f->projektuj_spis = [&](QWidget*, const std::filesystem::path& plik) {
    projekt = plik;
    przed = test::read_file(plik);
    return true;
  };
  toasty.clear();
  f->edycja_spisu_tresci(nullptr);
  // The program's contents, designed in the working folder, then not stored: no server.
  EXPECT_EQ(przed, test::read_file(szablon_spisu_tresci(dir_dane)));
  EXPECT_EQ(projekt, f->folder_roboczy() / "spis_tresci.rpt.xml");
  ASSERT_EQ(toasty.size(), 1u);
  EXPECT_TRUE(toasty.back().startsWith("Błąd połączenia z serwerem")) << toasty.back().toStdString();
  f->edycja_strony_tytulowej(nullptr);
  ASSERT_EQ(toasty.size(), 2u);
  EXPECT_TRUE(toasty.back().startsWith("Błąd połączenia z serwerem")) << toasty.back().toStdString();
}

// "otwórz wynikowy PDF" with no viewer for PDF files says so; the file is there.
TEST_F(Ramki, AnOperatNoViewerCanOpenIsSaid) {
  auto* f = r.operat;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data";
  test::make_pdf(dir / "a.pdf", 1, "a");
  const int64_t a = f->zapisz_plik(QString::fromStdString((dir / "a.pdf").string()), "a.pdf", "a", 10, {});
  ASSERT_GT(a, 0);
  f->zaladuj_operat(a);
  f->otworz = [](const QString&) { return false; };
  f->szablon_uzytkownika = [](const QString&) { return QByteArray(); };
  f->ghostscript = [] { return std::nullopt; };
  const auto wynik = dir / "operat.pdf";
  f->plik_operatu = [&](const QString&) { return QString::fromStdString(wynik.string()); };
  f->mnu_pokazClick();
  EXPECT_EQ(kit::pdf::page_count(wynik), 2);
  ASSERT_FALSE(informacje.empty());
  EXPECT_EQ(informacje.back(), "Zbiorczy plik PDF jest zapisany w " + QString::fromStdString(wynik.string()) +
                                   ", ale system nie ma programu do przeglądania plików PDF, więc nie mogę go otworzyć.");
}

}  // namespace
