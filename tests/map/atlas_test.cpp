// The atlas: frames laid from a template's map windows (names, sizes, fitted scales, numbering,
// the parcels' sheets made once), the sheet table, and what deleting a sheet or an atlas,
// copying a frame's map, changing a sheet's template and storing a sheet's document do to the
// project's rows - on a project file and on a served copy.

#include "model/atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/array_codec.h"
#include "kit/json/iso8601.h"
#include "map/ramki_atlasu.h"
#include "map/zmiany_dzialek.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using dira::tryb_ramek;
using dira::typ_skali;

/// Pictures named and sized as given, each in a band of its own when `pasma`.
kit::report::report_template szablon(const std::vector<std::tuple<const char*, double, double>>& okna,
                                     bool pasma = false) {
  std::string xml = R"(<report format="report" version="1" name="Atlas" description="dodi" units="mm">)";
  xml += R"(<band kind="report-title" name="b0" height="290">)";
  int n = 0;
  for (const auto& [nazwa, sz, wy] : okna) {
    if (pasma && n++ > 0) xml += R"(</band><band kind="report-title" name="b)" + std::to_string(n) + R"(" height="290">)";
    xml += R"(<picture name=")" + std::string(nazwa) + R"(" left="0" top="0" width=")" + std::to_string(sz) +
           R"(" height=")" + std::to_string(wy) + R"("/>)";
  }
  xml += "</band></report>";
  auto t = kit::report::report_template::parse(xml);
  EXPECT_TRUE(t.has_value());
  return t ? std::move(*t) : kit::report::report_template{};
}

TEST(AtlasOkna, WindowNamesGiveTheFrameIndexAndScale) {
  struct przypadek {
    const char* nazwa;
    int indeks, skala;  // -1: no window
  };
  for (const auto& p : std::vector<przypadek>{{"dodi3_1000", 3, 1000},
                                              {"dodi_abc", 0, 500},
                                              {"dodi", 0, 500},
                                              {"dodi_500", 0, 500},
                                              {"dodi_2 000_x", 0, 2000},
                                              {"dodi9_5000", 9, 5000},
                                              {"dodi1", 1, 500},
                                              {"dodi_0", 0, 500},
                                              {"Dodi_500", -1, 0},
                                              {"dodi0_500", -1, 0},
                                              {"dodi10_500", -1, 0},
                                              {"dodix_500", -1, 0},
                                              {"wzde_500", -1, 0}}) {
    const auto o = dira::okno_z_nazwy(QString::fromUtf8(p.nazwa));
    if (p.indeks < 0) {
      EXPECT_FALSE(o) << p.nazwa;
      continue;
    }
    ASSERT_TRUE(o) << p.nazwa;
    EXPECT_EQ(o->indeks, p.indeks) << p.nazwa;
    EXPECT_EQ(o->skala, p.skala) << p.nazwa;
  }
}

TEST(AtlasOkna, ALaterBandsWindowReplacesTheSizeButNotTheScale) {
  const auto t = szablon({{"dodi_500", 100, 50}, {"dodi_2000", 180, 120}, {"dodi1_1000", 60, 40}}, true);
  double s = 0;
  const auto o = dira::szukaj_okna(t, 0, s);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->nazwa, QStringLiteral("dodi_2000"));
  EXPECT_DOUBLE_EQ(o->szer_mm, 180);
  EXPECT_EQ(s, 500);
  double s1 = 750;  // a scale in force stays
  ASSERT_TRUE(dira::szukaj_okna(t, 1, s1));
  EXPECT_EQ(s1, 750);
  double s2 = 0;
  EXPECT_FALSE(dira::szukaj_okna(t, 2, s2));
}

TEST(AtlasOkna, FittedScalesHalvesToEvenAndTheSeries) {
  struct przypadek {
    double wschod, polnoc;  // the extent in metres
    int dowolna, szereg;
  };
  // A window of 180 × 120 mm.
  for (const auto& p : std::vector<przypadek>{{90, 60, 550, 1000},
                                              {10, 10, 500, 500},
                                              {90.9, 0, 556, 1000},   // 505 × 1.1 = 555.5: to 556
                                              {92.7, 0, 566, 1000},   // 515 × 1.1 = 566.5: to 566
                                              {0, 120, 1100, 2000},
                                              {360, 0, 2200, 5000},
                                              {0, 109.0909, 1000, 1000}}) {
    const kit::gis::extent e{1000, 5000, 1000 + p.wschod, 5000 + p.polnoc};
    EXPECT_EQ(dira::skala_dopasowana(e, 180, 120, false), p.dowolna) << p.wschod << " x " << p.polnoc;
    EXPECT_EQ(dira::skala_dopasowana(e, 180, 120, true), p.szereg) << p.wschod << " x " << p.polnoc;
  }
}

