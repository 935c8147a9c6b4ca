// The letters panel as the main window registers it beside the address list of a copy of the
// county project: letters made from a template for the parties, the current party's letter
// edited and found in Adr.Pismo of the reopened project, a second run replacing or appending,
// all letters saved as one PDF and filed into the survey documentation. The letter editor on a
// document row: its text saved into Tag, the map picture's field, the close question, the keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QImage>
#include <QUrl>
#include <QTextEdit>

#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/rejestr_ramek.h"
#include "common/uslugi_programu.h"
#include "correspondence/dodawanie_osob.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/operat.h"
#include "correspondence/ui/adr_dialogi.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "correspondence/ui/adr_pisma_frame.h"
#include "correspondence/ui/edit_pismo_dlg.h"
#include "correspondence/ui/ramki_korespondencji.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/io/process.h"
#include "kit/text/dictionary_fixtures.h"
#include "kit/text/spell_checker.h"
#include "kit/text/ui/rich_editor.h"
#include "kit/ui/grid_view.h"
#include "map_service/usluga_sceny.h"
#include "model/opcje.h"
#include "model/operat_linki.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;
using kit::text::rich_document;

// Saves a template of fixed text followed by one "nazwa" field. When letters are made, the field
// gives way to the party's name, so a party called X should read "Szanowni Państwo X"; the tests
// compare the whole text, including the space before the field.
QByteArray szablon() {
  rich_document d;
  QTextCursor c(&d.body());
  c.insertText(QStringLiteral("Szanowni Państwo "));
  rich_document::insert_field(c, QStringLiteral("nazwa"), QStringLiteral("nazwa"));
  return d.save();
}

// Each test gets its own project file, session, option binding and registered frames. The dialogs
// a user would answer are replaced by callbacks that record what was said and return values the
// test can change between steps.
class PismaPanelu : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* src = test::projekt_powiatu();
    ASSERT_TRUE(src);
    // SQLite writes a complete copy of the shared county project into this test's own folder, so
    // letters, parties and options written later never reach the source that other tests copy.
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    sesja = std::make_unique<test::sesja_projektu>(db.get(), false);
    opcje_sesji().ustaw_projekt(db.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // Set before the frames are registered and initialised below, so the option already holds this
    // value when they start.
    opcje_sesji().ustaw_int(miejsce_opcji::projekt, "adr_oso_uklad", 1);
    kontekst k;
    k.Database = db.get();
    const auto dz = dzialki_adr(*db, "*");
    ASSERT_GE(dz.size(), 3u);
    // Parties come from the first three parcels, and a write error stops the setup here. The later
    // tests need several rows to move between.
    for (size_t i = 0; i < 3; ++i) ASSERT_FALSE(dodaj_osoby_dzialki(k, dz[i], {}, true, true).blad_zapisu);
    uslugi_sesji().operat = {};
    // zrodla is virtual and is called from SetUp, when the derived fixture is fully built. Called
    // from a constructor, it would reach only the base version.
    r = dodaj_ramki_korespondencji(ramki, &okno, dir.path(), zrodla(dz));
    ASSERT_TRUE(r.adresy);
    ASSERT_TRUE(r.pisma);
    auto& kp = r.adresy->kontekst_ramki();
    // Answers with the value odpowiedz has at the moment of the question, so a test switches
    // between Yes and No by assigning the member before the next step.
    kp.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return odpowiedz;
    };
    kp.informacja = [this](const QString& t) { informacje.push_back(t); };
    // Offers a ".txt" name on purpose: the PDF test checks that the saved file still ends up as
    // pisma.pdf.
    kp.plik_zapisu = [this](const QString&, const QString&) { return QString::fromStdString((dir / "pisma.txt").string()); };
    ramki.init("fadr_oso", *db);
    ramki.init("fadr_pis", *db);
    p = r.pisma;
    p->wybierz_szablon = [] { return std::optional<std::pair<int64_t, QString>>({7, QStringLiteral("zawiadomienie")}); };
    // Only id 7 has content. Any other id gives no template, which lets a test choose a template
    // that then cannot be fetched.
    p->pobierz_szablon = [](int64_t id) { return id == 7 ? std::optional<QByteArray>(szablon()) : std::nullopt; };
  }
  // Frames are closed first, while the project and its options are still in place. The operat
  // callbacks are cleared because they live in the session's shared services and may hold
  // references to a finished test's local variables.
  void TearDown() override {
    ramki.zamykanie();
    uslugi_sesji().operat = {};
    opcje_sesji().ustaw_projekt(nullptr);
  }
  /// What the window lends the letters: nothing here.
  virtual zrodla_korespondencji zrodla(const std::vector<dzialka_adr>&) { return {}; }
  // Reads the letter through a second store on the file, so an edit held only in the first store's
  // memory would not show. An empty string stands for an unopened file, a row without a value and
  // an empty letter alike.
  std::string pismo_w_projekcie(int64_t id, const fs::path& plik) {
    auto s = kit::db::store::open(plik, model_projektu());
    if (!s) return {};
    const auto v = (*s)->one_field_value("Adr", "Pismo", "id=?", {id});
    return v ? kit::to_text(*v) : std::string();
  }

  // Members are destroyed in reverse order, so this order matters: the session goes before the
  // store it points to, and the store closes its file before the temporary folder is removed.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<test::sesja_projektu> sesja;
  QWidget okno;
  // Gives every offered widget to the hidden window as parent, but answers true only for the three
  // panels named here.
  rejestr_ramek ramki{{.umiesc = [this](const std::string& panel, QWidget* w) {
    w->setParent(&okno);
    return panel == "pnl_adr_oso" || panel == "pnl_adr_pis" || panel == "tab_operat";
  }}};
  ramki_korespondencji r;
  // Points at the frame returned in r.pisma; the fixture does not delete it.
  Tadr_pisma_frame* p = nullptr;
  bool odpowiedz = true;
  std::vector<QString> pytania, informacje;
};

