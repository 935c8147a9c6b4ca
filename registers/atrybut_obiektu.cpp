/*
 * Lists, reads and changes single attributes of stored objects. zmien_atrybut runs all ids inside
 * one operacja_wierszy: for each object it saves the row for undo, archives the old version,
 * alters the symbol code or the JSON attributes and updates the row. A failure at any of these
 * steps stops the run, and the result is then emptied. Changing the scale of an atlas sheet also
 * rewrites its coordinate arrays.
 */
#include "registers/atrybut_obiektu.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/array_codec.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/czlony_wlasne.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr std::string_view kod = "KOD";

/// The whole text as a decimal number ("." separator); nothing otherwise.
std::optional<double> liczba(std::string_view t) {
  t = std::string_view(t.data(), t.size());
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  double v = 0;
  const auto [p, e] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number must use up the whole trimmed text: "500" passes, while "500 m" and blank text give
  // nothing.
  if (e != std::errc() || p != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

std::vector<double> tablica(const kit::db::record& r, const char* kolumna) {
  // A column that is absent or can't be decoded counts as having no vertices, which makes
  // przerysuj_ramke refuse the frame.
  if (const auto* b = std::get_if<kit::blob>(&r[kolumna])) return kit::db::decode_doubles(*b).value_or(std::vector<double>{});
  return {};
}

/// The frame of an atlas sheet redrawn for scale `skala`: a rectangle of the sheet's frame size
/// (millimetres) times the scale around the centre of the frame's extent. False when the scale
/// or a size is no positive number or the frame has no vertices.
bool przerysuj_ramke(kit::db::record& r, const kit::json::doc* attr, std::string_view skala) {
  const auto s = liczba(skala), sz = liczba(json_txt(czl::szer_ramki, attr)), wy = liczba(json_txt(czl::wys_ramki, attr));
  if (!s || !sz || !wy || *s <= 0 || *sz <= 0 || *wy <= 0) return false;
  const auto x = tablica(r, "X"), y = tablica(r, "Y");
  double min_n = 1e300, max_n = -1e300, min_e = 1e300, max_e = -1e300;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (x[i] > 1e15 || y[i] > 1e15 || (i < 2)) continue;  // markers and the kind code
    min_n = std::min(min_n, x[i]), max_n = std::max(max_n, x[i]);
    min_e = std::min(min_e, y[i]), max_e = std::max(max_e, y[i]);
  }
  // The limits keep their starting values when no vertex was counted, so this also catches empty
  // arrays.
  if (min_n > max_n) return false;
  const double cn = (min_n + max_n) / 2, ce = (min_e + max_e) / 2;
  // The millimetres become metres on the ground: a sheet 400 mm wide at scale 500 gives 400 / 1000
  // * 500 = 200.
  const double w = *sz / 1000 * *s, h = *wy / 1000 * *s;  // easting, northing
  // The first corner is repeated at the end to close the ring.
  const std::vector<std::pair<double, double>> rogi = {
      {ce + w / 2, cn + h / 2}, {ce + w / 2, cn - h / 2}, {ce - w / 2, cn - h / 2}, {ce - w / 2, cn + h / 2}, {ce + w / 2, cn + h / 2}};
  // The new arrays begin with the same two leading entries that the loop above skips, so a redrawn
  // frame can be redrawn again.
  std::vector<double> nx = {1e20, 2}, ny = {1e20, 2};
  for (const auto& [e, n] : rogi) {
    nx.push_back(n);
    ny.push_back(e);
  }
  r["X"] = kit::db::encode(nx);
  r["Y"] = kit::db::encode(ny);
  return true;
}

}  // namespace

