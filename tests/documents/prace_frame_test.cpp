// The tab "Prace" over the account server in the process, signed in as a surveyor: a new work
// numbered by the server with its folder named by that number, an edit the server refuses kept
// open, the documents of a work added, overwritten, removed, opened and copied on a temporary
// disk, and the summary of the ticked works as pdftotext reads it.
#include "documents/ui/prace_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QShowEvent>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/katalogi.h"
#include "common/ui/panel_rejestru.h"
#include "documents/opcje_wpisy.h"
#include "documents/ui/org_dok_dlg.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "kit/report/export.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

/// A client that passes every call on, but for the calls a test makes fail.
class zawodny_klient : public kit::db::rest_client {
 public:
  explicit zawodny_klient(kit::db::rest_client& k) : m_k(k) {}
  // Asked before each put with the method name and the record's id; true refuses the call. Left
  // empty, nothing is refused, and reads and deletes pass without asking.
  std::function<bool(std::string_view metoda, int64_t id)> odmow_put;
  kit::db::call_result get(std::string_view m, const kit::db::query_list& q, std::string_view t, int64_t id) override {
    return m_k.get(m, q, t, id);
  }
  kit::db::call_result put(std::string_view m, std::string_view b, std::string_view t, int64_t id) override {
    // A refused put answers 500 here and does not reach the wrapped client, so the database stays
    // as it was and a later reload can prove that nothing was stored.
    if (odmow_put && odmow_put(m, id)) return {500, kit::db::error_body(500, "x")};
    return m_k.put(m, b, t, id);
  }
  kit::db::call_result del(std::string_view m, std::string_view t, int64_t id) override { return m_k.del(m, t, id); }
  // Both answer true without calling on: SetUp has already signed the wrapped client in before
  // this wrapper is built around it.
  bool time_sync() override { return true; }
  bool sign_in(std::string_view, std::string_view) override { return true; }
  const kit::db::session_user& user() const override { return m_k.user(); }

 private:
  // Held by reference, so the wrapped client must live longer. The fixture declares srv before
  // klient, which destroys klient first.
  kit::db::rest_client& m_k;
};

class PraceFrame : public ::testing::Test {
 protected:
  // The order matters: the account is written to the database file, the in-process server is made
  // on that file and signed in, the wrapper is put around the client, and the frame is built last,
  // over services that lead back to this fixture.
  void SetUp() override {
    const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
    {
      // The block closes this store before the server below opens the same file.
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s);
      ASSERT_TRUE(przygotuj_konta(**s, u));
      auto a = (*s)->new_record("AuthUser");
      a["LogonName"] = std::string("jan");
      a["PasswordHashHexa"] = kit::db::hash_password("Haslo-konta1", 1000);
      ASSERT_GT((*s)->add("AuthUser", a), 0);
    }
    dodaj_uslugi_serwera(registry, u);
    srv = kit::db::make_inprocess(dir / "konta.db", model_serwera(), registry, true);
    ASSERT_TRUE(srv && srv->sign_in("jan", "Haslo-konta1"));
    // The frame works through the wrapper, while the tests can still use srv directly to write or
    // read past a refusal.
    klient = std::make_unique<zawodny_klient>(*srv);
    opcje.ustaw_serwer(klient.get());
    fs::create_directories(dir / "Prace");
    fs::create_directories(dir / "user");

