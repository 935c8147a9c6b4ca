/*
 * Changes stored survey points: their attributes, colour, remarks and source designation, or
 * deletes them. Each writing method opens one operation, records a row for undo before touching it
 * and finishes through koniec, which clears the counts if the operation did not succeed. Changes
 * of attributes and designations are also carried to the matching boundary point within the same
 * operation, after that point has been archived. plan_ozr writes nothing; it works out the
 * designations in the form zapisz_ozr takes.
 */
#include "points/punkty_operacje.h"

#include <algorithm>

#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/dzialki.h"
#include "model/kody_punktow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "points/punkty_granica.h"
#include "points/punkty_tabela.h"
#include "points/punkty_zaznaczenia.h"

namespace dira {

namespace {

/// The point's attribute document, a new one when it holds none.
kit::json::doc dokument(const kit::db::record& r) {
  // The result is a separate document, so callers have to write it back to "Attr" for a change to
  // take effect.
  auto d = kol_json(r, "Attr");
  if (!d || d->root().type() != kit::json::kind::object) return kit::json::doc::object();
  return std::move(*d);
}

/// Archives the boundary point as it is and records it for undo; false when that failed.
bool przed_zmiana_gran(const kontekst& k, operacja_wierszy& op, kit::db::record& g, std::string_view znacznik) {
  // Must be called while `g` still holds its stored values, since the archived version is made
  // from it. If recording for undo fails, nothing is archived.
  return op.grupa().przed("Obj", g.id) &&
         archiwizuj_obj(*k.Database, kodek(k), g, rodzaj_wersji(g), tryb_archiwum::zmiana, znacznik).has_value();
}

wynik_punktow koniec(operacja_wierszy& op, wynik_punktow w) {
  w.zapisano = op.zakoncz();
  if (!w.zapisano) w.zmienione = w.graniczne = 0;
  return w;
}

}  // namespace

// Zero or negative codes and empty texts mean "leave as it is", so this method cannot clear an
// attribute. With isd = 3 and everything else unset, only the ISD and the modification stamp
// change.
wynik_punktow zmien_atrybuty(const kontekst& k, const std::vector<int64_t>& ids, const zmiana_atrybutow& z,
                             std::string_view znacznik) {
  wynik_punktow w;
  if (!k.Database || !z.cokolwiek()) return w;
  auto& db = *k.Database;
  operacja_wierszy op(db, nazwa_zmiany_atrybutow, k.lokalnie);
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    // The layer is part of the condition, so ids of other objects, or of points deleted meanwhile,
    // are passed over without failing the operation.
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(warstwa_punktow)});
    if (!obj) continue;
    if (!op.grupa().przed("Obj", id)) {
      op.blad();
      break;
    }
    auto doc = dokument(*obj);
    if (z.spd > 0) json_ustaw(czl::spd, &doc, std::to_string(z.spd));
    if (z.isd > 0) json_ustaw(czl::isd, &doc, std::to_string(z.isd));
    if (z.stb > 0) json_ustaw(czl::stb, &doc, std::to_string(z.stb));
    if (!z.operat.empty()) json_ustaw(czl::operat, &doc, z.operat);
    if (!z.kat.empty()) json_ustaw(czl::kat, &doc, z.kat);
    json_ustaw(czl::data_mod, &doc, std::string(znacznik));
    (*obj)["Attr"] = doc.write();
    if (!z.uwagi.empty()) (*obj)["TagStr"] = z.uwagi;
    // The symbol is worked out again only when STB changes, but from all three codes in the
    // updated document, so a new STB is combined with the stored SPD and ISD. If the codes give no
    // symbol, the present one stays.
    if (z.stb > 0)
      if (const auto kod = kod_znaku_z_kodow(kodek(k), json_txt(czl::spd, &doc), json_txt(czl::isd, &doc), json_txt(czl::stb, &doc));
          !kod.empty())
        (*obj)["Kod"] = kod;
    if (!db.update("Obj", *obj)) {
      op.blad();
      break;
    }
    ++w.zmienione;
    // The category and the remarks are not passed on to the boundary point, so a change of these
    // alone ends here and archives nothing.
    if (z.spd <= 0 && z.isd <= 0 && z.stb <= 0 && z.operat.empty()) continue;

    // The boundary point of the same number takes the point's codes.
    auto g = pkt_gran(db, json_txt(czl::numer, &doc));
    if (!g) continue;
    if (!przed_zmiana_gran(k, op, *g, znacznik)) {
      op.blad();
      break;
    }
    const std::string kod = kol_txt(*obj, "Kod");
    // A point without a symbol says nothing of its boundary point's symbol.
    const bool symbol = !kod.empty() && kol_txt(*g, "Kod") != kod;
    if (symbol) {
      (*g)["Kod"] = kod;
      (*g)["Redakcja"] = kit::value{};
      (*g)["Tag"] = g->id;
    }
    // All six values come from the updated document, not just those changed now, so the boundary
    // point also takes over attributes that differed before.
    ustaw_atrybuty_gran(*g, {json_txt(czl::spd, &doc), json_txt(czl::isd, &doc), json_txt(czl::stb, &doc),
                             json_txt(czl::ozr, &doc), json_txt(czl::operat, &doc), json_txt(czl::dod, &doc)});
    // The redaction is drawn only if the symbol changed, and only after the row with the new code
    // has been stored.
    if (!db.update("Obj", *g) || (symbol && !redakcja_w_operacji(k, op, g->id, kod))) {
      op.blad();
      break;
    }
    ++w.graniczne;
  }
  return koniec(op, w);
}