class Atlas : public dira::test::maly_projekt {
 protected:
  /// A square parcel of side `bok` with its south-west corner at (easting e, northing n).
  int64_t dzialka(const std::string& idd, double e, double n, double bok = 40, const std::string& dzielona = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    std::string attr = R"({"idDzialki":")" + idd + "\"";
    if (!dzielona.empty()) attr += R"(,"idDzialkiDzielonej":")" + dzielona + "\"";
    r["Attr"] = attr + "}";
    dira::ustaw_tablice_obj(r, "X", {1e20, 1, n, n + bok, n + bok, n, n});
    dira::ustaw_tablice_obj(r, "Y", {1e20, 1, e, e, e + bok, e + bok, e});
    return m_db->add("Obj", r);
  }
  int64_t licz(const std::string& sql, const kit::db::params& p = {}) {
    auto t = m_db->execute_list(sql, p);
    EXPECT_TRUE(t) << sql;
    return t ? dira::var_int(t->rows[0][0]) : -1;
  }
  int64_t ramki(const std::string& atlas = "Gmina") {
    return licz("select count(*) from Obj where Typ=?", {"ATLAS_" + atlas});
  }
  kit::json::doc attr(int64_t id) {
    auto d = kit::json::doc::parse(dira::var_txt(wiersz("Obj", id)["Attr"]));
    return d ? std::move(*d) : kit::json::doc::object();
  }
  dira::zlecenie_ramek zlecenie(tryb_ramek t) {
    dira::zlecenie_ramek z;
    z.tryb = t;
    z.atlas = "Gmina";
    z.id_sz = 7;
    z.teraz = "2026-03-01T14:05:09";
    return z;
  }
  dira::wynik_ramek dla_dzialek(const kit::report::report_template& t, const std::vector<int64_t>& ids,
                                int nr_start = 1, const std::string& przed = "") {
    auto z = zlecenie(tryb_ramek::dzialki);
    z.nr_start = nr_start;
    z.przed_nr = przed;
    for (auto id : ids) z.dzialki.push_back({id, ""});
    return dira::generuj_ramki(m_k, t, z);
  }
  int64_t dok(int typ, int64_t idd) {
    auto d = m_db->new_record("Dok");
    d["Typ"] = int64_t{typ};
    d["Idd"] = idd;
    return m_db->add("Dok", d);
  }
  /// An object of a frame's own map.
  int64_t na_mapie(int64_t ramka, const std::string& typ = "Ramka_ATLAS") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Dira"] = ramka;
    dira::ustaw_tablice_obj(r, "X", {1e20, 0, 1});
    dira::ustaw_tablice_obj(r, "Y", {1e20, 0, 1});
    return m_db->add("Obj", r);
  }

  const kit::report::report_template dwa = szablon({{"dodi_500", 180, 120}, {"dodi1_1000", 60, 40}});
};

