#include "topology/operacje.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/nazwy_gml2021.h"
#include "model/opisy_obiektow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr std::string_view klasa_dzialki = "EGB_DzialkaEwidencyjna";

/// Columns a new object does not take from its pattern: the row's own identity, geometry,
/// history and the references that tie a row to another one.
constexpr std::array<std::string_view, 17> bez_kopii{
    "ID",     "Created",        "Time",        "GML_Id",          "Ref",   "Redakcja", "X",    "Y",    "Idp",
    "Xp",     "Yp",             "Z",           "M",               "zGML",  "startObiekt", "koniecObiekt",
    "idOb"};
/// Attributes that end an object's life or version: a new object has none of them.
constexpr std::array<std::string_view, 2> koniec_zycia{"koniecWersjaObiekt", "koniecObiekt"};

bool pomijana(std::string_view kolumna) {
  if (kit::same_name(kolumna, "startWerObiekt") || kit::same_name(kolumna, "koniecWerObiekt")) return true;
  return std::any_of(bez_kopii.begin(), bez_kopii.end(), [&](std::string_view c) { return kit::same_name(c, kolumna); });
}

int64_t id_ksztaltu(const gis::shape& s) { return int_or0(s.get_field("id_obj")); }

/// A new object of class `typ` (the pattern's when empty) made of the pattern's descriptive
/// columns and attributes and the shape's geometry, with an identity of its own.
std::optional<kit::db::record> nowy_obiekt(const kontekst& k, const kit::db::record& wzor, const gis::shape& ksztalt,
                                           const std::string& typ) {
  auto r = k.Database->new_record("Obj");
  for (size_t i = 0; i < wzor.def->columns.size() && i < wzor.v.size(); ++i) {
    const std::string& nazwa = wzor.def->columns[i].name;
    if (pomijana(nazwa)) continue;
    if (const int j = r.index_of(nazwa); j >= 0) r.v[static_cast<size_t>(j)] = wzor.v[i];
  }
  if (!typ.empty()) r["Typ"] = typ;
  auto attr = kol_json(wzor, "Attr");
  if (attr && attr->root().type() == kit::json::kind::object) {
    for (auto n : koniec_zycia) attr->root().remove(n);
    r["Attr"] = attr->write();
  }
  if (!shp_to_obj(ksztalt, r)) return std::nullopt;
  // Register classes get a whole new identity; any other object that had a GML identifier gets
  // one of its own in the same namespace, so that labels and links never point at two rows.
  r["GML_Id"] = var_txt(wzor["GML_Id"]);
  if (nowy_gml_id(k, r).gml_id.empty() && !var_txt(wzor["GML_Id"]).empty()) {
    const std::string guid = nowy_guid();
    r["GML_Id"] = przed_znakiem(var_txt(wzor["GML_Id"]), '_') + "_" + guid;
    if (attr && attr->root().type() == kit::json::kind::object && attr->root().find("lokalnyId")) {
      attr->root().set_text("lokalnyId", guid);
      r["Attr"] = attr->write();
    }
  }
  return r;
}

/// The register steps of a parcel after its shape changed: land-use classes and area from the
/// shape, the basis of the old version dropped, the boundary points at its vertices linked.
void kroki_dzialki(const kontekst& k, kit::db::record& r, const std::string& epsg, std::string* raport) {
  if (var_txt(r["Typ"]) != klasa_dzialki) return;
  dz_rozlicz_klu(k, r, true, epsg);
  dz_pow_z_geometrii(kodek(k), r, "m2", epsg);
  ob_usun_link(r, kodek(k).nazwa(czlon_rej::podstawa_wersji));
  const std::string brak = dz_przypisz_pkt_gr(k, r);
  if (raport) *raport += brak;
}

/// The rows that go or change with an object: its redaction objects and its labels and leaders.
std::vector<int64_t> wiersze_zalezne(kit::db::store& db, int64_t id) {
  std::vector<int64_t> w;
  auto zbierz = [&](std::string_view where, const kit::value& v) {
    auto kursor = db.fill_prepare("Obj", where, {v}, "id");
    kit::db::record r;
    while (kursor.fill_one(r))
      if (r.id != id) w.push_back(r.id);
  };
  zbierz("redakcja=?", id);
  if (const auto g = db.one_field_value("Obj", "GML_Id", "id=?", {id}); g && !var_txt(*g).empty())
    zbierz("(ref=?)", var_txt(*g));
  return w;
}

