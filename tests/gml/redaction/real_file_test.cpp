// The redaction of a real county file (EGiB, GESUT and BDOT500 of the 2015 schemas) and a picture
// of the result. The file is put into the project by a small reader of its own: features with
// their first geometry, their leaf elements as attributes, and the codes of their cartographic
// presentations (KR_ObiektKarto "kodKarto" of the object it presents).
//
// The picture goes to the test's temporary folder, and also into DIRA_SCREENSHOT_DIR when that
// variable names a folder (how docs/screenshots/redakcja_mapy.png is made).

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <map>
#include <set>

#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "kit/io/sax.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"
#include "redaction_fixture.h"

namespace dira::test {
namespace {

struct cecha {
  std::string klasa, id, kod;
  std::vector<std::pair<std::string, std::string>> attr;
  wsp x, y;
  std::string przedstawia;  // KR_ObiektKarto: the presented object's id
};

/// The features of a GML file, each with its first geometry.
class czytnik : public kit::io::sax_handler {
 public:
  std::vector<cecha> cechy;

  void start(std::string_view qname, std::span<const kit::io::xml_attr>) override {
    const std::string nazwa(kit::io::local_name(qname));
    if (!m_stos.empty() && m_stos.back() == "featureMember") {
      cechy.push_back({});
      cechy.back().klasa = nazwa;
      m_glebokosc = m_stos.size();
      m_geometria_gotowa = false;
    }
    m_stos.push_back(nazwa);
  }

  void text(std::string_view t) override {
    if (!w_cesze() || m_stos.empty()) return;
    auto& c = cechy.back();
    const std::string& el = m_stos.back();
    const bool kr = c.klasa == "KR_ObiektKarto";
    if (el == "pos" || el == "posList") {
      if (!kr) geometria(c, el == "pos", std::string(t));
      return;
    }
    if (kr) {
      if (el == "kodKarto") c.kod = t;
      if (zawiera("obiektPrzedstawiany") && el == "lokalnyId") m_lokalny = t;
      if (zawiera("obiektPrzedstawiany") && el == "przestrzenNazw") c.przedstawia = std::string(t) + "_" + m_lokalny;
      return;
    }
    if (el == "lokalnyId" && m_lokalny.empty()) m_lokalny = t;
    if (el == "przestrzenNazw" && c.id.empty()) c.id = std::string(t) + "_" + m_lokalny;
    c.attr.push_back({el, std::string(t)});
  }

  void end(std::string_view) override {
    m_stos.pop_back();
    if (m_stos.size() < m_glebokosc) return;
    if (m_stos.size() == m_glebokosc) {
      m_glebokosc = 0;
      m_lokalny.clear();
      return;
    }
    if (w_cesze() && !cechy.back().x.empty() && (m_stos.back() == "geometria" || m_stos.back() == "geometriaKarto"))
      m_geometria_gotowa = true;
  }

 private:
  bool w_cesze() const { return m_glebokosc > 0 && !cechy.empty(); }
  bool zawiera(std::string_view nazwa) const {
    for (const auto& s : m_stos)
      if (s == nazwa) return true;
    return false;
  }

  void geometria(cecha& c, bool punkt, std::string t) {
    if (m_geometria_gotowa) return;
    const bool ring = zawiera("LinearRing");
    const double rodzaj = punkt ? 0 : ring ? 1 : 2;
    if (c.x.empty()) {
      c.x = {1e20, rodzaj};
      c.y = {1e20, rodzaj};
    } else {
      if (punkt || rodzaj != c.x[1]) return;  // one kind per object
      if (ring) {                             // a further ring is a further part
        c.x.insert(c.x.end(), {1e20, 9});
        c.y.insert(c.y.end(), {1e20, 9});
      }
    }
    while (!t.empty()) {
      const double x = txt_float(wytnij_token(t, ' '));
      if (t.empty()) break;
      const double y = txt_float(wytnij_token(t, ' '));
      // Segments of one curve share their ends.
      if (c.x.size() > 2 && c.x.back() == x && c.y.back() == y) continue;
      c.x.push_back(x);
      c.y.push_back(y);
    }
  }