    // The callbacks capture the fixture and read its fields when they are called, so a test may
    // change odpowiedz, usun, pliki or cel long after the frame was built.
    Tprace_frame::uslugi us;
    us.prace.opcje = &opcje;
    us.prace.opcje_ini = dir / "user/opcje.ini";
    us.prace.toast = [this](const QString& t) { toasty.push_back(t.toStdString()); };
    // Takes the place of the modal loop: the test's function acts on the dialog and returns. With
    // no function set the dialog comes back untouched, as if nobody had pressed anything.
    us.prace.wykonaj = [this](QDialog& d) {
      if (dialog) dialog(d);
    };
    us.klient = [this] { return klient.get(); };
    us.pytanie = [this](const QString& p) {
      pytania.push_back(p.toStdString());
      return odpowiedz;
    };
    us.pytanie_usun = [this](const QString&) { return usun; };
    us.ostrzezenie = [this](const QString& t) { ostrzezenia.push_back(t.toStdString()); };
    us.wybierz_pliki = [this] { return pliki; };
    us.plik_zapisu = [this](const QString&) { return cel; };
    us.otworz_plik = [this](const fs::path& p) {
      otwarte.push_back(p.string());
      return true;
    };
    // The prefixes tell in one list which of the three ways of opening a file was taken; a plain
    // path means the general one.
    us.otworz_gml = [this](const fs::path& p) { otwarte.push_back("gml:" + p.string()); };
    us.otworz_projekt = [this](const fs::path& p) { otwarte.push_back("kk5:" + p.string()); };
    us.pokaz_podglad = [](QDialog&) {};
    us.szablon_zestawienia = fs::path(DIRA_SOURCE_DIR) / "data/raporty/zestawienie_prac.rpt.xml";
    f = std::make_unique<Tprace_frame>(std::move(us), dir / "user");
    f->init();
  }

  /// Folder levels: the commune, then the number; the copies on.
  void foldery() {
    // Call it before adding a work whose folder is expected: the settings go to the same opcje.ini
    // the frame was given. With them the commune Łomianki and the number PG/5/2016 lead to
    // Prace/Łomianki/PG_5_2016.
    ustawienia_folderu_pracy u;
    u.dir_baza = (dir / "Prace").string();
    u.dir_p = {3, 10, 0, 0, 0};
    u.dir_z = {0, 0, 0, 0, 0};
    ASSERT_TRUE(zapisz_ustawienia_folderu_pracy(dir / "user/opcje.ini", u));
  }

  /// A new work through the editor as the surveyor fills it.
  void nowa_praca(const QString& numer, const QString& gmina, const QString& cel_pracy = "podział") {
    // The function is set before the menu click because the editor is run inside that click.
    // Casting to a reference throws if some other dialog is opened, so a wrong dialog cannot pass
    // unnoticed.
    dialog = [&](QDialog& d) {
      auto& r = dynamic_cast<Trobota_dlg&>(d);
      // The field is disabled when the server gives the numbers; the number passed in is then left
      // out, as a user could not type it.
      if (r.ed_numerroboty->isEnabled()) r.ed_numerroboty->setText(numer);
      r.ed_gmi->setText(gmina);
      r.ed_rodzaj->setEditText(cel_pracy);
      r.ed_DataRozpoczecia->setDate(QDate(2026, 3, 2));
      r.BitBtn1Click();
    };
    f->mnu_addClick();
    // The function refers to this call's arguments, which are gone after the return, so it must
    // not stay set for a later dialog.
    dialog = nullptr;
  }

  // sha256sum prints the digest before the file name; a 256-bit digest is 64 hexadecimal
  // characters, so the cut leaves the name out and copies in different folders can be compared.
  std::string sha(const fs::path& p) {
    const auto w = kit::io::run("sha256sum", {p.string()}, std::chrono::minutes(1), true);
    return w.out.substr(0, 64);
  }

  // Declared first so that it is destroyed last, after the frame and the clients that use files
  // inside it.
  test::temp_dir dir;
  kit::db::service_registry registry;
  std::unique_ptr<kit::db::rest_client> srv;
  std::unique_ptr<zawodny_klient> klient;
  magazyn_sesji opcje;
  std::unique_ptr<Tprace_frame> f;
  std::function<void(QDialog&)> dialog;
  std::vector<std::string> toasty, pytania, ostrzezenia, otwarte;
  bool odpowiedz = true;
  // What the removal question answers: 1 takes the record away and leaves the file, 2 takes both.
  int usun = 0;
  QStringList pliki;
  QString cel;
};

