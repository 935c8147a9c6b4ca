// Envelopes, receipts and list reports over the address list as the window registers it: the
// settings dialog storing the user's own keys and adding an envelope template, the parties a
// run prints by its scope, the messages of a missing project or template, and a report whose
// download failed running nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/rejestr_ramek.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "correspondence/ui/adr_poczta.h"
#include "correspondence/ui/adr_wymiana.h"
#include "correspondence/ui/sledzenie_ui.h"
#include "correspondence/ui/wysylka_pp_dlg.h"
#include <QTableWidget>
#include "common/json_attr.h"
#include "common/uslugi_programu.h"
#include "correspondence/ui/ramki_korespondencji.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/ui/grid_view.h"
#include "map_service/mapa_listy.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"
#include "model/operat_linki.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "reports/magazyn_testowy.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

class Poczta : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* src = test::projekt_powiatu();
    ASSERT_TRUE(src);
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    sesja = std::make_unique<test::sesja_projektu>(db.get(), false);
    opcje_sesji().ustaw_projekt(db.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    opcje_sesji().ustaw_int(miejsce_opcji::projekt, "adr_oso_uklad", 0);
    uslugi_sesji().operat = {};
    r = dodaj_ramki_korespondencji(ramki, &okno, dir.path());
    ASSERT_TRUE(r.adresy);
    const struct {
      const char* nazwa;
      int koresp;
    } osoby[] = {{"KOWALSKI JAN", 1}, {"NOWAK ANNA", 1}, {"ZIELIŃSKI PIOTR", 0}};
    for (const auto& o : osoby)
      db->execute("insert into Adr (Nazwa, IDDG, Typ_adr, Koresp, Ulica, Nra, Kod, Miasto, Id_dz) values "
                  "(?,'146501_1.0001.1',1,?,'Polna','5','26-600','Radom','146501_1.0001.1')",
                  {std::string(o.nazwa), int64_t{o.koresp}});
    ramki.init("fadr_oso", *db);
    k = nowy_kontekst_panelu(&okno, dir.path());
    k->db = db.get();
    k->informacja = [this](const QString& t) { informacje.push_back(t); };
    k->toast = [this](const QString& t) { informacje.push_back(t); };
    k->wykonaj = [](QDialog&) {};
    z = {.dir_docs = dir / "docs",
         .dir_dane = fs::path(DIRA_SOURCE_DIR) / "data",
         .opcje = [this]() -> magazyn_opcji& { return m; },
         .akt_user_id = [] { return 7; },
         .edytuj_szablon = [this](QWidget*, const fs::path& p) {
           edytowane.push_back(p);
           return true;
         }};
  }
  void TearDown() override {
    ramki.zamykanie();
    uslugi_sesji().operat = {};
    opcje_sesji().ustaw_projekt(nullptr);
  }
  QStringList teksty(const kit::report::prepared_document& d) { return d.texts(); }
  int ile(const kit::report::prepared_document& d, const QString& s) {
    int n = 0;
    for (const auto& t : d.texts()) n += t == s;
    return n;
  }

  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<test::sesja_projektu> sesja;
  QWidget okno;
  rejestr_ramek ramki{{.umiesc = [this](const std::string& panel, QWidget* w) {
    w->setParent(&okno);
    return panel == "pnl_adr_oso";
  }}};
  ramki_korespondencji r;
  std::shared_ptr<kontekst_panelu> k;
  test::magazyn_testowy m;
  zrodla_poczty z;
  std::vector<QString> informacje;
  std::vector<fs::path> edytowane;
};

