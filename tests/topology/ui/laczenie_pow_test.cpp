// "Łączenie działek" and its area choice on the county project with the main map loaded and
// the user signed in on the account server: the choice goes into the user's own store and the
// next window opens on it; with the summed areas the new parcel's land uses are those of the
// merged parcels added up, with the areas computed from the new boundary they are the land-use
// and classification contours cut by the merged outline (shapely on the GML file's own layers).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <map>
#include <sstream>
#include <tuple>

#include "common/kontekst.h"
#include "common/konwersje.h"
#include "common/ui/panel_rejestru.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/io/process.h"
#include "map/ui/tgis_frame.h"
#include "model/dzialki.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "registers/projekt_gml.h"
#include "server/konta.h"
#include "model/project_model.h"
#include "support/test_support.h"
#include "topology/laczenie.h"
#include "topology/ui/laczenie_dlg.h"
#include "lista_dzialek.h"

namespace dira {
namespace {

/// The land uses inside the union of the named parcels, the contours cut as the program cuts
/// them: each land-use contour by the classification contours (slivers under 0.49 m² are no
/// class), the rest of over 0.5 m² a class of its land use alone.
constexpr const char* kontury_py = R"(
import json, sys
from shapely.geometry import shape
from shapely.ops import unary_union
def czytaj(p): return [(shape(f['geometry']), f['properties']) for f in json.load(open(p))['features']]
dz = {w['idDzialki']: g for g, w in czytaj(sys.argv[1])}
u = unary_union([dz[i] for i in sys.argv[4:]])
kl = czytaj(sys.argv[3])
klasy = {}
for g, w in czytaj(sys.argv[2]):
    p = u.intersection(g)
    if p.area <= 0: continue
    for gk, wk in kl:
        c = p.intersection(gk)
        if c.area <= 0.49: continue
        p = p.difference(gk)
        k = (w['OFU'], wk['OZU'] or '', wk['OZK'] or '')
        klasy[k] = klasy.get(k, 0) + c.area
    if p.area > 0.5:
        k = (w['OFU'], '', '')
        klasy[k] = klasy.get(k, 0) + p.area
for (ofu, ozu, ozk), a in sorted(klasy.items()):
    print('%s|%s|%s|%.4f' % (ofu, ozu, ozk, a))
)";

using klasy_m2 = std::map<std::tuple<std::string, std::string, std::string>, double>;

klasy_m2 w_m2(const std::vector<klasa_uzytku>& k) {
  klasy_m2 m;
  for (const auto& c : k) m[{c.ofu, c.ozu, c.ozk}] += c.pole * 10000;
  return m;
}

using lista = test::lista_dzialek;

class LaczeniePowierzchni : public testing::Test {
 protected:
  void SetUp() override {
    const auto py = kit::io::find_program("/usr/bin/python3");
    if (!py || kit::io::run(*py, {"-c", "import shapely"}, std::chrono::minutes(1)).exit_code != 0)
      GTEST_SKIP() << "python3-shapely is not installed";
    const auto ogr = kit::io::find_program("ogr2ogr");
    if (!ogr) GTEST_SKIP() << "no ogr2ogr";
    for (const auto& [plik, warstwa] : {std::pair{"dz.json", "EGB_DzialkaEwidencyjna"},
                                        {"uz.json", "EGB_KonturUzytkuGruntowego"},
                                        {"kl.json", "EGB_KonturKlasyfikacyjny"}})
      ASSERT_EQ(kit::io::run(*ogr, {"-f", "GeoJSON", (dir / plik).string(), test::powiat().string(), warstwa},
                             std::chrono::minutes(1))
                    .exit_code,
                0);
    test::write_file(dir / "kontury.py", kontury_py);

    const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
    }
    dodaj_uslugi_serwera(uslugi, u);
    srv = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    ASSERT_TRUE(srv && srv->sign_in("User", "poczatek1"));
    ASSERT_EQ(srv->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-nowe"})").status, 200);
    opcje_sesji().ustaw_serwer(srv.get());
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
    uid = static_cast<int>(srv->user().id);

