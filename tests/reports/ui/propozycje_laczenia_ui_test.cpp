// The parcel merging proposals run from the program's template of the tab "Raporty" over the
// county's project: the scope dialog, the preview, and the projected state stored only when
// the surveyor says so - a new layer, a named layer kept when its replacement is refused.
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "../../registers/wypis/projekt_wypisu.h"
#include "../analizy_wspolne.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "model/opcje.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wyk_dlg.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

/// Answers the modal windows of a run one after another: each step gets the window shown and
/// says whether it took it; the texts of the message boxes are kept.
class odpowiedzi {
 public:
  using krok = std::function<bool(QWidget*)>;
  // The first poll is armed at construction, so the object has to be built before the run starts:
  // the run then blocks in its modal window, whose event loop lets the timer fire. The timers hold
  // `this`, so the object stays in place while steps are left.
  explicit odpowiedzi(std::deque<krok> kroki) : m_kroki(std::move(kroki)) { zaplanuj(test::proby_co(30)); }
  QStringList pytania;
  bool wszystkie() const { return m_kroki.empty(); }

 private:
  // `proby` counts the polls left for the current step, not for the queue: a step that takes its
  // window starts a fresh count for the next one. When it reaches zero the polling ends with steps
  // left, and wszystkie() stays false.
  void zaplanuj(int proby) {
    QTimer::singleShot(30, [this, proby] {
      QWidget* w = QApplication::activeModalWidget();
      // The text is recorded before the step is tried, so a box its step does not take is recorded
      // again at the next poll. The tests that count `pytania` rely on each box being taken at
      // once.
      if (auto* m = qobject_cast<QMessageBox*>(w)) pytania << m->text();
      if (w && !m_kroki.empty() && m_kroki.front()(w)) {
        m_kroki.pop_front();
        if (!m_kroki.empty()) zaplanuj(test::proby_co(30));
        return;
      }
      if (proby > 0 && !m_kroki.empty()) zaplanuj(proby - 1);
    });
  }
  std::deque<krok> m_kroki;
};

// Returning false for another window keeps the step queued, so the poll waits until the scope
// dialog is there. BitBtn1 runs the report and BitBtn2 cancels it; cx_zaz is cleared either way,
// so the result does not depend on how the dialog opened.
odpowiedzi::krok zakres(bool ok) {
  return [ok](QWidget* w) {
    auto* d = dynamic_cast<Trap_wyk_dlg*>(w);
    if (!d) return false;
    d->cx_zaz->setChecked(false);
    d->findChild<QPushButton*>(ok ? "BitBtn1" : "BitBtn2")->click();
    return true;
  };
}

/// The run has come back from the tab's dispatch, which holds the preview (it draws nothing
/// meanwhile).
bool bieg_zakonczony = false;

odpowiedzi::krok pytanie(bool tak) {
  return [tak](QWidget* w) {
    auto* m = qobject_cast<QMessageBox*>(w);
    if (!m) return false;
    EXPECT_TRUE(bieg_zakonczony) << "asked over a preview that shows nothing yet";
    m->button(tak ? QMessageBox::Yes : QMessageBox::No)->click();
    return true;
  };
}

odpowiedzi::krok nazwa(const QString& n) {
  return [n](QWidget* w) {
    auto* d = qobject_cast<QInputDialog*>(w);
    if (!d) return false;
    // The proposed name is checked before it is overwritten with the test's own.
    EXPECT_EQ(d->textValue(), "stan_projektowany");
    d->setTextValue(n);
    d->accept();
    return true;
  };
}