TEST_F(Poczta, TheSettingsDialogStoresTheUsersKeysAndAddsATemplate) {
  Topc_adr_dlg d(k, z);
  // An empty store shows the defaults; the first envelope item lays the envelope out.
  EXPECT_EQ(d.ustawienia(), ustawienia_adresowania{});
  EXPECT_EQ(d.cb_kop->itemText(0), "- twórz z ww. ustawień -");
  EXPECT_EQ(d.cb_kop->itemText(1), "koperta 162x104");
  EXPECT_EQ(d.cb_szablon->currentText(), "poczta polska - żółta");
  d.nad1->setText("Geo-Biuro");
  d.mem_znaczek->setPlainText("OPŁATA\nPOBRANA\nZNACZEK");
  d.cb_pion->setChecked(true);
  d.podaj_nazwe = [] { return std::optional<QString>("mała: duża/C6"); };
  d.cx_ras_saveClick();
  // The name made safe for a file, the list showing the file's name chosen.
  EXPECT_TRUE(fs::exists(dir / "docs/koperty/mała_ duża_C6.rpt.xml"));
  EXPECT_EQ(d.cb_kop->currentText(), "mała_ duża_C6");
  EXPECT_EQ(std::get<int64_t>(m.v.at({miejsce_opcji::serwer, "adr_ust_user_7"})), 1);
  auto t = kit::report::report_template::load(dir / "docs/koperty/mała_ duża_C6.rpt.xml");
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->page.width_mm, 104);
  d.zapisz_ust();
  const auto u = czytaj_adresowanie(m, 7);
  EXPECT_EQ(u.koperta, "mała_ duża_C6");
  EXPECT_EQ(u.znaczek[2], "ZNACZEK");
  EXPECT_EQ(u.znaczek[3], "");
  Topc_adr_dlg ponownie(k, z);
  EXPECT_EQ(ponownie.ustawienia(), u);
  EXPECT_EQ(ponownie.mem_znaczek->toPlainText().split('\n').size(), 10);

  // Editing the program's receipt edits the user's own copy; a template that is not there is told.
  ponownie.sb_kop_ustClick();
  ASSERT_EQ(edytowane.size(), 1u);
  EXPECT_EQ(edytowane[0], dir / "docs/zwrotki/poczta polska - żółta.rpt.xml");
  EXPECT_TRUE(fs::exists(edytowane[0]));
  ponownie.cb_szablon->setCurrentIndex(-1);
  ponownie.sb_kop_ustClick();
  EXPECT_EQ(informacje, std::vector<QString>{"Brak szablonu zwrotki!"});
}

