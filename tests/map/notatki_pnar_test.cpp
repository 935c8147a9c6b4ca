// Field notes of the mobile app: the note box on 127.0.0.1 asked for a device's entries (a
// parameter, no condition), its answers as a table, and an entry written onto the note layers
// where cs2cs puts its WGS-84 points in the project's system - areas closed, texts with their
// line breaks, a photo's label, an unknown system refused and an entry imported once only.
#include "map/notatki_pnar.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <thread>

#include "common/konwersje.h"
#include "common/urzadzenia_pnar.h"
#include "kit/db/http_server.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/net/local_server.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace {

using namespace dira;
using namespace std::chrono_literals;
// Expected in element 0 of a stored X array. Element 1 holds the kind of shape (0 point, 1 area, 2
// line, 5 circle in these tests) and the vertices start at element 2.
constexpr double M = 1e20;

/// (northing, easting) of a WGS-84 point in the system, as cs2cs gives them.
std::pair<double, double> cs2cs(int epsg, double szer, double dl) {
  // Runs the real cs2cs program, so it has to be on the PATH of the machine running the tests. It
  // gives expected positions that do not come from the program's own conversion.
  QProcess p;
  p.start("cs2cs", {"-d", "4", "EPSG:4326", QStringLiteral("EPSG:%1").arg(epsg)});
  // Latitude goes first, as EPSG:4326 orders its axes.
  p.write(QStringLiteral("%1 %2\n").arg(szer, 0, 'f', 8).arg(dl, 0, 'f', 8).toUtf8());
  // The end of input makes cs2cs finish; with the channel left open it would wait for more points
  // until the time-out below.
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000));
  // Splitting on runs of white space copes with both tabs and spaces. The first two fields are
  // used; with fewer, the check fails and the pair of zeros lets the helper return without reading
  // past the list.
  const QStringList w = QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  EXPECT_GE(w.size(), 2);
  // The Polish systems' EPSG order is northing first.
  return w.size() >= 2 ? std::pair{w[0].toDouble(), w[1].toDouble()} : std::pair{0.0, 0.0};
}