TEST_F(PraceFrame, ANumberedNewWorkGetsItsFolderNamedByTheServersNumber) {
  foldery();
  ASSERT_TRUE(opcje.razem(miejsce_opcji::serwer, [&] {
                     opcje.ustaw(opc::org_wl, true);
                     opcje.ustaw(opc::org_szablon, "PG/#/2026");
                     opcje.ustaw(opc::org_zero, true);
                   }).zapisane);
  f->zaladuj();
  // Noted inside the dialog function, because the editor is no longer at hand when the menu click
  // returns. It starts as false, so a dialog that is not run fails the check.
  bool wylaczone = false;
  dialog = [&](QDialog& d) {
    auto& r = dynamic_cast<Trobota_dlg&>(d);
    wylaczone = !r.ed_numerroboty->isEnabled();
    r.ed_gmi->setText("Łomianki");
    r.BitBtn1Click();
    EXPECT_EQ(r.ed_numerroboty->text(), "PG/001/2026") << "the server's number shown";
  };
  f->mnu_addClick();
  EXPECT_TRUE(wylaczone) << "the server gives the number";
  ASSERT_EQ(f->trob().record_count(), 1);
  f->trob().first();
  EXPECT_EQ(f->trob().as_text("numerroboty"), "PG/001/2026");
  // The folder was made once the number existed: its level is the number, cleaned of its slashes.
  EXPECT_TRUE(fs::is_directory(dir / "Prace/Łomianki/PG_001_2026"));
  EXPECT_TRUE(toasty.empty());
}

TEST_F(PraceFrame, AnEditTheServerRefusesStaysOpenAndTheRowKeepsItsValues) {
  f->zaladuj();
  nowa_praca("PG/7/2026", "Leszno");
  ASSERT_EQ(f->trob().record_count(), 1);
  // The condition on the id limits the refusal to edits of a stored work; the work added above had
  // already gone through.
  klient->odmow_put = [](std::string_view m, int64_t id) { return m == "org_robota" && id > 0; };
  // Both start with the value the test does not want, so the checks below also fail if the editor
  // was not opened at all.
  bool zamkniety = true, ok = true;
  dialog = [&](QDialog& d) {
    auto& r = dynamic_cast<Trobota_dlg&>(d);
    EXPECT_EQ(r.ed_gmi->text(), "Leszno");
    r.ed_gmi->setText("Zaborów");
    r.BitBtn1Click();
    zamkniety = r.result() == QDialog::Accepted;
    ok = r.ok;
  };
  f->mnu_edit_pracaClick();
  EXPECT_FALSE(zamkniety);
  EXPECT_FALSE(ok);
  EXPECT_EQ(toasty, std::vector<std::string>{"Błąd połączenia z serwerem (org_robota-add)"});
  // Looked at twice: first the row in memory, which must not have taken the new commune, then the
  // row after a reload, which shows what the server holds. Reads still pass while puts are
  // refused.
  f->trob().first();
  EXPECT_EQ(f->trob().as_text("gmina"), "Leszno");
  f->zaladuj();
  f->trob().first();
  EXPECT_EQ(f->trob().as_text("gmina"), "Leszno") << "nothing was stored";

  // A new work the server refuses stays in the editor too, and no folder is made for it.
  foldery();
  // Without the condition on the id this refuses new works as well as edits.
  klient->odmow_put = [](std::string_view m, int64_t) { return m == "org_robota"; };
  toasty.clear();
  nowa_praca("PG/8/2026", "Leszno");
  EXPECT_EQ(toasty, std::vector<std::string>{"Błąd połączenia z serwerem (org_robota -add)"});
  EXPECT_EQ(f->trob().record_count(), 1);
  // The first work was also in Leszno, but it was added before the folder settings were written,
  // so a folder found here could come only from the refused work.
  EXPECT_FALSE(fs::exists(dir / "Prace/Leszno"));
}