  std::vector<std::string> m_stos;
  size_t m_glebokosc = 0;
  bool m_geometria_gotowa = false;
  std::string m_lokalny;
};

/// Symbols of the codes this file's boundary points and devices get (a stand-in for the server's).
const char* const symbole_testowe =
    "EGBP04_02\r\nLINESTRING(-0.3 -0.3,0.3 -0.3,0.3 0.3,-0.3 0.3,-0.3 -0.3)\r\nPOLYGON((-0.15 -0.15,0.15 "
    "-0.15,0.15 0.15,-0.15 0.15,-0.15 -0.15))\r\n"
    "EGBP04_03\r\nLINESTRING(0 0.35,0.3 -0.2,-0.3 -0.2,0 0.35)\r\n\r\n"
    "EGBP04_2a\r\nLINESTRING(-0.3 0,0.3 0),LINESTRING(0 -0.3,0 0.3)\r\n\r\n"
    "EGBP04_3a\r\nLINESTRING(-0.3 -0.3,0.3 0.3),LINESTRING(-0.3 0.3,0.3 -0.3)\r\n\r\n"
    "SUPE03\r\nLINESTRING(0 0,0 1.2),LINESTRING(-0.3 0.9,0 1.2,0.3 0.9)\r\n\r\n"
    "SUPE04\r\nLINESTRING(0 0,0 1.2),LINESTRING(-0.3 1.2,0.3 1.2)\r\n\r\n"
    "SUSM05_01\r\n\r\nPOLYGON((-0.4 -0.4,0.4 -0.4,0.4 0.4,-0.4 0.4,-0.4 -0.4))\r\n";

class PrawdziwyPlik : public RedakcjaTest {
 protected:
  /// Rows of the file's features; the number of rows.
  int wczytaj(const std::filesystem::path& plik) {
    czytnik c;
    std::string blad;
    EXPECT_TRUE(kit::io::sax_parse(plik, c, {}, &blad)) << blad;
    std::map<std::string, std::string> kody;
    for (const auto& f : c.cechy)
      if (f.klasa == "KR_ObiektKarto" && !f.przedstawia.empty() && !f.kod.empty()) kody.emplace(f.przedstawia, f.kod);
    auto partia = db().start_batch("Obj", 4096);
    int ile = 0;
    for (const auto& f : c.cechy) {
      if (f.klasa == "KR_ObiektKarto" || f.x.size() < 3) continue;
      auto r = db().new_record("Obj");
      r["Typ"] = f.klasa;
      r["GML_Id"] = f.id;
      r["Visible"] = true;
      if (auto k = kody.find(f.id); k != kody.end()) r["Kod"] = k->second;
      auto attr = kit::json::doc::object();
      for (const auto& [n, v] : f.attr) attr.root().set_text(n, v);
      r["Attr"] = attr.write();
      ustaw_tablice_obj(r, "X", f.x);
      ustaw_tablice_obj(r, "Y", f.y);
      partia.add(r);
      ++ile;
    }
    EXPECT_TRUE(partia.send());
    return ile;
  }