wynik_punktow ustaw_kolor_punktow(const kontekst& k, const std::vector<int64_t>& ids, int kolor) {
  wynik_punktow w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  operacja_wierszy op(db, nazwa_koloru_punktow, k.lokalnie);
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    if (!db.one_field_value("Obj", "ID", "(id=?) and (typ=?)", {id, std::string(warstwa_punktow)})) continue;
    // The order matters: the old row is recorded first, and the colour is not written if that
    // fails. A failure marks the operation and the loop stops at its next test.
    if (!op.grupa().przed("Obj", id) || !db.update_field("Obj", id, "Kolor", int64_t{kolor})) op.blad();
    else ++w.zmienione;
  }
  return koniec(op, w);
}

wynik_punktow usun_punkty(const kontekst& k, const std::vector<int64_t>& ids) {
  wynik_punktow w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  operacja_wierszy op(db, nazwa_usuniecia_punktow, k.lokalnie);
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    if (!db.one_field_value("Obj", "ID", "(id=?) and (typ=?)", {id, std::string(warstwa_punktow)})) continue;
    // The row has to be recorded while it still exists, as undo restores the point from that
    // record. The boundary point of the same number is left in place.
    if (!op.grupa().przed("Obj", id) || !db.remove("Obj", id)) op.blad();
    else ++w.zmienione;
  }
  return koniec(op, w);
}

