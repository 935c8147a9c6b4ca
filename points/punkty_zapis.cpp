#include "points/punkty_zapis.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/utf8.h"
#include "map_service/warstwy_pomoc.h"
#include "model/cofnij_wiersze.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/wiersze_redakcji.h"
#include "points/punkty_granica.h"

namespace dira {

namespace {

bool rozne(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return a.has_value() != b.has_value();
  return std::abs(*a - *b) > tolerancja_wsp;
}

std::string male_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// A vertex of the shape lies at the position; the closing vertex of a ring is not looked at twice.
bool ma_wierzcholek(const ksztalt_mapy& s, double e, double n) {
  for (const auto& czesc : s.czesci) {
    size_t ile = czesc.size();
    if (ile >= 2 && czesc.front().x == czesc.back().x && czesc.front().y == czesc.back().y) --ile;
    for (size_t i = 0; i < ile; ++i)
      if (pkt_rowne(czesc[i].x, czesc[i].y, e, n)) return true;
  }
  return false;
}

/// Replaces every vertex of the arrays at the old position by the new one; false when none was.
bool przesun_wierzcholki(kit::db::record& obj, double stary_x, double stary_y, double nowy_x, double nowy_y) {
  auto x = tablica_obj(obj, "X"), y = tablica_obj(obj, "Y");
  bool zmiana = false;
  for (size_t i = 2; i < x.size() && i < y.size(); ++i) {
    if (x[i] >= 1e19) {
      ++i;  // the marker's kind follows it
      continue;
    }
    if (y[i] >= 1e19 || !pkt_rowne(x[i], y[i], stary_x, stary_y)) continue;
    x[i] = nowy_x;
    y[i] = nowy_y;
    zmiana = true;
  }
  if (zmiana) {
    ustaw_tablice_obj(obj, "X", x);
    ustaw_tablice_obj(obj, "Y", y);
  }
  return zmiana;
}

using obiekty_warstw = std::vector<std::pair<int64_t, std::string>>;

struct przesuniecie {
  double stary_x, stary_y, nowy_x, nowy_y;
};

/// The objects whose vertices follow the boundary point: the layers that have one at its old
/// position, as the user confirms them.
obiekty_warstw obiekty_do_przesuniecia(const wybor_warstw& wybor, const przesuniecie& p) {
  obiekty_warstw out;
  if (!wybor.mapa || !wybor.wybierz) return out;
  const zasieg_mapy box{p.stary_y - promien_wierzcholkow, p.stary_x - promien_wierzcholkow,
                        p.stary_y + promien_wierzcholkow, p.stary_x + promien_wierzcholkow};
  std::vector<std::string> oferowane;
  std::vector<std::vector<int64_t>> obiekty;
  for (const auto& nazwa : wybor.warstwy) {
    if (!warstwa_wierzcholkow(nazwa)) continue;
    const auto ksztalty = wybor.mapa->w_zasiegu(nazwa, box);
    if (!ksztalty) continue;
    std::vector<int64_t> ids;
    for (const auto& k : *ksztalty)
      if (k.id_obj > 0 && ma_wierzcholek(k.ksztalt, p.stary_y, p.stary_x) &&
          std::find(ids.begin(), ids.end(), k.id_obj) == ids.end())
        ids.push_back(k.id_obj);
    if (ids.empty()) continue;
    oferowane.push_back(nazwa);
    obiekty.push_back(std::move(ids));
  }
  if (oferowane.empty()) return out;
  for (const auto& w : wybor.wybierz(oferowane)) {
    const auto it = std::find(oferowane.begin(), oferowane.end(), w);
    if (it == oferowane.end()) continue;
    for (const int64_t id : obiekty[static_cast<size_t>(it - oferowane.begin())])
      if (std::none_of(out.begin(), out.end(), [&](const auto& o) { return o.first == id; })) out.emplace_back(id, w);
  }
  return out;
}

}  // namespace

bool warstwa_wierzcholkow(std::string_view nazwa) {
  const std::string m = male_ascii(nazwa);
  if (war_systemowa(nazwa) && m != "moje notatki") return false;
  return !wiersz_redakcji(nazwa) && m != "punkty" && nazwa != klasa_pkt_gr;
}

std::string nazwa_zapisu(std::string_view nr) {
  return "Zapis punktu" + (nr.empty() ? std::string() : " " + std::string(nr));
}

namespace {

/// A row read back changes the point when one of its texts, its symbol code, an entered
/// coordinate or the height differs from the stored ones; a coordinate cleared is no change.
bool wiersz_zmienia_punkt(const kit::db::record& obj, const kit::json::doc& doc, const punkt_wiersz& w,
                          const std::string& kod, const std::string& h) {
  const std::pair<const char*, const std::string*> teksty[] = {{"Numer", &w.nr}, {"SPD", &w.spd},   {"ISD", &w.isd},
                                                               {"STB", &w.stb},  {"OZR", &w.ozr},   {"Operat", &w.operat},
                                                               {"DOD", &w.dod}};
  for (const auto& [czlon, wartosc] : teksty)
    if (json_txt(czlon, &doc) != *wartosc) return true;
  if (kol_txt(obj, "Kod") != kod) return true;
  const auto sx = wsp_punktu(tablica_obj(obj, "X")), sy = wsp_punktu(tablica_obj(obj, "Y"));
  if ((w.x && rozne(w.x, sx)) || (w.y && rozne(w.y, sy))) return true;
  return w.z && h != json_txt(czl::wysokosc, &doc);
}

/// Where the boundary point stands against the row's coordinates: moved from where it was, or
/// getting its first position.
struct polozenie_granicznego {
  std::optional<przesuniecie> ruch;
  bool bez_pozycji = false;
};

polozenie_granicznego polozenie(const kit::db::record& gran, const punkt_wiersz& w) {
  polozenie_granicznego p;
  if (!w.x || !w.y) return p;
  const auto gx = wsp_punktu(tablica_obj(gran, "X")), gy = wsp_punktu(tablica_obj(gran, "Y"));
  if (!gx || !gy)
    p.bez_pozycji = true;
  else if (rozne(w.x, gx) || rozne(w.y, gy))
    p.ruch = przesuniecie{*gx, *gy, *w.x, *w.y};
  return p;
}

/// The survey point's row as the table row has it: colour, coordinates (a point without them is
/// not drawn), its members, the date of a new or changed point, the code and the remarks.
void ustaw_punkt_pomiarowy(kit::db::record& obj, kit::json::doc& doc, const punkt_wiersz& w, const std::string& h,
                           const std::string& stamp, bool nowy, wynik_zapisu_punktu& wynik) {
  if (w.kolor) obj["Kolor"] = *w.kolor;
  else obj["Kolor"] = kit::value{};
  if (w.x && w.y) {
    ustaw_tablice_obj(obj, "X", tablica_punktu(*w.x));
    ustaw_tablice_obj(obj, "Y", tablica_punktu(*w.y));
    obj["Visible"] = true;
  } else {
    ustaw_tablice_obj(obj, "X", {});
    ustaw_tablice_obj(obj, "Y", {});
    obj["Visible"] = false;
  }
  for (const auto& [czlon, wartosc] : {std::pair{"Numer", &w.nr},
                                       {"SPD", &w.spd},
                                       {"ISD", &w.isd},
                                       {"STB", &w.stb},
                                       {"OZR", &w.ozr},
                                       {"Operat", &w.operat},
                                       {"KAT", &w.kat},
                                       {"DOD", &w.dod},
                                       {"H", &h}})
    json_ustaw(czlon, &doc, *wartosc);
  if (nowy) {
    json_ustaw(czl::data, &doc, stamp);
    wynik.data = stamp;
  } else if (wynik.zmieniony) {
    json_ustaw(czl::data_mod, &doc, stamp);
    wynik.data_mod = stamp;
  }
  obj["Attr"] = doc.write();
  obj["Kod"] = wynik.kod;
  obj["TagStr"] = w.uwagi;
}

/// The existing boundary point of the changed row brought into line: archived, its symbol,
/// attributes and position taken from the row, its redaction cleared when it moved or its symbol
/// changed.
void uzgodnij_graniczny(const kontekst& k, operacja_wierszy& op, kit::db::record& gran, const punkt_wiersz& w,
                        const polozenie_granicznego& p, const std::string& stamp, wynik_zapisu_punktu& wynik) {
  auto& db = *k.Database;
  wynik.id_gran = gran.id;
  if (!op.grupa().przed("Obj", gran.id) ||
      !archiwizuj_obj(db, kodek(k), gran, rodzaj_wersji(gran), tryb_archiwum::zmiana, stamp))
    op.blad();
  // A survey point without a symbol says nothing of its boundary point's symbol.
  if (!wynik.kod.empty() && kol_txt(gran, "Kod") != wynik.kod) {
    gran["Kod"] = wynik.kod;
    wynik.gran_symbol = true;
  }
  ustaw_atrybuty_gran(gran, {w.spd, w.isd, w.stb, w.ozr, w.operat, w.dod});
  if (w.x && w.y) {
    ustaw_tablice_obj(gran, "X", tablica_punktu(*w.x));
    ustaw_tablice_obj(gran, "Y", tablica_punktu(*w.y));
    if (p.bez_pozycji) {
      gran["Visible"] = true;
      wynik.gran_symbol = true;
    }
  }
  wynik.gran_przesuniety = p.ruch.has_value();
  if (wynik.gran_przesuniety || wynik.gran_symbol) {
    gran["Redakcja"] = kit::value{};
    gran["Tag"] = gran.id;
  }
  if (op.ok() && !db.update("Obj", gran)) op.blad();
}

/// A boundary point made for a changed row that has a stabilisation, coordinates and a number or
/// a marking, where the project had none.
void utworz_graniczny(const kontekst& k, operacja_wierszy& op, const punkt_wiersz& w, wynik_zapisu_punktu& wynik) {
  auto& db = *k.Database;
  kit::db::record g = db.new_record("Obj");
  g["Kod"] = wynik.kod;
  g["Typ"] = std::string(klasa_pkt_gr);
  g["Attr"] = std::string("{}");
  wynik.tozsamosc = nowy_gml_id(k, g);
  auto gdoc = kol_json(g, "Attr");
  if (!gdoc) gdoc = kit::json::doc::object();
  json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), &*gdoc, w.nr);
  g["Attr"] = gdoc->write();
  ustaw_atrybuty_gran(g, {w.spd, w.isd, w.stb, w.ozr, w.operat, w.dod});
  ustaw_tablice_obj(g, "X", tablica_punktu(*w.x));
  ustaw_tablice_obj(g, "Y", tablica_punktu(*w.y));
  g["Visible"] = true;
  g["Redakcja"] = kit::value{};
  if (db.add("Obj", g) <= 0) op.blad();
  wynik.id_gran = g.id;
  wynik.gran_utworzony = wynik.gran_symbol = true;
}

