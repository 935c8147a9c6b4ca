// The "Eksport do GML" dialog: its options, a run on the worker, and how a stopped, failed or
// interrupted run ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "common/katalogi.h"
#include "exchange/projekt_powiatu.h"
#include "gml/ui/gml_zapis_dlg.h"
#include "kit/memtable/table.h"
#include "model/opcje.h"
#include "model/xsd_schema.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Keeps handling events on the calling thread until the condition holds or two minutes pass, so
// queued events of a run can be delivered while the test waits. The condition is asked once more
// at the end, so a timeout gives false and one met in the last slice still counts.
template <class F>
bool czekaj(F&& gotowe) {
  QElapsedTimer t;
  t.start();
  while (!gotowe() && t.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return gotowe();
}

// Fills an in-memory table from the shared test data, with a first folder that is not meant to
// exist, so the schemas do not depend on what is installed on the machine.
schemat_zapisu schemat() {
  kit::mem::table t;
  wczytaj_all_xsd(t, "/nonexistent", test::shared_data("datafolder"));
  return schemat_zapisu::z_txsd(t);
}

/// The exported files in the folder (the generator's GML and the project left aside).
std::vector<std::string> wyniki(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename();
    // Matching by prefix also catches "eksport2.gml" and a leftover such as "eksport.gml.tmp". The
    // order of a folder listing is unspecified, so comparing with a list is sound for one name at
    // most.
    if (n.starts_with("eksport")) out.push_back(n);
  }
  return out;
}

/// The generated project, its file free for the dialog's worker (the import leaves its exclusive
/// lock until the connection's next access).
std::unique_ptr<kit::db::store> projekt(const fs::path& folder, int dzialki) {
  auto db = test::projekt_z_generatora(folder, dzialki);
  // A null store is passed on as it is, and the tests turn it into a skip.
  if (db) db->execute_list("select count(*) from sqlite_master");
  return db;
}

// Takes the place of the dialog's message boxes, so none blocks the test, and keeps the icon and
// text of each; the details are dropped. The hook holds this object's address, so it must neither
// move nor go away while the dialog may still show something.
struct komunikaty {
  std::vector<std::pair<QMessageBox::Icon, QString>> lista;
  void podlacz(Teks_gml_dlg& d) {
    d.pokaz = [this](QMessageBox::Icon i, const QString& t, const QString&) { lista.push_back({i, t}); };
  }
};