TEST_F(Atlas, AFrameIsTheWindowsPaperTimesTheScaleAroundTheCentre) {
  auto z = zlecenie(tryb_ramek::srodek);
  z.srodek = {5000, 6000};
  const auto w = dira::generuj_ramki(m_k, szablon({{"dodi_1000", 180, 270}}), z);
  ASSERT_FALSE(w.blad);
  ASSERT_EQ(w.arkusze, 1);
  const auto r = wiersz("Obj", w.id_mapy);
  // North-east, south-east, south-west, north-west, north-east: 180 m east-west, 270 m north-south.
  EXPECT_EQ(dira::tablica_obj(r, "X"), (std::vector<double>{1e20, 2, 6135, 5865, 5865, 6135, 6135}));
  EXPECT_EQ(dira::tablica_obj(r, "Y"), (std::vector<double>{1e20, 2, 5090, 5090, 4910, 4910, 5090}));
  EXPECT_EQ(dira::var_txt(r["Etykieta"]), "1");
  EXPECT_EQ(dira::var_int(r["Dira"]), 0);
  EXPECT_EQ(dira::var_int(r["Kolor"]), 255);
  const auto a = attr(w.id_mapy);
  EXPECT_EQ(a.write(), R"({"Numer":"1","Skala":1000,"idDzialki":"","__idSzablonu":7,"__oznRamki":"dodi_1000",)"
                       R"("__szRamki":"180.00","__wyRamki":"270.00","__dataMod":"2026-03-01T14:05:09","__Nr":1,)"
                       R"("__ramka":0,"__idMapy":)" + std::to_string(w.id_mapy) + "}");

  // No window "dodi": nothing, and nothing written.
  const auto bez = dira::generuj_ramki(m_k, szablon({{"wzde", 100, 100}}), z);
  EXPECT_TRUE(bez.brak_okna);
  EXPECT_EQ(bez.id_mapy, -1);
  EXPECT_EQ(ramki(), 1);
}

TEST_F(Atlas, FiveParcelsGiveFiveSheetsOfTwoFramesEachAtTheirOwnScales) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(dzialka("D." + std::to_string(i + 1), 1000 + 100 * i, 2000));
  const int64_t bez_ksztaltu = dzialka("D.bez", 0, 0);
  m_db->execute("update Obj set X=null, Y=null where id=?", {bez_ksztaltu});
  ids.insert(ids.begin() + 2, bez_ksztaltu);  // skipped, and it uses no number
  const auto w = dla_dzialek(dwa, ids, 1, " M-");
  ASSERT_FALSE(w.blad);
  EXPECT_EQ(w.arkusze, 5);
  EXPECT_EQ(ramki(), 10);
  const auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(tr.size(), 10u);
  for (size_t i = 0; i < tr.size(); i += 2) {
    const auto& r0 = tr[i];
    const auto& r1 = tr[i + 1];
    const std::string nr = "M-" + std::to_string(i / 2 + 1);
    EXPECT_EQ(r0.nr, nr);
    EXPECT_EQ(r1.nr, nr + "_1");
    EXPECT_EQ(r0.id_mapy, r0.id);  // frame 0's own id is the sheet id, shared by frame 1
    EXPECT_EQ(r1.id_mapy, r0.id);
    // Each parcel's frame 0 at the window's 1:500, whatever the previous parcel's detail window was.
    EXPECT_EQ(r0.skala, 500) << nr;
    EXPECT_EQ(r1.skala, 1000) << nr;
    EXPECT_EQ(r0.idd, r1.idd);
  }
  EXPECT_EQ(tr.back().id_mapy, w.id_mapy);
  // Frame 0 centred on its parcel: 90 × 60 m around (1020, 2020).
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", tr[0].id), "Y"), (std::vector<double>{1e20, 2, 1065, 1065, 975, 975, 1065}));

  // Again for the same parcels: nothing new. Frames added later number on from the highest.
  EXPECT_EQ(dla_dzialek(dwa, ids).ramki, 0);
  EXPECT_EQ(ramki(), 10);
  EXPECT_EQ(dira::nastepny_numer(tr), 6);
  const auto nowa = dla_dzialek(dwa, {dzialka("D.6", 0, 5000)}, dira::nastepny_numer(tr));
  EXPECT_EQ(dira::ramki_atlasu(*m_db, "Gmina").back().nr_mapy, 6);
  EXPECT_EQ(nowa.arkusze, 1);
}

TEST_F(Atlas, ADividedParcelsSheetIsMadeOnceUnderTheParcelItCameFrom) {
  const int64_t d = dzialka("D.12/3", 1000, 2000, 40, "D.12");
  ASSERT_EQ(dla_dzialek(dwa, {d}).ramki, 2);
  EXPECT_EQ(dla_dzialek(dwa, {d}).ramki, 0);
  const auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_EQ(tr[0].idd, "D.12");
}