/// Adds a new object and, when asked, its label; the new id (0 when refused).
int64_t dodaj(const kontekst& k, operacja_wierszy& op, kit::db::record& r, bool etykieta, wynik_operacji_topo* w) {
  const int64_t id = k.Database->add("Obj", r);
  if (id <= 0) {
    op.blad();
    return 0;
  }
  if (etykieta && w) {
    const auto e = etykieta_obj_zapisz(k, id);
    if (e.blad_bazy) op.blad();
    if (e.id > 0) w->etykiety.push_back(e.id);
  }
  return id;
}

bool usun(const kontekst& k, operacja_wierszy& op, int64_t id, wynik_operacji_topo& w) {
  auto* db = k.Database;
  if (!db->retrieve("Obj", id, "id")) return true;
  for (int64_t z : wiersze_zalezne(*db, id))
    if (!op.grupa().przed("Obj", z)) return false;
  if (!op.grupa().przed("Obj", id)) return false;
  const auto u = usun_obj_red(k, id, w.warstwy);
  if (!u || u.archiwum_nieudane) return false;
  w.usuniete.push_back(id);
  return true;
}

}  // namespace

std::vector<std::unique_ptr<gis::shape>> na_czesci(const gis::shape& s) {
  std::vector<std::unique_ptr<gis::shape>> w;
  for (auto& c : s.split_parts())
    if (c && c->point_count() > 0) w.push_back(std::move(c));
  return w;
}

std::vector<std::unique_ptr<gis::shape>> przytnij(const gis::shape& a, const gis::shape& b) {
  gis::topology topo;
  std::vector<std::unique_ptr<gis::shape>> w;
  if (b.type() == gis::shape_type::line) {
    for (auto& p : topo.split_by_line(a, b, true))
      for (auto& c : na_czesci(*p)) w.push_back(std::move(c));
    return w;
  }
  if (auto r = topo.combine(a, b, gis::combine_op::difference))
    for (auto& c : na_czesci(*r)) w.push_back(std::move(c));
  return w;
}

wynik_laczenia polacz(const gis::shape& a, const gis::shape& b) {
  wynik_laczenia w;
  if (!a.touches(b) && !a.overlaps(b)) {
    w.rozlaczne = true;
    return w;
  }
  gis::topology topo;
  w.ksztalt = topo.combine(a, b, gis::combine_op::union_);
  return w;
}

std::vector<kawalek> czesci_wspolne(gis::vector_layer& a, const gis::vector_layer& b) {
  std::vector<kawalek> w;
  gis::topology topo;
  b.for_each([&](const gis::shape& sb) {
    if (sb.type() != gis::shape_type::polygon) return;
    for (const gis::shape* sa : a.query({.box = sb.bounds()})) {
      if (sa->type() != gis::shape_type::polygon) continue;
      auto r = topo.combine(*sa, sb, gis::combine_op::intersection);
      if (!r || r->type() != gis::shape_type::polygon) continue;
      for (auto& c : na_czesci(*r)) w.push_back({std::move(c), id_ksztaltu(*sa)});
    }
  });
  return w;
}

std::vector<kawalek> przeciecie_warstw(gis::vector_layer& a, const gis::vector_layer& b) {
  std::vector<kawalek> w;
  gis::topology topo;
  b.for_each([&](const gis::shape& sb) {
    for (const gis::shape* sa : a.query({.box = sb.bounds()})) {
      const int64_t id = id_ksztaltu(*sa);
      if (sb.type() == gis::shape_type::line) {
        // A line that does not divide the object cuts nothing off it: no copy of the whole.
        auto kawalki = topo.split_by_line(*sa, sb, true);
        if (kawalki.size() < 2) continue;
        for (auto& p : kawalki)
          for (auto& c : na_czesci(*p)) w.push_back({std::move(c), id});
      } else if (auto r = topo.combine(*sa, sb, gis::combine_op::intersection)) {
        for (auto& c : na_czesci(*r)) w.push_back({std::move(c), id});
      }
    }
  });
  return w;
}

const char* tekst_trybu(int tryb) {
  static constexpr const char* teksty[liczba_trybow] = {
      "Zapisz wynik w miejsce obiektu A",
      "Zapisz wynik w miejsce obiektu B",
      "Zapisz wynik jako nowy obiekt",
      "Zapisz wynik w miejsce obiektu A i usuń obiekt B",
      "Zapisz wynik w miejsce obiektu B i usuń obiekt A",
      "Zapisz wynik jako nowy obiekt i usuń obiekty A i B"};
  return tryb >= 0 && tryb < liczba_trybow ? teksty[tryb] : "";
}