TEST_F(PismaPanelu, LettersAreMadeEditedStoredAndSavedAsOnePdf) {
  auto& tadr = r.adresy->tadr;
  const int osob = tadr.record_count();
  ASSERT_GT(osob, 2);
  p->make_pisma(adresaci_pism::wszystkie);
  EXPECT_TRUE(pytania.empty()) << "no letters yet, nothing asked";
  EXPECT_EQ(p->nazwa_sz, QStringLiteral("zawiadomienie"));
  EXPECT_EQ(opcje_sesji().czytaj(opc::adr_last_sz), "zawiadomienie");

  // The editor follows the list's row.
  tadr.last();
  const int64_t id = tadr.as_int("id");
  const QString nazwa = QString::fromStdString(tadr.as_text("nazwa"));
  EXPECT_EQ(p->lbl_adr->text(), QStringLiteral("Pismo dla osoby: ") + nazwa);
  EXPECT_EQ(p->pismo.body().toPlainText(), QStringLiteral("Szanowni Państwo ") + nazwa);

  // A party focused in the grid shows its own letter.
  tadr.first();
  const int64_t pierwszy = tadr.as_int("id");
  const QString pierwsza = QString::fromStdString(tadr.as_text("nazwa"));
  // Moves away from the first row so that locate_key has a real change to make. Otherwise the
  // table would already stand on the expected party and the check would prove nothing.
  tadr.last();
  ASSERT_TRUE(r.adresy->cx_view_adr->locate_key(pierwszy));
  EXPECT_EQ(tadr.as_int("id"), pierwszy);
  EXPECT_EQ(p->lbl_adr->text(), QStringLiteral("Pismo dla osoby: ") + pierwsza);
  // Back to the party whose id was kept above; all later checks of the edited letter use that id.
  tadr.last();

  // An edit goes into the row and the project when the editor is left.
  QTextCursor c(&p->pismo.body());
  c.movePosition(QTextCursor::End);
  // The &, < and > would break a stored form that did not escape them. The text is loaded again
  // below to prove that they come back unchanged.
  c.insertText(QStringLiteral(" - dopisek & <uwaga>"));
  p->zapisz_edycje();
  const std::string zapisane = pismo_w_projekcie(id, dir / "p.kk5");
  EXPECT_EQ(zapisane, tadr.as_text("pismo"));
  rich_document z;
  ASSERT_TRUE(z.load(QByteArray::fromStdString(zapisane)));
  EXPECT_TRUE(z.body().toPlainText().endsWith(QStringLiteral(" - dopisek & <uwaga>")));

  // Again, keeping the letters: each party's letter gets a second page.
  odpowiedz = false;
  p->make_pisma(adresaci_pism::wszystkie);
  // Exactly one question in total: the first run found no letters and asked nothing, this one
  // found them and asked.
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], QStringLiteral("W bazie są już wygenerowane pisma. Czy chcesz je usunąć przed generowaniem nowych?"));
  // Making letters walks over the parties, so the row is found again by id before looking at the
  // editor, which shows the current row's letter.
  tadr.locate("id", {id});
  EXPECT_EQ(p->pismo.page_count(), 2);
  // Replacing them: one page each again.
  odpowiedz = true;
  p->make_pisma(adresaci_pism::wszystkie);
  tadr.locate("id", {id});
  EXPECT_EQ(p->pismo.page_count(), 1);
  EXPECT_EQ(pismo_w_projekcie(id, dir / "p.kk5"), tadr.as_text("pismo"));

  // Nobody marked: said, and no file of an empty page (nor a filing) is made.
  for (const bool operat : {false, true}) {
    const size_t przed = informacje.size();
    p->zapisz_all(false, false, true, operat);
    ASSERT_EQ(informacje.size(), przed + 1);
    EXPECT_EQ(informacje.back(), QStringLiteral("Nie zaznaczono żadnej osoby na liście adresowej - zaznacz osoby, do "
                                                "których mają być pisma."));
  }
  EXPECT_FALSE(fs::exists(dir / "pisma.pdf"));
  EXPECT_FALSE(fs::exists(dir / "rap.pdf"));

  // All letters as one PDF; the name's extension becomes ".pdf".
  p->zapisz_all(false, false, false, false);
  const fs::path pdf = dir / "pisma.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  // The page count is checked only where pdfinfo is installed. It equals the number of parties
  // because the last run replaced the two-page letters with single pages.
  if (kit::io::find_program("pdfinfo")) {
    const auto info = kit::io::run("pdfinfo", {pdf.string()}, std::chrono::seconds(30), true);
    EXPECT_NE(info.out.find("Pages:           " + std::to_string(osob)), std::string::npos) << info.out;
  }

  // Filed into the survey documentation under the template's name.
  std::string nazwa_dok;
  auto& u = uslugi_sesji().operat;
  // Accepts the proposed name unchanged and keeps a copy of it. The lambda refers to a local
  // variable, so it must not outlive this test; TearDown clears it.
  u.dialog = [&](std::string_view proposed) {
    nazwa_dok = proposed;
    return std::optional<opis_dokumentu>({std::string(proposed), "pisma"});
  };
  // Passes the call to the real filing function with this test's store, so the document lands in
  // the Dok table queried below.
  u.zapisz_plik = [&](std::string_view f, std::string_view n, std::string_view o, double s, std::string_view t) {
    return *zapisz_plik_operatu(*db, std::string(f), n, o, s, t);
  };
  p->zapisz_all(false, false, false, true);
  EXPECT_EQ(nazwa_dok, "zawiadomienie");
  const auto dok = db->one_field_value("Dok", "Rozmiar", "Nazwa=? and Typ=1001", {std::string("zawiadomienie")});
  ASSERT_TRUE(dok);
  EXPECT_GT(std::get<int64_t>(*dok), 1000);

  // "Nowe": every letter emptied after the question.
  p->mnu_newClick();
  EXPECT_EQ(pytania.back(), QStringLiteral("Na pewno usunąć treści wszystkich pism?"));
  EXPECT_EQ(pismo_w_projekcie(id, dir / "p.kk5"), "");
  EXPECT_TRUE(p->pismo.empty());
}