/// The vertices that lay on the boundary point's old position follow it, object by object (each
/// archived first), on the layers the user chose.
void przesun_za_granicznym(const kontekst& k, operacja_wierszy& op, const obiekty_warstw& do_przesuniecia,
                           const przesuniecie& ruch, const std::string& stamp, wynik_zapisu_punktu& wynik) {
  auto& db = *k.Database;
  for (const auto& [id, warstwa] : do_przesuniecia) {
    auto o = db.retrieve("Obj", id);
    if (!o) continue;
    if (kit::db::record proba = *o; !przesun_wierzcholki(proba, ruch.stary_x, ruch.stary_y, ruch.nowy_x, ruch.nowy_y))
      continue;
    if (!op.grupa().przed("Obj", id) ||
        !archiwizuj_obj(db, kodek(k), *o, rodzaj_wersji(*o), tryb_archiwum::zmiana, stamp)) {
      op.blad();
      return;
    }
    przesun_wierzcholki(*o, ruch.stary_x, ruch.stary_y, ruch.nowy_x, ruch.nowy_y);
    if (!db.update("Obj", *o)) {
      op.blad();
      return;
    }
    wynik.przesuniete.push_back(id);
    if (std::find(wynik.warstwy.begin(), wynik.warstwy.end(), warstwa) == wynik.warstwy.end())
      wynik.warstwy.push_back(warstwa);
  }
}

}  // namespace