wynik_operacji_topo zapisz_wynik(const kontekst& k, const std::vector<const gis::shape*>& wynik, const zapis_wyniku& z) {
  wynik_operacji_topo w;
  auto* db = k.Database;
  if (!db || wynik.empty()) return w;
  const bool nowy = z.tryb == tryb_zapisu::nowy || z.tryb == tryb_zapisu::nowy_usun_oba;
  const bool w_a = z.tryb == tryb_zapisu::w_miejsce_a || z.tryb == tryb_zapisu::w_miejsce_a_usun_b;
  int wybrany = -1;
  if (!nowy) {
    if (wynik.size() == 1)
      wybrany = 0;
    else if (z.wybrany >= 0 && z.wybrany < static_cast<int>(wynik.size()))
      wybrany = z.wybrany;
    else {
      w.brak_wyboru = true;
      return w;
    }
  }
  // The pattern of new objects is always A; in place, the target must be there.
  const auto wzor = db->retrieve("Obj", z.id_a);
  const int64_t cel = nowy ? 0 : (w_a ? z.id_a : z.id_b);
  std::optional<kit::db::record> obj_cel;
  if (cel > 0) obj_cel = db->retrieve("Obj", cel);
  if ((!nowy && !obj_cel) || (!wzor && (nowy || wynik.size() > 1))) {
    w.brak_obiektu = true;
    return w;
  }

  const std::string stamp = znacznik_czasu();
  operacja_wierszy op(*db, nazwa_grupy_operacji, k.lokalnie);
  if (obj_cel) {
    auto& o = *obj_cel;
    for (int64_t zal : wiersze_zalezne(*db, cel))
      if (!op.grupa().przed("Obj", zal)) op.blad();
    // The first change keeps the geometry as it came.
    if (tablica_obj(o, "Xp").size() < 2) {
      ustaw_tablice_obj(o, "Xp", tablica_obj(o, "X"));
      ustaw_tablice_obj(o, "Yp", tablica_obj(o, "Y"));
    }
    if (op.ok() && op.grupa().przed("Obj", cel) &&
        archiwizuj_obj(k, o, static_cast<int>(int_or0(o["zGML"])), tryb_archiwum::zmiana, stamp) &&
        shp_to_obj(*wynik[static_cast<size_t>(wybrany)], o)) {
      kroki_dzialki(k, o, z.epsg, nullptr);
      if (!db->update("Obj", o)) op.blad();
    } else {
      op.blad();
    }
    if (op.ok()) {
      w.zmieniony = cel;
      if (z.etykiety) {
        const auto e = etykieta_obj_zapisz(k, cel);
        if (e.blad_bazy) op.blad();
        if (e.id > 0) w.etykiety.push_back(e.id);
      }
    }
  }
  for (size_t i = 0; i < wynik.size() && op.ok(); ++i) {
    if (static_cast<int>(i) == wybrany) continue;
    auto r = nowy_obiekt(k, *wzor, *wynik[i], {});
    if (!r) {
      op.blad();
      break;
    }
    // The report of boundary points is only collected for the pieces written as new objects.
    kroki_dzialki(k, *r, z.epsg, nowy ? &w.raport : nullptr);
    if (const int64_t id = dodaj(k, op, *r, z.etykiety, &w)) w.nowe.push_back(id);
  }
  std::vector<int64_t> do_usuniecia;
  if (z.tryb == tryb_zapisu::w_miejsce_a_usun_b) do_usuniecia = {z.id_b};
  if (z.tryb == tryb_zapisu::w_miejsce_b_usun_a) do_usuniecia = {z.id_a};
  if (z.tryb == tryb_zapisu::nowy_usun_oba) do_usuniecia = {z.id_a, z.id_b};
  for (int64_t id : do_usuniecia)
    if (op.ok() && id > 0 && !usun(k, op, id, w)) op.blad();
  if (op.ok()) w.grupa = op.grupa().klucz();
  w.zapisano = op.zakoncz();
  if (!w.zapisano) {
    const bool brak = w.brak_obiektu;
    w = {};
    w.brak_obiektu = brak;
  }
  return w;
}