// "Importuj datę, godzinę i miejsce spotkania ...": its options dialog comes first; cancelled,
// nothing is read; with OK the file's meeting goes into every party row of the parcel, with the
// summary remark from the template typed there.
TEST_F(PismaPanelu, TheMeetingImportTakesTheOptionsOfItsDialog) {
  auto& tadr = r.adresy->tadr;
  tadr.first();
  // A party of several parcels lists them all, parted by ", ".
  const std::string idd = tadr.as_text("id_dz").substr(0, tadr.as_text("id_dz").find(','));
  ASSERT_FALSE(idd.empty());
  // The separator is added to both sides, so the last parcel of a list matches like the others and
  // a number ending in 1 is not found inside one ending in 12.
  const auto tej_dzialki = [&] { return (tadr.as_text("id_dz") + ", ").find(idd + ", ") != std::string::npos; };
  int wiersze_dzialki = 0;
  for (tadr.first(); !tadr.eof(); tadr.next()) wiersze_dzialki += tej_dzialki();
  test::write_file(dir / "terminy.txt", idd + ";05.03.2026;09:30;pod sklepem\r\n");
  auto& kp = r.adresy->kontekst_ramki();
  kp.plik_odczytu = [this](const QString&, const QString&) { return QString::fromStdString((dir / "terminy.txt").string()); };
  int pytan = 0;
  bool zatwierdz = false;
  // Takes the place of showing the dialog. The fields are filled the same way on both runs and
  // only the button differs, so an unchanged list after the first run is due to "Anuluj" alone.
  // The cast to a reference throws if another dialog is passed.
  kp.wykonaj = [&](QDialog& dlg) {
    ++pytan;
    auto& d = dynamic_cast<Tadr_imp_data_godz_dlg&>(dlg);
    d.cx_uwagi->setChecked(true);
    d.cx_cls->setChecked(true);
    // The template ends with a line break, while the remark expected in the rows has none.
    d.mem_uwagi->setPlainText(QStringLiteral("spotkanie [data] o [godz], [miejsce]\r\n"));
    for (auto* b : d.findChildren<QPushButton*>())
      if (b->text() == (zatwierdz ? QStringLiteral("OK") : QStringLiteral("Anuluj"))) b->click();
  };
  auto* import = r.adresy->findChild<QAction*>("btn_import_data_txt");
  ASSERT_TRUE(import);
  import->trigger();
  EXPECT_EQ(pytan, 1);
  for (tadr.first(); !tadr.eof(); tadr.next()) EXPECT_EQ(tadr.as_text("miejsce"), "") << "cancelled: nothing read";

  zatwierdz = true;
  import->trigger();
  EXPECT_EQ(pytan, 2);
  int zmienione = 0;
  for (tadr.first(); !tadr.eof(); tadr.next()) {
    if (!tej_dzialki()) continue;
    ++zmienione;
    EXPECT_EQ(tadr.as_text("miejsce"), "pod sklepem");
    EXPECT_EQ(tadr.as_text("uwagi"), "spotkanie 05.03.2026 o 09:30, pod sklepem");
  }
  // The count taken before the import is at least one, as the parcel comes from the first row, so
  // the loop cannot pass by matching nothing.
  EXPECT_EQ(zmienione, wiersze_dzialki);
}

