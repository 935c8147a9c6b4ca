// The map as GeoTIFF: the raster's size by whole inches of paper at 1:500, and the county's
// parcels read back as gdalinfo shows them (extent, pixel size, CRS, LZW), without the
// selection and the diagonal crosses, both of which are back on the map afterwards.

#include "exchange/eksport_tiff.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include "exchange/projekt_powiatu.h"
#include "exchange/warstwy_eksport.h"
#include "kit/gis/export.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_sceny.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace gis = kit::gis;

TEST(EksportTiff, RasterSizeInWholeInchesOfPaperAt500) {
  const struct {
    double szer, wys;
    int dpi;
    int w, h;
  } przypadki[] = {
      {254, 127, 300, 6000, 3000},  // 20 and 10 inches of paper
      {19.05, 31.75, 100, 200, 200},  // 1.5 and 2.5 inches: halves to the even neighbour
      {6.35, 3, 300, 300, 300},     // narrower than half an inch: still one inch, not 0
      {1000, 12.7, 96, 7584, 96},
      {1000, 0, 300, 0, 0},         // no height: no raster
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::to_string(p.szer) + " x " + std::to_string(p.wys));
    const auto r = rozmiar_tiff({5000, 6000, 5000 + p.szer, 6000 + p.wys}, p.dpi);
    EXPECT_EQ(r.szerokosc, p.w);
    EXPECT_EQ(r.wysokosc, p.h);
  }
}

struct raster {
  int w = 0, h = 0, pasma = 0;
  double gt[6] = {};
  std::string kompresja, wkt;
  std::vector<uint8_t> r, g, b;
  int ile(uint8_t R, uint8_t G, uint8_t B) const {
    int n = 0;
    for (size_t i = 0; i < r.size(); ++i) n += r[i] == R && g[i] == G && b[i] == B;
    return n;
  }
};

raster czytaj(const std::filesystem::path& plik) {
  GDALAllRegister();
  raster x;
  std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(GDALOpen(plik.c_str(), GA_ReadOnly)));
  if (!ds) return x;
  x.w = ds->GetRasterXSize();
  x.h = ds->GetRasterYSize();
  x.pasma = ds->GetRasterCount();
  ds->GetGeoTransform(x.gt);
  if (const char* c = ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE")) x.kompresja = c;
  if (auto* srs = ds->GetSpatialRef(); srs && srs->GetAuthorityCode(nullptr)) x.wkt = srs->GetAuthorityCode(nullptr);
  for (auto [pasmo, v] : {std::pair{1, &x.r}, {2, &x.g}, {3, &x.b}}) {
    v->resize(static_cast<size_t>(x.w) * x.h);
    if (pasmo <= x.pasma &&
        ds->GetRasterBand(pasmo)->RasterIO(GF_Read, 0, 0, x.w, x.h, v->data(), x.w, x.h, GDT_Byte, 0, 0) != CE_None)
      v->clear();
  }
  return x;
}

