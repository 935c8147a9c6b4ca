// The main window's map: a project's objects open into the map's layers and go when it
// closes; a real county file imported into a project shows on the map; the shell's imports
// get the map's label rules and redaction. With
// DIRA_SCREENSHOT_MAPA set to a file name the window with the county is saved as a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/tmainfrm.h"
#include "map/ui/atlas_gen_map_dlg.h"
#include "map/ui/narzedzia_rysowania.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map_service/usluga_mapy.h"
#include "reports/ui/trap_frame.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/session.h"
#include "gml/import_gml.h"
#include "gml/konwerter.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "model/geometria_obj.h"
#include "model/kody_sieci.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

constexpr double M = 1e20;

class MapaGlowna : public ::testing::Test {
 protected:
  void SetUp() override {
    stare = {dir_user, dir_prog, dir_common};
    dir_user = dir.path().string() + "/";
    // The shipped style sets and layer order of the source tree stand in for the program folder.
    dir_prog = std::string(DIRA_SOURCE_DIR) + "/data/";
    dir_common = dir_prog;
  }
  void TearDown() override {
    opcje_sesji().wyczysc();
    dir_user = stare[0];
    dir_prog = stare[1];
    dir_common = stare[2];
  }
  konfiguracja_okna konf() const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    return k;
  }
  static void dodaj(kit::db::store& db, const std::string& typ, std::vector<double> x, std::vector<double> y) {
    auto r = db.new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["X"] = kit::db::encode(std::span<const double>(x));
    r["Y"] = kit::db::encode(std::span<const double>(y));
    db.add("Obj", r);
  }
  static size_t ile(std::string_view warstwa, const zasieg_mapy& box) {
    auto* w = warstwy_mapy();
    if (!w) return 0;
    const auto r = w->w_zasiegu(warstwa, box);
    return r ? r->size() : 0;
  }

  test::sesja_testowa sesja;
  dira::test::temp_dir dir;
  std::array<std::string, 3> stare;
};

TEST_F(MapaGlowna, ProjectObjectsOpenIntoLayersAndTheMapEmptiesOnClose) {
  {
    auto s = kit::db::store::open(dir / "maly.kk5", model_projektu());
    ASSERT_TRUE(s.has_value());
    dodaj(**s, "EGB_DzialkaEwidencyjna", {M, 1, 0, 0, 50, 50, 0}, {M, 1, 0, 50, 50, 0, 0});
    dodaj(**s, "EGB_DzialkaEwidencyjna", {M, 1, 0, 0, 50, 50, 0}, {M, 1, 50, 100, 100, 50, 50});
    dodaj(**s, "EGB_Budynek", {M, 1, 10, 10, 20, 20, 10}, {M, 1, 10, 20, 20, 10, 10});
  }
  Tmainfrm okno(konf());
  ASSERT_TRUE(okno.fgis());
  EXPECT_EQ(okno.panel("pnl_map")->widget(), okno.fgis());
  ASSERT_TRUE(okno.db_open(dir / "maly.kk5", false));
  ASSERT_TRUE(warstwy_mapy());
  EXPECT_EQ(ile("EGB_DzialkaEwidencyjna", {0, 0, 100, 50}), 2u);
  EXPECT_EQ(ile("EGB_Budynek", {0, 0, 100, 50}), 1u);
  EXPECT_EQ(ile("EGB_DzialkaEwidencyjna", {60, 0, 70, 10}), 1u);
  // The style set of the project's generation went into the per-user style folder.
  EXPECT_TRUE(std::filesystem::exists(dir / "styl"));

  okno.new_ui();
  EXPECT_EQ(ile("EGB_DzialkaEwidencyjna", {0, 0, 100, 50}), 0u);
  ASSERT_TRUE(okno.db_open(dir / "maly.kk5", false));
  EXPECT_EQ(ile("EGB_Budynek", {0, 0, 100, 50}), 1u);
}

// The map's "Pobierz punkty osnowy" and the layer panel's copy of a web service's layer are the
// county download services' and the layer import's: each registers itself on the window's map.
TEST_F(MapaGlowna, TheSubsystemsRegisterTheirServicesOnTheMainMap) {
  Tmainfrm okno(konf());
  auto* mapa = usluga_mapy_z(okno.fgis());
  ASSERT_TRUE(mapa);
  EXPECT_TRUE(mapa->pobieranie_osnowy());
  EXPECT_TRUE(mapa->kopia_warstwy_uslugi());
  EXPECT_TRUE(mapa->test_wzde_arch());
}

