/*
 * Lists, completes, checks and replaces the land-register numbers kept in object attributes. A
 * number is read as parts split by slashes, and the count of slashes tells a full number from one
 * still to be completed. Listing gathers the ids of the objects that share a text, the form in
 * which the replacement takes its parcels; completion borrows a court code from another parcel
 * when the number has none. Only the replacement writes to the store.
 */
#include "registers/numery_kw.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr std::string_view klasa_dz = "EGB_DzialkaEwidencyjna";

std::string_view klasa(obiekty_kw r) {
  switch (r) {
    case obiekty_kw::dzialki: return klasa_dz;
    case obiekty_kw::budynki: return "EGB_Budynek";
    case obiekty_kw::lokale: return "EGB_LokalSamodzielny";
  }
  return klasa_dz;
}

std::string_view pole_id(obiekty_kw r) {
  switch (r) {
    case obiekty_kw::dzialki: break;
    case obiekty_kw::budynki: return kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku);
    case obiekty_kw::lokale: return kodek_obj::schemat_2021().nazwa(czlon_rej::id_lokalu);
  }
  return kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki);
}

std::string tekst_kw(obiekty_kw r, const kit::json::doc* attr) {
  if (r == obiekty_kw::dzialki) return kw_txt(attr);
  // The trim removes the blank left at one end when one of the two members is empty.
  return obetnij_spacje(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::numer_kw), attr) + " " +
                        json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::numer_ekw), attr));
}

int ile_ukosnikow(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '/')); }

// Drops everything but the digits, then pads on the left: "12 345" becomes "00012345". More than 8
// digits are kept uncut, and a text without digits gives eight zeros.
std::string do_8_cyfr(std::string_view tekst) {
  std::string nr = tylko_cyfry(tekst);
  if (nr.size() < 8) nr.insert(0, 8 - nr.size(), '0');
  return nr;
}

/// The object's cadastral unit: the first 8 characters of its identifier (a building's or
/// premises' identifier begins with the unit like a parcel's).
std::string jednostka(const kit::json::doc* attr) {
  // The first identifier that is not empty decides: "146501_1.0001.5" gives "146501_1". One
  // shorter than 8 characters is returned whole.
  for (const czlon_rej c : {czlon_rej::id_dzialki, czlon_rej::id_budynku, czlon_rej::id_lokalu}) {
    const std::string id = json_txt(kodek_obj::schemat_2021().nazwa(c), attr);
    if (!id.empty()) return id.substr(0, 8);
  }
  return {};
}

/// The court code of the first parcel (by id) of the unit whose KW text is a full number.
std::string sad_jednostki(kit::db::store& db, const std::string& jedn) {
  // The prefix compared has the length of jedn itself. The member's name comes from the schema and
  // is joined into the SQL text, while the values are bound.
  auto kursor = db.fill_prepare("Obj",
                                "(typ=?) and (attr is not null) and (substr(jsonget(attr,'" +
                                    kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki) +
                                    "'),1,?)=?) "
                                "order by id",
                                {std::string(klasa_dz), static_cast<int64_t>(jedn.size()), jedn}, "id,attr");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto attr = kol_json(r, "Attr");
    const std::string kw = kw_txt(wsk(attr));
    // Two slashes are the whole test of a full number here; the form of its parts is not checked.
    // The first match ends the reading.
    if (ile_ukosnikow(kw) == 2) return przed_znakiem(kw, '/');
  }
  return {};
}

bool sad_poprawny(std::string_view s) {
  return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// True for an empty text as well, so callers test the size first.
bool same_cyfry(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<pozycja_listy_kw> lista_kw(kit::db::store& db, obiekty_kw rodzaj, bool z_pustym) {
  // Names of the saved register pages, compared with each KW text to set pobrane. It stays empty
  // for buildings and premises, and when the query gives no result, so the flag is then false.
  std::set<std::string> strony;
  if (rodzaj == obiekty_kw::dzialki) {
    if (auto dok = db.execute_list("select nazwa from dok where (typ=3)"))
      for (const auto& w : dok->rows) strony.insert(var_txt(w[0]));
  }
  std::vector<pozycja_listy_kw> lista;
  // Maps a text to its index in lista, as growing the vector may move its entries. Objects 3, 5, 8
  // with the texts A, B, A give A with ids 3, 8 and B with id 5.
  std::map<std::string, size_t> gdzie;
  auto kursor = db.fill_prepare("Obj", "(typ=?) order by id", {std::string(klasa(rodzaj))}, "id,attr");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto attr = kol_json(r, "Attr");
    const std::string kw = tekst_kw(rodzaj, wsk(attr));
    if (kw.empty() && !(z_pustym && rodzaj == obiekty_kw::dzialki)) continue;
    const std::string idd = json_txt(pole_id(rodzaj), wsk(attr));
    if (auto it = gdzie.find(kw); it != gdzie.end()) {
      auto& p = lista[it->second];
      p.idd += ", " + idd;
      p.ids.push_back(r.id);
      continue;
    }
    gdzie.emplace(kw, lista.size());
    lista.push_back({r.id, kw, idd, {r.id}, strony.contains(kw)});
  }
  // The sort must follow the grouping, because it makes the indexes in gdzie stale. Texts compare
  // by bytes, so the row with an empty text comes first.
  std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.kw < b.kw; });
  return lista;
}