TEST_F(Atlas, ANewDetailFrameBesideAnExistingFrame0JoinsThatSheet) {
  const int64_t p = dzialka("D.1", 1000, 2000), q = dzialka("D.2", 3000, 2000);
  const auto pierwszy = dla_dzialek(szablon({{"dodi_500", 180, 120}}), {p}, 4);
  ASSERT_EQ(pierwszy.arkusze, 1);
  // Now the template has a detail window too: q gets a new sheet, p only its frame 1.
  const auto w = dla_dzialek(dwa, {q, p}, 5);
  EXPECT_EQ(w.arkusze, 1);
  EXPECT_EQ(w.ramki, 3);
  const auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(tr.size(), 4u);
  const auto& p1 = tr[3];
  EXPECT_EQ(p1.idd, "D.1");
  EXPECT_EQ(p1.ramka, 1);
  EXPECT_EQ(p1.id_mapy, pierwszy.id_mapy);
  EXPECT_EQ(p1.nr_mapy, 4);
  EXPECT_EQ(p1.nr, "4_1");
}

TEST_F(Atlas, FittedToTheParcelOrToItsPointsOnlyFrame0) {
  const int64_t d = dzialka("D.1", 1000, 2000, 90);  // 90 × 90 m: 90 / 0.12 = 750, × 1.1 = 825
  auto z = zlecenie(tryb_ramek::dzialki);
  z.dzialki = {{d, ""}};
  z.skala_typ = typ_skali::do_dzialki;
  dira::generuj_ramki(m_k, dwa, z);
  auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_EQ(tr[0].skala, 825);
  EXPECT_EQ(tr[1].skala, 1000);

  // Three corners of a 90 × 90 m parcel on the points tab (to the centimetre), the fourth not;
  // a point off the corners does not count.
  const int64_t e = dzialka("D.2", 5000, 2000, 90);
  z.dzialki = {{e, ""}};
  z.skala_typ = typ_skali::do_punktow_szereg;
  z.punkty = {{5000.001, 2000}, {5090, 2000.004}, {5000, 2090}, {5050, 2050}};
  dira::generuj_ramki(m_k, dwa, z);
  tr = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(tr.size(), 4u);
  EXPECT_EQ(tr[2].skala, 1000);  // max(90/0.12, 90/0.18) = 750, 825, then the series
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", tr[2].id), "Y")[2], 5045 + 90);  // centre 5045, half 90 m
}

TEST_F(Atlas, TheSheetTableReadsOnlyFramesWithASheetId) {
  const auto w = dla_dzialek(dwa, {dzialka("D.1", 0, 0)});
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("ATLAS_Gmina");
  r["Attr"] = std::string(R"({"Numer":"x"})");
  m_db->add("Obj", r);
  m_db->execute(R"(update Obj set Attr=replace(Attr, '"Skala":1000', '"Skala":"abc"') where Typ='ATLAS_Gmina')");
  kit::mem::table tr;
  dira::zaladuj_tr(tr, *m_db, "Gmina");
  ASSERT_TRUE(tr.active());
  ASSERT_EQ(tr.record_count(), 2);
  tr.first();
  EXPECT_EQ(tr.as_text("nr"), "1");
  EXPECT_EQ(dira::var_int(tr.get("id_mapy")), w.id_mapy);
  tr.next();
  EXPECT_EQ(tr.as_text("nr"), "1_1");
  EXPECT_EQ(tr.as_text("ozn_ramki"), "dodi1_1000");
  EXPECT_DOUBLE_EQ(std::get<double>(tr.get("skala")), 500);  // not a number: 500
  dira::zaladuj_tr(tr, *m_db, "");
  EXPECT_FALSE(tr.active());
}

TEST_F(Atlas, DeletingASheetTakesItsFramesTheirMapsAndAllItsDocuments) {
  const auto t3 = szablon({{"dodi_500", 180, 120}, {"dodi1_1000", 60, 40}, {"dodi2_2000", 60, 40}});
  const auto w = dla_dzialek(t3, {dzialka("D.1", 0, 0), dzialka("D.2", 500, 0)});
  const auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(tr.size(), 6u);
  const int64_t pierwszy = tr[0].id_mapy;
  for (const auto& r : tr) na_mapie(r.id);
  for (int typ : {4, 5, 6, 7}) {
    dok(typ, pierwszy);
    dok(typ, w.id_mapy);
  }
  ASSERT_TRUE(dira::usun_arkusz(*m_db, pierwszy));
  EXPECT_EQ(ramki(), 3);
  EXPECT_EQ(licz("select count(*) from Obj where Dira>0"), 3);
  EXPECT_EQ(licz("select count(*) from Dok where Idd=?", {pierwszy}), 0);  // the extract too
  EXPECT_EQ(licz("select count(*) from Dok where Idd=?", {w.id_mapy}), 4);
}

