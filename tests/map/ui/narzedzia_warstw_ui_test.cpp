// The small dialogs of the tools menu's layers: "Opisy do działek" against recorded answers of
// the account server's document list on 127.0.0.1, "Log operacji" with a long log, and
// "Warstwa klasoużytków", and "Transformacja współrzędnych" on a map frame.

#include "map/ui/narzedzia_warstw_ui.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "../../kit/net/local_server.h"
#include "common/konwersje.h"
#include "kit/db/rest_https.h"
#include "kit/gis/layer.h"
#include "kit/io/ini.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace dira {
namespace {

// The single text expected for each failure tried below: an HTTP error status, JSON cut short,
// JSON that is no array, a call that runs out of time, and no client at all.
const QString msg_dok_list = QString::fromUtf8("Błąd połączenia z serwerem (dok_list)");

/// The account server's document list, answering what the test records.
class SzablonySerwera : public testing::Test {
 protected:
  void SetUp() override {
    // The handler runs on a thread of the server, not the test's, so it takes m before touching
    // the fields that odpowiadaj and TearDown also change. It needs a unique_lock because the wait
    // below has to give m back while it sleeps.
    srv.server().Get("/dodi_k5/Dokument/dokumenty", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock l(m);
      // Each request is kept as its three parameters joined by bars, so that one comparison covers
      // them all, as in "sz_na_map|3|nazwa".
      zapytania.push_back(req.get_param_value("TYP") + "|" + req.get_param_value("U") + "|" +
                          req.get_param_value("O"));
      if (wolno) {
        // Held until the test ends: the client's own time limit is what ends the call.
        cv.wait(l, [this] { return koniec; });
        return;
      }
      res.status = status;
      res.set_content(odpowiedz, "application/json");
    });
    // One request a connection, so that stopping the server waits for no idle client.
    srv.server().set_keep_alive_max_count(1);
    srv.start();
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = srv.port();
    o.root = "dodi_k5";
    o.tls = false;
    // Short limits keep the slow case short: the request is received at once, then the client
    // gives up after 1.5 s without an answer.
    o.connect = o.send = o.receive = std::chrono::milliseconds(1500);
    klient = kit::db::make_https(o);
  }
  // The order matters. koniec is set under m, so a handler about to wait cannot miss it; the
  // notify wakes one already waiting; only then is the server stopped, since a held handler would
  // still occupy its thread.
  void TearDown() override {
    {
      std::lock_guard l(m);
      koniec = true;
    }
    cv.notify_all();
    srv.stop();
  }
  // Sets the answer for the requests that follow. Leaving out powoli turns holding off again; a
  // request already held is not let go by this, only by koniec.
  void odpowiadaj(int s, std::string body, bool powoli = false) {
    std::lock_guard l(m);
    status = s;
    odpowiedz = std::move(body);
    wolno = powoli;
  }
  static QStringList pozycje(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }

  // Declared first, so destroyed last, after the mutex and the condition its handler uses. That is
  // why TearDown has to stop it while those still exist.
  test::local_server srv;
  std::unique_ptr<kit::db::rest_client> klient;
  std::mutex m;
  std::condition_variable cv;
  bool wolno = false, koniec = false;
  int status = 200;
  std::string odpowiedz = "[]";
  // Filled by the handler under m; the tests read it without the lock, after the dialog's call has
  // returned.
  std::vector<std::string> zapytania;
};

TEST_F(SzablonySerwera, the_list_in_the_servers_name_order_and_the_name_shown_chosen_again) {
  odpowiadaj(200, R"([{"id":5,"nazwa":"Adres i KW"},{"id":2,"nazwa":"Numer i pole"},{"id":9,"nazwa":"Właściciele"}])");
  std::vector<QString> komunikaty;
  // The constructor already asks the server, which is why the list is checked before any
  // wczytaj_sz. informacja is set only afterwards, so komunikaty holds just the messages of later
  // calls.
  Tszablony_na_mape_dlg d(klient.get(), {});
  d.informacja = [&](const QString& t) { komunikaty.push_back(t); };
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Opisy do działek"));
  EXPECT_EQ(pozycje(d.itm_list), (QStringList{"Adres i KW", "Numer i pole", QString::fromUtf8("Właściciele")}));
  ASSERT_FALSE(zapytania.empty());
  EXPECT_EQ(zapytania.back(), "sz_na_map|3|nazwa") << "the kind, the main account's records, by name";
  // "Numer i pole" stands at index 1 now and at index 2 in the next answer, where index 1 is
  // "Adres i KW". Keeping the index instead of the template would therefore fail the check.
  d.itm_list->setCurrentIndex(1);
  // Another order and a new name: the one shown stays chosen.
  odpowiadaj(200, R"([{"id":7,"nazwa":"Ała"},{"id":5,"nazwa":"Adres i KW"},{"id":2,"nazwa":"Numer i pole"}])");
  d.wczytaj_sz();
  EXPECT_EQ(d.itm_list->currentText(), "Numer i pole");
  EXPECT_EQ(d.tsz.record_count(), 3);
  // No template of the kind: an empty list, no message; "OK" still answers ok.
  odpowiadaj(200, "[]");
  d.wczytaj_sz();
  EXPECT_EQ(d.itm_list->count(), 0);
  EXPECT_TRUE(komunikaty.empty());
  // exec blocks until the dialog closes, so the click is queued beforehand and runs once exec's
  // event loop turns.
  QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("BitBtn1")->click(); });
  d.exec();
  EXPECT_TRUE(d.ok);
}

