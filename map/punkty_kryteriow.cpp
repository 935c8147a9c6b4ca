#include "map/punkty_kryteriow.h"

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/kody_punktow.h"

namespace dira {

namespace {

constexpr int wiersze_transakcji = 32768;

bool pasuje(int kod, const std::string& wartosc) { return kod <= 0 || wartosc == std::to_string(kod); }

}  // namespace

std::string nazwa_warstwy_punktow(const kryteria_punktow& k) {
  std::string n;
  if (k.isd > 0) n += "ISD" + std::to_string(k.isd);
  if (k.spd > 0) n += "SPD" + std::to_string(k.spd);
  if (k.stb > 0) n += "STB" + std::to_string(k.stb);
  return n;
}

wynik_punktow_kryteriow utworz_warstwe_punktow(const kontekst& k, const kryteria_punktow& kr) {
  wynik_punktow_kryteriow w;
  w.warstwa = nazwa_warstwy_punktow(kr);
  auto* db = k.Database;
  if (!db || w.warstwa.empty()) return w;
  operacja_wierszy op(*db, "Utworzenie warstwy " + w.warstwa, k.lokalnie);
  // The old layer goes, each row recorded so that the undo brings it back.
  w.usunietych = usun_obiekty_klasy(*db, op, w.warstwa);
  if (op.ok()) {
    auto b = db->start_batch("Obj", wiersze_transakcji);
    auto c = db->fill_prepare("Obj", "typ=? order by id", {std::string(klasa_punktow_kryteriow)});
    kit::db::record r;
    while (c.fill_one(r)) {
      const auto attr = kit::json::doc::parse(var_txt(r["Attr"]));
      const kit::json::doc* a = attr ? &*attr : nullptr;
      if (!pasuje(kr.isd, pkt_isd_wl(k, a)) || !pasuje(kr.spd, pkt_spd_wl(k, a)) || !pasuje(kr.stb, pkt_stb_wl(k, a)))
        continue;
      // A copy is an object of its own: a GML identity shared with its point would make the
      // look-ups by GML_Id (labels, links) find either of the two.
      r["Typ"] = w.warstwa;
      r["GML_Id"] = nowy_guid();
      b.add(r);
      ++w.punktow;
    }
    if (!b.send()) op.blad();
  }
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  if (!w.ok) w.punktow = w.usunietych = 0;
  return w;
}

}  // namespace dira
