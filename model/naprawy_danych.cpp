/*
 * Runs bulk changes over stored objects: emptying personal data and land-register numbers, marking
 * designed utility lines, prefixing parcel identifiers and expanding shortened link targets. Each
 * public function opens one operacja_wierszy, works out which rows really change, registers a row
 * with the undo group before updating it, and ends in zakoncz, which turns the outcome into the
 * result. Rows are read into memory before the first write, except in the TERYT completion, which
 * fetches them one by one by id. A failure is reported through op.blad(), and the loops test
 * op.ok() before taking the next row.
 */
#include "model/naprawy_danych.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr std::string_view klasa_dzialki = "EGB_DzialkaEwidencyjna";
constexpr std::string_view klasa_osoby = "EGB_OsobaFizyczna";
constexpr std::string_view klasa_grupy = "EGB_PodmiotGrupowy";
constexpr std::string_view przedrostek_przewodow = "GES_Przew";
constexpr std::string_view status_projektowany = "p";
constexpr std::string_view przyrostek_projektu = "_P";

/// A row read before anything is written (a cursor is not kept open over the writes).
struct wiersz {
  int64_t id = 0;
  std::string attr, links, kod, typ;
};

// Copies the matching rows into memory. `ok` is set to false when the cursor cannot be opened and
// is never set back to true, so one flag can serve several reads in a row. Attr is read in any
// case, so `pola` has to name it; the links, code and class stay empty unless asked for.
std::vector<wiersz> czytaj(kit::db::store& db, std::string_view tabela, std::string_view warunek,
                           const kit::db::params& p, std::string_view pola, bool& ok) {
  std::vector<wiersz> out;
  auto c = db.fill_prepare(tabela, warunek, p, pola);
  if (!c.valid()) {
    ok = false;
    return out;
  }
  kit::db::record r;
  // The column names are looked for as plain, case-sensitive pieces of `pola`, so they must be
  // written in lower case.
  const bool z_linkami = pola.find("links") != std::string_view::npos;
  const bool z_kodem = pola.find("kod") != std::string_view::npos;
  const bool z_typem = pola.find("typ") != std::string_view::npos;
  while (c.fill_one(r))
    out.push_back({r.id, kol_txt(r, "Attr"), z_linkami ? kol_txt(r, "Links") : std::string(),
                   z_kodem ? kol_txt(r, "Kod") : std::string(), z_typem ? kol_txt(r, "Typ") : std::string()});
  return out;
}