TEST_F(Atlas, DeletingAnAtlasTakesItsLayerMapsAndDocumentsAndNoOtherAtlas) {
  dla_dzialek(dwa, {dzialka("D.1", 0, 0), dzialka("D.2", 500, 0)});
  auto z = zlecenie(tryb_ramek::srodek);
  z.atlas = "Inny";
  const auto inny = dira::generuj_ramki(m_k, dwa, z);
  for (const auto& r : dira::ramki_atlasu(*m_db, "Gmina")) {
    na_mapie(r.id);
    dok(7, r.id_mapy);
  }
  na_mapie(inny.id_mapy);
  dok(4, inny.id_mapy);
  ASSERT_TRUE(dira::usun_atlas(*m_db, "Gmina"));
  EXPECT_EQ(ramki("Gmina"), 0);
  EXPECT_EQ(ramki("Inny"), 2);
  EXPECT_EQ(licz("select count(*) from Obj where Dira>0"), 1);
  EXPECT_EQ(licz("select count(*) from Dok"), 1);
}

TEST_F(Atlas, CopyingAFramesMapMovesTheTargetWithTheSourcesStamps) {
  dla_dzialek(dwa, {dzialka("D.1", 0, 0), dzialka("D.2", 500, 0)});
  const auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  const int64_t zr = tr[0].id, cel = tr[2].id;
  m_db->execute(R"(update Obj set Attr=replace(Attr, '"__dataMod":"2026-03-01T14:05:09"',
                  '"__dataMod":"2026-03-01T14:05:09","__dataMapy":"2026-03-02T08:00:00","__obrot":"15"') where id=?)",
                {zr});
  m_db->execute(R"(update Obj set Attr=replace(Attr, '"__dataMod":"2026-03-01T14:05:09"',
                  '"__dataMod":"2026-03-05T10:00:00","__dataMapy":"2026-03-04T00:00:00"') where id=?)",
                {cel});
  na_mapie(zr, "Ramka_ATLAS");
  na_mapie(zr, "Etykieta_ATLAS");
  const int64_t stary = na_mapie(cel, "Stara_ATLAS");

  EXPECT_EQ(dira::kopiuj_mape_ramki(*m_db, zr, zr), dira::wynik_kopii::ta_sama);
  EXPECT_FALSE(dira::ma_mape(*m_db, tr[1].id));
  EXPECT_TRUE(dira::ma_mape(*m_db, cel));
  ASSERT_EQ(dira::kopiuj_mape_ramki(*m_db, zr, cel), dira::wynik_kopii::skopiowano);
  EXPECT_FALSE(m_db->retrieve("Obj", stary));
  EXPECT_EQ(licz("select count(*) from Obj where Dira=?", {cel}), 2);
  EXPECT_EQ(licz("select count(*) from Obj where Dira=?", {zr}), 2);
  const auto rz = wiersz("Obj", zr), rc = wiersz("Obj", cel);
  EXPECT_EQ(dira::tablica_obj(rc, "X"), dira::tablica_obj(rz, "X"));
  EXPECT_EQ(dira::tablica_obj(rc, "Y"), dira::tablica_obj(rz, "Y"));
  const auto a = attr(cel);
  EXPECT_EQ(dira::json_txt("__dataMod", &a), "2026-03-01T14:05:09");
  EXPECT_EQ(dira::json_txt("__dataMapy", &a), "2026-03-02T08:00:00");
  EXPECT_EQ(dira::json_txt("__obrot", &a), "15");
  EXPECT_EQ(dira::json_txt("Numer", &a), "2");  // still the target sheet
}