TEST(gml_zapis_dlg, defaults_and_a_written_export_closes_the_dialog) {
  test::temp_dir dir;
  auto db = projekt(dir.path(), 20);
  if (!db) GTEST_SKIP() << "python3 or gen_gml.py not available";
  test::sesja_projektu s(db.get(), true);
  opcje_sesji().ustaw_projekt(db.get());
  // Takes the project out of the session options on every way out, a failed ASSERT included. It is
  // declared after the store, so it runs first and the options never point at a closed one.
  struct po_tescie {
    ~po_tescie() { opcje_sesji().ustaw_projekt(nullptr); }
  } sprzatanie;
  Teks_gml_dlg dlg(*db, schemat());
  for (auto* c : {dlg.cx_egb, dlg.cx_ges, dlg.cx_bdot, dlg.cx_1plik, dlg.cx_del, dlg.cx_arch})
    EXPECT_TRUE(c->isChecked()) << c->objectName().toStdString();
  for (auto* c : {dlg.cx_eks_data, dlg.cx_eks_ref, dlg.cx_bom}) EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
  EXPECT_EQ(dlg.cx_dok->value(), 2);
  EXPECT_EQ(dlg.cx_dok->maximum(), 10);
  // Two minutes of tolerance, as the clock moves on between opening the dialog and this check.
  EXPECT_LT(std::abs(dlg.cx_data->dateTime().secsTo(QDateTime::currentDateTime())), 120) << "no stored date: now";

  // The filter dates go to the project as ISO texts, the date alone at midnight.
  dlg.cx_data->setDateTime(QDateTime(QDate(2021, 5, 12), QTime(0, 0)));
  dlg.cx_data_del->setDateTime(QDateTime(QDate(2021, 6, 1), QTime(12, 30, 5)));
  komunikaty k;
  k.podlacz(dlg);
  const fs::path plik = dir / "eksport.gml";
  // The click on "OK" takes its target from this hook, so no file picker opens.
  dlg.wybierz_plik = [&] { return plik; };
  dlg.show();
  dlg.BitBtn1->click();
  // The click returns while the export is still going; the button stays disabled for that time, so
  // a second run cannot be started from it.
  EXPECT_TRUE(dlg.trwa());
  EXPECT_FALSE(dlg.BitBtn1->isEnabled());
  ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
  EXPECT_TRUE(dlg.ok());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(dlg.isVisible()) << "the dialog closes itself after a written export";
  // A plain success has no text to show, as the first row of messages_of_the_outcomes also
  // expects.
  EXPECT_TRUE(k.lista.empty());
  EXPECT_TRUE(test::read_file(plik).starts_with("<?xml"));
  EXPECT_EQ(wyniki(dir.path()), (std::vector<std::string>{"eksport.gml"}));
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "eks_gml_data", ""), "2021-05-12");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "eks_gml_data_del", ""), "2021-06-01T12:30:05");
  // A second dialog on the same project starts from the stored date, which shows that the text
  // written above is read back to the second.
  Teks_gml_dlg znowu(*db, schemat());
  EXPECT_EQ(znowu.cx_data_del->dateTime(), QDateTime(QDate(2021, 6, 1), QTime(12, 30, 5)));
}

TEST(gml_zapis_dlg, stopping_or_closing_during_a_run_waits_and_leaves_no_file) {
  test::temp_dir dir;
  auto db = projekt(dir.path(), 80);
  if (!db) GTEST_SKIP() << "python3 or gen_gml.py not available";
  test::sesja_projektu s(db.get(), true);
  // Read once and used by both dialogs below.
  const schemat_zapisu sch = schemat();
  {
    // "Anuluj" during the run: stopped, said so, nothing written; the dialog closes.
    Teks_gml_dlg dlg(*db, sch);
    komunikaty k;
    k.podlacz(dlg);
    dlg.show();
    // Starts the run directly, past the button and the choice of a file.
    dlg.eksportuj(dir / "eksport.gml");
    ASSERT_TRUE(dlg.trwa());
    dlg.BitBtn2->click();
    // No events are handled between the click and this check, so the run can only have ended
    // within the click itself.
    EXPECT_FALSE(dlg.trwa()) << "the click waits for the task";
    EXPECT_EQ(dlg.wynik().blad, blad_zapisu_gml::przerwano);
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(k.lista.size(), 1u);
    EXPECT_EQ(k.lista[0].second.toStdString(), "Eksport przerwany - plik GML nie został zapisany.");
    EXPECT_FALSE(dlg.isVisible());
  }
  {
    // The dialog goes (the program closes) in the middle of a run: the task stops first.
    auto dlg = std::make_unique<Teks_gml_dlg>(*db, sch);
    komunikaty k;
    k.podlacz(*dlg);
    dlg->eksportuj(dir / "eksport2.gml");
    ASSERT_TRUE(dlg->trwa());
    dlg.reset();
    EXPECT_TRUE(k.lista.empty()) << "nothing is shown while the program closes";
  }
  // Whatever the stopped runs left in the event queue is handled now, with both dialogs gone,
  // before the folder is looked at.
  QApplication::processEvents();
  EXPECT_TRUE(wyniki(dir.path()).empty());
  // The check above sees only names beginning with "eksport"; this one finds a temporary file
  // under any name.
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST(gml_zapis_dlg, a_failed_export_says_why_and_the_dialog_stays) {
  test::temp_dir dir;
  auto db = projekt(dir.path(), 5);
  if (!db) GTEST_SKIP() << "python3 or gen_gml.py not available";
  test::sesja_projektu s(db.get(), true);
  Teks_gml_dlg dlg(*db, schemat());
  komunikaty k;
  k.podlacz(dlg);
  dlg.show();
  // The folder "brak-folderu" is never created, so the file cannot be opened for writing.
  const fs::path plik = dir / "brak-folderu" / "eksport.gml";
  dlg.eksportuj(plik);
  ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
  ASSERT_EQ(k.lista.size(), 1u);
  EXPECT_EQ(k.lista[0].first, QMessageBox::Critical);
  // Only the start and the end of the text are compared: the reason between them comes from the
  // failure itself and may differ between systems.
  EXPECT_TRUE(k.lista[0].second.startsWith("Nie udało się zapisać pliku \"" + QString::fromStdString(plik.string()) + "\": "))
      << k.lista[0].second.toStdString();
  EXPECT_TRUE(k.lista[0].second.endsWith("Plik GML nie został zapisany."));
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.BitBtn1->isEnabled()) << "the dialog can be used again";

  // Without the schemas nothing runs.
  Teks_gml_dlg bez(*db, schemat_zapisu{});
  k.podlacz(bez);
  bez.eksportuj(dir / "eksport.gml");
  // The refusal comes within the call, so there is nothing to wait for. The recorder is shared
  // with the first dialog and already holds its message, hence back() below.
  EXPECT_FALSE(bez.trwa());
  EXPECT_TRUE(k.lista.back().second.startsWith("Brak schematów GML"));
}

