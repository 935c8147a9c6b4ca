/*
 * Carries new parcel numbers from a layer's objects through a work table and back into the
 * objects. Loading makes one row per object that has both identifiers; the rule run before a post
 * rebuilds id_new from nr_new; the save finds each object again by the id kept in ido. Loading
 * removes the rule, so it has to be attached after each load, and the prefix step sets it aside
 * while it works.
 */
#include "registers/numery_dzialek.h"

#include <cmath>
#include <map>
#include <vector>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

std::string tekst(const kit::mem::table& tt, int wiersz, std::string_view pole) {
  return var_txt(tt.cell(wiersz, tt.find_field(pole)));
}

}  // namespace

std::string klasa_warstwy(std::string_view warstwa) { return przed_znakiem(warstwa, '|'); }

void przygotuj_numery_dzialek(kit::mem::table& tt) {
  using kit::mem::ftype;
  tt.close();
  tt.clear_definitions();
  tt.define({{"id", ftype::autoinc},
             {"ido", ftype::int64},
             {"ok", ftype::boolean},
             {"nr_new", ftype::text, 30},
             {"id_old", ftype::text, 50},
             {"id_new", ftype::text, 50},
             {"id_new2", ftype::text, 50},
             {"pew_new", ftype::float64}});
  tt.open();
}

void wczytaj_numery_dzialek(kit::db::store& db, std::string_view warstwa, kit::mem::table& tt) {
  // A rule left from an earlier load would otherwise run on every post of the loop below.
  tt.before_post = nullptr;
  przygotuj_numery_dzialek(tt);
  tt.disable_controls();
  auto kursor = db.fill_prepare("Obj", "(typ=?) order by id", {klasa_warstwy(warstwa)}, "id,attr,x,y");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto attr = kol_json(r, "Attr");
    const std::string idd = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), wsk(attr));
    const std::string dzielona = json_txt(czl::dzialka_dzielona, wsk(attr));
    if (idd.empty() || dzielona.empty()) continue;
    tt.append();
    tt.set("ido", kit::value(r.id));
    tt.set("id_new", kit::value(idd));
    tt.set("id_new2", kit::value(idd));
    tt.set("id_old", kit::value(dzielona));
    // Rounded half away from zero, so 1234.5 becomes 1235; an object without geometry leaves the
    // field unset.
    if (const auto shp = obj_to_shp(r)) tt.set("pew_new", kit::value(std::round(shp->area())));
    tt.post();
  }
  tt.enable_controls();
  mem_sort_nr_dz(tt, "id_new");
  tt.first();
}

std::string id_z_numeru(std::string_view nr_new, std::string_view id_new, std::string_view id_old,
                        std::string_view id_new2) {
  if (nr_new.empty()) return std::string(id_new2);
  // The base is the current id_new, not id_new2, so a number typed a second time replaces the
  // first one behind the same prefix. The number is joined straight to that prefix, with nothing
  // put between them.
  const std::string_view podstawa = id_new.find('_') != std::string_view::npos ? id_new : id_old;
  return id_dz_czesc(podstawa, czesc_id::prefiks, false) + std::string(nr_new);
}

void dolacz_regule_numerow(kit::mem::table& tt) {
  tt.before_post = [](kit::mem::table& t) {
    const std::string nowy = id_z_numeru(t.as_text("nr_new"), t.as_text("id_new"), t.as_text("id_old"),
                                         t.as_text("id_new2"));
    // The field is set only when the text differs, so a row whose identifier already fits its
    // number is left as it is.
    if (nowy != t.as_text("id_new")) t.set("id_new", kit::value(nowy));
    return true;
  };
}

