// "Import notatek z programu P-Nar" from the map menu: the devices of the account's options, the
// box read once the dialog is shown and again on "Odśwież" (a failure keeps the list), "Wczytaj"
// writing the current entry onto the note layers and reloading them, and the list stored when the
// dialog closes.
#include "map/ui/tpnar_import_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "common/mapa_uslugi.h"
#include "common/ui/tpnar_dod_dlg.h"
#include "model/helpers/maly_projekt.h"
#include "reports/magazyn_testowy.h"
#include "support/czekanie.h"

namespace {

using namespace dira;

// Stands in for the map so that the import's effects can be counted: refresh_layer and przerysuj
// record their calls, while the other overrides answer with nothing, since the tests check only
// the reloads and the repaint.
class mapa_testowa final : public mapa_uslugi {
 public:
  // Layer name and colour in the order of the calls. The name is copied to a std::string because a
  // string_view kept here could outlive its text.
  std::vector<std::pair<std::string, int>> odswiezone;
  int przerysowania = 0;
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record&) override { return std::nullopt; }
  void refresh_layer(std::string_view l, int kolor) override { odswiezone.emplace_back(std::string(l), kolor); }
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  void przerysuj() override { ++przerysowania; }
};

// Wires the fake options and the fake map into the context the dialogs receive. Both are members
// of the fixture, so they outlive the dialog each test builds as a local.
class ImportNotatekDlg : public test::maly_projekt {
 protected:
  void SetUp() override {
    test::maly_projekt::SetUp();
    m_opcje.v[{miejsce_opcji::projekt, "EPSG"}] = int64_t{2178};
    // pnar_id is the chosen device and the numbered keys are the list. The chosen one repeats
    // pnar_id2, so the combo box ends with 2 items, not 3. The text in brackets is the identifier
    // the box is asked with.
    m_opcje.v[{miejsce_opcji::serwer, "pnar_id"}] = std::string("Telefon Jana [ABC123]");
    m_opcje.v[{miejsce_opcji::serwer, "pnar_id1"}] = std::string("Tablet [AB12]");
    m_opcje.v[{miejsce_opcji::serwer, "pnar_id2"}] = std::string("Telefon Jana [ABC123]");
    m_k.opcje = &m_opcje;
    m_k.mapa = &m_mapa;
    m_r.informacja = [this](const QString& t) { m_informacje << t; };
  }
  // Throws when the key is missing or holds another type, so a check against "" passes only if an
  // empty text was really stored.
  std::string opcja(const char* k) { return std::get<std::string>(m_opcje.v.at({miejsce_opcji::serwer, k})); }
  QStringList kolumna(const QTableWidget& g, int c) {
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) out << g.item(r, c)->text();
    return out;
  }

  test::magazyn_testowy m_opcje;
  mapa_testowa m_mapa;
  rozmowa m_r;
  QStringList m_informacje;
};