TEST(SkrzynkaNotatek, AsksForTheDeviceByParameterAndReadsItsAnswers) {
  // The handler captures these variables by reference, so a case changes the box's reply by
  // assigning them, with the route registered once.
  std::string odpowiedz;
  // The slow box answers once the caller has given up, however long that takes.
  std::atomic<bool> wolna{false}, odpuszczono{false};
  // What the last request carried, kept by the handler for the checks made after the call.
  std::string cialo, typ;
  test::local_server srv;
  srv.server().Post("/box3.php", [&](const httplib::Request& req, httplib::Response& res) {
    cialo = req.body;
    typ = req.get_header_value("Content-Type");
    if (wolna) test::czekaj_na([&] { return odpuszczono.load(); });
    // A marker of this test, not a body: it makes the handler answer with HTTP status 500.
    if (odpowiedz == "<500>") {
      res.status = 500;
      return;
    }
    res.set_content(odpowiedz, "text/plain; charset=utf-8");
  });
  srv.start();

  // An answer is a run of fields parted by "|", three to an entry: project, date, map.
  // "Dom|2026-12-01" has two and is therefore bledna, while a missing separator after the last map
  // is accepted. The answer "!", an HTTP error and a time-out all end as brak_polaczenia.
  const struct {
    const char* nazwa;
    std::string odpowiedz;
    bool wolna;
    stan_skrzynki stan;
    std::vector<std::string> projekty;
  } przypadki[] = {
      {"two entries", "Dom|2026-12-01 10:00|l[52.1,21.0]\r\nt[]|Płot| 2026-12-02 |z[1,2]\r\nt[]|", false, stan_skrzynki::ok,
       {"Dom", "Płot"}},
      {"no separator after the last", "Dom|2026-12-01|l[1,2]", false, stan_skrzynki::ok, {"Dom"}},
      {"empty: no entries", "", false, stan_skrzynki::ok, {}},
      {"failure", "!", false, stan_skrzynki::brak_polaczenia, {}},
      {"fields not in threes", "Dom|2026-12-01", false, stan_skrzynki::bledna, {}},
      {"not UTF-8", "Dom|2026\xff|x|", false, stan_skrzynki::bledna, {}},
      {"HTTP error", "<500>", false, stan_skrzynki::brak_polaczenia, {}},
      {"slower than the time-out", "Dom|2026-12-01|l[1,2]|", true, stan_skrzynki::brak_polaczenia, {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    odpowiedz = p.odpowiedz;
    wolna = p.wolna;
    // Cleared before the call: a true left by the previous case would let the slow handler answer
    // at once, and the time-out would not be tested.
    odpuszczono = false;
    // Ample for the answers that come at once; the slow one only comes after the call, so a
    // call that returns was ended by the time-out.
    const auto o = czytaj_skrzynke(srv.url(""), id_urzadzenia("Stary [O'BRIEN]"), 3s);
    // Lets a waiting handler go on once the call has returned.
    odpuszczono = true;
    EXPECT_EQ(o.stan, p.stan);
    std::vector<std::string> projekty;
    for (const auto& w : o.wpisy) projekty.push_back(w.proj);
    EXPECT_EQ(projekty, p.projekty);
    // Of "Stary [O'BRIEN]" just the part in brackets reaches the request, with its apostrophe
    // encoded as %27.
    EXPECT_EQ(cialo, "cmd=read&id_dev=O%27BRIEN") << "the identifier as a parameter, never a condition";
    EXPECT_EQ(typ, "application/x-www-form-urlencoded");
  }
  odpowiedz = "Dom|2026-12-01 10:00|l[52.1,21.0]\r\nt[]|";
  wolna = false;
  // The address is given with a slash here and without one in the table; both have to reach
  // /box3.php.
  const auto o = czytaj_skrzynke(srv.url("/"), "X1", 2s);
  ASSERT_EQ(o.wpisy.size(), 1u);
  EXPECT_EQ(o.wpisy[0].data, "2026-12-01 10:00");
  // Line breaks inside the map field belong to it and must come through unchanged, since the notes
  // are later split on them.
  EXPECT_EQ(o.wpisy[0].mapa, "l[52.1,21.0]\r\nt[]");
  // Once the server is stopped the same address refuses connections, which is the case checked
  // next.
  srv.stop();
  EXPECT_EQ(czytaj_skrzynke(srv.url(""), "X1", 500ms).stan, stan_skrzynki::brak_polaczenia) << "no box listening";
  EXPECT_EQ(komunikat(stan_skrzynki::brak_polaczenia),
            "Wystąpił problem z połączeniem z serwerem. Sprawdź połączenie z internetem i kliknij przycisk \"Odśwież\"");
}

TEST(NotatkiPnar, NotesOfAnEntry) {
  // A note is a line of points followed by a line with its groups: t text, k colour, i photo
  // number. The input mixes "\r\n", "\r" and "\n" on purpose, as each of them has to end a line.
  const auto n = rozbierz_notatki(
      "l[52.1,21.0,52.2,21.1]\r\nt[Płot]k[-16711936]\r\n"
      "f[52.1,21.0]\rt[]i[7]\r"
      "z[1,2,x,3,4,5]\nt[A^B]k[-16776961]i[abc]\n"
      "[1,2]\r\nt[park[x]k[5]\r\n");
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[0].rodzaj, 'l');
  EXPECT_EQ(n[0].punkty, (std::vector<std::pair<double, double>>{{52.1, 21.0}, {52.2, 21.1}}));
  EXPECT_EQ(n[0].tekst, "Płot");
  // The colour chooses the layer: -16711936 leads to Notatki2, -16776961 to Notatki3 and 5 to
  // Notatki1.
  EXPECT_EQ(warstwa_notatki(n[0].kolor).nazwa, std::string("Notatki2"));
  EXPECT_EQ(n[1].rodzaj, 'f');
  EXPECT_EQ(n[1].foto, 7);
  EXPECT_EQ(n[1].tekst, "");
  // The numbers are paired before they are checked: 1,2 then x,3 then 4,5. The middle pair falls
  // out whole, so the 3 does not slip into the next pair.
  EXPECT_EQ(n[2].punkty, (std::vector<std::pair<double, double>>{{1, 2}, {4, 5}})) << "a pair with no number is passed over";
  // A "^" in the text stands for a line break and becomes "\r\n".
  EXPECT_EQ(n[2].tekst, "A\r\nB");
  // The group i[abc] holds no number and gives 0, so the note is not taken for a photo.
  EXPECT_EQ(n[2].foto, 0);
  EXPECT_EQ(warstwa_notatki(n[2].kolor).nazwa, std::string("Notatki3"));
  EXPECT_EQ(n[3].rodzaj, 'l') << "no letter: a line";
  // The text ends at the first "]", so a stray "[" stays in it and the group after it can still be
  // read.
  EXPECT_EQ(n[3].tekst, "park[x");
  EXPECT_EQ(n[3].kolor, 5) << "the colour group after the text";
  EXPECT_EQ(warstwa_notatki(n[3].kolor).nazwa, std::string("Notatki1"));
  // A note without a colour group still gets a layer, with this colour; the photos of the import
  // test below arrive that way.
  EXPECT_EQ(warstwa_notatki(std::nullopt).kolor, 0x0000FF);
}

// The program's own server as the box, over TLS on 127.0.0.1: what the app leaves is read back
// by device, the identifier never more than a bound value.
TEST(SkrzynkaNotatek, TheProgramsServerKeepsAndGivesEachDevicesEntries) {
  const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";
  test::temp_dir dir;
  // The database lies in the temporary directory, so each run starts with no entries.
  auto baza = kit::db::store::open(dir / "konta.db", model_serwera());
  ASSERT_TRUE(baza);
  kit::db::service_registry uslugi;
  dodaj_uslugi_serwera(uslugi, {});
  kit::db::http_server_options o;
  // Must match the path at the end of adres below, or the requests would miss the server's root.
  o.root = "dodi_k5";
  kit::db::http_server serwer(**baza, uslugi, o);
  // Port 0 asks the system for a free port and start returns the one given, so parallel runs do
  // not collide. The certificate and key make the server speak TLS.
  const int port = serwer.start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
  ASSERT_GT(port, 0);
  // These defaults serve all later requests of the process, so they are kept here and put back
  // after the last call over TLS.
  const auto dawne = kit::net::defaults();
  auto z_ca = dawne;
  // The server's own certificate serves as the CA file, so that the client can verify it.
  z_ca.ca_file = (certs / "test_cert.pem").string();
  kit::net::set_defaults(z_ca);
  const std::string adres = "https://127.0.0.1:" + std::to_string(port) + "/dodi_k5";

  const auto zostaw = [&](const std::vector<std::pair<std::string, std::string>>& pola) {
    // Takes the address and settings of the program's own read request and replaces its body, so a
    // write goes to the same place as a read.
    auto r = zapytanie_skrzynki(adres, "", 5s);
    r.body = kit::net::build_query(pola);
    return kit::net::send(r).body;
  };
  // The box answers a write it has kept with "1" and a refused command with "!".
  EXPECT_EQ(zostaw({{"cmd", "write"}, {"id_dev", "ABC123"}, {"proj", "Dom"}, {"data", "2026-12-01"},
                    {"mapa", "l[52.1,21.0,52.2,21.1]\r\nt[Płot]k[-16711936]\r\n"}}),
            "1");
  EXPECT_EQ(zostaw({{"cmd", "write"}, {"id_dev", "ABC123"}, {"proj", "Płot"}, {"data", "2026-12-02"}, {"mapa", "p[52.1,21.0]\r\nt[]"}}),
            "1");
  // Another device's entry, with an empty map: it is kept, and must not show up among those of
  // ABC123.
  EXPECT_EQ(zostaw({{"cmd", "write"}, {"id_dev", "INNE"}, {"proj", "Obcy"}, {"data", "2026-12-03"}, {"mapa", ""}}), "1");
  // A field that would break the answer's fields, no identifier, another command: the box's failure.
  EXPECT_EQ(zostaw({{"cmd", "write"}, {"id_dev", "ABC123"}, {"proj", "a|b"}}), "!");
  EXPECT_EQ(zostaw({{"cmd", "read"}}), "!");
  EXPECT_EQ(zostaw({{"cmd", "drop"}, {"id_dev", "ABC123"}}), "!");

  const auto o1 = czytaj_skrzynke(adres, "ABC123", 5s);
  ASSERT_EQ(o1.stan, stan_skrzynki::ok);
  // Two of the writes for ABC123 count; the refused "a|b" left nothing behind.
  ASSERT_EQ(o1.wpisy.size(), 2u);
  EXPECT_EQ(o1.wpisy[0].proj, "Dom");
  // The line break that ended the map when it was written is gone when it is read back; those
  // inside stay.
  EXPECT_EQ(o1.wpisy[0].mapa, "l[52.1,21.0,52.2,21.1]\r\nt[Płot]k[-16711936]");
  EXPECT_EQ(o1.wpisy[1].data, "2026-12-02");
  EXPECT_EQ(czytaj_skrzynke(adres, "abc123", 5s).wpisy.size(), 2u) << "the app shows identifiers in upper case; typed in lower they still name the device";
  EXPECT_EQ(czytaj_skrzynke(adres, "INNE", 5s).wpisy.size(), 1u);
  const auto wstrzykniecie = czytaj_skrzynke(adres, "x') or ('1'='1", 5s);
  EXPECT_EQ(wstrzykniecie.stan, stan_skrzynki::ok);
  EXPECT_TRUE(wstrzykniecie.wpisy.empty()) << "a condition in the identifier is only an identifier";
  kit::net::set_defaults(dawne);
  serwer.stop();

  // The program's own client, with no address set: the account server's box, in process too.
  auto klient = kit::db::make_inprocess(dir / "w_procesie.db", model_serwera(), uslugi);
  ASSERT_TRUE(klient);
  ASSERT_EQ(klient->put("box3.php", kit::net::build_query({{"cmd", "write"}, {"id_dev", "ABC123"}, {"proj", "Dom"},
                                                           {"data", "2026-12-04"}, {"mapa", "p[52.1,21.0]"}}))
                .body,
            "1");
  const auto o2 = czytaj_skrzynke_serwera(*klient, "ABC123");
  ASSERT_EQ(o2.stan, stan_skrzynki::ok);
  // The same services run here over a database file of their own, so neither the entries written
  // over TLS nor that of INNE are present, just the one put above.
  ASSERT_EQ(o2.wpisy.size(), 1u);
  EXPECT_EQ(o2.wpisy[0].data, "2026-12-04");
  EXPECT_TRUE(czytaj_skrzynke_serwera(*klient, "INNE").wpisy.empty());
}

// Reads the imported rows back from the project's database, so that the tests check what was
// stored and not just the result returned.
class ImportNotatek : public test::maly_projekt {
 protected:
  // One stored row; x and y are the raw arrays, with their two leading elements still in place.
  struct obiekt {
    std::string typ, etykieta;
    std::vector<double> x, y;
    int64_t kolor, size;
  };
  std::vector<obiekt> obiekty() {
    std::vector<obiekt> out;
    // Ordering by id gives the rows in the order they were written, which the tests rely on when
    // they index them. The pattern takes in every layer whose name begins with Notatki.
    const auto t = m_db->execute_list("select id from Obj where typ like 'Notatki%' order by id");
    for (const auto& r : t->rows) {
      auto o = wiersz("Obj", std::get<int64_t>(r[0]));
      out.push_back({var_txt(o["Typ"]), var_txt(o["Etykieta"]), tablica_obj(o, "X"), tablica_obj(o, "Y"),
                     var_int(o["Kolor"]), var_int(o["Size"])});
    }
    return out;
  }
  // Sets the project's coordinate system, where 0 means none. A failed ASSERT leaves this helper
  // only; the test itself goes on.
  void uklad(int epsg) { ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "EPSG", epsg)); }
};