wynik_zapisu_punktu zapisz_punkt(const kontekst& k, const punkt_wiersz& w, std::string_view znacznik,
                                 const wybor_warstw& wybor) {
  wynik_zapisu_punktu wynik;
  if (!k.Database) return wynik;
  auto& db = *k.Database;
  const std::string stamp(znacznik);

  std::optional<kit::db::record> stary = w.id > 0 ? db.retrieve("Obj", "(id=?) and (typ=?)", {w.id, std::string(warstwa_punktow)})
                                                  : std::nullopt;
  const bool nowy = !stary;
  kit::db::record obj = nowy ? db.new_record("Obj") : *stary;
  // The symbol follows the codes where the project's symbol rule gives one.
  const std::string kod = kod_znaku_z_kodow(kodek(k), w.spd, w.isd, w.stb);
  wynik.kod = kod.empty() ? w.kod : kod;
  auto doc = kol_json(obj, "Attr");
  if (!doc || doc->root().type() != kit::json::kind::object) doc = kit::json::doc::object();
  const std::string h = w.z ? wysokosc_txt(*w.z) : std::string();
  const bool zmiana = nowy || wiersz_zmienia_punkt(obj, *doc, w, wynik.kod, h);
  wynik.zmieniony = zmiana;

  std::optional<kit::db::record> gran;
  if (zmiana) gran = pkt_gran(db, w.nr, w.ozr);
  const polozenie_granicznego p = gran ? polozenie(*gran, w) : polozenie_granicznego{};
  // The user is asked before anything is written, so the whole write-back is one operation.
  const obiekty_warstw do_przesuniecia = p.ruch ? obiekty_do_przesuniecia(wybor, *p.ruch) : obiekty_warstw{};

  operacja_wierszy op(db, nazwa_zapisu(w.nr), k.lokalnie);
  wynik.grupa_cofania = op.grupa().klucz();
  if (!nowy && !op.grupa().przed("Obj", obj.id)) op.blad();

  ustaw_punkt_pomiarowy(obj, *doc, w, h, stamp, nowy, wynik);
  if (op.ok()) {
    if (nowy) {
      obj["Typ"] = std::string(warstwa_punktow);
      if (db.add("Obj", obj) <= 0) op.blad();
    } else if (!db.update("Obj", obj)) {
      op.blad();
    }
  }
  wynik.id = obj.id;

  if (op.ok() && zmiana && gran)
    uzgodnij_graniczny(k, op, *gran, w, p, stamp, wynik);
  else if (op.ok() && zmiana && !w.stb.empty() && w.x && w.y && !(w.nr.empty() && w.ozr.empty()))
    utworz_graniczny(k, op, w, wynik);
  if (op.ok() && wynik.id_gran > 0 && (wynik.gran_przesuniety || wynik.gran_symbol)) {
    const auto kod_gran = db.one_field_value("Obj", "Kod", "id=?", {wynik.id_gran});
    if (!redakcja_w_operacji(k, op, wynik.id_gran, kod_gran ? var_txt(*kod_gran) : std::string())) op.blad();
  }
  if (op.ok() && p.ruch) przesun_za_granicznym(k, op, do_przesuniecia, *p.ruch, stamp, wynik);

  wynik.zapisano = op.zakoncz();
  if (!wynik.zapisano) {
    const auto tozsamosc = wynik.tozsamosc;
    wynik = {};
    wynik.id = w.id;
    wynik.tozsamosc = tozsamosc;
  }
  return wynik;
}

}  // namespace dira