wynik_punktow dzialki_do_uwag(const kontekst& k, mapa_warstwy& mapa) {
  wynik_punktow w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  struct punkt {
    int64_t id;
    double x, y;
    std::string uwagi;
  };
  // The points are collected first, so the reading cursor is closed before the operation starts to
  // write. Those lacking a coordinate are left out, as they cannot be placed on a parcel.
  std::vector<punkt> punkty;
  {
    auto kursor = db.fill_prepare("Obj", "(typ=?)", {std::string(warstwa_punktow)}, "id,x,y,TagStr");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto x = wsp_punktu(tablica_obj(r, "X")), y = wsp_punktu(tablica_obj(r, "Y"));
      if (x && y) punkty.push_back({r.id, *x, *y, kol_txt(r, "TagStr")});
    }
  }
  operacja_wierszy op(db, nazwa_dzialek_w_uwagach, k.lokalnie);
  constexpr double mm = 0.001;
  for (const auto& p : punkty) {
    if (!op.ok()) break;
    // The map has the easting first, so y and x change places. The box reaches 1 mm from the point
    // in each direction and serves as a rough search.
    const auto dzialki = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {p.y - mm, p.x - mm, p.y + mm, p.x + mm});
    if (!dzialki) continue;
    std::string uwagi = p.uwagi;
    // The items the remarks hold already, so that a second run writes nothing twice.
    std::vector<std::string> pozycje;
    for (std::string reszta = uwagi; !reszta.empty();) pozycje.push_back(wytnij_token(reszta, ','));
    for (const auto& d : *dzialki) {
      // A parcel from the box search counts only if its shape lies within 1 mm of the point. A
      // point on a shared border can therefore get the numbers of both parcels.
      if (ksztalt_gis(d.ksztalt)->distance_to({p.y, p.x}) > mm) continue;
      const std::string idd = dz_idd_z_id(k, static_cast<int>(d.id_obj));
      if (idd.empty() || std::find(pozycje.begin(), pozycje.end(), idd) != pozycje.end()) continue;
      uwagi += (uwagi.empty() ? "" : ", ") + idd;
      pozycje.push_back(idd);
    }
    // Remarks that gained nothing are neither written nor counted, which keeps unchanged points
    // out of the undo group.
    if (uwagi == p.uwagi) continue;
    if (!op.grupa().przed("Obj", p.id) || !db.update_field("Obj", p.id, "TagStr", uwagi)) op.blad();
    else ++w.zmienione;
  }
  return koniec(op, w);
}

std::vector<nadany_ozr> plan_ozr(const std::vector<punkt_ozr>& punkty, const numeracja_ozr& n) {
  std::vector<nadany_ozr> out;
  // Starts one below because the counter is raised before use. With od = 5, tylko_puste set and
  // three points of which the second already has a designation, the first gets "5" and the third
  // "6": a point passed over uses up no number.
  int licznik = n.od - 1;
  for (const auto& p : punkty) {
    if (n.tylko_puste && !p.ozr.empty()) continue;
    if (n.metoda == metoda_ozr::kolejne)
      out.push_back({p.id, std::to_string(++licznik)});
    else
      out.push_back({p.id, n.usun_teryt ? id_dz_czesc(p.nr, czesc_id::numer, false) : p.nr});
  }
  return out;
}

wynik_punktow zapisz_ozr(const kontekst& k, const std::vector<nadany_ozr>& wartosci, std::string_view znacznik) {
  wynik_punktow w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  operacja_wierszy op(db, nazwa_numeracji_ozr, k.lokalnie);
  for (const auto& [id, ozr] : wartosci) {
    if (!op.ok()) break;
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(warstwa_punktow)});
    if (!obj) continue;
    auto doc = dokument(*obj);
    // The old designation must be read before it is replaced: a point without a number is matched
    // to its boundary point by it, and the register still holds the old value at that moment.
    const std::string nr = json_txt(czl::numer, &doc), stary = json_txt(czl::ozr, &doc);
    json_ustaw(czl::ozr, &doc, ozr);
    json_ustaw(czl::data_mod, &doc, std::string(znacznik));
    (*obj)["Attr"] = doc.write();
    if (!op.grupa().przed("Obj", id) || !db.update("Obj", *obj)) {
      op.blad();
      break;
    }
    ++w.zmienione;
    // The register's boundary point carries the same designation.
    auto g = pkt_gran(db, nr, stary);
    if (!g) continue;
    if (!przed_zmiana_gran(k, op, *g, znacznik)) {
      op.blad();
      break;
    }
    // Only the designation changes here; the symbol stays the same, so unlike in zmien_atrybuty no
    // redaction is drawn.
    auto gdoc = dokument(*g);
    json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::ozn_w_materiale), &gdoc, ozr);
    (*g)["Attr"] = gdoc.write();
    if (!db.update("Obj", *g)) {
      op.blad();
      break;
    }
    ++w.graniczne;
  }
  return koniec(op, w);
}

}  // namespace dira