TEST_F(SzablonySerwera, a_failed_malformed_or_slow_answer_leaves_the_list_empty_with_the_message) {
  // In turn: an error status, an array cut off in the middle, valid JSON that is an object instead
  // of an array, and an answer held back. In the last one the status and body are never sent.
  const struct {
    int status;
    const char* body;
    bool powoli;
  } przypadki[] = {{500, R"({"errorCode":500})", false}, {200, R"([{"id":1,"nazwa")", false},
                   {200, R"({"id":1,"nazwa":"x"})", false}, {200, "", true}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::to_string(p.status) + " " + p.body);
    // A good answer comes first in each round, so that the failing call has an entry, "Stary",
    // which it must clear.
    odpowiadaj(200, R"([{"id":1,"nazwa":"Stary"}])");
    std::vector<QString> komunikaty;
    Tszablony_na_mape_dlg d(klient.get(), {});
    d.informacja = [&](const QString& t) { komunikaty.push_back(t); };
    ASSERT_EQ(d.itm_list->count(), 1);
    odpowiadaj(p.status, p.body, p.powoli);
    d.wczytaj_sz();
    EXPECT_EQ(d.itm_list->count(), 0) << "never the list of the call before";
    // The data set may be left closed or open but empty; the count is asked for only when it is
    // open.
    EXPECT_EQ(d.tsz.active() ? d.tsz.record_count() : 0, 0);
    EXPECT_EQ(komunikaty, std::vector<QString>{msg_dok_list});
  }
  // No client at all (not signed in to a server).
  std::vector<QString> komunikaty;
  Tszablony_na_mape_dlg bez(nullptr, {});
  bez.informacja = [&](const QString& t) { komunikaty.push_back(t); };
  bez.wczytaj_sz();
  EXPECT_EQ(komunikaty, std::vector<QString>{msg_dok_list});
}

TEST_F(SzablonySerwera, add_or_edit_opens_the_manager_and_its_template_shows_at_the_next_opening) {
  odpowiadaj(200, R"([{"id":5,"nazwa":"Adres i KW"}])");
  std::vector<std::string> otwarte;
  // Plays a manager in which the user adds a template: from this call on the server's list has
  // "Nowy" too, so only a fresh read can show it.
  const auto menedzer = [&](const std::string& typ) {
    otwarte.push_back(typ);
    odpowiadaj(200, R"([{"id":5,"nazwa":"Adres i KW"},{"id":6,"nazwa":"Nowy"}])");
  };
  {
    Tszablony_na_mape_dlg d(klient.get(), menedzer);
    d.btn_1->click();
    EXPECT_EQ(otwarte, std::vector<std::string>{"sz_na_map"});
    EXPECT_EQ(pozycje(d.itm_list), QStringList{"Adres i KW"}) << "not read again while open";
  }
  Tszablony_na_mape_dlg znowu(klient.get(), menedzer);
  EXPECT_EQ(pozycje(znowu.itm_list), (QStringList{"Adres i KW", "Nowy"}));
}

TEST(LogOperacji, shows_a_long_log_unchanged_and_closes_by_escape_and_zamknij) {
  QString log;
  for (int i = 0; i < 10000; ++i)
    log += QString::fromUtf8("143204_2.0033.%1 brak punktu gr. (5792295.96, 7478548.38); link punktGranicyDzialki "
                             "nie został dodany\r\n")
               .arg(i);
  Tlog_view_dlg d;
  EXPECT_EQ(d.windowTitle(), "Log operacji");
  d.mem->setPlainText(log);
  // The editor shows line breaks as its own; the text is the log's line for line.
  EXPECT_EQ(d.mem->toPlainText(), QString(log).replace("\r\n", "\n"));
  // Each of the 10000 lines ends in a line break, so an empty block follows the last one: 10001.
  EXPECT_EQ(d.mem->document()->blockCount(), 10001);
  EXPECT_TRUE(d.mem->isReadOnly());
  // The dialog is not shown yet, so isVisible would be false for any button; isVisibleTo tells
  // whether this one is hidden itself.
  EXPECT_FALSE(d.BitBtn1->isVisibleTo(&d));
  EXPECT_EQ(d.BitBtn2->text(), "Zamknij");
  QTimer::singleShot(0, &d, [&d] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
  });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_FALSE(d.ok);
  // The same dialog is run a second time, so closing it by Escape must leave it usable.
  QTimer::singleShot(0, &d, [&d] { d.BitBtn2->click(); });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_FALSE(d.isVisible());
}