TEST_F(PismaPanelu, CancellingTheTemplateChangesNoLetter) {
  p->wybierz_szablon = [] { return std::optional<std::pair<int64_t, QString>>(); };
  p->make_pisma(adresaci_pism::wszystkie);
  EXPECT_FALSE(sa_pisma(r.adresy->tadr, adresaci_pism::wszystkie, {}));
  // Here a template is chosen, but id 8 has no content. That must leave the letters alone just as
  // cancelling the choice does.
  p->wybierz_szablon = [] { return std::optional<std::pair<int64_t, QString>>({8, QStringLiteral("pusty")}); };
  p->make_pisma(adresaci_pism::wszystkie);
  EXPECT_FALSE(sa_pisma(r.adresy->tadr, adresaci_pism::wszystkie, {}));
}

// The window's user information, its map and its spell checker, lent as the window lends them.
class PismaOkna : public PismaPanelu {
 protected:
  // Runs inside the base SetUp and fills members of this fixture. The result carries pointers to
  // them, so they have to stay alive while the frames are in use; TearDown closes the frames
  // before any member is destroyed.
  zrodla_korespondencji zrodla(const std::vector<dzialka_adr>& dz) override {
    info.define({{"n1", kit::mem::ftype::text, 50}, {"v1", kit::mem::ftype::text, 100}});
    info.create();
    info.append();
    info.set("n1", std::string("sygnatura"));
    // Holds markup characters to show that the value enters the letter as plain text.
    info.set("v1", std::string("GN.6830.1 & <b>"));
    info.post();
    // Every parcel a square of its own on the map.
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = "EGB_DzialkaEwidencyjna";
    l->add_field("id_obj", kit::gis::field_type::number, 10);
    for (size_t i = 0; i < dz.size(); ++i) {
      // Squares have a side of 50 and start 1000 apart: the third spans x from 2000 to 2050. The
      // first point is repeated at the end to close the ring.
      const double x = 1000.0 * static_cast<double>(i);
      auto s = kit::gis::shape::from_wkt("POLYGON((" + std::to_string(x) + " 0," + std::to_string(x + 50) + " 0," +
                                         std::to_string(x + 50) + " 50," + std::to_string(x) + " 50," +
                                         std::to_string(x) + " 0))");
      // The project's parcel id ties the shape to the party's parcels when the map picture is
      // drawn.
      l->add_shape(*s, false)->set_field("id_obj", dz[i].id);
    }
    mapa.add(std::move(l));
    kit::text::test::write_utf8_dictionary(dir.path() / "slowniki", "pl_PL");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(pisownia.add_dictionary({dir / "slowniki/pl_PL.aff", dir / "slowniki/pl_PL.dic"}));
    return {.tuser_info = &info, .pisownia = &pisownia, .mapa = [this] { return &usluga; }};
  }
  kit::mem::table info;
  kit::gis::map mapa;
  // Takes the address of mapa, which is therefore declared before it.
  dira::usluga_sceny usluga{&mapa};
  kit::text::spell_checker pisownia;
};

