// "Eksport mapy do aplikacji P-Nar v2" over the county map, against an exchange box on
// 127.0.0.1 (Python's http.server): the name the box answers keeps the local file inside the
// per-user folder ("../x" too) and the upload names the bare file; a refusal, an empty or slow
// answer, an upload refused and no box at all each end as the surveyor is told, no file left
// behind where none should be; the map is never left locked; the choices come back.

#include "exchange/ui/pnar_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "common/ui/tpnar_dod_dlg.h"
#include "exchange/pnar_plik.h"
#include "exchange/pnar_skrzynka.h"
#include "exchange/ui/mapa_powiatu.h"
#include "kit/gis/ui/viewer.h"
#include "kit/io/process.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje_wpisy.h"
#include "reports/magazyn_testowy.h"
#include "support/czekanie.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using enum miejsce_opcji;

// The box: answers box2.php with argv[2] (when argv[4] is not 0, only once the test stops it),
// box_upload.php with argv[3];
// each request goes to the log as "path|body" (the upload as "path|file name|bytes").
constexpr const char* skrzynka = R"py(
import http.server, os, re, sys, time
port_file, reg, upl, delay, log = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length']))
        path = self.path.rsplit('/', 1)[-1]
        if path == 'box_upload.php':
            m = re.search(rb'name="uploadfile"; filename="([^"]*)"\r\nContent-Type: [^\r]*\r\n\r\n', body)
            line = '%s|%s|%d' % (path, m.group(1).decode(), len(body) - m.end()) if m else path + '|?'
            reply = upl
        else:
            line = path + '|' + body.decode('cp1250')
            reply = reg if path == 'box2.php' else 'ok'
            # A slow box answers once the test has let it go (a minute at most).
            end = time.time() + 60
            while delay and time.time() < end and not os.path.exists(port_file + '.stop'): time.sleep(0.01)
        open(log, 'a').write(line + '\n')
        data = reply.encode('cp1250')
        self.send_response(200); self.send_header('Content-Length', str(len(data))); self.end_headers()
        self.wfile.write(data)
s = http.server.HTTPServer(('127.0.0.1', 0), H)
open(port_file + '.tmp', 'w').write(str(s.server_address[1])); os.rename(port_file + '.tmp', port_file)
s.timeout = 0.2
end = time.time() + 90
while time.time() < end and not os.path.exists(port_file + '.stop'): s.handle_request()
)py";

// Runs the script above as a child process for as long as the object lives. The constructor
// returns once the server has published its port, and the destructor tells the server to stop and
// waits for it. Both sides talk through files in dir: "port", "port.stop" and "log".
struct skrzynka_pythona {
  test::temp_dir dir;
  std::future<kit::io::run_result> wynik;
  // Stays 0 when no port could be read, so a test checks it before building the address.
  int port = 0;
  skrzynka_pythona(const std::string& rejestracja, const std::string& wysylka, const std::string& zwloka = "0") {
    const auto plik = dir / "port";
    // The strings are captured by copy because the thread goes on running after the constructor's
    // parameters are gone.
    wynik = std::async(std::launch::async, [=, this] {
      // With "-c" Python puts that option in sys.argv[0], so the port file is argv[1] and the log
      // argv[5]. The call blocks until the script ends, hence the separate thread.
      return kit::io::run("/usr/bin/python3",
                          {"-c", skrzynka, plik.string(), rejestracja, wysylka, zwloka, (dir / "log").string()},
                          std::chrono::seconds(90), true);
    });
    // The script binds to port 0, so the system picks a free one. It writes the number to
    // "port.tmp" and then renames it, so a reader finds either no file or the complete number.
    test::czekaj_na([&] {
      std::ifstream in(plik);
      return static_cast<bool>(in >> port);
    });
  }
  ~skrzynka_pythona() {
    // The name has to be the port file's plus ".stop", which both the serving loop and a delayed
    // answer look for.
    std::ofstream(dir / "port.stop") << "";
    // The server still uses the folder, so it has to end before dir is destroyed.
    wynik.wait();
  }
  // One entry for each request already logged, in order; without a log file the list is empty.
  std::vector<std::string> zapytania() const {
    std::vector<std::string> w;
    std::ifstream in(dir / "log");
    for (std::string l; std::getline(in, l);) w.push_back(l);
    return w;
  }
};

