// Stamps on the account server: a picture measured in points, kept as a JPEG (as `file` reads
// it), a text stamp drawn to its ink and keeping its text; and the answers a server may give
// instead of "stored" (recorded on 127.0.0.1): refused, empty, too late.
#include "documents/stemple.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/net/local_server.h"
#include "kit/text/rich_document.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/czekanie.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"
#include "documents/serwer_kont.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using test::command_output;
using test::quoted;

class StempleSerwera : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(konta.przygotuj());
    srv = konta.srv.get();
    user = konta.user;
  }
  kit::json::doc rekord(int64_t id) {
    const auto r = srv->get("dokument1", {}, "Dokument", id);
    auto d = kit::json::doc::parse(r.body);
    EXPECT_TRUE(d);
    return d ? std::move(*d) : kit::json::doc::object();
  }
  test::serwer_kont konta;
  const fs::path& dir = konta.dir.path();
  kit::db::rest_client* srv = nullptr;
  int64_t user = 0;
};

QImage obraz(int w, int h, int dpi) {
  QImage i(w, h, QImage::Format_ARGB32);
  i.fill(Qt::transparent);
  for (int y = 10; y < h - 10; ++y)
    for (int x = 10; x < w - 10; ++x) i.setPixelColor(x, y, QColor(200, 0, 0));
  if (dpi > 0) {
    i.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    i.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  }
  return i;
}

TEST_F(StempleSerwera, APictureIsMeasuredInPointsAndKeptAsAJpeg) {
  struct przypadek {
    const char* nazwa;
    int w, h, dpi;
    int sze, wys;  ///< by hand: pixels / dpi × 72
  };
  for (const auto& c : {przypadek{"600 x 300 at 300 dpi", 600, 300, 300, 144, 72},
                        przypadek{"600 x 300 at 150 dpi", 600, 300, 150, 288, 144},
                        przypadek{"no resolution: 300 dpi", 600, 300, 0, 144, 72}}) {
    SCOPED_TRACE(c.nazwa);
    // Through a PNG file, as the surveyor adds it.
    const fs::path png = dir / "pieczec.png";
    QImage i = obraz(c.w, c.h, c.dpi);
    ASSERT_TRUE(i.save(QString::fromStdString(png.string()), "PNG"));
    if (c.dpi == 0) {
      // Qt writes a resolution into every PNG: the file loses its pHYs chunk by Python's hand.
      const fs::path skrypt = dir / "bez_phys.py";
      test::write_file(skrypt,
                       "import struct, sys\n"
                       "d = open(sys.argv[1], 'rb').read()\n"
                       "o, i = d[:8], 8\n"
                       "while i < len(d):\n"
                       "    n = struct.unpack('>I', d[i:i + 4])[0]\n"
                       "    if d[i + 4:i + 8] != b'pHYs':\n"
                       "        o += d[i:i + 12 + n]\n"
                       "    i += 12 + n\n"
                       "open(sys.argv[1], 'wb').write(o)\n");
      ASSERT_EQ(std::system(("python3 " + quoted(skrypt) + " " + quoted(png)).c_str()), 0);
      ASSERT_EQ(command_output("python3 -c \"import sys; print(b'pHYs' in open(sys.argv[1],'rb').read())\" " + quoted(png)),
                "False\n");
    }
    const auto id = dodaj_stempel_z_pliku(srv, png, "Pieczęć", user);
    ASSERT_TRUE(id);
    auto r = rekord(*id);
    EXPECT_EQ(r.root().find("Typ")->str(), typ_stempla);
    EXPECT_EQ(r.root().find("NazwaPliku")->str(), "pieczec.jpg");
    EXPECT_EQ(r.root().find("minVer")->as_int(), 0);
    const auto z = rozmiar_z_rekordu(srv, *id);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->sze, c.sze);
    EXPECT_EQ(z->wys, c.wys);
    ASSERT_TRUE(pobierz_obraz_stempla(srv, *id, dir / "pobrany"));
    EXPECT_NE(command_output("file -b " + quoted(dir / "pobrany")).find("JPEG image data"), std::string::npos);
    // The transparent border came white, as on paper.
    const QImage jpg(QString::fromStdString((dir / "pobrany").string()));
    EXPECT_GT(jpg.pixelColor(2, 2).lightness(), 245);
  }
  kit::mem::table ti;
  ASSERT_TRUE(lista_stempli(srv, ti));
  EXPECT_EQ(ti.record_count(), 3);
  EXPECT_EQ(ti.as_text("nazwa"), "Pieczęć");
}