  /// Every row of the project drawn by class: the register in grey, the redaction in colour.
  QImage rysuj(const kit::gis::extent& obszar, QSize rozmiar) {
    kit::gis::map m;
    std::map<std::string, kit::gis::vector_layer*> warstwy;
    auto c = db().fill_prepare("Obj", "1=1 order by id", {}, "id,typ,x,y");
    kit::db::record r;
    while (c.fill_one(r)) {
      const std::string typ = var_txt(r["Typ"]);
      auto& w = warstwy[typ];
      if (!w) {
        auto l = std::make_unique<kit::gis::vector_layer>();
        l->name = QString::fromStdString(typ);
        auto& s = l->params().at(0);
        const bool red = typ.starts_with("RED_");
        const QRgb kolor = red ? (typ.starts_with("RED_EGBP") ? 0xFFD00000 : 0xFF0050D0) : 0xFF909090;
        s.area.color.set_color(red ? kolor : 0xFFF4F4F4);
        s.area.pattern.set_text(red ? "STOCK:SOLID" : "STOCK:TRANSPARENT");
        s.area.outline_color.set_color(kolor);
        s.area.outline_width.set_text(red ? "SIZE:10 twips" : "SIZE:15 twips");
        s.line.color.set_color(kolor);
        s.line.width.set_text(red ? "SIZE:15 twips" : "SIZE:10 twips");
        s.marker.color.set_color(kolor);
        s.marker.outline_color.set_color(kolor);
        s.marker.size.set_text(red ? "SIZE:30 twips" : "SIZE:40 twips");
        s.marker.style.set_text(red ? "STOCK:CIRCLE" : "STOCK:BOX");
        if (red) l->z_order = -1;
        w = static_cast<kit::gis::vector_layer*>(m.add(std::move(l)));
      }
      wczytaj_shp(r, *w, false);
    }
    QImage obraz(rozmiar, QImage::Format_RGB32);
    obraz.fill(Qt::white);
    QPainter p(&obraz);
    p.setRenderHint(QPainter::Antialiasing);
    m.render(p, QRect(QPoint(0, 0), rozmiar), obszar, 96);
    return obraz;
  }
};

TEST_F(PrawdziwyPlik, CountyFileRedactsWithoutErrorAndIsDrawn) {
  const int ile = wczytaj(shared_data("gml/county-2015/poprawiony.gml"));
  ASSERT_GT(ile, 500);
  const auto zrodel = red("typ not like 'RED_%'").size();

  ustawienia_redakcji u;
  u.definicje_symboli = [] { return std::string(symbole_testowe); };
  const auto w = uruchom(u);
  ASSERT_TRUE(w.ok);
  EXPECT_GT(w.dodane, 100);

  // Boundary points get their code from their attributes (a few of this file match no row).
  EXPECT_GT(red("typ='EGB_PunktGraniczny' and kod like 'EGBP04_%'").size(), 150u);
  EXPECT_EQ(red("typ='EGB_Budynek' and ifnull(kod,'')=''").size(), 0u);
  std::set<std::string> klasy;
  for (const auto& r : red()) {
    klasy.insert(r.typ);
    ASSERT_GE(r.x.size(), 3u);
    EXPECT_EQ(r.x.size(), r.y.size());
  }
  EXPECT_TRUE(klasy.contains("RED_EGBP04_02") || klasy.contains("RED_EGBP04_03"));
  EXPECT_TRUE(klasy.contains("RED_SUPE03"));
  // Symbol placement marks what it drew for; a second run adds only the vertex points of codes
  // without a symbol, never anything for a marked source.
  EXPECT_EQ(red("typ not like 'RED_%'").size(), zrodel);
  const auto drugi = uruchom(u);
  EXPECT_TRUE(drugi.ok);
  EXPECT_LT(drugi.dodane, w.dodane);

  // A stretch of the map round the first power-line device, at about 1:250.
  const auto urzadzenie = red("typ='RED_SUPE03'");
  ASSERT_FALSE(urzadzenie.empty());
  const kit::gis::point srodek{urzadzenie[0].y[2], urzadzenie[0].x[2]};
  const kit::gis::extent obszar{srodek.x - 30, srodek.y - 22.5, srodek.x + 30, srodek.y + 22.5};
  const QImage obraz = rysuj(obszar, QSize(1200, 900));
  int kolorowych = 0;
  for (int y = 0; y < obraz.height(); y += 2)
    for (int x = 0; x < obraz.width(); x += 2) {
      const QRgb c = obraz.pixel(x, y);
      if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ++kolorowych;
    }
  EXPECT_GT(kolorowych, 50);  // the redaction shows
  EXPECT_TRUE(obraz.save(QString::fromStdString((m_dir / "redakcja_mapy.png").string())));
  if (const char* folder = std::getenv("DIRA_SCREENSHOT_DIR"); folder && *folder)
    EXPECT_TRUE(obraz.save(QString::fromStdString((std::filesystem::path(folder) / "redakcja_mapy.png").string())));
}

}  // namespace
}  // namespace dira::test