TEST_F(ImportNotatekDlg, ReadsTheChosenDevicesEntriesImportsOneAndStoresTheDevices) {
  std::vector<std::string> pytania;
  // The dates come as 1, 3 and 2 December, so neither the answer's order nor its reverse gives the
  // sorted grid. The reader lambda holds this variable by reference, and assigning to it later
  // changes the next answer.
  odpowiedz_skrzynki odp{stan_skrzynki::ok,
                         {{"Dom", "2026-12-01 10:00", "l[52.1,21.0,52.2,21.1]\r\nt[Płot]k[-16711936]\r\n"},
                          {"Stodoła", "2026-12-03 08:00", "p[52.1,21.0]\r\nt[]\r\n"},
                          {"Płot", "2026-12-02 12:00", "l[52.1,21.0,52.2,21.1]\r\nt[Płot]k[-16711936]\r\n"}}};
  Tpnar_import_dlg d(m_k, [&](const std::string& id) { pytania.push_back(id); return odp; }, m_r);
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Import notatek z programu P-Nar"));
  EXPECT_EQ(d.urzadzenie->cx_id->count(), 2);
  EXPECT_EQ(d.urzadzenie->tekst(), "Telefon Jana [ABC123]");
  EXPECT_TRUE(pytania.empty()) << "the box is asked once the dialog is shown";
  d.show();
  // The first reading waits for the event loop, so the test has to let events run before it looks
  // at the question.
  ASSERT_TRUE(test::czekaj_az([&] { return !pytania.empty(); }));
  ASSERT_EQ(pytania, std::vector<std::string>{"ABC123"});
  EXPECT_FALSE(d.Timer1->isActive()) << "read once";

  EXPECT_EQ(d.grid->horizontalHeaderItem(0)->text(), "Data");
  EXPECT_EQ(d.grid->horizontalHeaderItem(1)->text(), "Projekt");
  // Newest first, in both columns: a row's project has to move together with its date.
  EXPECT_EQ(kolumna(*d.grid, 0), (QStringList{"2026-12-03 08:00", "2026-12-02 12:00", "2026-12-01 10:00"}));
  EXPECT_EQ(kolumna(*d.grid, 1), (QStringList{QString::fromUtf8("Stodoła"), QString::fromUtf8("Płot"), "Dom"}));
  ASSERT_TRUE(d.biezacy());
  // Płot was last in the answer but sits in the middle row after sorting, so the current entry
  // cannot be taken from the answer by row number.
  EXPECT_EQ(d.biezacy()->proj, "Płot") << "the answer's last entry is the current one";

  // The map menu's styling runs on the reloaded layers, before the repaint.
  int po_imporcie = 0;
  d.po_imporcie = [&] {
    ++po_imporcie;
    EXPECT_EQ(m_mapa.odswiezone.size(), 3u);
    EXPECT_EQ(m_mapa.przerysowania, 0);
  };
  d.BitBtn1->click();
  EXPECT_EQ(po_imporcie, 1);
  ASSERT_EQ(m_informacje.size(), 1);
  EXPECT_EQ(m_informacje.back(), QString::fromUtf8("Import zakończony (obiekty: 1; teksty: 1)"));
  // One line and one text were imported and both are stored under Notatki2, which gives 2 rows.
  const auto n = m_db->execute_list("select count(*) from Obj where typ='Notatki2'");
  EXPECT_EQ(std::get<int64_t>(n->rows[0][0]), 2);
  // All three note layers are reloaded, in this order, although the entry added rows to Notatki2
  // alone.
  EXPECT_EQ(m_mapa.odswiezone,
            (std::vector<std::pair<std::string, int>>{{"Notatki1", 0x0000FF}, {"Notatki2", 0x008000}, {"Notatki3", 0xFF0000}}));
  EXPECT_EQ(m_mapa.przerysowania, 1);
  // The current entry has not changed, so this repeats the same import. The duplicate has to be
  // noticed before po_imporcie is called again.
  d.BitBtn1->click();
  EXPECT_EQ(po_imporcie, 1) << "nothing imported, nothing restyled";
  EXPECT_EQ(m_informacje.back(),
            QString::fromUtf8("Te notatki zostały już wczytane do projektu - nie zostaną dodane drugi raz."));

  // A failed reading keeps the rows.
  odp = {stan_skrzynki::brak_polaczenia, {}};
  // Index 0 is "Tablet [AB12]", so the next question must carry AB12 instead of the earlier
  // ABC123.
  d.urzadzenie->cx_id->setCurrentIndex(0);
  d.cxButton1->click();
  EXPECT_EQ(pytania.back(), "AB12");
  EXPECT_EQ(m_informacje.back(), QString::fromUtf8("Wystąpił problem z połączeniem z serwerem. Sprawdź połączenie z "
                                                   "internetem i kliknij przycisk \"Odśwież\""));
  EXPECT_EQ(d.grid->rowCount(), 3);

  // Only the tablet stays in the list. SetUp stored the phone in pnar_id2, so closing has to
  // overwrite that key as well as write the remaining item.
  d.urzadzenie->cx_id->removeItem(1);
  d.BitBtn2->click();
  EXPECT_EQ(opcja("pnar_id"), "Tablet [AB12]");
  EXPECT_EQ(opcja("pnar_id1"), "Tablet [AB12]");
  EXPECT_EQ(opcja("pnar_id2"), "") << "the list ends after its one item";
}

// With no device chosen the box is not asked: an empty identifier only ever got its failure,
// said as a broken connection as soon as the dialog opened.
TEST_F(ImportNotatekDlg, WithoutADeviceTheBoxIsNotAsked) {
  // Drops the devices SetUp stored, which leaves the combo box without a choice.
  m_opcje.v.clear();
  m_k.opcje = &m_opcje;
  int pytania = 0;
  Tpnar_import_dlg d(m_k, [&](const std::string&) { ++pytania; return odpowiedz_skrzynki{stan_skrzynki::brak_polaczenia, {}}; }, m_r);
  d.show();
  // The reading the dialog defers to its shown state has had its turn.
  test::zdarzenia_biezace();
  // Once the timer has stopped, the zero below means the reading was passed over, not that the
  // test looked too early.
  ASSERT_TRUE(test::czekaj_az([&] { return !d.Timer1->isActive(); }));
  EXPECT_EQ(pytania, 0);
  EXPECT_TRUE(m_informacje.isEmpty()) << "nothing said on opening";
  // The same missing device is now reported, because here the user asked for the reading.
  d.cxButton1->click();
  EXPECT_EQ(pytania, 0);
  ASSERT_EQ(m_informacje.size(), 1);
  EXPECT_EQ(m_informacje[0], QString::fromUtf8("Wybierz urządzenie z listy lub dodaj je przyciskiem \"+\" (identyfikator "
                                               "wyświetla aplikacja P-Nar po eksporcie)."));
}

// The dialog is never shown, so the deferred reading does not start and the grid stays empty. With
// no current entry the button must return before any message or layer reload.
TEST_F(ImportNotatekDlg, WithoutRowsWczytajDoesNothing) {
  Tpnar_import_dlg d(m_k, [](const std::string&) { return odpowiedz_skrzynki{}; }, m_r);
  d.BitBtn1->click();
  EXPECT_TRUE(m_informacje.isEmpty());
  EXPECT_TRUE(m_mapa.odswiezone.empty());
}

}  // namespace