TEST_F(Atlas, ATemplateChangeKeepsTheNumberAndParcelAndTakesTheExtractAlong) {
  dla_dzialek(dwa, {dzialka("D.1", 0, 0), dzialka("D.2", 500, 0)}, 7);
  const auto tr = dira::ramki_atlasu(*m_db, "Gmina");
  const int64_t stary = tr[2].id_mapy;
  for (int typ : {4, 5, 6, 7}) dok(typ, stary);
  na_mapie(tr[2].id);
  na_mapie(tr[3].id);
  const auto a = dira::arkusz(*m_db, stary);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->atlas, "Gmina");
  EXPECT_EQ(a->nr, 8);
  EXPECT_EQ(a->idd, "D.2");
  EXPECT_DOUBLE_EQ(a->xc, 520);
  EXPECT_DOUBLE_EQ(a->yc, 20);
  EXPECT_FALSE(dira::arkusz(*m_db, tr[3].id));  // a detail frame is no sheet

  auto z = zlecenie(tryb_ramek::zmiana_szablonu);
  z.nr_start = a->nr;
  z.kolor = a->kolor;
  z.srodek = {a->xc, a->yc};
  const auto nowy = dira::generuj_ramki(m_k, szablon({{"dodi_1000", 100, 100}, {"dodi1_2000", 50, 50}, {"dodi2", 20, 20}}), z);
  ASSERT_EQ(nowy.ramki, 3);
  ASSERT_TRUE(dira::przenies_arkusz(*m_db, *a, stary, nowy.id_mapy));
  const auto po = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(po.size(), 5u);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(po[i].id_mapy, nowy.id_mapy);
    EXPECT_EQ(po[i].nr_mapy, 8);
    EXPECT_EQ(po[i].idd, "D.2");
  }
  EXPECT_EQ(po[2].skala, 1000);
  EXPECT_EQ(po[3].skala, 2000);
  EXPECT_EQ(po[4].skala, 500);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", po[2].id)["Etykieta"]), "8");
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", po[2].id), "Y")[2], 570);  // at the old centre
  EXPECT_EQ(licz("select count(*) from Obj where Dira>0"), 0);
  EXPECT_EQ(licz("select count(*) from Dok where Idd=?", {stary}), 0);
  EXPECT_EQ(licz("select count(*) from Dok where Idd=? and Typ=7", {nowy.id_mapy}), 1);
}

TEST_F(Atlas, ASheetsDocumentIsOneRowUpdatedInPlace) {
  const int64_t id = dira::zapisz_dokument_arkusza(*m_db, 41, dira::dokument_arkusza::wypis, "abc", "D.1", "D.1", false);
  ASSERT_GT(id, 0);
  EXPECT_EQ(dira::zapisz_dokument_arkusza(*m_db, 41, dira::dokument_arkusza::wypis, "defgh", "D.1", "", true), id);
  EXPECT_GT(dira::zapisz_dokument_arkusza(*m_db, 41, dira::dokument_arkusza::wzde, "x", "", "", false), id);
  EXPECT_EQ(licz("select count(*) from Dok"), 2);
  const auto r = wiersz("Dok", id);
  EXPECT_EQ(dira::var_int(r["Typ"]), 7);
  EXPECT_EQ(dira::var_int(r["Rozmiar"]), 5);
  EXPECT_EQ(dira::var_int(r["Dir"]), 1);
  EXPECT_EQ(dira::var_txt(r["Opis"]), "");
  EXPECT_EQ(dira::dokument(*m_db, 41, dira::dokument_arkusza::wypis), std::optional<std::string>("defgh"));
  EXPECT_FALSE(dira::dokument(*m_db, 42, dira::dokument_arkusza::wypis));
}

}  // namespace

namespace {

/// A parcel row of the project (`tabela` Obj or ArchObj): a rectangle of eastings e0..e1 and
/// northings n0..n1, its identifier and GML id, the beginning or end of its version.
int64_t dzialka_stanu(kit::db::store& db, const char* tabela, const std::string& idd, double e0, double n0, double e1,
                      double n1, const char* poczatek, const char* koniec = nullptr, int zgml = 5) {
  auto r = db.new_record(tabela);
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  r["Visible"] = true;
  r["GML_Id"] = "g" + idd;
  r["Attr"] = R"({"idDzialki":")" + idd + R"("})";
  dira::ustaw_tablice_obj(r, "X", {1e20, 1, n0, n0, n1, n1, n0});
  dira::ustaw_tablice_obj(r, "Y", {1e20, 1, e0, e1, e1, e0, e0});
  if (poczatek) r["startWerObiekt"] = *kit::json::parse_iso8601(poczatek);
  if (koniec) {
    r["koniecWerObiekt"] = *kit::json::parse_iso8601(koniec);
    r["zGML"] = int64_t{zgml};
  }
  return db.add(tabela, r);
}

}  // namespace