    p = std::make_unique<test::projekt_gml>(std::vector<std::filesystem::path>{test::powiat()});
    mapa = std::make_unique<Tgis_frame>();
    mapa->resize(900, 700);
    mapa->init(&p->db(), tryb_mapy::glowna);
    mapa->wczytaj_mape(&p->db(), 0);
    l = std::make_unique<lista>(p->k());
    k.projekt = [this] {
      kontekst x = p->k();
      x.mapa = mapa.get();
      x.akt_user_id = uid;
      return x;
    };
  }
  void TearDown() override {
    mapa.reset();
    opcje_sesji().ustaw_serwer(nullptr);
    opcje_sesji().wyczysc();
  }
  int64_t id(const std::string& nr) { return dz_id_z_idd(p->k(), obr + nr); }
  /// The register's class areas of the parcel set to 0.5 ha each, far from what its contours
  /// hold, so that the summed areas and those from the boundary cannot agree by chance.
  void klasy_po_pol_hektara(int64_t dzialka) {
    const kodek_obj kod(false);
    const auto r = p->db().retrieve("Obj", dzialka, "id,links");
    ASSERT_TRUE(r);
    const auto l = kol_json(*r, "Links");
    const auto cele = kod.cele(l ? &*l : nullptr, czlon_rej::klasouzytki_2015);
    ASSERT_FALSE(cele.empty());
    for (const auto& g : cele) {
      auto o = p->db().retrieve("Obj", "(gml_id=?)", {g});
      ASSERT_TRUE(o) << g;
      auto a = kol_json(*o, "Attr");
      kod.ustaw(*a, czlon_rej::pole_klasy_2015, "0.5000");
      (*o)["Attr"] = a->write();
      ASSERT_TRUE(p->db().update("Obj", *o));
    }
  }
  std::vector<klasa_uzytku> klasy(const std::vector<int64_t>& ids) {
    return sumuj_laczone(k.projekt(), czytaj_laczone(k.projekt(), ids)).klasy;
  }
  klasy_m2 shapely(const std::vector<std::string>& nr) {
    std::vector<std::string> arg{(dir / "kontury.py").string(), (dir / "dz.json").string(), (dir / "uz.json").string(),
                                 (dir / "kl.json").string()};
    for (const auto& n : nr) arg.push_back(obr + n);
    const auto r = kit::io::run("/usr/bin/python3", arg, std::chrono::minutes(2), true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    klasy_m2 m;
    std::istringstream in(r.out);
    for (std::string w; std::getline(in, w);) {
      std::vector<std::string> c;
      std::istringstream ws(w);
      for (std::string s; std::getline(ws, s, '|');) c.push_back(s);
      if (c.size() == 4) m[{c[0], c[1], c[2]}] = std::stod(c[3]);
    }
    return m;
  }
  /// The stored choice, read back from the server rather than from the cache.
  int zapisany_wybor() {
    opcje_sesji().ustaw_serwer(nullptr);
    opcje_sesji().ustaw_serwer(srv.get());
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
    return opcje_sesji().czytaj_int(miejsce_opcji::serwer, "rap_wzde_laczenie_pow" + std::to_string(uid), -1);
  }

  const std::string obr = "143204_2.0033.";
  test::temp_dir dir;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> srv;
  int uid = 0;
  std::unique_ptr<test::projekt_gml> p;
  std::unique_ptr<Tgis_frame> mapa;
  std::unique_ptr<lista> l;
  kontekst_analiz k;
};

TEST_F(LaczeniePowierzchni, TheChoiceIsTheUsersAndGivesTheLandUsesItNames) {
  struct przypadek {
    const char* nazwa;
    std::vector<std::string> dzialki;
    const char* numer;
    bool rozlicz;
  };
  // The boundary first: the summed areas, the default, are then stored over a choice there was.
  for (const przypadek& c : {przypadek{"from the boundary", {"214/3", "214/4"}, "301", true},
                             przypadek{"summed", {"213/2", "213/3"}, "300", false}}) {
    SCOPED_TRACE(c.nazwa);
    std::vector<int64_t> ids;
    for (const auto& n : c.dzialki) ids.push_back(id(n));
    for (int64_t i : ids) klasy_po_pol_hektara(i);
    const auto przed = klasy(ids);
    const auto kontury = shapely(c.dzialki);
    ASSERT_FALSE(kontury.empty());
    {
      l->przed_zaznaczaniem(false);
      for (int64_t i : ids) l->zaznacz_klucz(i);
      Tdz_laczenie_dlg d(k, l.get());
      d.komunikat = [](const QString&, bool) {};  // a KW warning, not asked about here
      d.show();
      (c.rozlicz ? d.rb_rozlicz : d.rb_suma)->setChecked(true);
      d.ed_nr->setText(c.numer);
      d.BitBtn1Click();
      ASSERT_TRUE(d.wynik.zapisano);
    }
    EXPECT_EQ(zapisany_wybor(), c.rozlicz ? 1 : 0);
    EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "rap_wzde_laczenie_pow" + std::to_string(uid), -1), -1);
    {
      Tdz_laczenie_dlg d(k, l.get());
      EXPECT_EQ(d.rb_rozlicz->isChecked(), c.rozlicz);
      EXPECT_EQ(d.rb_suma->isChecked(), !c.rozlicz);
    }

    const auto nowa = sumuj_laczone(k.projekt(), czytaj_laczone(k.projekt(), {id(c.numer)}));
    const auto po = w_m2(nowa.klasy);
    const auto oczekiwane = c.rozlicz ? kontury : w_m2(przed);
    ASSERT_EQ(po.size(), oczekiwane.size());
    double razem = 0;
    for (const auto& [klucz, pole] : oczekiwane) {
      const auto it = po.find(klucz);
      ASSERT_NE(it, po.end()) << std::get<0>(klucz) << std::get<1>(klucz) << std::get<2>(klucz);
      // From the boundary the classes are whole square metres that add up to the parcel's area.
      EXPECT_NEAR(it->second, pole, c.rozlicz ? 1.0 : 0.01) << std::get<0>(klucz) << std::get<1>(klucz) << std::get<2>(klucz);
      razem += it->second;
    }
    if (c.rozlicz) EXPECT_NEAR(razem, std::stod(nowa.pow_suma) * 10000, 0.01);
  }
}

}  // namespace
}  // namespace dira
