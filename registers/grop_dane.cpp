/*
 * Prepares what an object-data panel shows and searches for. A row id is first resolved to the
 * object it stands for; that result then decides whether the fields of a clicked shape may replace
 * missing attributes. Stored attributes and such a replacement have the same document type, so
 * wiersze_danych can turn either into rows. Nothing is kept between calls, and the database is
 * only read.
 */
#include "registers/grop_dane.h"

#include <algorithm>
#include <array>

#include "common/konwersje.h"
#include "kit/utf8.h"

namespace dira {

obiekt_danych obiekt_do_pokazania(kit::db::store& db, int64_t id) {
  obiekt_danych o;
  o.id = id;
  const auto r = db.retrieve("Obj", "id=?", {id}, "id,typ,kod,redakcja,ref");
  if (!r) return o;
  int64_t cel = id;
  if (const auto red = var_int((*r)["Redakcja"]); red > 0) cel = red;
  // Links are followed one step only: the target's own Redakcja and Ref are not read. A Ref that
  // matches no object leaves the target chosen so far.
  if (const std::string ref = var_txt((*r)["Ref"]); !ref.empty())
    if (const auto wlasciciel = db.retrieve("Obj", "gml_id=?", {ref}, "id")) cel = wlasciciel->id;
  // The row already read is reused when it stands for itself, which saves a second query.
  const auto w = cel == id ? r : db.retrieve("Obj", "id=?", {cel}, "id,typ,kod");
  // Set before the row is checked, so a link to a deleted source returns the source's id with jest
  // false.
  o.id = cel;
  if (!w) return o;
  o.jest = true;
  o.typ = var_txt((*w)["Typ"]);
  o.kod = var_txt((*w)["Kod"]);
  return o;
}

std::string opis_braku_wartosci(std::string_view powod) {
  static constexpr std::pair<std::string_view, const char*> powody[] = {
      {"missing", "brakująca"},         {"unknown", "nieznana"},  {"inapplicable", "nie dotyczy"},
      {"template", "do uzupełnienia"}, {"withheld", "zastrzeżona"}};
  std::string opis(kit::trim(powod));
  for (const auto& [kod, tekst] : powody)
    if (opis == kod) opis = tekst;
  return opis.empty() ? "brak wartości" : "brak wartości (" + opis + ")";
}

// Builds the rows by moving each member into place. With the members "numer", "pole#nilReason" =
// "unknown" and "pole#xsi:nil", the first two give rows 1 and 2 after "KOD"; the third finds row
// 2, takes it out and puts it back unchanged, so "pole" stays one row with its reason.
std::vector<wiersz_danych> wiersze_danych(std::string_view kod, const kit::json::doc* attr) {
  std::vector<wiersz_danych> wiersze;
  if (!attr) return wiersze;
  wiersze.push_back({"KOD", std::string(kod), true});
  auto kopia = attr->clone();
  auto root = kopia.root();
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string n(root.name(i));
    const size_t hash = n.find('#');
    const std::string e = hash == std::string::npos ? n : n.substr(0, hash);
    const std::string s =
        hash == std::string::npos ? std::string() : std::string(kit::trim(std::string_view(n).substr(hash + 1)));
    const bool nil = s == "nilReason" || s == "xsi:nil";
    // The row of the member: an element's nil members share one; every other member has its own.
    size_t poz = wiersze.size();
    if (nil)
      for (size_t k = 1; k < wiersze.size(); ++k)
        if (wiersze[k].nazwa == e) {
          poz = k;
          break;
        }
    // A new row starts without a value, so an element with only an xsi:nil member shows neither
    // value nor reason.
    wiersz_danych w = poz < wiersze.size() ? wiersze[poz] : wiersz_danych{nil ? e : n, {}, false};
    if (poz < wiersze.size()) wiersze.erase(wiersze.begin() + static_cast<std::ptrdiff_t>(poz));
    // A nil reason is no value of the element: it only says why there is none.
    if (s == "nilReason") {
      w.wartosc.clear();
      w.z_wartoscia = false;
      w.brak = opis_braku_wartosci(kit::json::text_of(root.value(i)));
    } else if (s != "xsi:nil") {
      w.wartosc = kit::json::text_of(root.value(i));
      w.z_wartoscia = true;
      w.brak.clear();
    }
    // Each member's row goes to the member's own place, as far as there are rows.
    const size_t cel = std::min(i + 1, wiersze.size());
    wiersze.insert(wiersze.begin() + static_cast<std::ptrdiff_t>(cel), std::move(w));
  }
  return wiersze;
}

std::optional<kit::json::doc> dokument_z_ksztaltu(const ksztalt_kliku& k, const obiekt_danych& o) {
  if (k.pola.empty()) return std::nullopt;
  // Only the clicked object's own shape may stand in for it: another object's fields would be
  // shown under this object's name.
  const bool wlasny = k.id_obj ? *k.id_obj == o.id : !o.jest;
  if (!wlasny) return std::nullopt;
  static constexpr std::array<std::string_view, 11> prezentacja{"just",  "linestyle", "rozmiar",  "pozycja",
                                                                "obrot", "kolor",     "style",    "id_obj",
                                                                "etykieta", "kod",    "grupa_rej"};
  // Both fields must be present before names are filtered: in an outside file "kolor" or "kod" may
  // be real data and is kept.
  const bool projektu = k.id_obj.has_value() && k.z_etykieta;
  auto d = kit::json::doc::object();
  auto root = d.root();
  for (const auto& [nazwa, wartosc] : k.pola) {
    if (projektu && std::find(prezentacja.begin(), prezentacja.end(), nazwa) != prezentacja.end()) continue;
    root.set_text(nazwa, wartosc);
  }
  return d;
}

int64_t szukaj_obiektu(kit::db::store& db, std::string_view tekst) {
  // An empty text would make the pattern "%%", which matches any non-null value and would return
  // an arbitrary object.
  if (tekst.empty()) return 0;
  const std::string wzorzec = "%" + std::string(tekst) + "%";
  // A row whose Dira is null counts as the main map, just like one with 0.
  const auto r = db.retrieve("Obj", "((gml_id like ?) or (attr like ?)) and (ifnull(Dira,0)=?)",
                             {wzorzec, wzorzec, int64_t{0}}, "id");
  return r ? r->id : 0;
}

std::string atrybut_nieedytowalny(std::string_view nazwa) {
  if (!nazwa.starts_with("__")) return {};
  return "Atrybut \"" + std::string(nazwa) + "\" nie jest edytowalny!";
}

}  // namespace dira