std::string opis_podzialu(const kit::mem::table& tt, bool ar_map) {
  std::vector<std::string> kolejnosc;
  // The map gathers the numbers by divided parcel but sorts its keys as text, so the vector beside
  // it keeps the order of first appearance. Rows (B, 7/1), (A, 3/1), (B, 7/2) give the order B, A
  // and for B the text "7/1, 7/2".
  std::map<std::string, std::string> nowe;
  for (int i = 0; i < tt.record_count(); ++i) {
    const std::string stara = tekst(tt, i, "id_old");
    const std::string nr = id_dz_czesc(tekst(tt, i, "id_new"), czesc_id::numer, ar_map);
    auto [it, nowa] = nowe.emplace(stara, nr);
    if (nowa)
      kolejnosc.push_back(stara);
    else
      it->second += ", " + nr;
  }
  std::string opis;
  for (const auto& stara : kolejnosc) {
    if (!opis.empty()) opis += "\r\n";
    opis += "Działka nr " + id_dz_czesc(stara, czesc_id::numer, ar_map) + " dzieli się na działki nr: " + nowe[stara];
  }
  return opis;
}

int zastosuj_import_numerow(kit::mem::table& tt, const kit::mem::table& import) {
  const int f_tym = import.find_field("Id_dz_tymczasowy");
  const int f_nr = import.find_field("Nowy_nr_dzialki");
  // Without both columns the import ends before the table is touched.
  if (f_tym < 0 || f_nr < 0) return 0;
  int ile = 0;
  tt.disable_controls();
  for (int i = 0; i < import.record_count(); ++i) {
    const std::string tym = var_txt(import.cell(i, f_tym));
    const std::string nr = var_txt(import.cell(i, f_nr));
    if (tym.empty() || nr.empty()) continue;
    // The search sees id_new as it stands now. With the rule attached, an earlier post may have
    // rebuilt it, so a second import row for the same temporary identifier finds that row only if
    // its id_new came out unchanged.
    if (!tt.locate("id_new", {kit::value(tym)})) continue;
    tt.edit();
    tt.set("nr_new", kit::value(nr));
    // A post that is refused is not counted.
    if (tt.post()) ++ile;
  }
  tt.first();
  tt.enable_controls();
  return ile;
}

void dopisz_przedrostek(kit::mem::table& tt, std::string_view przedrostek) {
  // The rule is set aside because it would undo the prefix in the same post: a row without a
  // number would get id_new2 back. It is moved out and returned after the loop, so a table that
  // had no rule ends without one.
  auto regula = std::move(tt.before_post);
  tt.before_post = nullptr;
  tt.disable_controls();
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    tt.edit();
    tt.set("id_new", kit::value(std::string(przedrostek) + tt.as_text("id_new")));
    tt.post();
  }
  tt.first();
  tt.enable_controls();
  tt.before_post = std::move(regula);
}

wynik_numerow_dzialek zapisz_numery_dzialek(kit::db::store& db, std::string_view warstwa, const kit::mem::table& tt,
                                            bool lokalnie) {
  wynik_numerow_dzialek w;
  // What each object gets, decided on the table as it stands.
  std::map<int64_t, std::string> nowe;
  for (int i = 0; i < tt.record_count(); ++i) {
    const std::string id_new = tekst(tt, i, "id_new");
    const bool z_numerem = !tekst(tt, i, "nr_new").empty();
    if (z_numerem || id_new.find('_') != std::string::npos)
      nowe[int_or0(tt.cell(i, tt.find_field("ido")))] = id_new;
  }
  // With nothing to write no operation is opened, and the result reads as a success with 0
  // objects.
  if (nowe.empty()) return w;
  operacja_wierszy op(db, nazwa_numerow_dzialek, lokalnie);
  const std::string klasa = klasa_warstwy(warstwa);
  for (const auto& [id, idd] : nowe) {
    // The class is asked again with the id: an object deleted since loading, or one of another
    // class, is passed over and not counted.
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, klasa}, "id,attr");
    if (!obj) continue;
    auto attr = kol_json(*obj, "Attr");
    if (!attr) attr = kit::json::doc::object();
    json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), &*attr, idd);
    (*obj)["Attr"] = attr->write();
    // The row's earlier state goes into the undo group before the update changes it; if that
    // fails, the update is not tried. Either failure marks the operation and ends the loop.
    if (!op.grupa().przed("Obj", id) || !db.update("Obj", *obj, "Attr")) {
      op.blad();
      break;
    }
    ++w.zapisane;
  }
  w.zapisano = op.zakoncz();
  // The loop may have counted objects before the failure, and none of them stays written after a
  // rollback.
  if (!w.zapisano) w.zapisane = 0;
  return w;
}

}  // namespace dira