// Gives each test a fresh county copy, an options store in memory and recorders for what the
// dialog says, asks and transfers. A test sets the options and the prepared answers first, then
// builds the dialog from uslugi().
class PnarDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests need not check db
    // themselves.
    ASSERT_TRUE(m.db);
    fs::create_directories(m_user);
    m_opcje.v[{projekt, "EPSG"}] = int64_t{2178};
    m_opcje.v[{projekt, "teryt"}] = std::string("0201");
  }
  uslugi_pnar uslugi() {
    uslugi_pnar u;
    u.projekt = m.db.get();
    u.mapa = m.mapa.get();
    u.opcje = &m_opcje;
    // The open store is p.kk5; the name Obiekt is what is expected in the box's requests and in
    // the proposed file name.
    u.plik_projektu = m.dir / "Obiekt.kk5";
    u.dir_user = m_user;
    u.zaznaczone_punkty = [] { return std::set<int64_t>{}; };
    u.r.informacja = [this](const QString& t) { m_komunikaty.push_back(t); };
    u.r.toast = [this](const QString& t) { m_toasty.push_back(t); };
    // Keeps the name the dialog proposes and answers with the path the test has prepared; an empty
    // path plays a cancelled save dialog.
    u.plik_zapisu = [this](const QString& nazwa) {
      m_zapytany_plik = nazwa;
      return m_plik_zapisu;
    };
    u.transfer = [this](const fs::path& p) { m_transfer = p; };
    return u;
  }
  void adres(int port) { m_opcje.v[{serwer, "pnar_wymiana"}] = "http://127.0.0.1:" + std::to_string(port) + "/box"; }
  // Looks in the project's folder and in the user folder inside it, without going deeper, so a
  // file that escaped from the user folder to its parent is found too.
  std::vector<fs::path> pliki_pnar() const {
    std::vector<fs::path> w;
    for (const auto& e : fs::directory_iterator(m.dir.path()))
      if (e.path().extension() == ".pnar") w.push_back(e.path());
    for (const auto& e : fs::directory_iterator(m_user))
      if (e.path().extension() == ".pnar") w.push_back(e.path());
    return w;
  }

  // Declared first because m_user is built from its folder.
  test::mapa_powiatu m;
  fs::path m_user = m.dir / "user";
  test::magazyn_testowy m_opcje;
  std::vector<QString> m_komunikaty, m_toasty;
  QString m_zapytany_plik, m_plik_zapisu;
  // Optional, so that "nothing was transferred" can be told from any path.
  std::optional<fs::path> m_transfer;
};