// The county project read from its 2015 file, exported from the dialog: the schemas copied into
// the common data folder after the dialog opened are read when "OK" asks for them, and the
// project is written in its 2021 form, the dialog listing what the schemas could not take.
TEST(gml_zapis_dlg, schemas_put_into_the_common_folder_are_read_at_the_next_export_of_a_2015_project) {
  // A plain pointer: this test uses the store but does not own or close it.
  auto* db = test::projekt_powiatu();
  ASSERT_NE(db, nullptr);
  db->execute_list("select count(*) from sqlite_master");  // the import's lock goes with the next access
  test::sesja_projektu s(db, false);
  test::temp_dir common, dir;
  // Copies both global folders as it is constructed, so it has to stand before the assignments
  // below; its destructor puts them back even after a failed ASSERT, so later tests do not see the
  // temporary paths.
  struct foldery {
    std::string common = dir_common, dane = dir_dane;
    ~foldery() {
      dir_common = common;
      dir_dane = dane;
    }
  } przywroc;
  // Ends with a slash because names are appended to it directly, as in the message expected below.
  dir_common = common.path().string() + "/";
  // The program's files without the schemas it ships, as an installation that lost them: the
  // conversion tables only.
  test::temp_dir dane;
  // The listing does not go into subfolders and only regular files are copied, so schemas kept in
  // a subfolder stay out.
  for (const auto& e : fs::directory_iterator(fs::path(DIRA_SOURCE_DIR) / "data"))
    if (e.is_regular_file()) fs::copy_file(e.path(), dane / e.path().filename());
  dir_dane = dane.path().string() + "/";

  // Built without a schema argument, so the dialog has to find the schemas in the folders set
  // above.
  Teks_gml_dlg dlg(*db);
  std::vector<std::tuple<QMessageBox::Icon, QString, QString>> pokazane;
  dlg.pokaz = [&](QMessageBox::Icon i, const QString& t, const QString& d) { pokazane.emplace_back(i, t, d); };
  dlg.show();
  const fs::path plik = dir / "powiat.gml";
  dlg.eksportuj(plik);
  EXPECT_FALSE(dlg.trwa());
  ASSERT_EQ(pokazane.size(), 1u);
  EXPECT_EQ(std::get<1>(pokazane[0]).toStdString(),
            "Brak schematów GML (egib.xsd, gesut.xsd, bdot.xsd) w folderze \"" + dir_common +
                "xsd\" - eksport nie jest możliwy.");

  // The same dialog goes on: the schemas appear after its first refusal, so a result of that first
  // look kept for good would fail the next export.
  fs::create_directories(common / "xsd");
  for (const char* x : {"egib.xsd", "gesut.xsd", "bdot.xsd"})
    fs::copy_file(test::shared_data("datafolder/xsd") / x, common / "xsd" / x);
  dlg.eksportuj(plik);
  ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
  ASSERT_TRUE(dlg.wynik().ok) << dlg.wynik().szczegoly;
  ASSERT_EQ(pokazane.size(), 2u);
  // References into the vector's element, valid as long as no further message is appended.
  const auto& [ikona, tekst, szczegoly] = pokazane[1];
  EXPECT_EQ(ikona, QMessageBox::Warning);
  // The registration units are written (their owners give the group), so nothing refers to an
  // object left out but the changes to the survey records, which can go without them.
  EXPECT_EQ(tekst.toStdString(),
            "Plik GML został zapisany.\nPominięto obiekty, których nie przyjąłby schemat GML: 49.\n"
            "Pominięto niepoprawne wartości atrybutów nieobowiązkowych: 1.\n"
            "Pominięto nieobowiązkowe odniesienia do obiektów pominiętych w pliku: 13.");
  // Each object left out with the member it lacks, named as the panels name it.
  const QStringList lista = szczegoly.split('\n');
  // One line for each thing counted in the message: 49 objects, 1 value and 13 references make 63.
  EXPECT_EQ(lista.size(), 49 + 1 + 13);
  EXPECT_EQ(lista.filter(": brak wymaganego elementu zasobSieciowy").size(), 29);
  // Anchored at both ends, so the whole line must have this form; the 13 found are all the
  // references counted in the message.
  EXPECT_EQ(lista.filter(QRegularExpression("^EGB_Zmiana .*: pominięte odniesienie operatTechniczny1 do obiektu "
                                            "pominiętego w pliku$"))
                .size(),
            13);
  EXPECT_TRUE(lista.filter("grupaRejestrowa").isEmpty()) << szczegoly.toStdString();
  // Only the value is dropped and the parcel itself stays in the file; this is the single value
  // counted in the message.
  EXPECT_TRUE(lista.contains("EGB_DzialkaEwidencyjna 143204_2.0033.211/5: pominięta niepoprawna wartość elementu "
                             "lokalnyId: \"c67f831f-671a-4ca5-8f6c-1c1528676WA1G/00000001/1794\""))
      << szczegoly.toStdString();
  const std::string gml = test::read_file(plik);
  size_t dzialki = 0;
  // The blank after the name matches only opening tags with attributes, so closing tags and longer
  // element names are not counted.
  for (size_t p = gml.find("<egb:EGB_DzialkaEwidencyjna "); p != std::string::npos;
       p = gml.find("<egb:EGB_DzialkaEwidencyjna ", p + 1))
    ++dzialki;
  EXPECT_EQ(dzialki, 27u);
}