// Vertex i of an object lies where cs2cs puts (lat, lon), to the centimetre.
#define NA_MIEJSCU(o, i, epsg, szer, dl)                         \
  do {                                                           \
    const auto [n_, e_] = cs2cs(epsg, szer, dl);                 \
    EXPECT_NEAR((o).x.at(2 + (i)), n_, 0.01) << "northing " << i; \
    EXPECT_NEAR((o).y.at(2 + (i)), e_, 0.01) << "easting " << i;  \
  } while (0)

TEST_F(ImportNotatek, TheCasesLandOnTheirLayersWhereCs2csPutsThem) {
  uklad(2178);
  const wpis_skrzynki w{"Dom", "2026-12-01",
                        "l[52.1,21.0,52.2,21.1]\r\nt[Płot]k[-16711936]\r\n"
                        "f[52.1,21.0]\r\nt[]i[7]\r\n"
                        "f[52.15,21.05]\r\nt[Słup]i[8]\r\n"
                        "z[52.12,21.02,52.13,21.03,52.14,21.01,52.12,21.03]\r\nt[A^B]\r\n"};
  const auto r = importuj_notatki(m_k, w);
  ASSERT_EQ(r.stan, stan_importu_notatek::ok) << komunikat(r);
  EXPECT_EQ(r.obiekty, 2) << "the line and the area; a photo's circle is no object";
  // The four texts are "Płot", "FOTO_7", "FOTO_8" with "Słup", and the two-line "A", "B". A
  // photo's label counts although its own text is empty.
  EXPECT_EQ(r.teksty, 4);
  EXPECT_EQ(komunikat(r), "Import zakończony (obiekty: 2; teksty: 4)");
  const auto o = obiekty();
  // Each of the four notes gives two rows, its shape and then its text: 0 and 1 the line, 2 to 5
  // the two photos, 6 and 7 the area.
  ASSERT_EQ(o.size(), 8u);

  // "Płot": a two-vertex line on Notatki2 in green, its text at the first point.
  EXPECT_EQ(o[0].typ, "Notatki2");
  EXPECT_EQ(o[0].kolor, 0x008000);
  EXPECT_EQ(o[0].size, 1);
  // Two leading elements and two vertices.
  ASSERT_EQ(o[0].x.size(), 4u);
  EXPECT_EQ(o[0].x[0], M);
  EXPECT_EQ(o[0].x[1], 2);
  NA_MIEJSCU(o[0], 0, 2178, 52.1, 21.0);
  NA_MIEJSCU(o[0], 1, 2178, 52.2, 21.1);
  EXPECT_EQ(o[1].typ, "Notatki2");
  EXPECT_EQ(o[1].etykieta, "Płot");
  EXPECT_EQ(o[1].size, 50);
  // A text is stored as a point, kind 0.
  EXPECT_EQ(o[1].x[1], 0);
  NA_MIEJSCU(o[1], 0, 2178, 52.1, 21.0);

  // The photo: a circle of radius 0.5 at its point, the label FOTO_7 (with its own text below).
  EXPECT_EQ(o[2].typ, "Notatki1");
  EXPECT_EQ(o[2].kolor, 0x0000FF);
  // Two leading elements, the centre, and then the radius, which fills the place of a vertex in
  // both arrays and is not a coordinate.
  ASSERT_EQ(o[2].x.size(), 4u);
  EXPECT_EQ(o[2].x[1], 5);
  EXPECT_EQ(o[2].x[3], 0.5);
  EXPECT_EQ(o[2].y[3], 0.5);
  NA_MIEJSCU(o[2], 0, 2178, 52.1, 21.0);
  EXPECT_EQ(o[3].etykieta, "FOTO_7");
  EXPECT_EQ(o[5].etykieta, "FOTO_8\r\nSłup");

  // The area: its four points in the order received and the first again, closing the ring.
  EXPECT_EQ(o[6].x[1], 1);
  ASSERT_EQ(o[6].x.size(), 2u + 5u);
  const double pkt[][2] = {{52.12, 21.02}, {52.13, 21.03}, {52.14, 21.01}, {52.12, 21.03}, {52.12, 21.02}};
  for (int i = 0; i < 5; ++i) NA_MIEJSCU(o[6], i, 2178, pkt[i][0], pkt[i][1]);
  // Compared exactly, not to the centimetre: the closing vertex must equal the first to the last
  // bit.
  EXPECT_EQ(o[6].x[2], o[6].x[6]);
  EXPECT_EQ(o[6].y[2], o[6].y[6]);
  // The stored arrays must also read back as a polygon through the program's own conversion.
  const auto ksztalt = obj_to_shp(o[6].x, o[6].y);
  ASSERT_TRUE(ksztalt);
  EXPECT_EQ(ksztalt->type(), kit::gis::shape_type::polygon);
  EXPECT_EQ(o[7].etykieta, "A\r\nB");
}