// The "podzialy" frames: a division of 12 into 12/1 and 12/2 and a merger of 20 and 21 into 22
// after the date get a sheet each - the division around the old 12 with its detail at its
// first smallest new parcel, the merger around 22; an attribute change (30) and an overlap of
// 1.4 m² (40 and 41) get none; the project gains no rows of the earlier or later state.
TEST_F(Atlas, DivisionsAndMergersAfterTheDateGetASheetEach) {
  auto& db = *m_db;
  dzialka_stanu(db, "ArchObj", "12", 0, 0, 100, 100, "2020-01-01", "2024-05-01");
  dzialka_stanu(db, "Obj", "12/1", 0, 0, 50, 100, "2024-05-01");
  dzialka_stanu(db, "Obj", "12/2", 50, 0, 100, 100, "2024-05-01");
  dzialka_stanu(db, "ArchObj", "20", 200, 0, 250, 50, "2020-01-01", "2024-06-01");
  dzialka_stanu(db, "ArchObj", "21", 250, 0, 300, 50, "2020-01-01", "2024-06-01");
  dzialka_stanu(db, "Obj", "22", 200, 0, 300, 50, "2024-06-01");
  dzialka_stanu(db, "ArchObj", "30", 400, 0, 450, 50, "2020-01-01", "2024-06-02");
  dzialka_stanu(db, "Obj", "30", 400, 0, 450, 50, "2024-06-02");
  dzialka_stanu(db, "ArchObj", "40", 600, 0, 610, 10, "2020-01-01", "2024-06-03");
  dzialka_stanu(db, "Obj", "41", 609.86, 0, 650, 10, "2024-06-03");
  dzialka_stanu(db, "Obj", "50", 700, 0, 750, 50, "2019-01-01");  // older than the date

  const auto od = dira::data_zmian("2024-01-01", "");
  const auto zmiany = dira::zmiany_dzialek(db, od);
  ASSERT_EQ(zmiany.size(), 2u);
  EXPECT_EQ(zmiany[0].rodzaj, dira::rodzaj_zmiany::podzial);
  EXPECT_EQ(zmiany[0].idd, "12");
  EXPECT_EQ(zmiany[0].nowe_idd, (std::vector<std::string>{"12/1", "12/2"}));
  EXPECT_EQ(zmiany[1].rodzaj, dira::rodzaj_zmiany::scalenie);
  EXPECT_EQ(zmiany[1].idd, "22");
  EXPECT_EQ(zmiany[1].stare_idd, (std::vector<std::string>{"20", "21"}));

  auto z = zlecenie(tryb_ramek::podzialy);
  z.podzialy_od = od;
  const auto w = dira::generuj_ramki(m_k, dwa, z);
  ASSERT_FALSE(w.blad);
  EXPECT_EQ(w.arkusze, 2);
  EXPECT_EQ(w.ramki, 4);
  const auto ramki = dira::ramki_atlasu(db, z.atlas);
  ASSERT_EQ(ramki.size(), 4u);
  const auto srodek = [&](int64_t id) {
    const auto r = wiersz("Obj", id);
    const auto x = dira::tablica_obj(r, "X"), y = dira::tablica_obj(r, "Y");
    return std::pair{(y[2] + y[4]) / 2, (x[2] + x[3]) / 2};
  };
  struct oczekiwana {
    const char* idd;
    int ramka;
    double e, n;
  };
  const oczekiwana o[] = {{"12", 0, 50, 50}, {"12", 1, 25, 50}, {"22", 0, 250, 25}, {"22", 1, 250, 25}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ramki[i].idd, o[i].idd) << i;
    EXPECT_EQ(ramki[i].ramka, o[i].ramka) << i;
    EXPECT_EQ(srodek(ramki[i].id), (std::pair{o[i].e, o[i].n})) << i;
  }
  EXPECT_EQ(ramki[2].nr_mapy, ramki[0].nr_mapy + 1);
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from Obj where typ like '_dz_stan_%'")->rows[0][0]), 0);

  // The date: the option, else the last import's, else now.
  EXPECT_EQ(kit::json::format_iso8601(dira::data_zmian("", "2024-02-03T10:00:00;plik.gml")), "2024-02-03T10:00:00");
  EXPECT_GT(dira::data_zmian("", "").days, kit::json::parse_iso8601("2026-01-01")->days);
}