TEST_F(Poczta, EnvelopesAndReceiptsPrintThePartiesOfTheScope) {
  Tadr_poczta_frame f(k, r.adresy, z);
  f.mnu_kopertyClick();
  // The parties marked "Do wysyłki", one page each.
  EXPECT_EQ(f.dokument().page_count(), 2);
  EXPECT_EQ(ile(f.dokument(), "KOWALSKI JAN"), 1);
  EXPECT_EQ(ile(f.dokument(), "ZIELIŃSKI PIOTR"), 0);
  EXPECT_EQ(ile(f.dokument(), "POLECONY"), 2);
  EXPECT_DOUBLE_EQ(f.dokument().page_size_mm(0).width(), 162);
  // "Zaznaczone osoby" with no row marked prints nothing.
  f.mnu_poczta_zaz->setChecked(true);
  f.mnu_zwrotkiClick();
  EXPECT_TRUE(f.dokument().texts().isEmpty());
  f.mnu_poczta_zaz->setChecked(false);
  f.mnu_zwrotkiClick();
  EXPECT_EQ(f.dokument().page_count(), 2);
  EXPECT_EQ(ile(f.dokument(), "POTWIERDZENIE ODBIORU"), 2);
  m.v[{miejsce_opcji::serwer, "zwr_szablon"}] = std::string("nie ma takiej");
  f.mnu_zwrotkiClick();
  EXPECT_EQ(informacje, std::vector<QString>{"Brak szablonu zwrotki!"});
  // A template without the data band is told and prints as loaded.
  test::write_file(dir / "docs/koperty/bez pasma.rpt.xml",
                   R"(<report format="report" version="1" units="mm"><page paper="A4"/>
                      <band kind="report-title" name="T" height="6"><text width="50" height="6">[nazwa]</text></band></report>)");
  m.v[{miejsce_opcji::serwer, "adr_koperta"}] = std::string("bez pasma");
  f.mnu_kopertyClick();
  EXPECT_EQ(informacje.back(),
            "Brak w szablonie koperty wstęgi danych MasterData1. Szablon nie będzie działał poprawnie.");
  EXPECT_EQ(f.dokument().page_count(), 1);

  k->db = nullptr;
  f.mnu_kopertyClick();
  EXPECT_EQ(informacje.back(), "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
}

TEST_F(Poczta, AReportWhoseDownloadFailedRunsNothing) {
  std::optional<fs::path> pobrany = fs::path(DIRA_SOURCE_DIR) / "data/raporty/adresy/Lista osób zawiadamianych.rpt.xml";
  Tadr_raport_frame f(k, r.adresy, z,
                      {.szablony = [] {
                         return std::vector<std::pair<QString, std::vector<std::pair<QString, int64_t>>>>{
                             {"", {{"Zawiadomienia", 12}}}};
                       },
                       .pobierz = [&](int64_t) { return pobrany; },
                       .edycja_szablonow = {}});
  f.pop_raportPopup();
  ASSERT_FALSE(f.mnu_raport->actions().isEmpty());
  EXPECT_EQ(f.mnu_raport->actions().first()->text(), "Zawiadomienia");
  EXPECT_EQ(f.mnu_raport->actions().last()->text(), "Lista osób zawiadamianych");
  f.raportClick("Zawiadomienia", 12);
  EXPECT_EQ(ile(f.dokument(), "KOWALSKI JAN"), 1);
  EXPECT_EQ(ile(f.dokument(), "ZIELIŃSKI PIOTR"), 0);
  const QStringList przed = f.dokument().texts();
  // The next download fails: told, and the previous template is not run again.
  pobrany.reset();
  r.adresy->cx_view_adr->mark_all_shown();
  f.mnu_adr_rap_zaz->setChecked(true);
  f.raportClick("Zawiadomienia", 12);
  EXPECT_EQ(informacje, std::vector<QString>{"Nie mogę pobrać dokumentu!"});
  EXPECT_EQ(f.dokument().texts(), przed);
  // The selected rows whatever "Do wysyłki".
  f.raportClick("Lista", 0, fs::path(DIRA_SOURCE_DIR) / "data/raporty/adresy/Lista osób zawiadamianych.rpt.xml");
  EXPECT_EQ(ile(f.dokument(), "ZIELIŃSKI PIOTR"), 1);
}

// The CSV of the list: the grid's captions and the texts it shows ("główna" for the kind), the
// party not marked "Do wysyłki" too; the DBF of the same rows by the list's columns.
TEST_F(Poczta, TheListsFilesTakeWhatTheGridShows) {
  k->plik_zapisu = [this](const QString&, const QString& ext) { return QString::fromStdString((dir / "lista.").string()) + ext; };
  eksportuj_csv(*r.adresy, *k);
  std::string csv = test::read_file(dir / "lista.csv");
  const auto cp = kit::io::to_utf8(csv, kit::io::codepage::cp1250);
  EXPECT_TRUE(cp.starts_with("\"Lp\";\"Numer działki\";")) << cp;
  EXPECT_NE(cp.find("\"Nazwa/nazwisko\";"), std::string::npos);
  EXPECT_NE(cp.find("\"główna\";\"ZIELIŃSKI PIOTR\";"), std::string::npos) << cp;
  EXPECT_EQ(std::count(cp.begin(), cp.end(), '\n'), 4);
  eksportuj_dbf(*r.adresy, *k);
  EXPECT_TRUE(fs::file_size(dir / "lista.dbf") > 0);
  EXPECT_TRUE(informacje.empty());
}

// The hybrid-mail batch from the shared template: the parties marked "Do wysyłki" as rows from
// the third, the template tab's "Zapisz" writing the user's own copy (the shared file stays as
// it is), and a ZIP whose letters are missing not told as made.
TEST_F(Poczta, TheHybridMailDialogLeavesTheSharedTemplate) {
  const foldery_pp f{.dir_common = dir / "common", .dir_user = dir / "user"};
  {
    Tneolist_dlg bez(k, r.adresy, f);
    EXPECT_EQ(informacje, std::vector<QString>{"Brak szablonu!"});
  }
  informacje.clear();
  kit::io::sheet t("Arkusz1");
  t.set_text(1, 1, "Neolist");
  t.set_text(2, 3, "Imię");
  t.set_text(3, 2, "domyślna");
  fs::create_directories(dir / "common/pp");
  ASSERT_TRUE(zapisz_arkusz(t, dir / "common/pp/szablon_neolist.xlsx"));
  const std::string wspolny = test::read_file(dir / "common/pp/szablon_neolist.xlsx");
  Tneolist_dlg d(k, r.adresy, f);
  d.make_xls();
  ASSERT_EQ(d.dane->rowCount(), 4);
  EXPECT_EQ(d.dane->item(2, 1)->text(), "domyślna");
  EXPECT_EQ(d.dane->item(2, 3)->text(), "KOWALSKI");
  EXPECT_EQ(d.dane->item(3, 17)->text(), "2.pdf");
  d.wzor->setItem(2, 1, new QTableWidgetItem("zmieniona"));
  d.btn_saveClick();
  EXPECT_EQ(test::read_file(dir / "common/pp/szablon_neolist.xlsx"), wspolny);
  EXPECT_TRUE(fs::exists(dir / "user/szablon_neolist.xlsx"));
  EXPECT_EQ(d.dane->item(2, 1)->text(), "zmieniona");
  k->plik_zapisu = [this](const QString&, const QString&) { return QString::fromStdString((dir / "n.zip").string()); };
  d.btn_zipClick();
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_TRUE(informacje[0].startsWith("Plik został utworzony bez pism: 1.pdf, 2.pdf")) << informacje[0].toStdString();
}

// The tracking service's settings: the endpoint and the account as options, the password
// stored protected under the user's key and read back as it was typed.
TEST_F(Poczta, TheTrackingPasswordIsStoredProtected) {
  Tsledzenie_ust_dlg d(m, dir / "sejf.key");
  EXPECT_EQ(d.ed_serwer->text(), "tt.poczta-polska.pl");  // the operator's host unless changed
  d.ed_serwer->setText(" tt.example ");
  d.ed_adres->setText(" https://tt.example/Sledzenie/services/Sledzenie.SledzenieHttpSoap11Endpoint/ ");
  d.ed_konto->setText("geodeta");
  d.ed_haslo->setText("Tajne-Hasło1");
  ASSERT_TRUE(d.zapisz());
  const auto zapisane = std::get<std::string>(m.v.at({miejsce_opcji::serwer, "sledzenie_haslo"}));
  EXPECT_TRUE(zapisane.starts_with("v1:"));
  EXPECT_EQ(zapisane.find("Tajne"), std::string::npos);
  const auto u = czytaj_ustawienia_sledzenia(m, dir / "sejf.key");
  EXPECT_EQ(u.endpoint, "https://tt.example/Sledzenie/services/Sledzenie.SledzenieHttpSoap11Endpoint/");
  EXPECT_EQ(u.serwer, "tt.example");
  EXPECT_EQ(u.konto, "geodeta");
  EXPECT_EQ(u.haslo, "Tajne-Hasło1");
  // Another user's key reads no password.
  EXPECT_EQ(czytaj_ustawienia_sledzenia(m, dir / "inny.key").haslo, "");
  Tsledzenie_ust_dlg ponownie(m, dir / "sejf.key");
  EXPECT_EQ(ponownie.ed_haslo->text(), "Tajne-Hasło1");
}

// "Pokaż działkę": the party's first parcel goes to the data panels (recorded in the history)
// and the map comes to the front with it as the object last shown; a party of several parcels
// has them all selected with the map round them; a party without a parcel of the project, or
// without parcels at all, does nothing.
TEST_F(Poczta, ShowParcelPutsTheParcelsOfThePartyOnTheMap) {
  std::vector<std::pair<int32_t, bool>> pokazane;
  std::vector<std::string> panele;
  rejestr_ramek rm{{.umiesc = [](const std::string&, QWidget*) { return true; },
                    .pokaz_obiekt = [&](int32_t id, bool h) { pokazane.emplace_back(id, h); },
                    .pokaz_panel = [&](const std::string& p) { panele.push_back(p); }}};
  Tgis_frame gis;
  gis.resize(800, 600);
  gis.show();
  gis.init(db.get(), tryb_mapy::glowna);
  gis.wczytaj_mape(db.get(), 0);
  ASSERT_TRUE(rm.dodaj({.nazwa = "fgis", .widget = &gis}));
  k->ramki = &rm;
  mapa_listy mapa([&rm] { return rm.znajdz<usluga_mapy>("fgis"); });
  const auto pierwsza = db->retrieve("Obj", "(typ='EGB_DzialkaEwidencyjna') order by id", {}, "id,attr");
  ASSERT_TRUE(pierwsza);
  const auto inna = db->retrieve("Obj", "(typ='EGB_DzialkaEwidencyjna') and (id<>?) order by id desc",
                                 {pierwsza->id}, "id,attr");
  ASSERT_TRUE(inna);
  const std::string idd = json_txt("idDzialki", wsk(kol_json(*pierwsza, "Attr")));
  const std::string druga = json_txt("idDzialki", wsk(kol_json(*inna, "Attr")));
  ASSERT_FALSE(idd.empty() || druga.empty());
  const struct {
    std::string id_dz;
    std::vector<int64_t> zaznaczone;  // empty: nothing happens
  } przypadki[] = {
      {idd, {pierwsza->id}},
      {idd + ", " + druga, {pierwsza->id, inna->id}},
      {"146501_9.9999.999, " + druga, {}},
      {"", {}},
  };
  auto* warstwa = gis.wektorowa("EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(warstwa);
  auto& a = *r.adresy;
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.id_dz);
    pokazane.clear();
    panele.clear();
    mapa.ustaw_ostatni(0);
    warstwa->deselect_all();
    ASSERT_TRUE(a.cx_view_adr->focus_display_row(0));
    const int64_t klucz = a.cx_view_adr->focused_key();
    ASSERT_TRUE(a.tadr.locate("id", {klucz}));
    a.tadr.edit();
    a.tadr.set("id_dz", c.id_dz);
    a.tadr.post();
    ASSERT_TRUE(a.cx_view_adr->locate_key(klucz));
    pokaz_dzialki_osoby(a, *k, mapa);
    auto zaz = mapa.zaznaczone("EGB_DzialkaEwidencyjna");
    std::sort(zaz.begin(), zaz.end());
    auto oczekiwane = c.zaznaczone;
    std::sort(oczekiwane.begin(), oczekiwane.end());
    EXPECT_EQ(zaz, oczekiwane);
    if (c.zaznaczone.empty()) {
      EXPECT_TRUE(pokazane.empty());
      EXPECT_TRUE(panele.empty());
      EXPECT_EQ(gis.ostatni_obiekt(), 0);
      continue;
    }
    EXPECT_EQ(pokazane, (std::vector<std::pair<int32_t, bool>>{{static_cast<int32_t>(pierwsza->id), true}}));
    EXPECT_EQ(panele, std::vector<std::string>{"pnl_map"});
    EXPECT_EQ(gis.ostatni_obiekt(), pierwsza->id);
    // The map shows every parcel of the party.
    for (const int64_t id : c.zaznaczone) {
      const auto* s = warstwa->find_first({.where = "id_obj=" + std::to_string(id)});
      ASSERT_TRUE(s);
      EXPECT_TRUE(gis.widok().meets(s->bounds()));
    }
  }
  // Without a project: the message, nothing shown.
  k->db = nullptr;
  informacje.clear();
  pokazane.clear();
  pokaz_dzialki_osoby(a, *k, mapa);
  EXPECT_EQ(informacje, std::vector<QString>{"Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący."});
  EXPECT_TRUE(pokazane.empty());
  k->db = db.get();
  k->ramki = nullptr;
}

}  // namespace