TEST(gml_zapis_dlg, messages_of_the_outcomes) {
  struct row {
    wynik_zapisu_gml w;
    QMessageBox::Icon ikona;
    std::string tekst;
  };
  wynik_zapisu_gml pominiete{.ok = true, .pominiete_obiekty = 2, .pominiete_wartosci = 1};
  // The flag after the reason tells whether the whole object was left out (true) or just the value
  // (false). Two entries have true and one false, in step with the counts 2 and 1 above.
  pominiete.uwagi = {{"EGB_Adres", "PL.1_a", "", "", powod_pominiecia::klasa_spoza_schematu, true},
                     {"OT_Rzedna", "PL.2_b", "zrodlo", "pomiarNaOsnowe", powod_pominiecia::zla_wartosc, true},
                     {"GES_Rzedna", "PL.3_c", "dataPrzyjeciaDoZasobu", "wczoraj", powod_pominiecia::zla_wartosc, false}};
  // Fields not named in a row keep their defaults, so each row shows just what decides its icon
  // and text.
  const row rows[] = {
      {{.ok = true}, QMessageBox::Information, ""},
      {{.blad = blad_zapisu_gml::brak_obiektow}, QMessageBox::Information, "Brak obiektów do wyeksportowania!"},
      {{.blad = blad_zapisu_gml::plik_zajety, .plik = "/d/a.gml"}, QMessageBox::Warning,
       "Brak dostępu do pliku \"/d/a.gml\"\nSprawdź czy nie jest on otwarty w innym programie."},
      {{.blad = blad_zapisu_gml::zapis, .plik = "/d/a.gml", .szczegoly = "No space left on device"}, QMessageBox::Critical,
       "Nie udało się zapisać pliku \"/d/a.gml\": No space left on device.\nPlik GML nie został zapisany."},
      {{.blad = blad_zapisu_gml::przerwano}, QMessageBox::Information, "Eksport przerwany - plik GML nie został zapisany."},
      {pominiete, QMessageBox::Warning,
       "Plik GML został zapisany.\nPominięto obiekty, których nie przyjąłby schemat GML: 2.\n"
       "Pominięto niepoprawne wartości atrybutów nieobowiązkowych: 1."},
      {{.ok = true, .pominiete_odniesienia = 3, .odniesienia_bez_celu = 2}, QMessageBox::Warning,
       "Plik GML został zapisany.\nPominięto nieobowiązkowe odniesienia do obiektów pominiętych w pliku: 3.\n"
       "Wymagane odniesienia do obiektów pominiętych w pliku (pozostawione, do uzupełnienia): 2."},
  };
  for (const auto& r : rows) {
    const auto k = komunikat_zapisu_gml(r.w);
    EXPECT_EQ(k.ikona, r.ikona) << r.tekst;
    EXPECT_EQ(k.tekst.toStdString(), r.tekst);
  }
  // One line per remark, in their order and with no line break after the last. The same reason
  // reads differently by the flag: "niepoprawna wartość" when the object went, "pominięta
  // niepoprawna wartość" when only the value did.
  EXPECT_EQ(komunikat_zapisu_gml(pominiete).szczegoly.toStdString(),
            "EGB_Adres PL.1_a: klasa spoza schematów 2021\n"
            "OT_Rzedna PL.2_b: niepoprawna wartość elementu zrodlo: \"pomiarNaOsnowe\"\n"
            "GES_Rzedna PL.3_c: pominięta niepoprawna wartość elementu dataPrzyjeciaDoZasobu: \"wczoraj\"");
  wynik_zapisu_gml odniesienia{.ok = true, .pominiete_odniesienia = 1, .odniesienia_bez_celu = 1};
  // The second remark adds a last flag, true for a required reference: that one is reported as
  // still pointing at the object left out, while the optional one is reported as dropped.
  odniesienia.uwagi = {
      {"EGB_Zmiana", "PL.4_d", "operatTechniczny1", "PL.5_e", powod_pominiecia::odniesienie_do_pominietego, false},
      {"EGB_Budynek", "PL.6_f", "dzialkaZabudowana", "PL.7_g", powod_pominiecia::odniesienie_do_pominietego, false, true}};
  EXPECT_EQ(komunikat_zapisu_gml(odniesienia).szczegoly.toStdString(),
            "EGB_Zmiana PL.4_d: pominięte odniesienie operatTechniczny1 do obiektu pominiętego w pliku\n"
            "EGB_Budynek PL.6_f: wymagane odniesienie dzialkaZabudowana wskazuje obiekt pominięty w pliku");
}

}  // namespace