TEST_F(ImportNotatek, MarkersPointsAndCirclesAroundTheLastPointIn1992) {
  uklad(2180);
  // The k note has two points and its marker is expected around the second; the other three notes
  // have one point each.
  const auto r = importuj_notatki(m_k, {"P", "D", "k[52.0,20.0,52.1,21.0]\r\nt[]\r\nd[52.1,21.0]\r\nt[]\r\n"
                                                   "p[52.1,21.0]\r\nt[]\r\ne[52.1,21.0]\r\nt[]\r\n"});
  ASSERT_EQ(r.stan, stan_importu_notatek::ok) << komunikat(r);
  EXPECT_EQ(r.obiekty, 4);
  EXPECT_EQ(r.teksty, 0);
  const auto o = obiekty();
  // The empty t[] groups write no text rows, so there is one row to a note.
  ASSERT_EQ(o.size(), 4u);
  const auto [x, y] = cs2cs(2180, 52.1, 21.0);
  for (const auto& [i, s] : {std::pair{0, 1.0}, std::pair{1, 3.0}}) {
    SCOPED_TRACE(s);
    // A cross drawn as one line through the point: from the upper left to the point, to the upper
    // right, back through it to the lower left, the point again, the lower right. Its arms reach s
    // north and south and 0.7 s east and west, so s = 3 gives 2.1.
    const std::vector<double> wx{x + s, x, x + s, x - s, x, x - s}, wy{y - 0.7 * s, y, y + 0.7 * s, y - 0.7 * s, y, y + 0.7 * s};
    ASSERT_EQ(o[i].x.size(), 8u);
    EXPECT_EQ(o[i].x[1], 2);
    for (size_t v = 0; v < 6; ++v) {
      EXPECT_NEAR(o[i].x[2 + v], wx[v], 0.01);
      EXPECT_NEAR(o[i].y[2 + v], wy[v], 0.01);
    }
  }
  // A p note is a bare point: two leading elements and one vertex.
  EXPECT_EQ(o[2].x.size(), 3u);
  EXPECT_EQ(o[2].x[1], 0);
  NA_MIEJSCU(o[2], 0, 2180, 52.1, 21.0);
  EXPECT_EQ(o[3].x[1], 5);
  // The circle of an e note has radius 1.1, where a photo's has 0.5.
  EXPECT_EQ(o[3].x[3], 1.1);
  NA_MIEJSCU(o[3], 0, 2180, 52.1, 21.0);
}

