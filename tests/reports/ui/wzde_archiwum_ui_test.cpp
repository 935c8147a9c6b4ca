// The change lists from the object archive in the tab "Raporty": the options dialog keeps what
// it shows, and the program's templates run the lists of the small archive project through the
// dialog into the preview (one report per list kept for the atlas, or one combined report),
// leaving no temporary object in the project.
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../wzde_projekt.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/report/engine.h"
#include "model/opcje.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wzde_arch_dlg.h"
#include "reports/ui/wzde_archiwum_ui.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

/// Answers the options dialog when it shows: `ustaw` sets its controls, then OK or "Anuluj".
void odpowiedz(std::function<void(Trap_wzde_arch_dlg&)> ustaw, bool ok = true, int proby = test::proby_co(30)) {
  // The dialog is modal, so `start_rap` does not return until it is closed; the answer therefore
  // has to be queued before the run starts. The lambda copies its captures because this function
  // has long returned when the timer fires. Each miss queues another look 30 ms later with one try
  // fewer, and after the last one it gives up silently.
  QTimer::singleShot(30, [=] {
    if (auto* d = dynamic_cast<Trap_wzde_arch_dlg*>(QApplication::activeModalWidget())) {
      if (ustaw) ustaw(*d);
      (ok ? d->BitBtn1 : d->BitBtn2)->click();
    } else if (proby > 0) {
      odpowiedz(ustaw, ok, proby - 1);
    }
  });
}

/// Closes the next message box, keeping its text.
void zamknij_komunikat(std::shared_ptr<QString> tekst, int proby = test::proby_co(30)) {
  // Polls like `odpowiedz`, but the text goes out through a shared pointer, which keeps the string
  // alive for the timer as well as the test. If no box appears, the string stays empty.
  QTimer::singleShot(30, [=] {
    if (auto* m = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *tekst = m->text();
      m->accept();
    } else if (proby > 0) {
      zamknij_komunikat(tekst, proby - 1);
    }
  });
}

// Runs each test with the session set to the small project and the global directories redirected.
// Those globals outlive a test, so SetUp saves them and TearDown puts them back.
class wzde_archiwum_ui : public test::wzde_projekt {
 protected:
  void SetUp() override {
    wzde_projekt::SetUp();
    // Assigns only the `kontekst` part of the session; the rest of it is left as it was.
    static_cast<kontekst&>(session()) = m_k;
    m_dir_dane = dir_dane;
    m_dir_user = dir_user;
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    // Code that joins a file name straight onto these strings needs the trailing slash.
    dir_user = m_dir.path().string() + "/";
  }
  void TearDown() override {
    dir_dane = m_dir_dane;
    dir_user = m_dir_user;
    wzde_projekt::TearDown();
  }
  // Static and without captures, so it can be handed to `odpowiedz` as it is. It unticks
  // `cx_przejsc`, which the dialog otherwise opens ticked.
  static void od_daty(Trap_wzde_arch_dlg& d) {
    d.cx_data_1->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    d.cx_przejsc->setChecked(false);
  }
  // Counts cannot cancel out, so a sum of 0 means that none of the three kinds is left.
  int64_t tymczasowe() { return ile(typ_stan_dot) + ile(typ_stan_nowy) + ile(typ_stan_przejsc); }

  test::sesja_testowa m_sesja;
  std::string m_dir_dane, m_dir_user;
};