// The reports take the pictures, a parcel's neighbours and "Wstaw na mapę" from the main map's
// service: a report page placed on the map brings the map forward with its picture tool on.
TEST_F(MapaGlowna, TheReportsPlaceAPageOnTheMainMapThroughItsService) {
  { ASSERT_TRUE(kit::db::store::open(dir / "maly.kk5", model_projektu()).has_value()); }
  Tmainfrm okno(konf());
  auto* mapa = dynamic_cast<Tgis_frame*>(okno.fgis());
  auto* rap = okno.ramki().znajdz<Trap_frame>("frap");
  ASSERT_TRUE(mapa && rap);
  ASSERT_TRUE(rap->mapa && rap->dz_sas && rap->blokada_mapy && rap->wstaw_na_mape);
  EXPECT_EQ(rap->mapa(), static_cast<usluga_mapy*>(mapa));
  ASSERT_TRUE(okno.db_open(dir / "maly.kk5", false));
  QImage strona(40, 30, QImage::Format_RGB32);
  strona.fill(Qt::white);
  const auto plik = dir / "strona.png";
  ASSERT_TRUE(strona.save(QString::fromStdString(plik.string())));
  rap->wstaw_na_mape(plik);
  EXPECT_TRUE(mapa->narzedzie().has(Tgis_tool::gtImage));
  EXPECT_EQ(mapa->narzedzia().znajdz<narzedzia_rysowania>()->obraz.size(), strona.size());
}

// The map menu's "Utwórz warstwę z numerami działek" is the main window's command of that caption:
// without a project it says so, with one it opens the parcel-label dialog, also on the map the
// window builds anew.
TEST_F(MapaGlowna, TheMapMenuMakesTheParcelNumberLayerThroughTheMainWindowsCommand) {
  {
    auto s = kit::db::store::open(dir / "maly.kk5", model_projektu());
    ASSERT_TRUE(s.has_value());
    dodaj(**s, "EGB_DzialkaEwidencyjna", {M, 1, 0, 0, 50, 50, 0}, {M, 1, 0, 50, 50, 0, 0});
  }
  Tmainfrm okno(konf());
  auto okno_po = [&](bool projekt) {
    auto* mapa = dynamic_cast<Tgis_frame*>(okno.fgis());
    ASSERT_TRUE(mapa);
    QAction* a = nullptr;
    for (auto* m : mapa->findChildren<QMenu*>())
      for (auto* x : m->actions())
        if (x->objectName() == "mnu_dodi_nr_dz") a = x;
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "Utwórz warstwę z numerami działek");
    QString tytul, tekst;
    QTimer::singleShot(0, [&] {
      if (auto* d = QApplication::activeModalWidget()) {
        tytul = d->windowTitle();
        if (auto* mb = qobject_cast<QMessageBox*>(d)) tekst = mb->text();
        d->close();
      }
    });
    a->trigger();
    QApplication::processEvents();
    if (projekt) {
      EXPECT_EQ(tytul, "Opis działek");
    } else {
      EXPECT_TRUE(tekst.startsWith("Brak projektu")) << tekst.toStdString();
    }
  };
  okno_po(false);
  ASSERT_TRUE(okno.db_open(dir / "maly.kk5", false));
  okno_po(true);
  okno.new_ui();
  ASSERT_TRUE(okno.db_open(dir / "maly.kk5", false));
  okno_po(true);
}

TEST_F(MapaGlowna, ImportLabelsFollowTheLabelRules) {
  auto f = etykiety_importu({});
  etykieta_rekord r{"", 18, 0};
  f("g", "EGB_DzialkaEwidencyjna", "", R"({"IdDzialki":"146501_1.0001.123/4"})", nullptr, r);
  EXPECT_EQ(r.etykieta, "123/4");
  EXPECT_EQ(r.size, 20);
  etykieta_rekord bez{"A", 18, 7};
  f("g", "EGB_PunktGraniczny", "", "{}", nullptr, bez);
  EXPECT_EQ(bez.etykieta, "A");
  EXPECT_EQ(bez.size, 18);
}

// The shell's import of a 2021 utility file: elevation labels get the colour of the network
// that refers to them, read from the import's own objects.
TEST_F(MapaGlowna, ElevationLabelsOfTheShellsImportGetTheirNetworkColour) {
  ustaw_mape_importu_glownej();
  struct sprzatanie {
    ~sprzatanie() { ustaw_mape_importu({}); }
  } s;
  projekt p;
  const auto w = wczytaj_gml_bezposrednio(p, dir.path(), {std::filesystem::path(DIRA_SOURCE_DIR) /
                                                          "tests/data/gml/rzedne_2021.gml"},
                                          {});
  ASSERT_TRUE(w.ok) << w.komunikat;
  auto etykieta = [&](const char* rzedna) {
    const auto v = p.Database()->execute_list(
        "select Etykieta, Kolor from Obj where Typ='Etykieta' and Ref=?", {std::string("PL.PZGiK.1.GESUT_") + rzedna});
    EXPECT_TRUE(v && v->rows.size() == 1u) << rzedna;
    return v && v->rows.size() == 1u ? std::pair{kit::to_text(v->rows[0][0]), std::get<int64_t>(v->rows[0][1])}
                                     : std::pair{std::string(), int64_t{-1}};
  };
  EXPECT_EQ(etykieta("R1"), std::pair(std::string("101.25"), int64_t{kolor_sieci("g")}));  // under a gas pipe
  EXPECT_EQ(etykieta("R2"), std::pair(std::string("99.10"), int64_t{kolor_sieci("w")}));   // a water device
  EXPECT_EQ(etykieta("R3"), std::pair(std::string("98.00"), int64_t{0}));                  // referred to by nothing
  p.new_ui();
}

