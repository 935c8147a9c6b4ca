// Parties added to the address list from the county project: the owners of twenty parcels
// are those the register extract lists for them; parcels found by their whole number; a
// main parcel taken once; a party of several parcels in one row, parcels compared as whole
// identifiers; neighbours under their main parcel; addresses given only as a name.
#include "correspondence/dodawanie_osob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "registers/wypis_dane.h"
#include "support/test_support.h"

namespace dira {
namespace {

struct kopia {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  kontekst k;
  test::cache_projektu cache;
  kopia() {
    auto* src = test::projekt_powiatu();
    if (!src) return;
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    k.Database = db.get();
  }
  std::vector<std::map<std::string, std::string>> adr(const std::string& where = "1=1") {
    std::vector<std::map<std::string, std::string>> r;
    const auto t = db->execute_list("select * from Adr where " + where + " order by id");
    for (const auto& row : t->rows) {
      std::map<std::string, std::string> w;
      for (size_t i = 0; i < row.size(); ++i) w[t->names[i]] = var_txt(row[i]);
      r.push_back(std::move(w));
    }
    return r;
  }
};

std::vector<std::string> posortowane(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(DodawanieOsob, OwnersOfTwentyParcelsAreThoseOfTheirRegisterExtracts) {
  kopia p;
  ASSERT_TRUE(p.db);
  const auto dzialki = dzialki_adr(*p.db, "*");
  ASSERT_GE(dzialki.size(), 20u);
  int z_wlascicielami = 0;
  for (size_t i = 0; i < 20; ++i) {
    const auto& d = dzialki[i];
    SCOPED_TRACE(d.idd);
    const auto w = dodaj_osoby_dzialki(p.k, d, {}, true, true);
    EXPECT_FALSE(w.blad_zapisu);
    std::vector<std::string> lista;
    for (auto& r : p.adr("IDDG='" + d.idd + "'")) {
      EXPECT_EQ(r["Typ_adr"], "1");
      EXPECT_EQ(r["Id_dz"], d.idd);
      EXPECT_EQ(r["typ_os"], "właściciel");
      EXPECT_EQ(r["Koresp"], "true");
      lista.push_back(r["Nazwa"]);
    }
    dane_wypisu wyp;
    ASSERT_EQ(zbierz_wypis(p.k, static_cast<int>(d.id), rodzaj_wypisu::dzialka, wyp), wynik_wypisu::dzialka);
    std::vector<std::string> wypis;
    for (bool ok = wyp.t_wl.first(); ok && !wyp.t_wl.eof(); ok = wyp.t_wl.next()) {
      std::string n = wyp.t_wl.as_text("nazwa");
      while (!n.empty()) {
        std::string l = obetnij_crlf(wytnij_token_txt(n, "\r\n"));
        if (!l.empty()) wypis.push_back(l);
      }
    }
    EXPECT_EQ(posortowane(lista), posortowane(wypis));
    if (!lista.empty()) ++z_wlascicielami;
  }
  EXPECT_GE(z_wlascicielami, 15);
}

TEST(DodawanieOsob, ParcelsAreFoundByTheirWholeNumber) {
  kopia p;
  ASSERT_TRUE(p.db);
  EXPECT_EQ(dzialki_adr(*p.db, "214/2").size(), 1u);
  EXPECT_TRUE(dzialki_adr(*p.db, "14/2").empty());
  EXPECT_TRUE(dzialki_adr(*p.db, "214/2", "143204_2.0099").empty());
  EXPECT_TRUE(dzialki_adr(*p.db, "215' or '1'='1").empty());
  const auto d = dzialki_adr(*p.db, "214/2", "143204_2.0033");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FALSE(d[0].jr_gml_id.empty());
  EXPECT_EQ(dzialka_adr_o_id(*p.db, d[0].id)->idd, d[0].idd);
}

TEST(DodawanieOsob, AMainParcelOnceAndItsNeighboursUnderIt) {
  kopia p;
  ASSERT_TRUE(p.db);
  const auto g = dzialki_adr(*p.db, "215").at(0);
  const auto s = dzialki_adr(*p.db, "214/2").at(0);
  const auto w1 = dodaj_osoby_dzialki(p.k, g, {}, true, true);
  ASSERT_GT(w1.nowe, 0);
  const auto w2 = dodaj_osoby_dzialki(p.k, g, {}, true, true);
  EXPECT_TRUE(w2.glowna_jest);
  EXPECT_EQ(w2.nowe, 0);
  EXPECT_EQ(glowne_adr(*p.db), std::vector<std::string>{g.idd});
  // The main parcel's own parties added as its neighbours too: with "do_wysylki" they are
  // not to be sent a second letter.
  const auto w3 = dodaj_osoby_dzialki(p.k, g, {.do_wysylki = true}, true, false, g.idd);
  EXPECT_EQ(w3.nowe, w1.nowe);
  for (auto& r : p.adr("Typ_adr=0")) {
    EXPECT_EQ(r["IDDG"], g.idd);
    EXPECT_EQ(r["Koresp"], "false");
  }
  const auto w4 = dodaj_osoby_dzialki(p.k, s, {}, true, false, g.idd);
  EXPECT_GT(w4.nowe + w4.rozszerzone, 0);
  for (auto& r : p.adr("Id_dz like '%214/2%'")) {
    EXPECT_EQ(r["IDDG"], g.idd);
    EXPECT_EQ(r["Typ_adr"], "0");
  }
}

TEST(DodawanieOsob, APartyOfSeveralParcelsGetsThemInOneRow) {
  kopia p;
  ASSERT_TRUE(p.db);
  // Flat layout: the parties of every parcel, a party met again taking the parcel.
  const auto wszystkie = dzialki_adr(*p.db, "*");
  int nowe = 0, rozszerzone = 0;
  for (const auto& d : wszystkie) {
    const auto w = dodaj_osoby_dzialki(p.k, d, {}, false, true);
    nowe += w.nowe;
    rozszerzone += w.rozszerzone;
  }
  ASSERT_GT(rozszerzone, 0);
  const auto ile_osob = p.db->execute_list("select count(distinct Id_os), count(*) from Adr");
  EXPECT_EQ(var_int(ile_osob->rows[0][0]), var_int(ile_osob->rows[0][1]));
  for (auto& r : p.adr("Id_dz like '%, %'")) {
    const auto ids = r["Id_dz"];
    SCOPED_TRACE(ids);
    size_t n = 1;
    for (size_t q = 0; (q = ids.find(", ", q)) != std::string::npos; q += 2) ++n;
    size_t nr = 1;
    for (size_t q = 0; (q = r["Nr_dz"].find(", ", q)) != std::string::npos; q += 2) ++nr;
    EXPECT_EQ(n, nr);
    size_t g = 0;
    for (size_t q = 0; (q = r["RWD"].find(';', q)) != std::string::npos; ++q) ++g;
    EXPECT_EQ(g, 2 * n);
  }

  // A row whose parcel's identifier merely begins with that of the parcel added still takes
  // the parcel: identifiers are compared whole.
  p.db->execute("delete from Adr");
  const auto d = dzialki_adr(*p.db, "215").at(0);
  ASSERT_GT(dodaj_osoby_dzialki(p.k, d, {}, false, true).nowe, 0);
  p.db->execute("update Adr set Id_dz=?, Nr_dz='2150'", {d.idd + "0"});
  const auto w = dodaj_osoby_dzialki(p.k, d, {}, false, true);
  EXPECT_EQ(w.nowe, 0);
  EXPECT_GT(w.rozszerzone, 0);
  for (auto& r : p.adr()) EXPECT_EQ(r["Id_dz"], d.idd + "0, " + d.idd);
  // The same parcel again changes nothing.
  dodaj_osoby_dzialki(p.k, d, {}, false, true);
  for (auto& r : p.adr()) EXPECT_EQ(r["Id_dz"], d.idd + "0, " + d.idd);
  // Without "dopisz_dz" a second row over a copy of the first.
  const auto przed = p.adr().size();
  EXPECT_EQ(dodaj_osoby_dzialki(p.k, d, {.dopisz_dz = false}, false, true).nowe, static_cast<int>(przed));
}

TEST(DodawanieOsob, NeighboursByAdjacencyAndByListedBoundaryPoints) {
  kopia p;
  ASSERT_TRUE(p.db);
  const auto g = dzialki_adr(*p.db, "215").at(0);
  const auto sas = sasiednie_dzialki(*p.db, g.id);
  ASSERT_FALSE(sas.empty());
  for (const auto& s : sas) {
    SCOPED_TRACE(s.idd);
    EXPECT_NE(s.id, g.id);
    // Bordering is mutual.
    const auto wstecz = sasiednie_dzialki(*p.db, s.id);
    EXPECT_TRUE(std::any_of(wstecz.begin(), wstecz.end(), [&](const dzialka_adr& d) { return d.id == g.id; }));
  }
  EXPECT_TRUE(std::is_sorted(sas.begin(), sas.end(), [](const auto& a, const auto& b) { return a.idd < b.idd; }));

  // Every boundary point listed: the neighbours meeting the parcel at a point, a subset.
  std::vector<std::string> wszystkie;
  const auto punkty = p.db->execute_list("select jsonget(attr,'idPunktu') from obj where typ='EGB_PunktGraniczny'");
  for (const auto& row : punkty->rows) wszystkie.push_back(var_txt(row[0]));
  ASSERT_FALSE(wszystkie.empty());
  const auto przez_punkty = sasiednie_dzialki(*p.db, g.id, &wszystkie);
  EXPECT_FALSE(przez_punkty.empty());
  for (const auto& s : przez_punkty)
    EXPECT_TRUE(std::any_of(sas.begin(), sas.end(), [&](const dzialka_adr& d) { return d.id == s.id; })) << s.idd;
  const std::vector<std::string> pusta, obca = {"nie_ma_takiego_punktu"};
  EXPECT_TRUE(sasiednie_dzialki(*p.db, g.id, &pusta).empty());
  EXPECT_TRUE(sasiednie_dzialki(*p.db, g.id, &obca).empty());
}

TEST(DodawanieOsob, AnAddressGivenAsItsNameIsTakenApart) {
  const struct {
    const char* nazwa;
    adres_adr a;
  } przypadki[] = {
      {"00-950 Warszawa, ul. Prosta 1", {"00-950", "Warszawa", "ul. Prosta 1"}},
      {"Brzozowa 5", {"", "", "Brzozowa 5"}},
      {"", {"", "", ""}},
      {"05-800 Pruszków", {"05-800", "Pruszków", ""}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const auto a = adres_z_nazwy(c.nazwa);
    EXPECT_EQ(a.kod, c.a.kod);
    EXPECT_EQ(a.miasto, c.a.miasto);
    EXPECT_EQ(a.ulica, c.a.ulica);
  }
}

}  // namespace
}  // namespace dira