TEST_F(wzde_archiwum_ui, the_dialog_opens_with_the_stored_options_and_ok_stores_them) {
  // No start date of the report's own is stored yet, so the dialog is expected to open with this
  // one. OK then stores it under `rap_wzde_arch_data_od` in the compact form: 2023-04-05T10:11:12
  // becomes 20230405T101112.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "data_imp", "2023-04-05T10:11:12"));
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "rap_wzde_idd2", 1));
  {
    Trap_wzde_arch_dlg d;
    EXPECT_EQ(d.windowTitle(), "Raport WZDE z danych archiwalnych");
    EXPECT_EQ(d.cx_data_1->dateTime(), QDateTime(QDate(2023, 4, 5), QTime(10, 11, 12)));
    EXPECT_DOUBLE_EQ(d.cx_czulosc->value(), 1.4);
    EXPECT_TRUE(d.cx_idd2->isChecked());
    EXPECT_TRUE(d.cx_przejsc->isChecked());
    EXPECT_FALSE(d.cx_exp_pdf1->isChecked());
    // Stands in for the folder chooser, so no window opens that would wait for a user.
    d.wybierz_katalog = [](const QString& tytul, const QString&) {
      EXPECT_EQ(tytul, "Wskaż katalog dla plików PDF");
      return QString("/tmp/pdf");
    };
    d.dir_pdfPropertiesButtonClick();
    EXPECT_EQ(d.dir_pdf->text(), "/tmp/pdf");
    d.cx_czulosc->setValue(2.25);
    d.cx_takiesame->setChecked(false);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
  }
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", ""), "20230405T101112");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_czulosc", ""), "2.25");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_exp_pdf_dir", ""), "/tmp/pdf");
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "rap_wzde_takiesame", true));
  // A second dialog can know the changed values only from the stored options, as the first one is
  // already destroyed.
  Trap_wzde_arch_dlg d;
  EXPECT_FALSE(d.cx_takiesame->isChecked());
  EXPECT_DOUBLE_EQ(d.cx_czulosc->value(), 2.25);
}

TEST_F(wzde_archiwum_ui, a_cancelled_dialog_runs_nothing) {
  Trap_frame f;
  f.init2(m_db.get());
  odpowiedz(od_daty, false);
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych z archiwum", szablon_wzde_archiwum());
  EXPECT_EQ(f.dokument().page_count(), 0);
  EXPECT_EQ(tymczasowe(), 0);
  // `od_daty` did change the date in the dialog, so the empty value shows that cancelling stores
  // nothing.
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", ""), "");
}

// Moves the table's cursor and leaves it at the end. The values come in the table's current order,
// so comparisons check the order too.
std::vector<std::string> kolumna(kit::mem::table& t, const char* k) {
  std::vector<std::string> out;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) out.push_back(t.as_text(k));
  return out;
}

TEST_F(wzde_archiwum_ui, one_list_per_change_in_the_preview_kept_for_the_atlas_and_as_pdfs) {
  Trap_frame f;
  f.init2(m_db.get());
  odpowiedz([this](Trap_wzde_arch_dlg& d) {
    od_daty(d);
    d.cx_exp_pdf1->setChecked(true);
    d.dir_pdf->setText(QString::fromStdString(m_dir.path().string()));
  });
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych z archiwum", szablon_wzde_archiwum());
  auto& s = f.stan();
  // The division of 1, the merger of 2 and 3, the area of 5; 7, 8, 9 and 10 make no list.
  EXPECT_EQ(kolumna(s.trap, "typ_zmiany"),
            (std::vector<std::string>{"Podział działki", "Scalenie działek", "Zmiana atrybutów / Brak zmian"}));
  // The merger of 2 and 3 is a single row, under the first of its old parcels.
  EXPECT_EQ(kolumna(s.trap, "idd"), (std::vector<std::string>{"146501_1.0001.1", "146501_1.0001.2", "146501_1.0001.5"}));
  // The merger is kept under the merged parcel.
  EXPECT_EQ(kolumna(s.tatlas, "idd"),
            (std::vector<std::string>{"146501_1.0001.1", "146501_1.0001.4", "146501_1.0001.5"}));
  const auto& doc = f.dokument();
  ASSERT_EQ(doc.page_count(), 3);
  // Bars separate the printed texts, and an empty cell leaves two bars together. Old state stands
  // on the left and new on the right, each with its sum: the merger has 0.5000 + 0.5000 = 1.0000
  // on both sides, while parcel 5 goes from 1.0000 to 0.9990.
  struct strona {
    const char* nr;
    const char* rodzaj;
    const char* wiersze;  // the rows and sums as printed
  } strony[] = {
      {"Nr 1", "Rodzaj zmiany: Podział działki",
       "146501_1.0001.1|1.0000|RIIIa|0.6000|1/1|0.6000|RIIIa|0.6000|||ŁIII|0.4000|1/2|0.4000|ŁIII|0.4000|"
       "Razem:|1.0000||1.0000|Razem:|1.0000||1.0000"},
      {"Nr 2", "Rodzaj zmiany: Scalenie działek",
       "146501_1.0001.2|0.5000|RIVa|0.5000|4|1.0000|PsIV|0.5000|146501_1.0001.3|0.5000|PsIV|0.5000|||RIVa|0.5000|"
       "Razem:|1.0000||1.0000|Razem:|1.0000||1.0000"},
      {"Nr 3", "Rodzaj zmiany: Zmiana atrybutów / Brak zmian",
       "146501_1.0001.5|1.0000|RV|1.0000|5|0.9990|RV|0.9990|Razem:|1.0000||1.0000|Razem:|0.9990||0.9990"},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    QStringList t;
    for (const auto& it : doc.page(i)->items)
      if (it.kind == kit::report::object_kind::text) t << it.text;
    // Joining the texts lets one search check the order and adjacency of the cells, not just their
    // presence.
    const QString tekst = t.join("|");
    EXPECT_TRUE(tekst.contains(strony[i].nr)) << tekst.toStdString();
    EXPECT_TRUE(tekst.contains(strony[i].rodzaj));
    EXPECT_TRUE(tekst.contains(QString::fromUtf8(strony[i].wiersze))) << tekst.toStdString();
    EXPECT_TRUE(tekst.contains("Pow. działki [ha]"));
  }
  // The merger's PDF is named after old parcel 2, although the atlas keeps the same list under 4.
  for (const char* pdf : {"KW_1_dz_1.pdf", "KW_3N_dz_2.pdf", "KW_5_dz_5.pdf"})
    EXPECT_TRUE(std::filesystem::exists(m_dir / pdf)) << pdf;
  EXPECT_EQ(tymczasowe(), 0);
}

