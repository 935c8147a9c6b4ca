/*
 * Computes a text for each shape of a layer and writes it into one attribute of the shape's
 * object, all within a single operacja_wierszy. wpisz_wartosci makes the numbers itself and leaves
 * areas and lengths to wartosc_ksztaltu.
 */
#include "registers/wartosci_warstwy.h"

#include <algorithm>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/ksztalt_gis.h"
#include "model/opcje_wpisy.h"

namespace dira {

std::string wartosc_ksztaltu(const ksztalt_mapy& k, const wartosci_warstwy& u, std::string_view epsg) {
  const int miejsc = std::max(u.miejsc, 0);
  const auto s = ksztalt_gis(k);
  if (u.co == wartosc_warstwy::dlugosc) return liczba_txt(s->length(), miejsc);
  if (u.co != wartosc_warstwy::powierzchnia) return {};
  const auto p = s->point_on_shape();
  // The grid's convention: the northing first.
  return liczba_txt(pole_korekta(epsg, s->area(), p.y, p.x), miejsc);
}

wynik_wartosci wpisz_wartosci(const kontekst& k, const std::vector<ksztalt_warstwy>& ksztalty,
                              const wartosci_warstwy& u) {
  auto* db = k.Database;
  if (!db || u.atrybut.empty()) return {};
  const int kod_epsg = opcje_albo_brak(k.opcje).czytaj_liczbe(opc::epsg);
  const std::string epsg = kod_epsg > 0 ? std::to_string(kod_epsg) : std::string();
  // One time stamp, taken before the loop, serves every version archived in this run.
  const std::string znacznik = znacznik_czasu();
  operacja_wierszy op(*db, "Wartości atrybutu " + u.atrybut, k.lokalnie);
  wynik_wartosci w;
  int64_t n = u.od;
  for (const auto& s : ksztalty) {
    if (!op.ok()) break;
    auto obj = db->retrieve("Obj", s.id_obj);
    if (!obj) continue;
    // The counter moves only once the object is found: with od = 5 and the second of three objects
    // gone, the others get 5 and 6.
    const std::string tekst = u.co == wartosc_warstwy::numer ? u.przedrostek + std::to_string(n++) + u.przyrostek
                                                              : wartosc_ksztaltu(s.ksztalt, u, epsg);
    auto d = kit::json::doc::parse(var_txt((*obj)["Attr"]));
    // An object without attributes keeps none.
    if (!d || d->root().size() == 0) continue;
    json_ustaw(u.atrybut, &*d, tekst);
    // Both calls must come before obj receives its new Attr, since they are handed the state that
    // the change replaces.
    if (!op.grupa().przed("Obj", obj->id) ||
        !archiwizuj_obj(k, *obj, var_int((*obj)["zGML"]), tryb_archiwum::zmiana, znacznik)) {
      op.blad();
      break;
    }
    (*obj)["Attr"] = d->write();
    if (!db->update("Obj", *obj)) op.blad();
    else ++w.zapisanych;
  }
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  // Rows counted before a failure are not kept, so the count goes back to 0.
  if (!w.ok) w.zapisanych = 0;
  return w;
}

}  // namespace dira