TEST_F(ImportNotatek, ASystemNotesCannotGoToIsRefusedAndNothingWritten) {
  const wpis_skrzynki w{"Dom", "2026-12-01", "l[52.1,21.0,52.2,21.1]\r\nt[Płot]\r\n"};
  // No system set (0) and a system the notes cannot be converted to are told apart, because each
  // has its own message.
  const struct {
    int epsg;
    stan_importu_notatek stan;
  } przypadki[] = {
      {0, stan_importu_notatek::brak_ukladu},
      {4326, stan_importu_notatek::nieznany_uklad},
      {3857, stan_importu_notatek::nieznany_uklad},
      {2181, stan_importu_notatek::nieznany_uklad},
      {31467, stan_importu_notatek::nieznany_uklad},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.epsg);
    uklad(p.epsg);
    const auto r = importuj_notatki(m_k, w);
    EXPECT_EQ(r.stan, p.stan);
    // Checked after every refusal, so a row written before the system was examined would show.
    EXPECT_TRUE(obiekty().empty());
  }
  uklad(3857);
  // komunikat gets nothing but the result, so the result has to carry the EPSG code that the
  // message names.
  EXPECT_EQ(komunikat(importuj_notatki(m_k, w)),
            "Notatek nie można przeliczyć na układ mapy EPSG:3857 (obsługiwane: PL-1965, PL-1992, PL-2000). Ustaw "
            "układ odwzorowania mapy (menu \"Informacje\").");
  uklad(0);
  EXPECT_EQ(komunikat(importuj_notatki(m_k, w)), "Proszę ustawić układ odwzorowania mapy (menu \"Informacje\")!");
  // A context without an open project is refused with a state of its own, before the system
  // matters.
  kontekst bez;
  EXPECT_EQ(importuj_notatki(bez, w).stan, stan_importu_notatek::brak_projektu);
}