TEST_F(PraceFrame, DocumentsOfAWorkAreCopiedRecordedOverwrittenAndRemoved) {
  foldery();
  f->zaladuj();
  nowa_praca("PG/5/2016", "Łomianki");
  ASSERT_EQ(f->trob().record_count(), 1);
  const fs::path folder = dir / "Prace/Łomianki/PG_5_2016";
  ASSERT_TRUE(fs::is_directory(folder));
  fs::create_directories(dir / "skany");
  std::vector<fs::path> zrodla = {dir / "skany/szkic.pdf", dir / "skany/mapa.dxf", dir / "skany/opis.txt"};
  // Each file gets its own text, so the checksums below would also show copies that were mixed up.
  for (size_t i = 0; i < zrodla.size(); ++i) test::write_file(zrodla[i], "tresc " + std::to_string(i) + "\n");

  // Three files at once: three records of one group, description and date, three copies.
  pliki = {QString::fromStdString(zrodla[0].string()), QString::fromStdString(zrodla[1].string()),
           QString::fromStdString(zrodla[2].string())};
  // Left set to the end of the test: the later additions pass through the same dialog function and
  // get the same group, description and date.
  dialog = [](QDialog& d) {
    auto& o = dynamic_cast<Torg_dok_dlg&>(d);
    o.ed_grupa->setEditText("szkice");
    o.ed_opis->setPlainText("z pomiaru");
    o.ed_data_dok->setDate(QDate(2026, 3, 5));
    o.BitBtn1Click();
  };
  f->mnu_dok_dodClick();
  f->zaladuj_dok();
  ASSERT_EQ(f->tdok().record_count(), 3);
  for (f->tdok().first(); !f->tdok().eof(); f->tdok().next()) {
    EXPECT_EQ(f->tdok().as_text("katalog"), folder.string());
    EXPECT_EQ(f->tdok().as_text("grupa"), "szkice");
    EXPECT_EQ(f->tdok().as_text("opis"), "z pomiaru");
  }
  for (const auto& z : zrodla) EXPECT_EQ(sha(folder / z.filename()), sha(z)) << z;
  // The function moves the table to its last row and gives that row's id, which the grid must have
  // in focus after the reload.
  EXPECT_EQ(f->dok->siatka()->focused_key(), [&] {
    f->tdok().last();
    return f->tdok().as_int("id");
  }()) << "the last added focused";

  // The same name again: Nie keeps the copy and records the file where it lies; Tak overwrites
  // and adds no second record for the listed copy.
  test::write_file(zrodla[0], "nowa tresc\n");
  pliki = {QString::fromStdString(zrodla[0].string())};
  odpowiedz = false;
  f->mnu_dok_dodClick();
  f->zaladuj_dok();
  // Three records and one more: refusing to overwrite still adds a record, but its folder is
  // skany, where the chosen file lies, and the copy keeps its old text.
  EXPECT_EQ(f->tdok().record_count(), 4);
  EXPECT_NE(sha(folder / "szkic.pdf"), sha(zrodla[0]));
  EXPECT_TRUE(f->tdok().locate("katalog", {kit::value((dir / "skany").string())}));
  odpowiedz = true;
  f->mnu_dok_dodClick();
  f->zaladuj_dok();
  // Still four: the copy in the work's folder already has its record from the first addition, so
  // overwriting changes the file and not the list.
  EXPECT_EQ(f->tdok().record_count(), 4);
  EXPECT_EQ(sha(folder / "szkic.pdf"), sha(zrodla[0]));
  // One question for each of the two repeated additions; the first three files met no copy in the
  // folder and asked nothing.
  EXPECT_EQ(pytania.size(), 2u);
  EXPECT_EQ(pytania.back(), "Plik: " + (folder / "szkic.pdf").string() + "\r\nistnieje! Nadpisać?");

  // A file in the folder no record lists: Tak overwrites it and records it.
  test::write_file(folder / "obcy.txt", "stary\n");
  test::write_file(dir / "skany/obcy.txt", "nowy\n");
  // odpowiedz is still true from the step before, so the foreign file is overwritten without
  // setting the answer again.
  pliki = {QString::fromStdString((dir / "skany/obcy.txt").string())};
  f->mnu_dok_dodClick();
  f->zaladuj_dok();
  EXPECT_EQ(f->tdok().record_count(), 5);
  // Both columns must match, as the name alone does not tell a copy from a file recorded where it
  // lies. The search also leaves the table on the found row, whose id the grid is given next.
  EXPECT_TRUE(f->tdok().locate("nazwa;katalog", {kit::value(std::string("obcy.txt")), kit::value(folder.string())}));

  // Removing: the record alone, then the record and its file.
  ASSERT_TRUE(f->dok->siatka()->locate_key(f->tdok().as_int("id")));
  usun = 1;
  f->mnu_dok_delClick();
  EXPECT_TRUE(fs::exists(folder / "obcy.txt"));
  f->zaladuj_dok();
  EXPECT_EQ(f->tdok().record_count(), 4);
  ASSERT_TRUE(f->tdok().locate("nazwa;katalog", {kit::value(std::string("mapa.dxf")), kit::value(folder.string())}));
  ASSERT_TRUE(f->dok->siatka()->locate_key(f->tdok().as_int("id")));
  // The row is found in the table and then focused in the grid, so that the removal acts on
  // mapa.dxf. The count goes from 4 to 3, and the file goes from the work's folder but not from
  // skany.
  usun = 2;
  f->mnu_dok_delClick();
  EXPECT_FALSE(fs::exists(folder / "mapa.dxf"));
  EXPECT_TRUE(fs::exists(zrodla[1])) << "the chosen file stays";
  f->zaladuj_dok();
  EXPECT_EQ(f->tdok().record_count(), 3);
}