TEST_F(PismaOkna, LettersReadTheUsersInformationShowTheMapAndAreSpellChecked) {
  rich_document d;
  QTextCursor c(&d.body());
  c.insertText(QStringLiteral("kot pies kott"));
  c.insertBlock();
  // The prefix inf_u_ is followed by the n1 value of the user information row; the field is
  // replaced by that row's v1.
  rich_document::insert_field(c, QStringLiteral("inf_u_sygnatura"), QStringLiteral("inf_u_sygnatura"));
  c.insertBlock();
  // The field name carries the picture's width and height in centimetres, then 1 for an outline or
  // 0 for none.
  rich_document::insert_field(c, QStringLiteral("dodi_12.0_9.5_1"), QStringLiteral("Dira"));
  p->pobierz_szablon = [q = d.save()](int64_t) { return std::optional<QByteArray>(q); };
  p->make_pisma(adresaci_pism::wszystkie);

  auto& tadr = r.adresy->tadr;
  ASSERT_TRUE(tadr.first());
  ASSERT_FALSE(tadr.as_text("id_dz").empty());
  QTextDocument& body = p->pismo.body();
  EXPECT_EQ(body.findBlockByNumber(1).text(), QStringLiteral("GN.6830.1 & <b>"));

  // The party's parcels drawn at 12 x 9.5 cm: 6803 x 5386 twips, 945 x 748 pixels of 200 dpi.
  QTextImageFormat obraz;
  for (QTextBlock b = body.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) obraz = it.fragment().charFormat().toImageFormat();
  ASSERT_TRUE(obraz.isValid()) << "the letter has the map picture";
  // The format's width counts 96 to the inch, and a twip is 1/1440 inch, hence the factor 15. 12
  // cm / 2.54 * 1440 is about 6803; the tolerance of 1 absorbs rounding.
  EXPECT_NEAR(obraz.width() * 15, 6803, 1);
  EXPECT_NEAR(obraz.height() * 15, 5386, 1);
  const QImage img = body.resource(QTextDocument::ImageResource, QUrl(obraz.name())).value<QImage>();
  // The bitmap has its own, finer resolution: 12 / 2.54 * 200 rounds to 945 and 9.5 / 2.54 * 200
  // to 748.
  EXPECT_EQ(img.size(), QSize(945, 748));
  int czerwonych = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (const QColor k = img.pixelColor(x, y); k.red() > 200 && k.green() < 90 && k.blue() < 90) ++czerwonych;
  EXPECT_GT(czerwonych, 500) << "the parcel outlined in red";

  // The editor underlines the word the program's dictionaries lack, and only that.
  ASSERT_EQ(p->WPRichText1->text_edit()->document(), &body);
  std::vector<QString> zle;
  const QTextBlock b = p->WPRichText1->text_edit()->document()->begin();
  // The wavy lines are looked up in the block's layout, where display-only formats are kept apart
  // from the character formats of the text. Only the first paragraph, "kot pies kott", is
  // examined.
  for (const auto& f : b.layout()->formats())
    if (f.format.underlineStyle() == QTextCharFormat::WaveUnderline) zle.push_back(b.text().mid(f.start, f.length));
  EXPECT_EQ(zle, std::vector<QString>{QStringLiteral("kott")});
}

// ---------------------------------------------------------------- the letter editor

class EdytorPisma : public PismaPanelu {
 protected:
  // Adds a Dok row whose Tag holds a saved letter, the form the editor loads, and returns the new
  // row's id.
  int64_t dokument() {
    auto rec = db->new_record("Dok");
    rec["Nazwa"] = std::string("pismo");
    rec["Typ"] = int64_t{1};
    rich_document d;
    QTextCursor c(&d.body());
    c.insertText(QStringLiteral("Treść pisma"));
    rec["Tag"] = d.save().toStdString();
    return db->add("Dok", rec);
  }
};