TEST_F(ImportNotatek, AnEntryIsImportedOnceUntilItsObjectsAreGone) {
  uklad(2178);
  const wpis_skrzynki w{"Dom", "2026-12-01", "l[52.1,21.0,52.2,21.1]\r\nt[Płot]\r\n"};
  ASSERT_EQ(importuj_notatki(m_k, w).stan, stan_importu_notatek::ok);
  const auto r = importuj_notatki(m_k, w);
  EXPECT_EQ(r.stan, stan_importu_notatek::juz_wczytany);
  EXPECT_EQ(komunikat(r), "Te notatki zostały już wczytane do projektu - nie zostaną dodane drugi raz.");
  // Still the line and its text from the first import.
  EXPECT_EQ(obiekty().size(), 2u);
  // Another export of the device (another date) is another entry.
  EXPECT_EQ(importuj_notatki(m_k, {"Dom", "2026-12-02", w.mapa}).stan, stan_importu_notatek::ok);
  // The same map under another date adds its own two rows, so the map text alone does not make two
  // entries the same.
  EXPECT_EQ(obiekty().size(), 4u);
  // Its objects removed, the entry may come in again.
  ASSERT_TRUE(m_db->execute("delete from Obj where typ like 'Notatki%'"));
  // Deleting the rows is enough to allow the import again, so the refusal must depend on objects
  // still being there and not on a lasting mark.
  EXPECT_EQ(importuj_notatki(m_k, w).stan, stan_importu_notatek::ok);
  EXPECT_EQ(obiekty().size(), 2u);
}

}  // namespace