TEST_F(StempleSerwera, ATextStampIsItsInkPlusThreePixelsAndKeepsItsTextWhileItsContentStaysAJpeg) {
  kit::text::rich_document d;
  QTextCursor(&d.body()).insertText("Zatwierdzam");
  const QImage img = obraz_tekstu(d);
  // The same text drawn whole, and cut to its ink by ImageMagick.
  const QImage cala = d.render_text(300);
  ASSERT_TRUE(cala.save(QString::fromStdString((dir / "cala.png").string())));
  const std::string trim = command_output("convert " + quoted(dir / "cala.png") + " -fuzz 0 -trim -format '%w %h' info:");
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(trim.c_str(), "%d %d", &w, &h), 2) << trim;
  EXPECT_EQ(img.width(), w + 3);
  EXPECT_EQ(img.height(), cala.height()) << "the whole height of its line";
  EXPECT_LT(img.height(), 200);
  // An empty text still draws one line.
  kit::text::rich_document pusty;
  EXPECT_GT(obraz_tekstu(pusty).height(), 20);

  const auto id = dodaj_stempel(srv, img, "rtf.jpg", "Zatwierdzam", user, d.save());
  ASSERT_TRUE(id);
  EXPECT_EQ(rekord(*id).root().find("minVer")->as_int(), 1);
  const auto tekst = tekst_stempla(srv, *id);
  ASSERT_TRUE(tekst && *tekst);
  kit::text::rich_document z;
  ASSERT_TRUE(z.load(**tekst));
  EXPECT_EQ(z.body().toPlainText(), "Zatwierdzam");
  // Drawn again with another text: the content is the new picture, still a JPEG.
  QTextCursor c(&z.body());
  c.movePosition(QTextCursor::End);
  c.insertText(" bez uwag");
  const QImage nowy = obraz_tekstu(z);
  ASSERT_TRUE(zmien_stempel_tekstowy(srv, *id, nowy, z.save()));
  ASSERT_TRUE(pobierz_obraz_stempla(srv, *id, dir / "tekst.jpg"));
  EXPECT_NE(command_output("file -b " + quoted(dir / "tekst.jpg")).find("JPEG image data"), std::string::npos);
  EXPECT_EQ(QImage(QString::fromStdString((dir / "tekst.jpg").string())).width(), nowy.width());
  kit::text::rich_document po;
  ASSERT_TRUE(po.load(**tekst_stempla(srv, *id)));
  EXPECT_EQ(po.body().toPlainText(), "Zatwierdzam bez uwag");
  // A picture stamp has no text to edit.
  const auto zwykly = dodaj_stempel(srv, obraz(60, 30, 300), "a.jpg", "Podpis", user);
  ASSERT_TRUE(zwykly);
  EXPECT_FALSE(*tekst_stempla(srv, *zwykly));
  // Renamed, then deleted: gone from the library.
  ASSERT_TRUE(zmien_nazwe_stempla(srv, *zwykly, "Podpis kierownika"));
  EXPECT_EQ(rekord(*zwykly).root().find("Nazwa")->str(), "Podpis kierownika");
  ASSERT_TRUE(usun_stempel(srv, *zwykly));
  kit::mem::table ti;
  ASSERT_TRUE(lista_stempli(srv, ti));
  EXPECT_FALSE(ti.locate("id", {*zwykly}));
}

// A stand-in of the account server on 127.0.0.1: a new record always gets id 41; the picture's
// PUT, its GET and the DELETEs answer as the case says.
struct serwer_nagrany {
  enum class odpowiedz { dobra, odmowa, pusta, pozna };
  odpowiedz put_blob = odpowiedz::dobra, get_blob = odpowiedz::dobra, del_blob = odpowiedz::dobra;
  test::local_server s;
  std::mutex m;
  std::vector<std::string> zapytania;
  std::atomic<bool> odpuszczono{false};
  std::unique_ptr<kit::db::rest_client> klient;