/// `nazwa` is `czlon` itself or one of its numbered repeats ("numerKW_2").
bool czlon_lub_powtorzenie(std::string_view nazwa, std::string_view czlon) {
  if (nazwa == czlon) return true;
  // The length must leave room for "_" and at least one digit. Without that test "numerKW_" would
  // pass, because all_of is true for an empty range.
  if (nazwa.size() < czlon.size() + 2 || nazwa.substr(0, czlon.size()) != czlon || nazwa[czlon.size()] != '_')
    return false;
  const auto numer = nazwa.substr(czlon.size() + 1);
  return std::all_of(numer.begin(), numer.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The land-register members of a parcel, in both schemas' spelling.
const std::vector<std::string>& czlony_kw() {
  // Built on the first call and then shared. A member spelled alike in both schemas is entered
  // once.
  static const std::vector<std::string> n = [] {
    std::vector<std::string> v;
    for (const auto c : {czlon_rej::numer_kw, czlon_rej::numer_ekw})
      for (const bool g : {false, true})
        if (std::find(v.begin(), v.end(), nazwa_rej(c, g)) == v.end()) v.push_back(nazwa_rej(c, g));
    return v;
  }();
  return n;
}

/// Empties every member of `attr` that `pasuje` and holds a text; true when one changed.
template <class F>
bool wyczysc(kit::json::doc& attr, F pasuje) {
  // The names are copied out first and the members set afterwards, so the walk by index does not
  // run over a document that is being changed. Members that are already empty are not collected,
  // which is why a second run over the same object reports no change.
  auto root = attr.root();
  std::vector<std::string> do_wyczyszczenia;
  for (size_t i = 0; i < root.size(); ++i)
    if (pasuje(root.name(i)) && !kit::json::text_of(root.value(i)).empty())
      do_wyczyszczenia.emplace_back(root.name(i));
  for (const auto& n : do_wyczyszczenia) root.set_text(n, "");
  return !do_wyczyszczenia.empty();
}

/// One table's subjects and parcels anonymised inside the operation; the rows written.
int64_t anonimizuj_tabele(kit::db::store& db, operacja_wierszy& op, std::string_view tabela) {
  int64_t n = 0;
  bool ok = true;
  const auto podmioty = czytaj(db, tabela, "(typ=?) or (typ=?)", {std::string(klasa_osoby), std::string(klasa_grupy)},
                               "id,attr,links", ok);
  const auto& osobowe = czlony_osobowe();
  kit::db::record r = db.new_record(tabela);
  for (const auto& w : podmioty) {
    if (!ok || !op.ok()) break;
    auto attr = kit::json::doc::parse(w.attr);
    // Attributes that do not parse, or are no object, count as unchanged; the links of such a row
    // are still emptied below.
    const bool zmiana_attr =
        attr && attr->root().type() == kit::json::kind::object && wyczysc(*attr, [&osobowe](std::string_view nazwa) {
          return std::find(osobowe.begin(), osobowe.end(), nazwa) != osobowe.end();
        });
    // Any text other than exactly "{}" counts as a change, an empty one included.
    const bool zmiana_linkow = w.links != "{}";
    if (!zmiana_attr && !zmiana_linkow) continue;
    r.id = w.id;
    // The update names both columns, so the old text is put back when only the links change.
    r["Attr"] = zmiana_attr ? attr->write() : w.attr;
    r["Links"] = std::string("{}");
    // The undo group has to take in the row before the update replaces its content. If that step
    // fails, the short circuit skips the update.
    if (!op.grupa().przed(tabela, w.id) || !db.update(tabela, r, "Attr,Links")) op.blad();
    // A row whose write failed is counted as well; zakoncz discards the counts when the operation
    // does not go through.
    ++n;
  }
  const auto dzialki = czytaj(db, tabela, "typ=?", {std::string(klasa_dzialki)}, "id,attr", ok);
  const auto& kw = czlony_kw();
  for (const auto& w : dzialki) {
    if (!ok || !op.ok()) break;
    auto attr = kit::json::doc::parse(w.attr);
    if (!attr || attr->root().type() != kit::json::kind::object) continue;
    if (!wyczysc(*attr, [&kw](std::string_view nazwa) {
          return std::any_of(kw.begin(), kw.end(), [nazwa](const std::string& c) { return czlon_lub_powtorzenie(nazwa, c); });
        }))
      continue;
    r.id = w.id;
    r["Attr"] = attr->write();
    // The column list leaves Links out, although `r` may still hold the "{}" set for a subject
    // above.
    if (!op.grupa().przed(tabela, w.id) || !db.update(tabela, r, "Attr")) op.blad();
    ++n;
  }
  // A failed read must fail the whole operation; otherwise a table that could not be read would
  // pass for one with nothing to anonymise.
  if (!ok) op.blad();
  return n;
}

// Closes the operation and settles the result. On failure the counts are dropped and zapisano is
// false. On success the undo key is handed out only if at least one row was written, so a run that
// found nothing to do returns zapisano true with an empty key.
wynik_naprawy_danych zakoncz(operacja_wierszy& op, wynik_naprawy_danych w) {
  const std::string klucz = op.grupa().klucz();
  if (!op.zakoncz()) return {.obiekty = 0, .archiwum = 0, .zapisano = false, .grupa = {}, .klasy = {}};
  if (w.obiekty + w.archiwum > 0) w.grupa = klucz;
  return w;
}

/// GML ids by the pieces a shortened identifier may name: each piece between "_" after the
/// namespace. A piece several ids share stands for none of them.
class indeks_skrotow {
 public:
  void dodaj(const std::string& gml_id) {
    // The first "_" ends the namespace, which is not indexed. "PL.X_123_2" is entered under "123"
    // and under "2".
    size_t p = gml_id.find('_');
    while (p != std::string::npos) {
      const size_t k = gml_id.find('_', p + 1);
      const std::string kawalek = gml_id.substr(p + 1, k == std::string::npos ? std::string::npos : k - p - 1);
      if (!kawalek.empty()) {
        auto [it, nowy] = m_cele.try_emplace(kawalek, gml_id);
        // An ambiguous piece keeps its entry with an empty target. If the entry were erased, a
        // third id with the same piece would claim it as its own. The same id met again changes
        // nothing.
        if (!nowy && it->second != gml_id) it->second.clear();
      }
      p = k;
    }
  }
  /// "" when no id or several stand for it.
  std::string cel(const std::string& skrot) const {
    const auto it = m_cele.find(skrot);
    return it == m_cele.end() ? std::string() : it->second;
  }

 private:
  std::unordered_map<std::string, std::string> m_cele;
};

}  // namespace

const std::vector<std::string>& czlony_osobowe() {
  static const std::vector<std::string> n = {
      "pierwszeImie", "pierwszyCzlonNazwiska", "drugiCzlonNazwiska", "drugieImie",      "imieOjca",
      "imieMatki",    "pesel",                 "plec",               "status",          "informacjaOSmierci",
      "nazwaPelna",   "nazwaSkrocona",         "oznDokumentuStwierdzajacegoTozsamosc"};
  return n;
}

wynik_naprawy_danych anonimizuj(kit::db::store& db, bool lokalnie) {
  operacja_wierszy op(db, nazwa_anonimizacji, lokalnie);
  wynik_naprawy_danych w;
  if (op.ok()) w.obiekty = anonimizuj_tabele(db, op, "Obj");
  // Both tables belong to one operation, so a failure in the archive also takes back the live
  // objects.
  if (op.ok()) w.archiwum = anonimizuj_tabele(db, op, "ArchObj");
  return zakoncz(op, w);
}

wynik_naprawy_danych popraw_kody_ges(kit::db::store& db, bool lokalnie) {
  operacja_wierszy op(db, nazwa_kodow_ges, lokalnie);
  wynik_naprawy_danych w;
  bool ok = op.ok();
  // LIKE reads "_" as any character and ignores the case on one backend only: the class is
  // compared here.
  const auto wiersze = ok ? czytaj(db, "Obj", "typ like ?", {std::string("GES%")}, "id,typ,kod,attr", ok)
                          : std::vector<wiersz>{};
  const std::string status = nazwa_rej(czlon_rej::status_obiektu, false);
  kit::db::record r = db.new_record("Obj");
  for (const auto& o : wiersze) {
    if (!ok || !op.ok()) break;
    // "_P" is looked for anywhere in the code, not just at its end. This also keeps a second run
    // from appending the suffix again.
    if (!o.typ.starts_with(przedrostek_przewodow) || o.kod.find(przyrostek_projektu) != std::string::npos) continue;
    const auto attr = kit::json::doc::parse(o.attr);
    if (json_txt(status, wsk(attr)) != status_projektowany) continue;
    r.id = o.id;
    r["Kod"] = o.kod + std::string(przyrostek_projektu);
    if (!op.grupa().przed("Obj", o.id) || !db.update("Obj", r, "Kod")) op.blad();
    ++w.obiekty;
    if (std::find(w.klasy.begin(), w.klasy.end(), o.typ) == w.klasy.end()) w.klasy.push_back(o.typ);
  }
  if (!ok) op.blad();
  return zakoncz(op, w);
}

wynik_naprawy_danych uzupelnij_teryt(kit::db::store& db, const kodek_obj& schemat, std::string_view teryt,
                              const std::vector<int64_t>& ids, bool lokalnie) {
  const std::string przedrostek = obetnij_spacje(teryt);
  // Returns before an operation is opened, so no undo group comes into being; the default result
  // says zero rows and zapisano true.
  if (przedrostek.empty() || ids.empty()) return {};
  const std::string z_kropka = przedrostek.ends_with('.') ? przedrostek : przedrostek + ".";
  operacja_wierszy op(db, nazwa_uzupelnienia_teryt, lokalnie);
  wynik_naprawy_danych w;
  std::set<int64_t> zrobione;
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    // An id listed twice is handled once. Otherwise an identifier without a dot could receive the
    // prefix twice and the row would be counted twice.
    if (!zrobione.insert(id).second) continue;
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(klasa_dzialki)}, "id,attr");
    if (!obj) continue;
    auto attr = kol_json(*obj, "Attr");
    if (!attr || attr->root().type() != kit::json::kind::object) continue;
    const std::string idd = schemat.txt(&*attr, czlon_rej::id_dzialki);
    // An identifier that is not there has nothing to complete.
    if (idd.empty() || std::count(idd.begin(), idd.end(), '.') > 1) continue;
    // With `teryt` "100101_1" the identifier "0001.12" becomes "100101_1.0001.12". It then holds
    // two dots, so a later run leaves it alone.
    schemat.ustaw(*attr, czlon_rej::id_dzialki, z_kropka + idd);
    (*obj)["Attr"] = attr->write();
    if (!op.grupa().przed("Obj", id) || !db.update("Obj", *obj, "Attr")) op.blad();
    ++w.obiekty;
  }
  return zakoncz(op, w);
}