std::optional<powtorzony_numer> powtorzone_numery(const kontekst& k, size_t kawalki, const zapis_wyniku& z) {
  auto* db = k.Database;
  if (!db || kawalki == 0) return std::nullopt;
  const auto numer = [&](int64_t id) -> std::string {
    if (id <= 0) return {};
    const auto o = db->retrieve("Obj", id);
    if (!o || var_txt((*o)["Typ"]) != klasa_dzialki) return {};
    const auto attr = kol_json(*o, "Attr");
    return json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), attr ? &*attr : nullptr);
  };
  const std::string n = numer(z.id_a);
  if (n.empty()) return std::nullopt;
  const bool nowy = z.tryb == tryb_zapisu::nowy || z.tryb == tryb_zapisu::nowy_usun_oba;
  const bool w_a = z.tryb == tryb_zapisu::w_miejsce_a || z.tryb == tryb_zapisu::w_miejsce_a_usun_b;
  const auto t = db->execute_list("select count(*) from Obj where (typ=?) and (attr is not null) and (" +
                                      kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) + "=?)",
                                  {std::string(klasa_dzialki), n});
  int ile = t && !t->rows.empty() ? static_cast<int>(int_or0(t->rows[0][0])) : 0;
  // Written in place, one piece goes into its target; every other piece is a new parcel of A's.
  ile += static_cast<int>(kawalki) - (nowy ? 0 : 1);
  // In place into B, B keeps its own number: A's piece there does not count, A stays unless deleted.
  if (!nowy && !w_a && numer(z.id_b) == n) --ile;
  if (z.tryb == tryb_zapisu::w_miejsce_b_usun_a || z.tryb == tryb_zapisu::nowy_usun_oba) --ile;
  if ((z.tryb == tryb_zapisu::w_miejsce_a_usun_b || z.tryb == tryb_zapisu::nowy_usun_oba) && numer(z.id_b) == n) --ile;
  if (ile < 2) return std::nullopt;
  return powtorzony_numer{n, ile};
}

std::string tytul_wejscia(const std::string& podpis, const kontekst& k, int64_t id) {
  if (!k.Database || id <= 0) return podpis;
  const auto o = k.Database->retrieve("Obj", id);
  if (!o) return podpis;
  const std::string typ = var_txt((*o)["Typ"]);
  if (typ == klasa_dzialki) {
    const auto attr = kol_json(*o, "Attr");
    const std::string n = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), attr ? &*attr : nullptr);
    if (!n.empty()) return podpis + ": działka " + n.substr(n.rfind('.') + 1) + " (" + n + ")";
  }
  // The class and the register's own identifier; a row's id means nothing to a surveyor.
  const std::string opis = opis_obiektu(*k.Database, *o);
  return podpis + ": " + typ + (opis.empty() ? std::string() : " " + opis);
}

std::string msg_powtorzony_numer(const powtorzony_numer& p) {
  return "Po zapisie wyniku " + std::to_string(p.ile) + " działki będą miały ten sam identyfikator \"" + p.id_dzialki +
         "\" (nowe części przejmują numer działki A). Nadaj im nowe numery w edytorze obiektu.\n\nCzy zapisać wynik?";
}

wynik_zapisu_warstwy zapisz_kawalki(const kontekst& k, const std::vector<kawalek>& kawalki, const std::string& typ,
                                    const std::string& epsg) {
  wynik_zapisu_warstwy w;
  auto* db = k.Database;
  if (!db) return w;
  if (kawalki.empty()) {
    w.zapisano = true;
    return w;
  }
  operacja_wierszy op(*db, nazwa_grupy_operacji, k.lokalnie);
  std::map<int64_t, std::optional<kit::db::record>> wzory;
  for (const auto& c : kawalki) {
    if (!op.ok()) break;
    if (!c.ksztalt) continue;
    auto [it, nowy] = wzory.try_emplace(c.id_obj);
    if (nowy && c.id_obj > 0) it->second = db->retrieve("Obj", c.id_obj);
    if (!it->second) continue;
    auto r = nowy_obiekt(k, *it->second, *c.ksztalt, typ);
    if (!r) {
      op.blad();
      break;
    }
    kroki_dzialki(k, *r, epsg, nullptr);
    const int64_t id = db->add("Obj", *r);
    if (id <= 0) {
      op.blad();
      break;
    }
    w.nowe.push_back(id);
  }
  if (op.ok() && !w.nowe.empty()) w.grupa = op.grupa().klucz();
  w.zapisano = op.zakoncz();
  if (!w.zapisano) w.nowe.clear();
  w.zapisane = static_cast<int>(w.nowe.size());
  if (w.nowe.empty()) w.grupa.clear();
  return w;
}

std::string raport_punktow(const std::string& raport) {
  if (raport.size() <= 512) return raport;
  return raport.substr(0, 512) + " ...";
}

}  // namespace dira