TEST(WarstwaKlasouzytkow, ok_answers_with_the_labels_choice_and_cancel_builds_nothing) {
  {
    Tklu_war_dlg d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Warstwa klasoużytków"));
    EXPECT_TRUE(d.cx_etykiety->isChecked());
    d.cx_etykiety->setChecked(false);
    QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("BitBtn1")->click(); });
    d.exec();
    EXPECT_TRUE(d.ok);
    EXPECT_FALSE(d.cx_etykiety->isChecked());
  }
  // A second dialog, built after the first is destroyed with its box unchecked, so a choice
  // remembered anywhere outside the dialog would show here.
  Tklu_war_dlg d;
  QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("BitBtn2")->click(); });
  d.exec();
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.cx_etykiety->isChecked()) << "not kept between runs";
}


/// A project in PL-2000 zone 7 with one parcel, on a map frame.
class TransformacjaUi : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // Set before the map is loaded, so that the frame reads the parcel with 2178 as the project's
    // system.
    opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", "2178");
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    r["Attr"] = std::string("{}");
    // Two leading entries come before the coordinates, so point i is at index i + 2. X holds
    // northings and Y eastings; the 10 m square has four corners and repeats the first to close
    // the ring, 7 entries in all.
    ustaw_tablice_obj(r, "X", {1e20, 1, 5792290, 5792300, 5792300, 5792290, 5792290});
    ustaw_tablice_obj(r, "Y", {1e20, 1, 7478540, 7478540, 7478550, 7478550, 7478540});
    id = m_db->add("Obj", r);
    f.resize(900, 600);
    f.init(m_db.get(), tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
  }
  void TearDown() override {
    // The session's options outlive the fixture; without clearing them the EPSG set here would
    // reach the next test.
    opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  QListWidgetItem* pozycja(Ttrans_dlg& d, const QString& n) {
    const auto l = d.cx_w->findItems(n, Qt::MatchExactly);
    return l.isEmpty() ? nullptr : l.front();
  }
  int64_t id = 0;
  Tgis_frame f;
};

TEST_F(TransformacjaUi, nothing_checked_a_no_and_a_yes_and_the_target_kept_however_it_closes) {
  std::vector<QString> komunikaty, pytania;
  // The question's handler captures this by reference, so one dialog can be answered No first and
  // Yes later.
  bool tak = false;
  const auto x_przed = tablica_obj(wiersz("Obj", id), "X");
  {
    Ttrans_dlg d(f, m_dir.path());
    d.informacja = [&](const QString& t) { komunikaty.push_back(t); };
    d.pytanie = [&](const QString& t) {
      pytania.push_back(t);
      return tak;
    };
    EXPECT_EQ(d.cx_u->currentIndex(), 0) << "no choice kept yet";
    ASSERT_EQ(d.cx_u->count(), 11);
    auto* it = pozycja(d, "EGB_DzialkaEwidencyjna");
    ASSERT_TRUE(it);
    EXPECT_EQ(it->checkState(), Qt::Unchecked);
    // With no layer checked the call ends at the message; pytania holding one entry after the next
    // attempt shows that no question was asked here.
    d.BitBtn1Click();
    EXPECT_EQ(komunikaty, std::vector<QString>{"Brak warstw do transformacji!"});
    d.btn_allClick();
    EXPECT_EQ(it->checkState(), Qt::Checked);
    d.cx_u->setCurrentIndex(4);
    d.BitBtn1Click();
    ASSERT_EQ(pytania.size(), 1u);
    EXPECT_EQ(pytania[0].toStdString(), "Wykonać transformację na układ \"1992 (EPSG: 2180)\" (liczba warstw: " +
                                            std::to_string(d.cx_w->count()) + ")?");
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(tablica_obj(wiersz("Obj", id), "X"), x_przed) << "No changes nothing";
    tak = true;
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
    const auto x = tablica_obj(wiersz("Obj", id), "X");
    ASSERT_EQ(x.size(), x_przed.size());
    // Index 2 is the first northing, 5792290 before the change. The 10 m tolerance tells the right
    // system from a wrong one, not the exactness of the formulas.
    EXPECT_NEAR(x[2], 489973, 10) << "northings of PL-1992 about here";
    auto* l = f.warstwa(QStringLiteral("EGB_DzialkaEwidencyjna"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->cs.epsg(), 2180);
    EXPECT_EQ(opcje_sesji().czytaj(opc::warstwa_epsg, std::string("EGB_DzialkaEwidencyjna")), 2180)
        << "kept for the next opening";
  }
  EXPECT_EQ(kit::io::ini_file::load(m_dir / "opcje.ini").read_int("Trans", "u", -1), 4);
  Ttrans_dlg d(f, m_dir.path());
  EXPECT_EQ(d.cx_u->currentIndex(), 4);
  d.cx_u->setCurrentIndex(7);
  d.reject();
  // Read while the dialog still exists, so it is reject that has to write the choice, not the
  // destructor.
  EXPECT_EQ(kit::io::ini_file::load(m_dir / "opcje.ini").read_int("Trans", "u", -1), 7) << "kept after Anuluj";
}

}  // namespace
}  // namespace dira
