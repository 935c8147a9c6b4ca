// Edge cases of the main window's shell offscreen: a project file held by another holder, a
// close in batch mode, the default window layout, what the command line puts on last.ini.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ostatnie_pliki.h"
#include "app/ui/skorka.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/value.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

/// Answers every modal box that opens while it lives with `odpowiedz` (or closes it) and keeps
/// their texts, so that a test expecting none fails instead of hanging offscreen.
class modalne_okna {
 public:
  // The answer comes from a timer, not from the caller: a modal box runs its own event loop inside
  // the call that opened it, so only something firing within that loop can close it. The object
  // must therefore exist before the step that may open a box.
  explicit modalne_okna(QMessageBox::StandardButton odpowiedz = QMessageBox::NoButton) {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this, odpowiedz] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      auto* box = qobject_cast<QMessageBox*>(w);
      // A message box is recorded by its text, another modal dialog by its window title, so teksty
      // counts both kinds.
      teksty.push_back(box ? box->text().toStdString() : w->windowTitle().toStdString());
      // With the default NoButton there is no such button to find, so the box is closed. The same
      // happens when the box lacks the wanted button.
      if (box && box->button(odpowiedz)) box->button(odpowiedz)->click();
      else w->close();
    });
    m_timer.start();
  }
  std::vector<std::string> teksty;

 private:
  // Declared after teksty and so destroyed first: no tick can reach a vector already gone.
  QTimer m_timer;
};

class Krawedzie : public ::testing::Test {
 protected:
  // The map frame reads its settings from the program's per-user folder.
  void SetUp() override {
    // dir_user is a global shared by the whole test process, so the old value is kept here and put
    // back in TearDown.
    m_dir_user = dir_user;
    dir_user = dir.path().string() + "/";
  }
  void TearDown() override {
    dir_user = m_dir_user;
    opcje_sesji().wyczysc();
    zastosuj_skorke({"", ""});
  }
  konfiguracja_okna konf(const std::vector<std::string>& argumenty = {}) const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    k.parametry = zbuduj_parametry(argumenty);
    return k;
  }
  // Directory iteration has no fixed order; the sort lets two snapshots be compared with ==. Only
  // paths are listed, so a change inside an existing file does not show.
  std::vector<std::string> pliki() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  dira::test::temp_dir dir;
  std::string m_dir_user;
};

// --- a project file another holder has ---

/// A holder of a file, released when destroyed.
using blokada = std::shared_ptr<void>;

// The lock moves to the heap behind a shared_ptr<void>, which still remembers how to destroy a
// file_lock; dropping the last copy releases it. A null result means the lock was not taken.
blokada plik_blokady(const fs::path& plik) {
  auto l = kit::io::file_lock::acquire(plik);
  return l ? std::make_shared<kit::io::file_lock>(std::move(*l)) : nullptr;
}