wynik_naprawy_danych popraw_linki_urn(kit::db::store& db, bool lokalnie) {
  operacja_wierszy op(db, nazwa_naprawy_linkow, lokalnie);
  wynik_naprawy_danych w;
  if (!op.ok()) return zakoncz(op, w);
  indeks_skrotow indeks;
  std::vector<std::pair<int64_t, std::string>> z_linkami;
  {
    // The index needs the ids of the whole table before the first lookup, since a later row can
    // make a piece ambiguous. The surrounding block closes the cursor before the updates start.
    auto c = db.fill_prepare("Obj", "", {}, "id,gml_id,links");
    if (!c.valid()) op.blad();
    kit::db::record r;
    while (c.fill_one(r)) {
      indeks.dodaj(kol_txt(r, "GML_Id"));
      std::string links = kol_txt(r, "Links");
      // A ":" follows each member name in JSON, so this test merely drops rows whose links have no
      // member. The elements themselves are examined below.
      if (links.find(':') != std::string::npos) z_linkami.emplace_back(r.id, std::move(links));
    }
  }
  kit::db::record r = db.new_record("Obj");
  for (const auto& [id, tekst] : z_linkami) {
    if (!op.ok()) break;
    auto links = kit::json::doc::parse(tekst);
    if (!links || links->root().type() != kit::json::kind::object) continue;
    bool zmiana = false;
    auto root = links->root();
    for (size_t i = 0; i < root.size(); ++i) {
      auto tablica = root.value(i);
      if (tablica.type() != kit::json::kind::array) continue;
      std::vector<std::optional<std::string>> elementy;
      bool zmiana_tablicy = false;
      for (size_t j = 0; j < tablica.size(); ++j) {
        elementy.push_back(tablica.at(j).str());
        // This reference is good only until the next push_back, which may move the elements.
        const auto& element = elementy.back();
        // A full GML id taken from the index holds a "_", so an element repaired once is passed
        // over by later runs.
        if (!element || element->empty() || element->find('_') != std::string::npos) continue;
        const size_t dwukropek = element->find(':');
        if (dwukropek == std::string::npos) continue;
        // With the id "PL.X_123_2" in the project, the element "urn:123" gives the part "123" and
        // becomes "PL.X_123_2", provided no other id has the piece "123".
        const std::string skrot = obetnij_spacje(std::string_view(*element).substr(dwukropek + 1));
        if (skrot.empty()) continue;
        std::string cel = indeks.cel(skrot);
        if (cel.empty()) continue;
        elementy.back() = std::move(cel);
        zmiana_tablicy = true;
      }
      // Only arrays of texts are rewritten (an element of another kind would be lost).
      if (!zmiana_tablicy || std::any_of(elementy.begin(), elementy.end(), [](const auto& e) { return !e; })) continue;
      // The array is refilled in the same order and with the same number of elements; those that
      // were not resolved go back as they were.
      tablica.clear();
      for (const auto& e : elementy) tablica.push_back_text(*e);
      zmiana = true;
    }
    if (!zmiana) continue;
    r.id = id;
    r["Links"] = links->write();
    if (!op.grupa().przed("Obj", id) || !db.update("Obj", r, "Links")) op.blad();
    ++w.obiekty;
  }
  return zakoncz(op, w);
}

}  // namespace dira
