#include "topology/podzial_pow_zapis.h"

#include <cmath>
#include <set>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/etykiety.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "topology/opcje_wpisy.h"
#include "topology/podzial_zapis.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";
constexpr const char* klasa_punktu = "EGB_PunktGraniczny";

/// Distance from p to the segment a-b.
double do_odcinka(gis::point p, gis::point a, gis::point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

void punkt_obj(kit::db::record& r, double x, double y) {
  ustaw_tablice_obj(r, "X", {1e20, 0, x});
  ustaw_tablice_obj(r, "Y", {1e20, 0, y});
}

bool jest(kit::db::store& db, const std::string& gdzie, const std::vector<kit::value>& param) {
  return db.one_field_value("Obj", "id", gdzie, param).has_value();
}

}  // namespace

int wolny_numer(int n, const std::function<bool(const std::string&)>& zajety) {
  do ++n;
  while (zajety("PROJ" + std::to_string(n)));
  return n;
}

wynik_zapisu_podzialu_pow zapisz_podzial_pow(const kontekst& k, int64_t ido, const gis::shape& dz,
                                             const gis::shape& czesc1, const gis::shape& czesc2,
                                             const std::vector<punkt_dzielonej>& punkty,
                                             const opcje_zapisu_podzialu_pow& o) {
  wynik_zapisu_podzialu_pow w;
  auto* db = k.Database;
  if (!db) return w;
  const auto wzor = db->retrieve("Obj", ido);
  if (!wzor) return w;
  const kodek_obj& kod = kodek(k);
  const auto aw = kol_json(*wzor, "Attr");
  const std::string idd = kod.txt(aw ? &*aw : nullptr, czlon_rej::id_dzialki);
  const std::string prefiks = id_dz_czesc(idd, czesc_id::prefiks, false);
  const auto krok = [&](int n) { return !o.po_kroku || o.po_kroku(n); };
  mapa_zapisu mapa(*db);
  kontekst km = k;
  km.mapa = &mapa;
  const std::string stamp = znacznik_czasu();

  operacja_wierszy op(*db, nazwa_grupy_podzialu_pow, k.lokalnie);
  // The counters as the project holds them now, read in the operation (the store reloaded).
  int nr_pkt = 0, nr_dz = 0;
  if (k.opcje) {
    if (!k.opcje->razem(miejsce_opcji::projekt, [&] {
          nr_pkt = k.opcje->czytaj(opc::autonr_pkt);
          nr_dz = k.opcje->czytaj(opc::autonr_dz);
        }))
      op.blad();
  }

  // 1. A new point at every corner of the first part without a boundary point of the parcel:
  // each a survey point and a boundary point of one number, a number nothing holds yet.
  const std::string gdzie_pkt = "(attr is not null) and (((typ='Punkty') and (jsonget(attr,'Numer')=?)) or ((typ='" +
                                std::string(klasa_punktu) + "') and (" + kodek(k).sql(czlon_rej::id_punktu) +
                                "=?)))";
  const auto zajety_pkt = [&](const std::string& n) { return jest(*db, gdzie_pkt, {n, n}); };
  std::string przestrzen;
  if (const std::string g = var_txt((*wzor)["GML_Id"]); g.starts_with("PL")) przestrzen = g.substr(0, g.find('_'));
  std::vector<nowy_punkt> nowe;
  const auto ma_punkt = [&](gis::point v) {
    for (const auto& p : punkty)
      if (pkt_rowne(p.x, p.y, v.y, v.x)) return true;
    for (const auto& p : nowe)
      if (pkt_rowne(p.x, p.y, v.y, v.x)) return true;
    return false;
  };
  for (int c = 0; c < czesc1.part_count() && op.ok(); ++c)
    for (int i = 0; i < czesc1.part_size(c) && op.ok(); ++i) {
      const gis::point v = czesc1.get_point(c, i);
      if (ma_punkt(v)) continue;
      nowy_punkt np;
      // The segment of the divided parcel the point lies on, taken with the unrounded point.
      for (int d = 0; d < dz.part_count(); ++d)
        for (int j = 1; j < dz.part_size(d); ++j) {
          const gis::point a = dz.get_point(d, j - 1), b = dz.get_point(d, j);
          if (do_odcinka(v, a, b) < 0.005) {
            np.xl1 = a.y, np.yl1 = a.x, np.xl2 = b.y, np.yl2 = b.x;
          }
        }
      np.x = o.zaok ? zaokraglij(v.y, 2) : v.y;
      np.y = o.zaok ? zaokraglij(v.x, 2) : v.x;
      nr_pkt = wolny_numer(nr_pkt, zajety_pkt);
      np.nr = "PROJ" + std::to_string(nr_pkt);

      auto s = db->new_record("Obj");
      s["Typ"] = std::string("Punkty");
      s["Kod"] = std::string("EGPGN");
      s["Visible"] = true;
      auto a = kit::json::doc::object();
      auto root = a.root();
      root.set_text("Numer", np.nr);
      root.set_text("Data", stamp);
      root.set_text("SPD", "1");
      root.set_text("ISD", "1");
      root.set_text("STB", "2");
      root.set_text("KAT", "Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych");
      s["Attr"] = a.write();
      punkt_obj(s, np.x, np.y);
      if (db->add("Obj", s) <= 0) op.blad();

      const int64_t id = dodaj_punkt_graniczny(k, przestrzen, np.nr, nullptr, np.x, np.y);
      if (id <= 0) op.blad();
      w.nowe_punkty.push_back(id);
      nowe.push_back(std::move(np));
    }
  mapa.zapomnij(klasa_punktu);
  if (!w.nowe_punkty.empty()) w.warstwy += std::string(klasa_punktu) + "|Punkty|";
  if (op.ok() && !krok(1)) op.blad();

  // 2. The two parts as new parcels of the divided one's row, numbered past every taken number.
  const std::string gdzie_dz = "(typ='" + std::string(klasa_dzialki) + "') and (attr is not null) and (" +
                               kodek(k).sql(czlon_rej::id_dzialki) + "=?)";
  const auto zajety_dz = [&](const std::string& n) { return jest(*db, gdzie_dz, {prefiks + n}); };
  std::string idy;
  for (const gis::shape* s : {&czesc1, &czesc2}) {
    if (!op.ok()) break;
    nr_dz = wolny_numer(nr_dz, zajety_dz);
    const std::string id_new = prefiks + "PROJ" + std::to_string(nr_dz);
    auto r = rekord_nowej_dzialki(k, km, *wzor, id_new, idd, *s, o.zaok, o.epsg);
    if (!r) {
      op.blad();
      break;
    }
    (*r)["Etykieta"] = "P" + std::to_string(nr_dz);
    const int64_t id = db->add("Obj", *r);
    if (id <= 0) op.blad();
    w.nowe_dzialki.push_back(id);
    idy += std::to_string(id) + ",";
    w.idd_drugiej = id_new;
  }
  if (op.ok() && !krok(2)) op.blad();

  // 3. The one-third rule of the parts' land-use classes.
  if (op.ok() && o.roz_kl_33) dz_podzial_1_3(k, static_cast<int>(ido), idy, o.odjecie);
  if (op.ok() && !krok(3)) op.blad();

  // 4. The new points into the neighbours' and the contours' boundaries.
  const std::set<std::string> pomin{idd};
  const auto do_sasiadow = [&](const char* typ, bool dzialki_typ) {
    const size_t przed = w.zmienione.size();
    // Contours take the boundary point itself, as the parcels do: a contour vertex a few
    // millimetres off it (its foot on the contour's own side) was no shared vertex, so moving
    // the point later left the contours behind.
    if (wstaw_do_sasiadow(k, km, op, nowe, typ, dzialki_typ, pomin, w.zmienione) && w.zmienione.size() > przed)
      w.warstwy += std::string(typ) + "|";
  };
  if (op.ok()) do_sasiadow(klasa_dzialki, true);
  if (op.ok() && o.pkt_uz) {
    do_sasiadow("EGB_KonturUzytkuGruntowego", false);
    do_sasiadow("EGB_KonturKlasyfikacyjny", false);
  }
  if (op.ok() && !krok(4)) op.blad();

  // 5. The divided parcel ended.
  if (op.ok() && o.usun) usun_dzielona(k, op, ido, w.warstwy);
  w.warstwy += std::string(klasa_dzialki) + "|";
  for (const int64_t id : w.nowe_dzialki) etykieta_nowego_obj(k, op, id, w.warstwy);
  if (op.ok() && !krok(5)) op.blad();

  // 6. The counters, stored in the same transaction: a failure after them takes them back with
  // the numbers they gave, and the numbers of a stored division are never given again.
  if (op.ok() && k.opcje) {
    const auto z = k.opcje->razem(miejsce_opcji::projekt, [&] {
      k.opcje->ustaw(opc::autonr_pkt, nr_pkt);
      k.opcje->ustaw(opc::autonr_dz, nr_dz);
      k.opcje->ustaw(opc::podzial_roz_kl33, o.roz_kl_33);
    });
    if (!z) op.blad();
  }
  if (op.ok() && !krok(6)) op.blad();

  w.zapisano = op.zakoncz();
  if (!w.zapisano) {
    // The option cache back to what the project holds after the rollback.
    if (k.opcje) k.opcje->razem(miejsce_opcji::projekt, [] {});
    return {};
  }
  w.grupa = op.grupa().klucz();
  w.autonr_pkt = nr_pkt;
  w.autonr_dz = nr_dz;
  return w;
}

}  // namespace dira
