// The register export's dialog and the batch run make the run's context one way, from the
// session's: the same user flags as the session, a copy of its option stores, and nothing of
// the main thread's (store, server client, map, services) that the worker could reach.
#include <gtest/gtest.h>

#include "app/wsad.h"
#include "common/kontekst.h"
#include "common/session.h"
#include "exchange/ui/eksport_dbf_dlg.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// Every user setting of a context, one a line.
std::string ustawienia(const kontekst& k) {
  const auto& u = k.opcje_usera;
  std::string s;
  auto dodaj = [&](const char* n, const auto& v) {
    if constexpr (std::is_convertible_v<decltype(v), std::string>) s += std::string(n) + "=" + std::string(v) + "\n";
    else s += std::string(n) + "=" + std::to_string(v) + "\n";
  };
  dodaj("lokalnie", k.lokalnie);
  dodaj("akt_user_id", k.akt_user_id);
  dodaj("main_user_id", k.main_user_id);
  dodaj("gml_etyk", k.gml_etyk);
  dodaj("ar_map", k.ar_map);
  dodaj("sort_os", k.sort_os);
  dodaj("rap_prot_ust_ios", k.rap_prot_ust_ios);
  dodaj("nazwa_wlasna", u.nazwa_wlasna);
  dodaj("metry", u.metry);
  dodaj("naz_imi", u.naz_imi);
  dodaj("wsp_etykiet", u.wsp_etykiet);
  dodaj("tyt_dz", u.tyt_dz);
  dodaj("tyt_jed", u.tyt_jed);
  dodaj("no_last_point", u.no_last_point);
  dodaj("rap_adr_os", u.rap_adr_os);
  dodaj("wypis_skala_auto", u.wypis_skala_auto);
  dodaj("imiona_r", k.imiona_r);
  dodaj("dr_drugie_imie", k.dr_drugie_imie);
  dodaj("naz_skr", k.naz_skr);
  dodaj("dr_pesel", k.dr_pesel);
  dodaj("dr_do", k.dr_do);
  dodaj("dr_nip", k.dr_nip);
  dodaj("separator_imion", k.separator_imion);
  return s;
}

TEST(KontekstEksportu, TheDialogAndTheBatchRunGiveTheRunOneContext) {
  test::temp_dir dir;
  auto db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  test::sesja_testowa sesja;
  auto& s = session();
  s.Database = db.get();
  s.opcje = &opcje_sesji();
  // Every user setting away from its default.
  s.lokalnie = false;
  s.akt_user_id = 7;
  s.main_user_id = 3;
  s.schemat = &kodek_obj::schemat_2021();
  s.gml_etyk = false;
  s.ar_map = true;
  s.sort_os = true;
  s.rap_prot_ust_ios = false;
  s.opcje_usera = {.nazwa_wlasna = true,
                   .metry = true,
                   .naz_imi = false,
                   .wsp_etykiet = 1.3,
                   .tyt_dz = "WYPIS",
                   .tyt_jed = "JEDNOSTKA",
                   .no_last_point = false,
                   .rap_adr_os = true,
                   .wypis_skala_auto = true};
  s.imiona_r = s.dr_drugie_imie = s.naz_skr = s.dr_pesel = s.dr_do = s.dr_nip = true;
  s.separator_imion = ", ";
  opcje_sesji().ustaw_projekt(db.get());
  ASSERT_TRUE(opcje_sesji().ustaw(opc::teryt, "1465"));

  Texp_dbf_dlg dlg(*db, dir / "opcje.ini");
  przelaczniki p;
  p.exp = "dbf";
  p.d = dir.path().string();
  const zadanie_eksportu_rejestru z[] = {dlg.zadanie(), zadanie_rejestru_wsadu(p, dir.path())};
  // The options change after the tasks are made: the runs keep what they were.
  ASSERT_TRUE(opcje_sesji().ustaw(opc::teryt, "0201"));
  for (const auto& t : z) {
    SCOPED_TRACE(&t == &z[0] ? "the dialog" : "the batch run");
    const kontekst& u = t.ustawienia.ustawienia();
    EXPECT_EQ(ustawienia(u), ustawienia(s));
    EXPECT_EQ(u.schemat, s.schemat) << "the project's schema goes with the settings";
    EXPECT_EQ(u.Database, nullptr);
    EXPECT_EQ(u.db_srv, nullptr);
    EXPECT_EQ(u.mapa, nullptr);
    EXPECT_EQ(u.uslugi, nullptr);
    EXPECT_EQ(u.opcje, nullptr);
    ASSERT_NE(t.ustawienia.opcje(), nullptr);
    EXPECT_NE(t.ustawienia.opcje(), &opcje_sesji());
    EXPECT_EQ(t.ustawienia.opcje()->czytaj(opc::teryt), "1465");
    // Over the worker's own connection: that store, the copy of the options.
    const kontekst w = t.ustawienia.w_polaczeniu(*db);
    EXPECT_EQ(w.Database, db.get());
    EXPECT_EQ(w.opcje, t.ustawienia.opcje());
    EXPECT_EQ(ustawienia(w), ustawienia(s));
  }
  opcje_sesji().wyczysc();
}

}  // namespace
}  // namespace dira