std::vector<std::string> nazwy_atrybutow(const kit::mem::table* txsd, std::string_view typ) {
  std::vector<std::string> out;
  if (!txsd || !txsd->active()) return out;
  const int fo = txsd->find_field("obiekt"), fn = txsd->find_field("name"), ft = txsd->find_field("type");
  if (fo < 0 || fn < 0 || ft < 0) return out;
  static constexpr std::string_view pomijane[] = {"geometria", "idIIP", "startObiekt", "startWersjaObiekt",
                                                 "koniecWersjaObiekt", "koniecObiekt"};
  // A parcel class is recognised by having this member, not by its name in typ.
  const std::string id_dzialki = kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki);
  bool dzialka = false;
  for (int i = 0; i < txsd->record_count(); ++i) {
    if (var_txt(txsd->cell(i, fo)) != typ) continue;
    const std::string n = var_txt(txsd->cell(i, fn)), t = var_txt(txsd->cell(i, ft));
    if (std::ranges::find(pomijane, n) != std::end(pomijane)) continue;
    dzialka = dzialka || n == id_dzialki;
    if (t.find("PropertyType") != std::string::npos && t.find("gml:") == std::string::npos) continue;
    out.push_back(n);
  }
  if (dzialka) out.push_back("OFU_PROJ");
  return out;
}

std::string wartosc_atrybutu(kit::db::store& db, int64_t id, std::string_view nazwa) {
  const auto r = db.retrieve("Obj", id);
  if (!r) return {};
  if (nazwa == kod) return var_txt((*r)["Kod"]);
  const auto a = kol_json(*r, "Attr");
  return json_txt(nazwa, wsk(a));
}

wynik_atrybutu zmien_atrybut(const kontekst& k, const std::vector<int64_t>& ids, const zmiana_atrybutu& z) {
  wynik_atrybutu w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  operacja_wierszy op(db, z.edycja ? nazwa_edycji_atrybutu : nazwa_dodania_atrybutu, z.lokalnie);
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    auto r = db.retrieve("Obj", id);
    if (!r) continue;
    auto attr = kol_json(*r, "Attr");
    const bool symbol = z.nazwa == kod;
    // This test comes before the undo and archive calls, so an object without the member gets
    // neither a new version nor an undo row.
    if (z.edycja && !symbol && (!attr || !attr->root().present(z.nazwa))) continue;
    // The row is saved for undo before archiving, because archiving alters the object too; when
    // saving fails, archiving is not tried.
    if (!op.grupa().przed("Obj", id) ||
        !archiwizuj_obj(db, kodek(k), *r, rodzaj_wersji(*r), tryb_archiwum::zmiana, z.czas)) {
      op.blad();
      break;
    }
    // The new version the archive opened is in the row's document now.
    attr = kol_json(*r, "Attr");
    if (!attr) attr = kit::json::doc::object();
    if (symbol) {
      (*r)["Kod"] = kit::value(z.wartosc);
    } else {
      const std::string typ = var_txt((*r)["Typ"]);
      // The old scale is compared before the new one is stored below. If the text is unchanged or
      // the frame can't be redrawn, the attribute is still set, but the geometry, rotation and
      // change date stay and the id is not listed in ramki.
      if (typ.starts_with("ATLAS_") && z.nazwa == "Skala" && json_txt(czl::skala, &*attr) != z.wartosc &&
          przerysuj_ramke(*r, &*attr, z.wartosc)) {
        json_ustaw(czl::data_zmiany, &*attr, kit::value(z.czas));
        json_ustaw(czl::obrot, &*attr, kit::value(std::string("0")));
        w.ramki.push_back(id);
      }
      json_ustaw(z.nazwa, &*attr, kit::value(z.wartosc));
      (*r)["Attr"] = kit::value(attr->write());
    }
    if (!db.update("Obj", *r)) {
      op.blad();
      break;
    }
    w.zmienione.push_back(id);
  }
  w.grupa = op.grupa().klucz();
  w.zapisano = op.zakoncz();
  // When the operation did not go through, the lists and the key are dropped as well, so the
  // caller never reloads objects that were not changed.
  if (!w.zapisano) w = {};
  return w;
}

}  // namespace dira