TEST_F(PnarDlg, TheBoxesAnswersAsTheSurveyorIsToldTheFileKeptInsideTheUserFolder) {
  // a file beside the per-user folder that an answer "../x" must not reach
  std::ofstream(m.dir / "x.pnar") << "someone else's";
  // Each row pairs the box's two answers with the requests, messages and files expected. In the
  // first, " ../x " is trimmed and goes back to the box as "../x", while the local file and the
  // upload are x.pnar; the x.pnar left at the end is the one written above.
  const struct {
    const char* nazwa;
    std::string rejestracja, wysylka, zwloka;
    bool bez_skrzynki;
    std::vector<std::string> zapytania;  // the upload's byte count as "*"
    std::vector<QString> komunikaty, toasty;
    std::vector<std::string> pliki;  // .pnar files left, relative to the project's folder
  } przypadki[] = {
      {"the answer ../x: the file x.pnar of the user folder, sent by its bare name, then removed",
       " ../x ", "1 przyjęty", "0", false,
       {"box2.php|AB12|Obiekt", "box_upload.php|x.pnar|*", "box3.php|AB12|../x"},
       {}, {msg_pnar_wyslany}, {"x.pnar"}},
      {"a refusal: no file, nothing uploaded", "0 brak konta", "1", "0", false,
       {"box2.php|AB12|Obiekt"}, {msg_pnar_odmowa}, {}, {"x.pnar"}},
      {"an empty name: nothing more", "   ", "1", "0", false, {"box2.php|AB12|Obiekt"}, {}, {}, {"x.pnar"}},
      {"the upload refused: the file stays in the user folder", "plik7", "blad", "0", false,
       {"box2.php|AB12|Obiekt", "box_upload.php|plik7.pnar|*"}, {}, {msg_pnar_blad_wysylania},
       {"user/plik7.pnar", "x.pnar"}},
      {"a box too slow to answer", "plik8", "1", "1", false, {}, {msg_pnar_komunikacja}, {}, {"x.pnar"}},
      {"no box at all", "", "", "0", true, {}, {msg_pnar_komunikacja}, {}, {"x.pnar"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    m_komunikaty.clear();
    m_toasty.clear();
    // A refused upload leaves its file in the user folder, and without this it would show up in
    // the next row's list. The x.pnar beside that folder is kept for the whole test.
    for (const auto& f : pliki_pnar())
      if (f.parent_path() == m_user) fs::remove(f);
    // Made anew for each row; leaving the loop body stops the server, also one that is still
    // holding back its answer.
    std::optional<skrzynka_pythona> box;
    if (!p.bez_skrzynki) {
      box.emplace(p.rejestracja, p.wysylka, p.zwloka);
      ASSERT_NE(box->port, 0);
      adres(box->port);
    } else {
      adres(9);  // discard: nothing listens
    }
    auto u = uslugi();
    // Ample for a box that answers at once; the slow one does not answer while the window waits.
    u.czas_skrzynki = std::chrono::seconds(5);
    Tpnar_dlg d(u);
    // The expected requests carry AB12: the identifier is taken from the brackets and put in upper
    // case.
    d.urzadzenia->cx_id->setEditText("Tablet [ab12]");
    d.rb_1->setChecked(true);
    d.eksportuj();
    // Checked after every outcome, since a map left locked by a failed export would stay so for
    // the rest of the session.
    EXPECT_FALSE(m.mapa->widgety().GIS->locked());
    EXPECT_EQ(m_komunikaty, p.komunikaty);
    EXPECT_EQ(m_toasty, p.toasty);
    if (box) {
      // Read while the box is still running. The script logs a delayed request only after it is
      // let go, so the slow row expects no requests at all.
      auto z = box->zapytania();
      for (auto& s : z)
        if (s.starts_with("box_upload.php|")) {
          // The size depends on the map's content, so only a lower bound is checked and the number
          // becomes "*": "box_upload.php|x.pnar|" plus the count turns into
          // "box_upload.php|x.pnar|*".
          EXPECT_GT(std::stoll(s.substr(s.rfind('|') + 1)), 4096) << "the whole file";
          s = s.substr(0, s.rfind('|') + 1) + "*";
        }
      EXPECT_EQ(z, p.zapytania);
    }
    std::vector<std::string> pliki;
    for (const auto& f : pliki_pnar()) pliki.push_back(fs::relative(f, m.dir.path()).string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(pliki.begin(), pliki.end());
    EXPECT_EQ(pliki, p.pliki);
  }
  // The file lists only show that x.pnar exists; its content shows that no row wrote over it.
  std::ifstream in(m.dir / "x.pnar");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(PnarDlg, SavedFilesTheSystemCheckedAndTheChoicesComingBack) {
  // The current device is also the second remembered one, so the box must list two entries, not
  // three.
  m_opcje.v[{serwer, "pnar_id"}] = std::string("Tablet [AB12]");
  m_opcje.v[{serwer, "pnar_id1"}] = std::string("Telefon [X1]");
  m_opcje.v[{serwer, "pnar_id2"}] = std::string("Tablet [AB12]");
  // Type 3 is expected to check rb_3 and point choice 2 to check rb_p_zaz.
  m_opcje.v[{serwer, "pnar_typ"}] = int64_t{3};
  m_opcje.v[{serwer, "pnar_pkt"}] = int64_t{2};
  {
    Tpnar_dlg d(uslugi());
    EXPECT_EQ(d.urzadzenia->cx_id->count(), 2);
    EXPECT_EQ(d.urzadzenia->cx_id->currentText(), "Tablet [AB12]");
    EXPECT_TRUE(d.rb_3->isChecked());
    EXPECT_TRUE(d.rb_p_zaz->isChecked());
    EXPECT_EQ(d.ed_proj->text(), "Obiekt");
    // saved only: the name proposed, the file where the surveyor put it
    m_plik_zapisu = QString::fromStdString((m.dir / "Mapa.pnar").string());
    d.BitBtn1->click();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(m_zapytany_plik, "Obiekt.pnar");
    EXPECT_TRUE(fs::exists(m.dir / "Mapa.pnar"));
    EXPECT_TRUE(m_komunikaty.empty());
    EXPECT_EQ(m_toasty, std::vector<QString>{"Zapisano plik " + QString::fromStdString((m.dir / "Mapa.pnar").string()) + "."})
        << "the surveyor is told the file is written";
  }
  EXPECT_EQ(m_opcje.czytaj_int(serwer, "pnar_typ", 0), 3);
  // The default "?" tells an entry stored empty from one that was never written.
  EXPECT_EQ(m_opcje.czytaj_str(serwer, "pnar_id3", "?"), "");
  {
    SCOPED_TRACE("saved and sent over Wi-Fi");
    Tpnar_dlg d(uslugi());
    d.rb_2->setChecked(true);
    d.rb_p_all->setChecked(true);
    m_plik_zapisu = QString::fromStdString((m.dir / "Wifi.pnar").string());
    // Toasts gather over the whole test, so the first dialog's has to go before the list is
    // compared.
    m_toasty.clear();
    d.BitBtn1->click();
    EXPECT_EQ(m_transfer, m.dir / "Wifi.pnar");
    EXPECT_EQ(m_toasty, std::vector<QString>{"Zapisano plik " + QString::fromStdString((m.dir / "Wifi.pnar").string()) + "."});
  }
  // The stored numbers follow the buttons chosen in the block above: rb_2 gives 2 and rb_p_all
  // gives 1.
  EXPECT_EQ(m_opcje.czytaj_int(serwer, "pnar_typ", 0), 2);
  EXPECT_EQ(m_opcje.czytaj_int(serwer, "pnar_pkt", 0), 1);
  {
    SCOPED_TRACE("cancelled save dialog: nothing");
    // This dialog comes up with the stored type 2, so a save that went ahead would also fill
    // m_transfer; the cleared path has to stop it before that.
    Tpnar_dlg d(uslugi());
    m_plik_zapisu.clear();
    m_transfer.reset();
    d.BitBtn1->click();
    EXPECT_FALSE(m_transfer);
  }
  {
    SCOPED_TRACE("a file that cannot be written: told, the map given back");
    m_komunikaty.clear();
    Tpnar_dlg d(uslugi());
    d.rb_3->setChecked(true);
    // The folder "brak" does not exist, so the file cannot be created there.
    m_plik_zapisu = QString::fromStdString((m.dir / "brak" / "Mapa.pnar").string());
    d.BitBtn1->click();
    ASSERT_EQ(m_komunikaty.size(), 1u);
    EXPECT_TRUE(m_komunikaty[0].startsWith("Nie mogę zapisać pliku ")) << m_komunikaty[0].toStdString();
    EXPECT_FALSE(m.mapa->widgety().GIS->locked());
  }
  for (const auto& epsg : {kit::value{int64_t{0}}, kit::value{int64_t{4326}}}) {
    SCOPED_TRACE("no system the file can be made from");
    // Replaces the system set in SetUp before the dialog is built. Both 0 and 4326 must end in the
    // same message, with no file and the map unlocked.
    m_opcje.v[{projekt, "EPSG"}] = epsg;
    m_komunikaty.clear();
    Tpnar_dlg d(uslugi());
    d.rb_3->setChecked(true);
    m_plik_zapisu = QString::fromStdString((m.dir / "Bez.pnar").string());
    d.BitBtn1->click();
    EXPECT_EQ(m_komunikaty, std::vector<QString>{msg_pnar_uklad});
    EXPECT_FALSE(fs::exists(m.dir / "Bez.pnar"));
    EXPECT_FALSE(m.mapa->widgety().GIS->locked());
  }
  {
    SCOPED_TRACE("the box without a device");
    m_komunikaty.clear();
    // The project's system is still 4326 from the loop above, yet only the missing device is told,
    // so that check comes first. No box is needed, because the export ends before any request.
    Tpnar_dlg d(uslugi());
    d.rb_1->setChecked(true);
    d.urzadzenia->cx_id->setEditText("");
    d.eksportuj();
    EXPECT_EQ(m_komunikaty, std::vector<QString>{msg_pnar_bez_id});
  }
}

TEST(PnarInfoDlg, TheFiveLinesAndOneButton) {
  Tpnar_info_dlg d;
  auto* memo = d.findChild<QPlainTextEdit*>();
  ASSERT_TRUE(memo);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Splitting counts the lines of text themselves, whatever the size of the window.
  EXPECT_EQ(memo->toPlainText().split('\n').size(), 5);
  EXPECT_EQ(d.findChildren<QPushButton*>().size(), 1);
}

}  // namespace
}  // namespace dira