TEST_F(wzde_archiwum_ui, the_combined_template_prints_all_lists_in_one_report) {
  Trap_frame f;
  f.init2(m_db.get());
  odpowiedz(od_daty);
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych z archiwum - zbiorczy",
              szablon_wzde_archiwum().parent_path() / "wzde_archiwum_zbiorczy.rpt.xml");
  const auto& doc = f.dokument();
  ASSERT_EQ(doc.page_count(), 3);  // each list on a page of its own, numbered within the one report
  const QString tekst = doc.texts().join("|");
  EXPECT_TRUE(tekst.contains("strona 3 z 3"));
  // Each list's footer sums its own rows.
  EXPECT_TRUE(tekst.contains("ŁIII|0.4000|Razem:|1.0000||1.0000|Razem:|1.0000||1.0000"));
  // A sum running on across the lists would print 3.0000 and 2.9990 here.
  EXPECT_TRUE(tekst.contains("RV|0.9990|Razem:|1.0000||1.0000|Razem:|0.9990||0.9990"));
  // The table may never have been opened in a combined run, so its count is read only when it is
  // active.
  EXPECT_EQ(f.stan().tatlas.active() ? f.stan().tatlas.record_count() : 0, 0);
  EXPECT_EQ(tymczasowe(), 0);
}

TEST_F(wzde_archiwum_ui, a_failed_run_is_said_and_leaves_no_temporary_object) {
  // Makes the database refuse the first old-state temporary object, so the run fails after the
  // dialog was accepted.
  ASSERT_TRUE(m_db->execute(
      "create trigger odmowa before insert on obj when new.typ='_dz_stan_dot_' begin select raise(abort, 'odmowa'); end"));
  Trap_frame f;
  f.init2(m_db.get());
  odpowiedz(od_daty);
  auto tekst = std::make_shared<QString>();
  // Both polls run side by side. While the options dialog is up this one finds no message box and
  // tries again, so its tries must also outlast the dialog.
  zamknij_komunikat(tekst);
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych z archiwum", szablon_wzde_archiwum());
  const QString komunikat = *tekst;
  EXPECT_TRUE(komunikat.startsWith("Nie udało się przygotować wykazów zmian danych ewidencyjnych."))
      << komunikat.toStdString();
  EXPECT_TRUE(komunikat.contains("odmowa"));
  EXPECT_EQ(tymczasowe(), 0);
  EXPECT_EQ(f.dokument().page_count(), 0);
  // Override cursors stack for the whole application, so one left by the failed run would stay on
  // in every window.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