// The shell's own import path (without the import window it runs on this thread) with the
// map's services the main window registers: the county file gets its redaction, and its copy
// converted to the 2021 schemas also its labels from the label rules.
TEST_F(MapaGlowna, TheShellsImportsGetTheRedactionAndTheLabelRules) {
  ustaw_mape_importu_glownej();
  struct sprzatanie {
    ~sprzatanie() { ustaw_mape_importu({}); }
  } s;
  const auto gml = dira::test::shared_data("gml/county-2015/poprawiony.gml");
  projekt p;
  auto liczba = [&](const std::string& sql) {
    const auto v = p.Database()->execute_list(sql);
    return v && !v->rows.empty() ? std::get<int64_t>(v->rows[0][0]) : int64_t{-1};
  };
  const std::string red = "Typ like 'RED\\_%' escape '\\'";
  auto redakcja = [&] {
    SCOPED_TRACE(kodek(session()).gml2021() ? "2021" : "2015");
    EXPECT_GT(liczba("select count(*) from Obj where " + red), 0);
    EXPECT_GT(liczba("select count(*) from Obj where " + red + " and (Redakcja>0 or Tag>0)"), 0);
    // A drawing hangs on its register object: a point symbol by Tag, any other drawing by
    // Redakcja, on an object whose code its layer names.
    EXPECT_EQ(liczba("select count(*) from Obj r where r." + red + " and r.Tag>0 and not exists (select 1 from Obj o "
                     "where o.ID=r.Tag)"),
              0);
    EXPECT_EQ(liczba("select count(*) from Obj r where r." + red + " and r.Redakcja>0 and not exists (select 1 from "
                     "Obj o where o.ID=r.Redakcja and r.Typ='RED_'||o.Kod)"),
              0);
  };

  const auto w15 = wczytaj_gml_bezposrednio(p, dir.path(), {gml}, {});
  ASSERT_TRUE(w15.ok) << w15.komunikat;
  EXPECT_FALSE(kodek(session()).gml2021());
  redakcja();
  // A 2015 project keeps the labels as the file wrote them.
  EXPECT_EQ(liczba("select count(*) from Obj where Typ='Etykieta'"), 392);

  const auto tabele = tabele_konwersji::zaladuj(dir_prog);
  ASSERT_TRUE(tabele.has_value());
  const auto kopia = dir / "2021" / gml.filename();
  std::filesystem::create_directories(kopia.parent_path());
  ASSERT_EQ(konwertuj({gml, kopia, kopia.parent_path(), 0, false}, *tabele).wynik, wynik_konwersji::skonwertowano);
  const auto w21 = wczytaj_gml_bezposrednio(p, dir.path(), {kopia}, {});
  ASSERT_TRUE(w21.ok) << w21.komunikat;
  EXPECT_TRUE(kodek(session()).gml2021());
  redakcja();
  EXPECT_GT(liczba("select count(*) from Obj where Redakcja=0 and not " + red), 0) << "the handled sources are marked";
  EXPECT_EQ(liczba("select count(*) from Obj where Typ='Etykieta'"), 392);
  // Parcels: the number after the last dot of the parcel id, size 20, black, family "E"; all 27,
  // the one whose lokalnyId is damaged too, now that it keeps the identity its references name.
  EXPECT_EQ(liczba("select count(*) from Obj e join Obj o on o.GML_Id=e.Ref where e.Typ='Etykieta' and "
                   "o.Typ='EGB_DzialkaEwidencyjna'"),
            27);
  EXPECT_EQ(liczba("select count(*) from Obj e join Obj o on o.GML_Id=e.Ref where e.Typ='Etykieta' and "
                   "o.Typ='EGB_DzialkaEwidencyjna' and (e.Size<>20 or e.Kolor<>0 or e.Kod<>'E' or "
                   "e.Etykieta<>replace(jsonget(o.Attr,'idDzialki'),rtrim(jsonget(o.Attr,'idDzialki'),"
                   "replace(jsonget(o.Attr,'idDzialki'),'.','')),''))"),
            0);
  // Power lines: the network letter among their text, their network colour, family "G".
  EXPECT_GT(liczba("select count(*) from Obj e join Obj o on o.GML_Id=e.Ref where e.Typ='Etykieta' and "
                   "o.Typ='GES_PrzewodElektroenergetyczny'"),
            0);
  EXPECT_EQ(liczba("select count(*) from Obj e join Obj o on o.GML_Id=e.Ref where e.Typ='Etykieta' and "
                   "o.Typ='GES_PrzewodElektroenergetyczny' and (e.Kod<>'G' or instr(e.Etykieta,'e')=0 or e.Kolor<>" +
                   std::to_string(0x0000FF) + ")"),
            0);
  p.new_ui();
}