TEST(EksportTiff, TheCountyMapWithItsGeoreferenceWithoutSelectionAndCrosses) {
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  gis::map mapa;
  mapa.set_cs(gis::coord_system::by_epsg(2178));
  auto* dzialki = static_cast<gis::vector_layer*>(mapa.add(warstwa_z_projektu(*db, "EGB_DzialkaEwidencyjna", 2178)));
  ASSERT_GT(dzialki->count(), 0u);
  dzialki->params().at(0).area.color.set_text("ARGB:FFFFFFFF");
  // A layer of points drawn as big blue diagonal crosses.
  auto punkty = std::make_unique<gis::vector_layer>();
  punkty->name = "punkty";
  auto& m = punkty->params().at(0).marker;
  m.style.set_text("STOCK:DIAGCROSS");
  m.size.set_text("SIZE:600 twips");
  m.color.set_text("ARGB:FF0000FF");
  m.outline_color.set_text("ARGB:FF0000FF");
  const gis::extent zakres = dzialki->bounds();
  gis::shape p(gis::shape_type::point);
  p.add_part();
  p.add_point(zakres.centre());
  punkty->add_shape(p, false);
  auto* krzyzyki = static_cast<gis::vector_layer*>(mapa.add(std::move(punkty)));
  int64_t uid = 0;
  dzialki->for_each([&](const gis::shape& s) {
    if (!uid) uid = s.uid();
  });
  dzialki->get_shape(uid)->set_selected(true);
  mapa.selection.color = QColor(255, 0, 0);
  mapa.selection.outline_only = false;
  {
    // The map as drawn shows both: the selection in red, the cross in blue.
    const auto img = gis::render_image(mapa, {zakres, 600, 0, 96});
    ASSERT_TRUE(img);
    bool czerwony = false, niebieski = false;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x) {
        const QRgb c = img->pixel(x, y);
        czerwony = czerwony || (qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0);
        niebieski = niebieski || (qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 255);
      }
    ASSERT_TRUE(czerwony && niebieski);
  }

  test::temp_dir dir;
  const int dpi = 50;
  usluga_sceny usluga(&mapa);
  const auto w = eksportuj_tiff(usluga, dir / "mapa.tif", zakres, dpi);
  ASSERT_TRUE(w.ok());
  const auto r = czytaj(dir / "mapa.tif");
  const auto rozmiar = rozmiar_tiff(zakres, dpi);
  EXPECT_EQ(r.w, w.szerokosc);
  EXPECT_EQ(r.h, w.wysokosc);
  EXPECT_EQ(std::min(r.w, r.h), std::min(rozmiar.szerokosc, rozmiar.wysokosc)) << "the smaller size kept";
  EXPECT_EQ(r.pasma, 3);
  EXPECT_EQ(r.kompresja, "LZW");
  EXPECT_EQ(r.wkt, "2178");
  // The asked extent, to a pixel, and square pixels.
  const double px = r.gt[1];
  EXPECT_NEAR(-r.gt[5], px, px * 1e-6);
  EXPECT_NEAR(r.gt[0], zakres.xmin, px);
  EXPECT_NEAR(r.gt[3], zakres.ymax, px);
  EXPECT_NEAR(r.gt[0] + r.w * px, zakres.xmax, px);
  EXPECT_NEAR(r.gt[3] - r.h * px, zakres.ymin, px);
  EXPECT_EQ(r.ile(255, 0, 0), 0) << "no selection in the raster";
  EXPECT_EQ(r.ile(0, 0, 255), 0) << "no diagonal crosses in the raster";
  EXPECT_GT(r.ile(0, 0, 0), 0) << "the parcels' outlines";
  // Both are back on the map.
  EXPECT_TRUE(dzialki->get_shape(uid)->selected());
  EXPECT_EQ(krzyzyki->params().at(0).marker.size.text(), "SIZE:600 twips");

  EXPECT_EQ(eksportuj_tiff(usluga, dir / "nic.tif", {10, 10, 10, 10}, dpi).blad, blad_tiff::pusty_zakres);
  EXPECT_EQ(eksportuj_tiff(usluga, dir / "brak" / "x.tif", zakres, dpi).blad, blad_tiff::zapis);
  // Stopped after its first block: no file, and the map as it was.
  const auto przerwany = eksportuj_tiff(usluga, dir / "duzy.tif", zakres, 600, [](int64_t, int64_t) { return false; });
  EXPECT_EQ(przerwany.blad, blad_tiff::przerwany);
  EXPECT_FALSE(std::filesystem::exists(dir / "duzy.tif"));
  EXPECT_TRUE(dzialki->get_shape(uid)->selected());
  EXPECT_EQ(krzyzyki->params().at(0).marker.size.text(), "SIZE:600 twips");
}

}  // namespace
}  // namespace dira