TEST_F(PraceFrame, ARecordNamingAFileOutsideItsFolderOpensAndRemovesNothing) {
  f->zaladuj();
  nowa_praca("PG/9/2026", "Leszno");
  f->trob().first();
  const int64_t robota = f->trob().as_int("id");
  fs::create_directories(dir / "a");
  test::write_file(dir / "x", "cudzy\n");
  test::write_file(dir / "a/plan.pdf", "plan\n");
  struct przypadek {
    std::string katalog, nazwa;
  };
  // Four ways a record can lead astray: a name that climbs out of its folder to x, a folder that
  // is not a full path, a folder that itself climbs with "..", and a name that is nothing but
  // "..".
  for (const auto& c : {przypadek{(dir / "a").string(), "../x"}, {"a", "plan.pdf"}, {(dir / "a/..").string(), "x"},
                        {(dir / "a").string(), ".."}}) {
    SCOPED_TRACE(c.katalog + " " + c.nazwa);
    auto r = kit::json::doc::object();
    r.root().set_int("Robota", robota);
    r.root().set_text("Nazwa", c.nazwa);
    r.root().set_text("Katalog", c.katalog);
    // Written straight to the server, since the dialog for adding files would not produce such
    // records. The body is a list holding one record.
    const auto dodany = srv->put("org_dok", "[" + r.write() + "]", "Dokument");
    ASSERT_EQ(dodany.status, 200);
    // The answer's body is the new record's id; it is set before the reload so that the actions
    // below fall on this record.
    f->last_dok = std::stoll(dodany.body);
    f->zaladuj_dok();
    toasty.clear();
    otwarte.clear();
    f->mnu_dok_viewClick();
    EXPECT_TRUE(otwarte.empty());
    ASSERT_EQ(toasty.size(), 1u);
    EXPECT_TRUE(toasty[0].starts_with("Nieprawidłowa ścieżka pliku")) << toasty[0];
    cel = QString::fromStdString((dir / "kopia").string());
    f->mnu_dok_pobierzClick();
    EXPECT_FALSE(fs::exists(dir / "kopia"));
    // Asks for the file to go too. The record is removed, as the count after the loop shows, while
    // x and plan.pdf must survive each round.
    usun = 2;
    f->mnu_dok_delClick();
    EXPECT_TRUE(fs::exists(dir / "x"));
    EXPECT_TRUE(fs::exists(dir / "a/plan.pdf"));
  }
  f->zaladuj_dok();
  EXPECT_EQ(f->tdok().record_count(), 0) << "the records themselves go";

  // A plain record opens by its kind; a failed copy elsewhere is said.
  auto r = kit::json::doc::object();
  r.root().set_int("Robota", robota);
  r.root().set_text("Nazwa", "plan.pdf");
  r.root().set_text("Katalog", (dir / "a").string());
  ASSERT_EQ(srv->put("org_dok", "[" + r.write() + "]", "Dokument").status, 200);
  f->zaladuj_dok();
  otwarte.clear();
  f->mnu_dok_viewClick();
  EXPECT_EQ(otwarte, std::vector<std::string>{(dir / "a/plan.pdf").string()});
  // The folder brak was not created, so the copy cannot be written.
  cel = QString::fromStdString((dir / "brak/kopia.pdf").string());
  f->mnu_dok_pobierzClick();
  // The list is not cleared in this test, so a count of one also shows that the bad paths above
  // ended in a toast and not in this warning.
  ASSERT_EQ(ostrzezenia.size(), 1u);
  EXPECT_EQ(ostrzezenia[0], "Nie udało się skopiować pliku plan.pdf do katalogu " + (dir / "brak").string());
  cel = QString::fromStdString((dir / "kopia.pdf").string());
  f->mnu_dok_pobierzClick();
  EXPECT_EQ(sha(dir / "kopia.pdf"), sha(dir / "a/plan.pdf"));
}