std::string wyznacz_kw(kit::db::store& db, int64_t id, std::string_view kw) {
  if (id <= 0) return {};
  const auto obj = db.retrieve("Obj", id, "id,attr");
  if (!obj) return {};
  // Several numbers in one text: the first one is looked up.
  std::string numer(kw);
  // The cut comes before the slashes are counted; otherwise two full numbers in one text would
  // show four.
  if (const auto p = numer.find_first_of(";,"); p != std::string::npos) numer.resize(p);
  numer = obetnij_spacje(numer);
  switch (ile_ukosnikow(numer)) {
    case 2: return kw_formatuj(numer);
    case 1: {
      std::string reszta = numer;
      const std::string sad = obetnij_spacje(wytnij_token(reszta, '/'));
      // The closing 0 only fills the place of the check digit, which kw_formatuj computes:
      // "AB1C/123" is passed on as "AB1C/00000123/0".
      return kw_formatuj(sad + "/" + do_8_cyfr(reszta) + "/0");
    }
    default: break;
  }
  const auto attr = kol_json(*obj, "Attr");
  // A bare number takes its court from a neighbour: "123" in a unit whose first full number begins
  // with "AB1C/" is passed on as "AB1C/00000123/0".
  return kw_formatuj(sad_jednostki(db, jednostka(wsk(attr))) + "/" + do_8_cyfr(numer) + "/0");
}

blad_numeru_kw sprawdz_numer_kw(std::string_view kw) {
  // The checks build on each other, and the first fault found is the one reported. Exactly two
  // slashes make both positions below valid, and the check digit is computed only for a text whose
  // form has passed. In "AB1C/00012345/6" the slashes stand at 4 and 13, which leaves 13 - 4 - 1 =
  // 8 characters for the number.
  if (ile_ukosnikow(kw) != 2) return blad_numeru_kw::uklad;
  const size_t p1 = kw.find('/');
  const size_t p2 = kw.find('/', p1 + 1);
  const std::string_view sad = kw.substr(0, p1);
  const std::string_view nr = kw.substr(p1 + 1, p2 - p1 - 1);
  const std::string_view cyfra = kw.substr(p2 + 1);
  if (!sad_poprawny(sad)) return blad_numeru_kw::sad;
  if (nr.size() != 8 || !same_cyfry(nr)) return blad_numeru_kw::numer;
  if (cyfra.size() != 1 || !same_cyfry(cyfra)) return blad_numeru_kw::cyfra;
  if (cyfra[0] - '0' != kw_cyfra_kontrolna(kw)) return blad_numeru_kw::kontrolna;
  return blad_numeru_kw::brak;
}

std::string komunikat_numeru_kw(blad_numeru_kw b, std::string_view kw) {
  const std::string n = "Numer KW \"" + std::string(kw) + "\" ";
  switch (b) {
    case blad_numeru_kw::brak: return {};
    case blad_numeru_kw::uklad:
      return n + "nie ma postaci KOD/NUMER/CYFRA (kod sądu, 8 cyfr numeru księgi i cyfra kontrolna).";
    case blad_numeru_kw::sad: return n + "ma niepoprawny kod sądu (4 wielkie litery lub cyfry).";
    case blad_numeru_kw::numer: return n + "ma niepoprawny numer księgi (8 cyfr).";
    case blad_numeru_kw::cyfra: return n + "ma niepoprawną cyfrę kontrolną (jedna cyfra).";
    case blad_numeru_kw::kontrolna:
      return n + "ma błędną cyfrę kontrolną (powinna być " + std::to_string(kw_cyfra_kontrolna(kw)) + ").";
  }
  return {};
}

bool zapisz_liste_kw(const std::filesystem::path& plik, const std::vector<std::string>& numery) {
  std::string tekst;
  // Each number ends with its own line break, the last one too; an empty list writes an empty
  // file.
  for (const auto& n : numery) tekst += n + "\r\n";
  return kit::io::write_file_atomic(plik, kit::io::from_utf8(tekst, kit::io::codepage::cp1250));
}

std::string pytanie_zamiany_kw(std::string_view stary, std::string_view nowy, std::string_view idd) {
  return "Zamienić numer KW \"" + std::string(stary) + "\" na numer \"" + std::string(nowy) +
         "\"\r\n(zmiana obejmie działki: " + std::string(idd) + ")?";
}

wynik_zamiany_kw zamien_kw(kit::db::store& db, std::string_view stary, std::string_view nowy,
                           const std::vector<int64_t>& ids, bool lokalnie) {
  wynik_zamiany_kw w;
  // An empty stary would match members that hold no number. These early returns open no operation
  // and report success with 0 parcels.
  if (stary.empty() || nowy.empty() || ids.empty()) return w;
  operacja_wierszy op(db, std::string(nazwa_zamiany_kw) + " " + std::string(stary), lokalnie);
  for (const int64_t id : ids) {
    // Ids of buildings, premises or deleted objects find nothing here and are skipped without
    // failing the run.
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?) and (attr is not null)", {id, std::string(klasa_dz)}, "id,attr");
    if (!obj) continue;
    auto attr = kol_json(*obj, "Attr");
    if (!attr) continue;
    bool zmiana = false;
    // Each member is compared on its own, so a parcel holding the old number in both gets both
    // replaced in a single write and counts once.
    for (const std::string& pole : {kodek_obj::schemat_2021().nazwa(czlon_rej::numer_ekw), kodek_obj::schemat_2021().nazwa(czlon_rej::numer_kw)}) {
      if (json_txt(pole, &*attr) != stary) continue;
      json_ustaw(pole, &*attr, std::string(nowy));
      zmiana = true;
    }
    // An unchanged parcel leaves before the undo group, which therefore holds just the rows about
    // to be written.
    if (!zmiana) continue;
    (*obj)["Attr"] = attr->write();
    // The order matters: the undo group has to take the row while the store still holds its old
    // attributes.
    if (!op.grupa().przed("Obj", id) || !db.update("Obj", *obj, "Attr")) {
      op.blad();
      break;
    }
    ++w.dzialki;
  }
  w.zapisano = op.zakoncz();
  if (!w.zapisano) w.dzialki = 0;
  return w;
}

}  // namespace dira