class laczenie_ui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One project serves the whole suite, so what a test stores in it stays for the next unless
    // the test deletes it.
    projekt = new test::projekt_wypisu({test::shared_data("gml/county-2015/poprawiony.gml")});
  }
  static void TearDownTestSuite() {
    delete projekt;
    projekt = nullptr;
  }
  void SetUp() override {
    session().Database = projekt->db();
    session().db_srv = nullptr;
    session().mapa = &mapa;
    // The directories are globals; their old values are kept before being replaced, for TearDown
    // to put back.
    stary_dir_user = dir_user;
    stary_dir_dane = dir_dane;
    dir_user = dir.path().string() + "/";
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    f.init2(projekt->db());
    opcje_sesji().ustaw_projekt(projekt->db());
  }
  void TearDown() override {
    // The session holds a bare pointer to the fixture's `mapa`, which dies with the fixture, so it
    // is cleared first.
    session().mapa = nullptr;
    opcje_sesji().wyczysc();
    dir_user = stary_dir_user;
    dir_dane = stary_dir_dane;
  }
  /// The run and the questions it asks after it, answered by `o`.
  void uruchom(const odpowiedzi& o) {
    // The flag is lowered before the run and raised when start_rap returns; pytanie() checks it to
    // prove that a question did not come from inside the run. The questions come later from the
    // event loop, hence the wait until `o` has no steps left.
    bieg_zakonczony = false;
    f.start_rap(0, "Propozycje łączenia działek", dir_dane + "raporty/zestawienia/propozycje_laczenia.rpt.xml");
    bieg_zakonczony = true;
    test::czekaj_az([&] { return o.wszystkie(); });
    test::zdarzenia_biezace();
  }
  std::vector<int64_t> obiekty(const std::string& typ) {
    std::vector<int64_t> out;
    // Sorting by id makes two lists of an untouched layer equal and puts the highest id at back().
    // A failed query gives an empty list, the same as no layer.
    const auto r = projekt->db()->execute_list("select id from obj where typ=? order by id", {typ});
    if (r)
      for (const auto& w : r->rows) out.push_back(var_int(w.at(0)));
    return out;
  }
  static inline test::projekt_wypisu* projekt = nullptr;
  test::sesja_testowa sesja;
  // Dereferences `projekt` while the fixture is constructed, which works because SetUpTestSuite
  // has run by then.
  test::mapa_z_projektu mapa{*projekt->db()};
  test::temp_dir dir;
  std::string stary_dir_user, stary_dir_dane;
  Trap_frame f;
};

TEST_F(laczenie_ui, the_proposals_are_shown_and_the_projected_state_stored_as_answered) {
  {
    odpowiedzi o({zakres(false)});
    uruchom(o);
    EXPECT_TRUE(o.wszystkie());
    EXPECT_EQ(f.dokument().page_count(), 0) << "cancelled, nothing is shown";
  }
  {
    odpowiedzi o({zakres(true), pytanie(false)});
    uruchom(o);
    EXPECT_TRUE(o.wszystkie());
    EXPECT_GT(f.dokument().page_count(), 0);
    ASSERT_EQ(o.pytania, QStringList{"Zapisać na mapę warstwę ze stanem projektowanym?"});
  }
  // Counts the rows of trap2 with a second parcel number; the comparison adds 1 or 0, so three
  // rows with one empty nr_dz2 give 2. The stored layer has to hold exactly this many objects.
  const int propozycje = [&] {
    int n = 0;
    auto& t = f.stan().trap2;
    for (t.first(); !t.eof(); t.next()) n += !t.as_text("nr_dz2").empty();
    return n;
  }();
  ASSERT_GT(propozycje, 0) << "the county has parcels of one KW with a common side";
  EXPECT_TRUE(obiekty("stan_testowy").empty());
  {
    odpowiedzi o({zakres(true), pytanie(true), nazwa("stan_testowy")});
    uruchom(o);
    EXPECT_TRUE(o.wszystkie());
  }
  const auto zapisane = obiekty("stan_testowy");
  EXPECT_EQ(zapisane.size(), static_cast<size_t>(propozycje));
  {
    // The name is taken by now, so a fourth step answers the question about replacing it, here
    // with "No".
    odpowiedzi o({zakres(true), pytanie(true), nazwa("stan_testowy"), pytanie(false)});
    uruchom(o);
    EXPECT_TRUE(o.wszystkie());
    ASSERT_EQ(o.pytania.size(), 2);
    EXPECT_EQ(o.pytania[1], "Warstwa o nazwie \"stan_testowy\" istnieje. Czy chcesz ją zastąpić?");
  }
  EXPECT_EQ(obiekty("stan_testowy"), zapisane) << "refused, the layer stays as it was";
  {
    odpowiedzi o({zakres(true), pytanie(true), nazwa("stan_testowy"), pytanie(true)});
    uruchom(o);
    EXPECT_TRUE(o.wszystkie());
  }
  const auto nowe = obiekty("stan_testowy");
  EXPECT_EQ(nowe.size(), zapisane.size());
  // The ids tell a replacement from an addition: if the old objects were 10 to 12, the new ones
  // start above 12, while a kept old object would leave 10 at the front.
  EXPECT_GT(nowe.front(), zapisane.back()) << "replaced, not added to";
  projekt->db()->execute("delete from obj where typ='stan_testowy'");
}

}  // namespace