// An flock belongs to the open file description, so a second open within this same process already
// conflicts with it and no child process is needed. The file must exist, since it is opened
// without O_CREAT.
blokada flock_na_pliku(const fs::path& plik) {
  const int fd = ::open(plik.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return nullptr;
  return {new int(fd), [](int* f) {
            ::close(*f);
            delete f;
          }};
}

/// Another process (another window of the program) in a SQLite transaction on the file: the
/// child takes SQLite's reserved-range record lock and holds it until released.
blokada sqlite_innego_procesu(const fs::path& plik) {
  // Record locks set with fcntl never conflict within one process, hence the fork. Through gotowy
  // the child reports whether it has the lock; through koniec the parent tells it to finish.
  int gotowy[2], koniec[2];
  if (::pipe(gotowy) != 0) return nullptr;
  if (::pipe(koniec) != 0) return nullptr;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(gotowy[0]);
    ::close(koniec[1]);
    const int fd = ::open(plik.c_str(), O_RDWR);
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0x40000001;  // SQLite's reserved byte
    l.l_len = 1;
    // F_SETLK does not wait: the child reports 'k' with the lock held, or 'x' when the open or the
    // lock failed.
    char c = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? 'k' : 'x';
    if (::write(gotowy[1], &c, 1) != 1) ::_exit(1);
    // Nothing is ever written to koniec: the read blocks until the parent closes its end, then
    // returns 0. This works only because the child closed its own copy of the write end above.
    while (::read(koniec[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(gotowy[1]);
  ::close(koniec[0]);
  char c = 0;
  // Waits for the child's report, so the lock is in place before the caller goes on. If the child
  // dies first, the read returns 0, because the parent has closed its copy of the write end, and
  // ok is false.
  const bool ok = pid > 0 && ::read(gotowy[0], &c, 1) == 1 && c == 'k';
  ::close(gotowy[0]);
  // The pipe is closed before the wait; the other way round the child would never see the end of
  // input and waitpid would hang.
  auto zwolnij = [pid, fd = koniec[1]](void*) {
    ::close(fd);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  };
  // The pointer is a mere non-null mark, so that the holder tests as true; the deleter ignores it.
  // When ok is false, b is dropped on return and the child is still reaped.
  blokada b(reinterpret_cast<void*>(1), zwolnij);
  return ok ? b : nullptr;
}

blokada blokada_libreoffice(const fs::path& plik) {
  // For b.kk5 the marker is ".~lock.b.kk5#" in the same folder.
  const auto znacznik = plik.parent_path() / (".~lock." + plik.filename().string() + "#");
  dira::test::write_file(znacznik, "office");
  // The error_code overload keeps the deleter from throwing if the marker is already gone.
  return {new fs::path(znacznik), [](fs::path* p) {
            std::error_code ec;
            fs::remove(*p, ec);
            delete p;
          }};
}

TEST_F(Krawedzie, AHeldProjectFileIsRefusedQuietlyAndTheOpenProjectStays) {
  const struct {
    const char* name;
    std::function<blokada(const fs::path&)> zablokuj;
  } cases[] = {
      {"lock file of another run", plik_blokady},
      {"flock on the file", flock_na_pliku},
      {"SQLite lock of another process", sqlite_innego_procesu},
      {"LibreOffice lock file", blokada_libreoffice},
  };
  Tmainfrm okno(konf());
  const auto a = dir / "a.kk5", b = dir / "b.kk5";
  // Creates b before the first round: two of the holders open the file and would fail if it did
  // not exist.
  ASSERT_TRUE(okno.db_open(b, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(okno.db_open(a, false));
    // Kept to compare after the refusal: the window and the session must both still hold this very
    // store.
    auto* db = okno.proj().Database();
    {
      // Lives only to the end of this block, so the last opening of the round meets a free file.
      const blokada trzyma = c.zablokuj(b);
      ASSERT_TRUE(trzyma);
      modalne_okna okna;
      EXPECT_FALSE(okno.db_open(b, false));
      QApplication::processEvents();
      EXPECT_TRUE(okna.teksty.empty()) << okna.teksty.front();
      EXPECT_TRUE(okno.proj().otwarty());
      EXPECT_EQ(okno.proj().plik(), a);
      EXPECT_EQ(okno.proj().Database(), db);
      EXPECT_EQ(session().Database, db);
      EXPECT_EQ(okno.last_db_name, a.string());
      EXPECT_EQ(okno.windowTitle(), "a.kk5 - DIRA.k5");
    }
    // Released, the same file opens: the holder alone kept it shut.
    EXPECT_TRUE(okno.db_open(b, false));
  }
}

TEST_F(Krawedzie, NewUiWithoutAProjectChangesNothing) {
  Tmainfrm okno(konf());
  okno.ustaw_dane(7, true);
  const auto przed = pliki();
  const auto tytul = okno.windowTitle();
  modalne_okna okna;
  // The second call checks that the first left nothing behind that would make a repeat act
  // differently.
  okno.new_ui();
  okno.new_ui();
  QApplication::processEvents();
  EXPECT_TRUE(okna.teksty.empty());
  EXPECT_EQ(pliki(), przed) << "nothing saved";
  EXPECT_EQ(okno.windowTitle(), tytul);
  EXPECT_EQ(okno.historia().ile(), 1);
  EXPECT_FALSE(okno.proj().otwarty());
  EXPECT_EQ(session().Database, nullptr);
}

// --- the close ---

std::string opcje_projektu(kit::db::store& db) {
  // A missing row and a row with empty text both come back as an empty string.
  const auto opc = db.one_field_value("Opcje", "Opc", "nazwa=?", {kit::value(std::string("opc"))});
  return opc ? kit::to_text(*opc) : std::string();
}

TEST_F(Krawedzie, ABatchCloseLeavesOpcjeIniLayoutIniAndTheProjectUntouched) {
  const auto zrodlo = dir / "zrodlo.gml";
  dira::test::write_file(zrodlo, "<x/>");
  const std::string opcje = "[Wyglad]\nlegenda_fs=13\n[Opc]\nlast_db_name=/x/stary.kk5\n";
  const std::string uklad = "[1]\nName=pnl_dz\n[ver]\nv=7\n";
  dira::test::write_file(dir / "opcje.ini", opcje);
  dira::test::write_file(dir / "layout.ini", uklad);
  const auto plik = dir / "p.kk5";
  std::string opc_przed;
  {
    Tmainfrm okno(konf({"-exp", "BRAK", "-s", zrodlo.string(), "-d", dir.path().string()}));
    ASSERT_TRUE(okno.tryb_wsadowy());
    ASSERT_TRUE(okno.db_open(plik, false));
    auto* db = okno.proj().Database();
    // A current parcel and a moved panel: what an interactive close would store.
    auto dz = db->new_record("Obj");
    dz["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    dz["Attr"] = std::string(R"({"idDzialki":"146501_1.0001.7"})");
    okno.ustaw_dane(static_cast<int32_t>(db->add("Obj", dz)), true);
    okno.panel("pnl_osoby")->hide();
    // Taken after the parcel is set and the panel hidden, so a later difference can come only from
    // the close or the window's destruction.
    opc_przed = opcje_projektu(*db);
    okno.close();
  }
  EXPECT_EQ(dira::test::read_file(dir / "opcje.ini"), opcje);
  EXPECT_EQ(dira::test::read_file(dir / "layout.ini"), uklad);
  // The window is gone by now, so this reads what really reached the file.
  auto p = kit::db::store::open(plik, model_projektu());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(opcje_projektu(**p), opc_przed);
  // Equality alone would also hold if the parcel had been stored before the snapshot was taken;
  // this rules that out.
  EXPECT_EQ(opc_przed.find("last_idd_dz"), std::string::npos);
}

QAction* akcja(Tmainfrm& okno, const QString& tekst) {
  for (auto* a : okno.findChildren<QAction*>())
    if (a->text() == tekst) return a;
  return nullptr;
}

// Each round uses three windows: one saves a layout with pnl_osoby hidden, one restores the
// default and closes, and one shows which layout a new start gets.
TEST_F(Krawedzie, AfterRestoringTheDefaultLayoutTheNextCloseWritesNoLayout) {
  const struct {
    const char* name;
    QMessageBox::StandardButton odpowiedz;  ///< to "close the program now?"
  } cases[] = {
      {"closed at once", QMessageBox::Yes},
      {"closed later", QMessageBox::No},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Tmainfrm okno(konf());
      okno.panel("pnl_osoby")->hide();
      okno.close();
    }
    ASSERT_TRUE(fs::exists(dir / "layout.ini"));
    {
      Tmainfrm okno(konf());
      okno.show();
      QApplication::processEvents();
      ASSERT_TRUE(okno.panel("pnl_osoby")->isHidden()) << "the saved layout";
      auto* domyslne = akcja(okno, "Przywróć domyślne ustawienie okien");
      ASSERT_TRUE(domyslne);
      // Must stand before trigger(), which does not return until the question it opens has been
      // answered.
      modalne_okna okna(c.odpowiedz);
      domyslne->trigger();
      ASSERT_EQ(okna.teksty.size(), 1u);
      // After "Yes" the window is already closed, so the close() below is a second one and must
      // not write a layout either.
      EXPECT_EQ(okno.isVisible(), c.odpowiedz == QMessageBox::No);
      EXPECT_TRUE(okno.uklad_domyslny());
      // A change made after the reset: if the close saved it, layout.ini would exist and the third
      // window would start without this panel.
      okno.panel("pnl_dz")->hide();
      okno.close();
    }
    EXPECT_FALSE(fs::exists(dir / "layout.ini"));
    Tmainfrm nastepne(konf());
    EXPECT_FALSE(nastepne.panel("pnl_osoby")->isHidden()) << "the design layout";
    EXPECT_FALSE(nastepne.panel("pnl_dz")->isHidden());
  }
}

// The start opens the last project 100 ms after the window shows: a project opened before then
// was closed under the user and opened again, every panel's and caller's hold on its store
// left dangling (a test that had opened one crashed once a loaded machine let the tick run).
TEST_F(Krawedzie, AProjectOpenedBeforeTheStartsOwnOpeningStaysOpen) {
  const auto a = dir / "a.kk5", b = dir / "b.kk5";
  {
    Tmainfrm okno(konf());
    ASSERT_TRUE(okno.db_open(b, false));
    okno.close();
  }
  Tmainfrm okno(konf());
  // Without a last project the tick would have nothing to open, and the test would pass without
  // proving anything.
  ASSERT_EQ(okno.last_db_name, b.string()) << "the last project, which the start would open";
  ASSERT_TRUE(okno.db_open(a, false));
  auto* db = okno.proj().Database();
  ASSERT_TRUE(db->execute("create table znacznik (x)"));
  // Called directly, so the test does not depend on the timer's delay.
  okno.timer_start_tick();
  EXPECT_EQ(okno.proj().plik(), a);
  ASSERT_EQ(okno.proj().Database(), db) << "neither closed nor opened again";
  // The query goes through the pointer taken before the tick, so that store must still be usable.
  EXPECT_TRUE(db->execute_list("select count(*) from znacznik"));
}

// --- the command line ---

TEST_F(Krawedzie, ABareProjectGoesToTheTopOfLastIniAndDashOLeavesItAlone) {
  // The space and the Polish letter put the quoting of the parameters to the test.
  const auto plik = dir / "mój projekt.kk5";
  // SQLite takes a zero-length file as an empty database, so this one can be opened as a project.
  dira::test::write_file(plik, "");
  const std::string lista = "[Files]\n1=/x/a.kk5\n2=/x/b.kk5\n";
  const struct {
    const char* name;
    std::vector<std::string> argumenty;
    bool na_liscie;
  } cases[] = {
      {"quoted bare path", {plik.string()}, true},
      {"after -o", {"-o", plik.string()}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew each round, or the entry added by the first case would still be there for the
    // second.
    dira::test::write_file(dir / "last.ini", lista);
    Tmainfrm okno(konf(c.argumenty));
    modalne_okna okna;
    okno.timer_start_tick();
    EXPECT_TRUE(okna.teksty.empty());
    ASSERT_TRUE(okno.proj().otwarty());
    EXPECT_EQ(okno.proj().plik(), plik);
    // A bare path goes in as entry 1 and moves the old entries 1 and 2 to 2 and 3. After -o the
    // raw text is compared, so even a rewrite with the same entries in another form would fail.
    if (c.na_liscie)
      EXPECT_EQ(czytaj_last(dir.path()), (std::vector<std::string>{plik.string(), "/x/a.kk5", "/x/b.kk5"}));
    else
      EXPECT_EQ(dira::test::read_file(dir / "last.ini"), lista);
  }
}

}  // namespace
}  // namespace dira
