// The DXF writer, read back by GDAL's DXF reader (what GIS users open our drawings with) and
// checked by ezdxf's audit (the structure CAD programs expect).

#include "kit/io/dxf.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/io/czytelnicy.h"
#include "support/test_support.h"

namespace {

using kit::io::dxf_point;
using kit::io::dxf_style;
using kit::io::dxf_writer;

struct cecha {
  std::string warstwa, typ_linii, tekst, styl, geometria;
  double srodek_x = 0, srodek_y = 0;
};

std::vector<cecha> czytaj_gdal(const std::filesystem::path& plik) {
  GDALAllRegister();
  std::vector<cecha> r;
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(plik.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!ds) return r;
  for (auto* l : ds->GetLayers())
    for (auto& f : *l) {
      cecha c;
      c.warstwa = f->GetFieldAsString("Layer");
      c.typ_linii = f->GetFieldAsString("Linetype");
      c.tekst = f->GetFieldAsString("Text");
      c.styl = f->GetStyleString() ? f->GetStyleString() : "";
      if (auto* g = f->GetGeometryRef()) {
        char* wkt = nullptr;
        g->exportToWkt(&wkt);
        c.geometria = wkt ? wkt : "";
        CPLFree(wkt);
        OGREnvelope e;
        g->getEnvelope(&e);
        c.srodek_x = (e.MinX + e.MaxX) / 2;
        c.srodek_y = (e.MinY + e.MaxY) / 2;
      }
      r.push_back(std::move(c));
    }
  return r;
}

dxf_writer rysunek() {
  dxf_writer w;
  w.add_linetype("L_2X1", "dash 2 gap 1", {2.0, -1.0});
  w.set_layer("Działki");
  w.lwpolyline(std::vector<dxf_point>{{5600000, 5700000}, {5600010, 5700000}, {5600010, 5700010}}, true,
               {.color = 1, .linetype = "L_2X1", .lineweight = 26});
  w.set_layer("Punkty graniczne");
  w.circle({5600000.5, 5700000.25}, 0.05, {.color = 3});
  w.set_layer("Etykiety");
  w.text({5600005, 5700005}, "Łąka żółta", 1.8, 30, 1, 2, {5600005, 5700005}, {.color = 5});
  w.mtext({5600002, 5700002}, "123/4\\Pśródmieście ñ", 1.8, 0, 3, {});
  w.begin_block("SYMBOL_STUDNIA");
  w.circle({0, 0}, 0.5, {.color = 0});
  w.end_block();
  w.set_layer("Studnie");
  w.insert("SYMBOL_STUDNIA", {5600020, 5700020}, 1, 45, {.color = 4});
  return w;
}

TEST(dxf_writer, gdal_reads_layers_line_types_colours_and_polish_texts) {
  dira::test::temp_dir tmp;
  const auto plik = tmp / "mapa.dxf";
  const auto w = rysunek();
  ASSERT_TRUE(w.save(plik));
  EXPECT_EQ(w.entity_count(), 5);

  const auto cechy = czytaj_gdal(plik);
  ASSERT_EQ(cechy.size(), 5u);
  std::map<std::string, cecha> po_warstwie;
  for (const auto& c : cechy) po_warstwie[c.warstwa] = c;
  ASSERT_EQ(po_warstwie.size(), 4u);

  const auto& dz = po_warstwie.at("Działki");
  EXPECT_EQ(dz.typ_linii, "L_2X1");
  EXPECT_NE(dz.styl.find("c:#ff0000"), std::string::npos) << dz.styl;
  EXPECT_NE(dz.styl.find("w:0.25g"), std::string::npos) << "0.26 mm goes down to the standard 0.25: " << dz.styl;
  // A closed polyline comes back closed, with our coordinates to the millimetre.
  EXPECT_NE(dz.geometria.find("5600000 5700000,5600010 5700000,5600010 5700010,5600000 5700000"), std::string::npos)
      << dz.geometria;

  const auto& pkt = po_warstwie.at("Punkty graniczne");
  EXPECT_NE(pkt.styl.find("c:#00ff00"), std::string::npos) << pkt.styl;
  EXPECT_NE(pkt.geometria.find("5600000.55 5700000.25"), std::string::npos) << pkt.geometria;

  cecha et;
  for (const auto& c : cechy)
    if (c.tekst.starts_with("Łąka")) et = c;
  EXPECT_EQ(et.warstwa, "Etykiety");
  EXPECT_EQ(et.tekst, "Łąka żółta");
  EXPECT_NE(et.styl.find("a:30"), std::string::npos) << et.styl;
  EXPECT_NE(et.styl.find("s:1.8g"), std::string::npos) << et.styl;
  EXPECT_NE(et.styl.find("p:5"), std::string::npos) << "middle centre: " << et.styl;

  bool mtext = false;
  for (const auto& c : cechy)
    if (c.tekst.find("śródmieście") != std::string::npos) {
      mtext = true;
      EXPECT_EQ(c.tekst, "123/4\nśródmieście ñ") << "Windows-1250 and a \\U+ escape read back as the same letters";
      EXPECT_NE(c.styl.find("p:9"), std::string::npos) << "attachment 3, top right: " << c.styl;
    }
  EXPECT_TRUE(mtext);

  // The block's circle comes out where the insert puts it, in the insert's colour.
  const auto& st = po_warstwie.at("Studnie");
  EXPECT_NE(st.styl.find("c:#00ffff"), std::string::npos) << st.styl;
  EXPECT_NEAR(st.srodek_x, 5600020, 1e-6);
  EXPECT_NEAR(st.srodek_y, 5700020, 1e-6);
}

TEST(dxf_writer, ezdxf_audit_finds_no_error) {
  if (!dira::test::python_wynik("import ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
  dira::test::temp_dir tmp;
  const auto pusty = tmp / "pusty.dxf";
  const auto pelny = tmp / "pelny.dxf";
  ASSERT_TRUE(dxf_writer().save(pusty));
  ASSERT_TRUE(rysunek().save(pelny));
  const std::string skrypt =
      "import sys, ezdxf\n"
      "for p in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(p)\n"
      "    a = doc.audit()\n"
      "    errs = [str(e.message) for e in a.errors]\n"
      "    print(p, doc.dxfversion, doc.encoding, len(doc.modelspace()), len(errs), errs)\n"
      "    assert doc.dxfversion == 'AC1015' and not errs\n";
  const auto wynik = dira::test::python_wynik(skrypt, {pusty.string(), pelny.string()});
  ASSERT_TRUE(wynik) << "ezdxf refused the drawing";
  EXPECT_NE(wynik->find("cp1250 5 0"), std::string::npos) << *wynik;
}

TEST(dxf_writer, line_weights_go_down_to_the_standard_ones) {
  const std::pair<double, int> przypadki[] = {
      {0, 5}, {4.9, 5}, {13, 13}, {26.46, 25}, {35, 35}, {105, 100}, {211, 211}, {500, 211}};
  for (const auto& [setne, waga] : przypadki) EXPECT_EQ(dxf_writer::standard_lineweight(setne), waga) << setne;
}

TEST(dxf_writer, names_and_texts_in_the_drawings_code_page) {
  EXPECT_EQ(dxf_writer::clean_name("Warstwa|pod:1"), "Warstwa_pod_1");
  EXPECT_EQ(dxf_writer::clean_name(""), "_");
  EXPECT_EQ(dxf_writer::encode("ą"), "\xB9");
  EXPECT_EQ(dxf_writer::encode("a\nb"), "a b") << "a line break would end the group";
  EXPECT_EQ(dxf_writer::encode("€ ∑"), "\x80 \\U+2211");
  EXPECT_EQ(dxf_writer::encode("\xC5"), "\\U+FFFD") << "broken UTF-8";
}

TEST(dxf_writer, a_failed_save_leaves_nothing) {
  dira::test::temp_dir tmp;
  std::string blad;
  EXPECT_FALSE(rysunek().save(tmp / "brak" / "mapa.dxf", &blad));
  EXPECT_FALSE(blad.empty());
  EXPECT_FALSE(std::filesystem::exists(tmp / "brak"));
}

}  // namespace