  void start() {
    auto odpowiadaj = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard l(m);
        zapytania.push_back(req.method + " " + req.path);
      }
      const bool blob = req.path.ends_with("/blob");
      const odpowiedz o = !blob                  ? odpowiedz::dobra
                          : req.method == "PUT"  ? put_blob
                          : req.method == "GET"  ? get_blob
                                                 : del_blob;
      if (o == odpowiedz::pozna) test::czekaj_na([this] { return odpuszczono.load(); });
      if (o == odpowiedz::odmowa) {
        res.status = 500;
        res.set_content(R"({"errorCode":500,"errorText":"x"})", "application/json");
        return;
      }
      if (o == odpowiedz::pusta) {
        res.status = 200;
        return;
      }
      if (req.method == "PUT") res.status = blob ? 201 : 200;
      else res.status = 200;
      if (req.method == "PUT" && !blob) res.set_content("41", "application/json");
      if (req.method == "GET" && blob) res.set_content("\xff\xd8\xff\xe0 jpeg", "image/jpeg");
      if (req.method == "GET" && !blob)
        res.set_content(R"({"ID":41,"Nazwa":"a","minVer":0,"Dane":{"wys":10,"sze":20}})", "application/json");
    };
    s.server().Get(R"(/dodi_k5/.*)", odpowiadaj);
    s.server().Put(R"(/dodi_k5/.*)", odpowiadaj);
    s.server().Delete(R"(/dodi_k5/.*)", odpowiadaj);
    s.start();
    kit::db::https_options o{.host = "127.0.0.1", .root = "dodi_k5", .port = s.port(), .tls = false};
    o.connect = o.send = o.receive = std::chrono::seconds(2);
    klient = kit::db::make_https(o);
  }
  std::vector<std::string> wyslane() {
    std::lock_guard l(m);
    return zapytania;
  }
};

TEST(StempleNagrane, AnUploadNotStoredLeavesNoStampAndAPictureNotFetchedOrAStampNotDeletedIsSaid) {
  using o = serwer_nagrany::odpowiedz;
  for (const auto& [nazwa, jak] : {std::pair{"refused", o::odmowa}, {"empty", o::pusta}, {"late", o::pozna}}) {
    SCOPED_TRACE(nazwa);
    test::temp_dir dir;
    serwer_nagrany s;
    s.put_blob = s.get_blob = s.del_blob = jak;
    s.start();
    // The picture not stored: the new record is taken away again.
    const auto id = dodaj_stempel(s.klient.get(), obraz(60, 30, 300), "a.jpg", "A", 3);
    s.odpuszczono = true;
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), blad_stempla::serwer);
    const auto w = s.wyslane();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), "DELETE /dodi_k5/Dokument/41/dokument1");
    // A picture not fetched: no working file.
    s.odpuszczono = false;
    EXPECT_FALSE(pobierz_obraz_stempla(s.klient.get(), 41, dir / "pdf_img.jpg"));
    s.odpuszczono = true;
    EXPECT_FALSE(fs::exists(dir / "pdf_img.jpg"));
    // A picture not deleted: the record stays, and the caller is told.
    s.odpuszczono = false;
    const size_t przed = s.wyslane().size();
    const auto u = usun_stempel(s.klient.get(), 41);
    s.odpuszczono = true;
    // An empty answer to a DELETE is the server's "done"; the others are failures.
    if (jak == o::pusta) {
      EXPECT_TRUE(u) << "an empty 200 to DELETE is success";
    } else {
      EXPECT_FALSE(u);
      EXPECT_EQ(s.wyslane().size(), przed + 1) << "the record is not deleted after its picture was not";
    }
    s.s.stop();
  }
  // The same stand-in answering well: stored, fetched, and the size from its record.
  serwer_nagrany s;
  s.start();
  test::temp_dir dir;
  EXPECT_EQ(dodaj_stempel(s.klient.get(), obraz(60, 30, 300), "a.jpg", "A", 3), 41);
  ASSERT_TRUE(pobierz_obraz_stempla(s.klient.get(), 41, dir / "pdf_img.jpg"));
  EXPECT_EQ(test::read_file(dir / "pdf_img.jpg"), "\xff\xd8\xff\xe0 jpeg");
  EXPECT_EQ(rozmiar_z_rekordu(s.klient.get(), 41), (rozmiar_stempla{20, 10}));
}

}  // namespace
}  // namespace dira