TEST_F(EdytorPisma, TheTextIsSavedIntoItsRowWithTheMapPictureField) {
  auto& kp = r.adresy->kontekst_ramki();
  const int64_t id = dokument();
  Tedit_pismo_dlg d(kp, *db, id, &okno);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Edytor pisma"));
  EXPECT_EQ(d.dokument.body().toPlainText(), QStringLiteral("Treść pisma"));
  // Loading the text must not count as a change, or the close question would appear for an
  // untouched letter.
  EXPECT_FALSE(d.edytor->modified());
  std::vector<bool> zmiany;
  QObject::connect(d.edytor, &kit::text::rich_editor::modified_changed, [&](bool m) { zmiany.push_back(m); });

  // The size question: cancelled inserts nothing, 12 x 9.5 without the outline names the field.
  bool anuluj = true;
  // Each time the dialog must open with width 18 and the outline on. Returning without setting ok
  // is the cancelled case; setting it confirms the values.
  kp.wykonaj = [&](QDialog& q) {
    auto& s = dynamic_cast<Tpyt_sz_wys_dlg&>(q);
    EXPECT_EQ(s.ed_szer->value(), 18);
    EXPECT_TRUE(s.cb_obwodka->isChecked());
    if (anuluj) return;
    s.ed_szer->setValue(12);
    s.ed_wys->setValue(9.5);
    s.cb_obwodka->setChecked(false);
    s.ok = true;
  };
  d.mnu_rysunek_mapyClick();
  EXPECT_TRUE(d.dokument.field_names().empty());
  anuluj = false;
  // Puts the cursor after the existing text, so the field is inserted at the end.
  d.edytor->text_edit()->moveCursor(QTextCursor::End);
  d.mnu_rysunek_mapyClick();
  EXPECT_EQ(d.dokument.field_names(), (std::vector<QString>{QStringLiteral("dodi_12.0_9.5_0")}));
  EXPECT_TRUE(d.edytor->modified());
  ASSERT_FALSE(zmiany.empty());
  EXPECT_TRUE(zmiany.front()) << "the editor says it was changed";

  // Closing a changed text asks; No keeps the window.
  odpowiedz = false;
  // The window has to be shown first, since the test tells a refused close from an accepted one by
  // its visibility.
  d.show();
  d.close();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(pytania.back(), QStringLiteral("Dokument został zmodyfikowany. Na pewno zamknąć okno dokumentu bez zapisu?"));

  d.mnu_zapiszClick();
  EXPECT_TRUE(d.byl_zapis);
  EXPECT_FALSE(d.edytor->modified());
  const auto tag = db->one_field_value("Dok", "Tag", "id=?", {id});
  ASSERT_TRUE(tag);
  rich_document z;
  ASSERT_TRUE(z.load(QByteArray::fromStdString(kit::to_text(*tag))));
  EXPECT_EQ(z.field_names(), (std::vector<QString>{QStringLiteral("dodi_12.0_9.5_0")}));
  // The page settings must survive saving along with the text.
  EXPECT_EQ(z.page, d.dokument.page);
  const size_t zapytan = pytania.size();
  d.close();
  EXPECT_FALSE(d.isVisible()) << "saved: closes without asking";
  EXPECT_EQ(pytania.size(), zapytan);
}

TEST_F(EdytorPisma, CtrlAloneTogglesBoldItalicAndUnderline) {
  Tedit_pismo_dlg d(r.adresy->kontekst_ramki(), *db, dokument(), &okno);
  auto* e = d.edytor->text_edit();
  e->selectAll();
  const struct {
    Qt::KeyboardModifiers mod;
    int key;
    bool bold, italic, underline;
  } przypadki[] = {
      {Qt::ControlModifier, Qt::Key_B, true, false, false},
      {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_B, true, false, false},
      {Qt::ControlModifier, Qt::Key_I, true, true, false},
      {Qt::ControlModifier, Qt::Key_U, true, true, true},
      {Qt::ControlModifier, Qt::Key_B, false, true, true},
  };
  for (const auto& k : przypadki) {
    QKeyEvent ev(QEvent::KeyPress, k.key, k.mod);
    // sendEvent delivers the key at once and does not take ownership, so the event can live on the
    // stack and the format can be read straight after.
    QApplication::sendEvent(e, &ev);
    const QTextCharFormat f = e->textCursor().charFormat();
    EXPECT_EQ(f.fontWeight() >= QFont::DemiBold, k.bold) << k.key;
    EXPECT_EQ(f.fontItalic(), k.italic);
    EXPECT_EQ(f.fontUnderline(), k.underline);
  }
}

}  // namespace