// The shell gives the atlas sheets' generator the map redaction of one overhead line: its
// ticks spaced for the sheet's scale (10 m from each end of a 30 m line at 1:1000), on the sheet
// and tied to the line; an unredacted line of the main map is left for its own run.
TEST_F(MapaGlowna, TheAtlasSheetsOverheadLineIsRedactedAtTheSheetsScale) {
  ustaw_redakcje_jednego_obiektu();
  ASSERT_TRUE(Tatlas_gen_map_dlg::redakcja_linii);
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(s);
  auto& db = **s;
  const auto linia = [&](int64_t dira, double e) {
    auto r = db.new_record("Obj");
    r["Typ"] = std::string("GES_PrzewodElektroenergetyczny_ATLAS");
    r["Kod"] = std::string("SUEPN");
    r["Visible"] = true;
    r["Dira"] = dira;
    r["X"] = kit::db::encode(std::vector<double>{M, 2, 0, 30});
    r["Y"] = kit::db::encode(std::vector<double>{M, 2, e, e});
    return db.add("Obj", r);
  };
  const int64_t na_arkuszu = linia(77, 100), glowna = linia(0, 200);
  ASSERT_TRUE(Tatlas_gen_map_dlg::redakcja_linii(db, {.id = na_arkuszu, .kod = "SUEPN", .skala = 1000, .mapa = 77, .schemat = &kodek_obj::schemat_2021()}));
  const auto t = db.execute_list("select id from Obj where Typ='RED_SUEPN' and Dira=77 and Redakcja=? order by id", {na_arkuszu});
  ASSERT_EQ(t->rows.size(), 2u);
  std::vector<double> polozenia;
  for (const auto& w : t->rows) polozenia.push_back(tablica_obj(*db.retrieve("Obj", var_int(w[0])), "X").at(2));
  EXPECT_EQ(polozenia, (std::vector<double>{10, 20}));
  EXPECT_EQ(var_int(db.execute_list("select count(*) from Obj where Typ like 'RED%' and Dira<>77")->rows[0][0]), 0);
  EXPECT_FALSE(db.one_field_value("Obj", "id", "(id=?) and (Redakcja is not null)", {glowna}));
}

TEST_F(MapaGlowna, ACountyFileImportedIntoAProjectShowsOnTheMap) {
  const auto gml = dira::test::shared_data("gml/county-2015/poprawiony.gml");
  ustawienia_importu u;
  u.katalog_tmp = dir.path();
  u.katalog_tabel = dir_prog;
  mapa_importu_glowna mapa("");
  uslugi_mapy_importu(u, &mapa);
  const auto w = import_gml_do_projektu(gml, dir.path(), "powiat", u);
  ASSERT_TRUE(w.ok) << w.komunikat;

  Tmainfrm okno(konf());
  okno.resize(1280, 860);
  okno.show();
  QApplication::processEvents();
  ASSERT_TRUE(okno.db_open(dir / "powiat.kk5", false));
  auto* db = session().Database;
  ASSERT_TRUE(db);
  const auto typy = db->execute_list("select distinct typ from obj where visible=1 and ifnull(dira,0)=0");
  ASSERT_TRUE(typy);
  ASSERT_FALSE(typy->rows.empty());
  auto* warstwy = warstwy_mapy();
  ASSERT_TRUE(warstwy);
  const zasieg_mapy wszystko{-1e9, -1e9, 1e9, 1e9};
  for (const auto& t : typy->rows) {
    const std::string typ = std::get<std::string>(t[0]);
    SCOPED_TRACE(typ);
    const auto k = warstwy->w_zasiegu(typ.substr(typ.find(':') + 1), wszystko);
    EXPECT_TRUE(k);
  }
  EXPECT_GT(ile("EGB_DzialkaEwidencyjna", wszystko), 0u);
  if (const char* plik = std::getenv("DIRA_SCREENSHOT_MAPA")) {
    // The viewer renders in the background: until it has drawn what was asked of it.
    auto* mapa = dynamic_cast<Tgis_frame*>(okno.fgis());
    ASSERT_TRUE(mapa && mapa->widgety().GIS->wait_for_render(60'000));
    test::zdarzenia_biezace();
    okno.grab().save(plik);
  }
}

}  // namespace
}  // namespace dira