TEST_F(PraceFrame, TheSummaryOfTheTickedWorksListsThemNumberedInTheListsOrder) {
  f->zaladuj();
  for (const char* n : {"PG/1/2026", "PG/2/2026", "PG/3/2026", "PG/4/2026", "PG/5/2026"}) nowa_praca(n, "Leszno");
  ASSERT_EQ(f->trob().record_count(), 5);
  auto* s = f->rob->siatka();
  // Ids in the order of the table, so ids[1] and ids[3] are PG/2/2026 and PG/4/2026.
  std::vector<int64_t> ids;
  for (f->trob().first(); !f->trob().eof(); f->trob().next()) ids.push_back(f->trob().as_int("id"));
  // Ticked out of order: the summary follows the list.
  ASSERT_TRUE(s->set_marked(ids[3], true));
  ASSERT_TRUE(s->set_marked(ids[1], true));
  // The preview callback does nothing, so the finished document is taken from the frame and
  // exported, and the checks read the text of the PDF.
  f->zestawienie(true);
  const fs::path pdf = dir / "zestawienie.pdf";
  ASSERT_TRUE(kit::report::export_pdf(f->dokument_zestawienia, pdf));
  const std::string tekst = test::page_text(pdf, 1);
  EXPECT_NE(tekst.find("ZESTAWIENIE PRAC"), std::string::npos) << tekst;
  EXPECT_EQ(tekst.find("PG/1/2026"), std::string::npos);
  EXPECT_EQ(tekst.find("PG/3/2026"), std::string::npos);
  EXPECT_EQ(tekst.find("PG/5/2026"), std::string::npos);
  const size_t p2 = tekst.find("PG/2/2026"), p4 = tekst.find("PG/4/2026");
  ASSERT_NE(p2, std::string::npos) << tekst;
  ASSERT_NE(p4, std::string::npos) << tekst;
  EXPECT_LT(p2, p4);
  // Numbered 1 and 2 at the start of their lines.
  const auto linia = [&](size_t p) {
    // Goes back from the number to the start of its line. If no line break comes before it, rfind
    // gives npos, and adding 1 wraps to 0, the start of the text.
    const size_t od = tekst.rfind('\n', p) + 1;
    return tekst.substr(od, p - od);
  };
  // The first character that is not a space must be the row number: for a line beginning with two
  // spaces and "1", both sides are 2.
  EXPECT_EQ(std::string(linia(p2)).find_first_not_of(' '), linia(p2).find('1'));
  EXPECT_EQ(std::string(linia(p4)).find_first_not_of(' '), linia(p4).find('2'));
  EXPECT_NE(tekst.find("02.03.2026"), std::string::npos) << "the start date";

  // Nothing ticked: a summary without rows.
  s->clear_marks();
  f->zestawienie(true);
  ASSERT_TRUE(kit::report::export_pdf(f->dokument_zestawienia, pdf));
  EXPECT_EQ(test::page_text(pdf, 1).find("PG/"), std::string::npos);
  // The table behind the summary is empty too, so rows of the earlier summary were not carried
  // over.
  EXPECT_EQ(f->trap.record_count(), 0);
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// The editor's project button and the numbering dialog, as the surveyor meets them.
TEST_F(PraceFrame, TheProjectButtonShowsForANewWorkWithAProjectAndTheNumberingIsSavedInOneGo) {
  f->zaladuj();
  nowa_praca("PG/1/2026", "Leszno");
  f->trob().first();
  const int64_t id = f->trob().as_int("id");
  struct przypadek {
    bool edycja, projekt, widoczny;
  };
  // The button is expected in one case of the four: a new work while a project is open. An edit
  // hides it either way.
  for (const auto& c : {przypadek{false, true, true}, {false, false, false}, {true, true, false}, {true, false, false}}) {
    SCOPED_TRACE(std::to_string(c.edycja) + std::to_string(c.projekt));
    uslugi_prac u;
    u.srv = klient.get();
    u.opcje = &opcje;
    u.projekt_otwarty = c.projekt;
    Trobota_dlg d(u, c.edycja, c.edycja ? id : 0);
    // The dialog is not shown here, so isVisible would be false in each case; isVisibleTo tells
    // whether the button would appear along with the dialog.
    EXPECT_EQ(d.btn_info->isVisibleTo(&d), c.widoczny);
    if (c.edycja) EXPECT_EQ(d.ed_numerroboty->text(), "PG/1/2026");
  }

  // An empty date's calendar opens at this month (not at December 1899).
  {
    uslugi_prac u;
    u.opcje = &opcje;
    Trobota_dlg d(u, false, 0);
    auto* kal = d.ed_DataRozpoczecia->calendarWidget();
    // The popup is not opened in the test, so the show event is sent by hand to make the calendar
    // choose its page.
    QShowEvent pokaz;
    QCoreApplication::sendEvent(kal, &pokaz);
    EXPECT_EQ(kal->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(kal->monthShown(), QDate::currentDate().month());
  }

  Torg_autonum_dlg a(opcje);
  EXPECT_FALSE(a.cb_wl->isChecked());
  EXPECT_EQ(a.ed_szablon->text(), "") << "the stored empty template, not the field's first text";
  a.cb_wl->setChecked(true);
  a.ed_szablon->setText("GK/#/2026");
  a.cb_zero->setChecked(true);
  ASSERT_TRUE(a.zapisz());
  // Read back from the server by another store.
  magazyn_sesji inne;
  // Reads through srv and not through the wrapper, into a store that has not seen the dialog, so
  // the values can only come from the server.
  inne.ustaw_serwer(srv.get());
  ASSERT_TRUE(inne.wczytaj(miejsce_opcji::serwer));
  EXPECT_TRUE(inne.czytaj(opc::org_wl));
  EXPECT_EQ(std::string(inne.czytaj(opc::org_szablon)), "GK/#/2026");
  EXPECT_TRUE(inne.czytaj(opc::org_zero));
}

}  // namespace
}  // namespace dira
