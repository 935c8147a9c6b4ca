/*
 * Takes one row of the working file apart into plain fields and memory tables. czytaj_transakcje
 * reads the row and the transaction's own JSON members; zaladuj_nieruchomosci parses the
 * attributes, keeps the parsed document in szczegoly_rcn and fills tn and tdok; zaladuj_dzialki
 * then fills td, tb and tl for the row tn stands on. That last step needs the one before it and
 * must be repeated after each move in tn. The column lists drive both the table definitions and
 * the copying, so the two cannot drift apart.
 */
#include "price_register/szczegoly_transakcji.h"

#include <optional>
#include <vector>

#include "common/konwersje.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

using kit::mem::field_def;
using kit::mem::ftype;

// One entry serves twice: zdefiniuj makes the table's field from nazwa, typ and rozmiar, and the
// filling loops copy the member klucz into it. With klucz nullptr only the field is made, and the
// code that appends the row must set it by name, as is done for lp, pow and uom.
struct kolumna {
  const char* nazwa;
  ftype typ;
  int rozmiar;
  const char* klucz;  ///< the member of the JSON element it copies; nullptr for a column filled apart
  bool tablica = false;  ///< an array of texts, joined by sep_listy_rcn
};

// The columns of each table and the short member each copies, as the working file stores them.
const std::vector<kolumna> kol_tn = {{"lp", ftype::int32, 0, nullptr},      {"rodzaj", ftype::text, 100, "ro"},
                                     {"rodzajprawa", ftype::text, 100, "rp"}, {"udzial", ftype::text, 100, "ud"},
                                     {"pow", ftype::text, 50, nullptr},      {"uom", ftype::text, 2, nullptr},
                                     {"opis_nier", ftype::memo, 0, "op"},          {"vat", ftype::text, 30, "va"},
                                     {"cena", ftype::text, 50, "ce"},
                                     {"ug", ftype::text, 50, "ug"},
                                     {"obc_kody", ftype::memo, 0, "ob", true},
                                     {"obc", ftype::memo, 0, "os"}};
const std::vector<kolumna> kol_tdok = {{"oznaczenie", ftype::text, 250, "oz"}, {"tworca", ftype::text, 250, "tw"},
                                       {"data", ftype::text, 20, "da"},       {"syg", ftype::text, 250, "sy"},
                                       {"rodzaj", ftype::text, 20, "ro"},     {"opis_dok", ftype::memo, 0, "op"}};
// What parcels, buildings and premises of a project's register carry besides: their value and
// VAT rate (2015), their linked addresses alone, that first address's parts and the place
// written on the element.
std::vector<kolumna> z_miejscem(std::vector<kolumna> k) {
  // The shared columns go after the table's own, so parcels, buildings and premises answer to the
  // same names for them. The list comes by value, so extending it touches no other list.
  k.insert(k.end(), {{"wartosc", ftype::text, 50, "wa"},
                     {"stawka", ftype::text, 50, "sv"},
                     {"adres_linki", ftype::memo, 0, "al"},
                     {"a_kod", ftype::text, 20, "ak"},
                     {"a_msc", ftype::text, 100, "am"},
                     {"a_ulica", ftype::text, 100, "au"},
                     {"a_nr", ftype::text, 30, "an"},
                     {"p_msc", ftype::text, 100, "wm"},
                     {"p_ulica", ftype::text, 100, "wu"},
                     {"p_nr", ftype::text, 30, "wn"}});
  return k;
}
const std::vector<kolumna> kol_td = z_miejscem({{"idd", ftype::text, 100, "id"},       {"mpzp", ftype::text, 200, "pz"},
                                     {"sposob_uz", ftype::text, 200, "su"}, {"pow", ftype::text, 50, nullptr},
                                     {"uom", ftype::text, 2, nullptr},      {"cena", ftype::text, 50, "ce"},
                                     {"vat", ftype::text, 50, "va"},        {"info", ftype::memo, 0, "di"},
                                     {"adres", ftype::text, 250, "ad"},
                                     {"uzi", ftype::memo, 0, "ui", true},
                                     {"uzm", ftype::memo, 0, "um", true}});
// Member names have a meaning only within their own array: "pz" fills pow_za here but mpzp in
// kol_td. Here pow has a klucz, so it is copied as written, without the conversion parcels get.
const std::vector<kolumna> kol_tb = z_miejscem({{"idb", ftype::text, 100, "id"},  {"fun", ftype::text, 200, "rb"},
                                     {"fun_opis", ftype::text, 250, "rf"},
                                     {"pow", ftype::text, 50, "pp"},   {"pow_za", ftype::text, 50, "pz"},
                                     {"cena", ftype::text, 50, "ce"},  {"vat", ftype::text, 50, "va"},
                                     {"info", ftype::memo, 0, "di"},   {"adres", ftype::text, 250, "ad"},
                                     {"fun_inna", ftype::memo, 0, "fi", true},
                                     {"uzi", ftype::memo, 0, "ui", true}});
const std::vector<kolumna> kol_tl = z_miejscem({{"idl", ftype::text, 100, "id"},     {"fun", ftype::text, 200, "fu"},
                                     {"lizb", ftype::text, 10, "li"},     {"nrk", ftype::text, 10, "nk"},
                                     {"pow", ftype::text, 30, "pp"},      {"pow_pom", ftype::text, 30, "pn"},
                                     {"cena", ftype::text, 50, "ce"},     {"vat", ftype::text, 50, "va"},
                                     {"info", ftype::memo, 0, "di"},      {"adres", ftype::text, 250, "ad"},
                                     {"rodzaj", ftype::text, 10, "rl"},
                                     {"ins", ftype::memo, 0, "in", true}});

// Puts an "id" that numbers itself before the listed columns. The loaders call it ahead of their
// early returns, so the tables they fill have their columns even when no row is added.
void zdefiniuj(kit::mem::table& t, const std::vector<kolumna>& k) {
  std::vector<field_def> f{{"id", ftype::autoinc, 0}};
  for (const auto& c : k) f.push_back({c.nazwa, c.typ, c.rozmiar});
  t.define(std::move(f));
  t.create();
}

// A missing member and a JSON null both read as "", so callers need no check of their own and
// cannot tell the two apart.
std::string czlon(const kit::json::node& o, std::string_view nazwa) {
  const auto m = o.find(nazwa);
  if (!m || m->is_null()) return {};
  return kit::json::text_of(*m);
}

// A member marked tablica may still hold a single value: anything but an array is read the plain
// way. The array "1", "3" becomes "1", sep_listy_rcn, "3"; a one-element array therefore reads
// like a single value, and an empty one gives "".
std::string czlon(const kit::json::node& o, const kolumna& c) {
  if (!c.tablica) return czlon(o, c.klucz);
  const auto m = o.find(c.klucz);
  if (!m || m->type() != kit::json::kind::array) return czlon(o, c.klucz);
  std::string out;
  for (size_t i = 0; i < m->size(); ++i) {
    if (i) out += sep_listy_rcn;
    out += kit::json::text_of(m->at(i));
  }
  return out;
}

// Square metres as the file keeps them, in hectares: the tables say "ha" of every area.
std::string hektary(const std::string& m2) {
  // No land (a flat's or a building's property) is no area at all.
  if (m2.empty() || txt_float(m2) == 0) return {};
  // For example "12345" becomes 1.2345; four decimals keep each whole square metre.
  return liczba_txt(txt_float(m2) / 10000.0, 4);
}

/// Rows of `t` from the elements of array `nazwa` of `o`; `pole` fills the area's two columns.
void wiersze(kit::mem::table& t, const std::vector<kolumna>& k, const kit::json::node& o, std::string_view nazwa,
             bool pole) {
  const auto a = o.find(nazwa);
  // Data of another shape shortens the table instead of failing: a member that is no array adds no
  // rows, and elements that are no objects are passed over.
  if (!a || a->type() != kit::json::kind::array) return;
  for (size_t i = 0; i < a->size(); ++i) {
    const auto e = a->at(i);
    if (e.type() != kit::json::kind::object) continue;
    t.append();
    for (const auto& c : k)
      if (c.klucz) t.set(c.nazwa, kit::value{czlon(e, c)});
    // The loop above leaves pow and uom out for lack of a klucz. uom says "ha" even when pow came
    // out empty.
    if (pole) {
      t.set("pow", kit::value{hektary(czlon(e, "pp"))});
      t.set("uom", kit::value{std::string("ha")});
    }
    t.post();
  }
}

// Anything but a text, a null included, becomes "" rather than an error.
std::string tekst(const kit::value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

}  // namespace

kit::result<transakcja_rcn> czytaj_transakcje(kit::db::store& plik, int64_t id) {
  auto w = plik.execute_list("select ID, TId, Data, Teryt, Attr from ObjRCN where ID=?", {id});
  if (!w) return std::unexpected(kit::error{"Wystąpił błąd połączenia z bazą danych! " + plik.db().last_error(), 1});
  transakcja_rcn t;
  if (w->rows.empty()) return t;
  const auto& r = w->rows[0];
  t.id = id;
  t.idt = tekst(r[1]);
  // The column may arrive as a date or as text. Of a text the first ten characters are kept, so
  // "2021-05-04 00:00:00" becomes "2021-05-04".
  if (const auto* d = std::get_if<kit::date_time>(&r[2])) t.data = data_txt(*d, 2);
  else t.data = tekst(r[2]).substr(0, 10);
  t.teryt = tekst(r[3]);
  t.attr = tekst(r[4]);
  // Attributes that do not parse to an object leave the fields below empty; the call still
  // succeeds, with attr holding the raw text.
  if (auto d = kit::json::doc::parse(t.attr); d && d->root().type() == kit::json::kind::object) {
    const auto a = d->root();
    t.cena = czlon(a, "ce");
    t.vatk = czlon(a, "va");
    t.rr = czlon(a, "rr");
    t.rt = czlon(a, "rt");
    t.sk = czlon(a, "sk");
    t.sp = czlon(a, "ss");
    t.data_umowy = czlon(a, "du");
    t.rp = czlon(a, "rp");
    t.ud = czlon(a, "ud");
    t.stawka_vat = czlon(a, "sv");
    t.wycena = a.present("w");
    t.cel = czlon(a, "cw");
    t.podejscie = czlon(a, "pd");
    t.rodzaj_wartosci = czlon(a, "rw");
    t.data_stanu = czlon(a, "ds");
  }
  return t;
}

void zaladuj_nieruchomosci(szczegoly_rcn& s, std::string_view attr) {
  s.attr = std::string(attr);
  s.dokument.reset();
  zdefiniuj(s.tn, kol_tn);
  zdefiniuj(s.tdok, kol_tdok);
  // Their rows belong to a property of the transaction before, so they stay closed until
  // zaladuj_dzialki defines them again.
  for (auto* t : {&s.td, &s.tb, &s.tl}) t->close();
  auto d = kit::json::doc::parse(attr);
  if (!d || d->root().type() != kit::json::kind::object) return;
  // The nodes below are taken from the document kept in s, not from d, which has been moved from.
  s.dokument = std::make_shared<kit::json::doc>(std::move(*d));
  d = std::nullopt;
  auto* dok = s.dokument.get();
  const auto a = dok->root();
  const auto n = a.find("n");
  if (!n || n->type() != kit::json::kind::array) return;
  int lp = 0;
  for (size_t i = 0; i < n->size(); ++i) {
    const auto e = n->at(i);
    // lp counts each element of "n", also one skipped below for not being an object, so it stays
    // the 1-based position in the array. If the second of three elements is no object, the rows
    // get lp 1 and 3, and zaladuj_dzialki still finds the right element.
    ++lp;
    if (e.type() != kit::json::kind::object) continue;
    s.tn.append();
    s.tn.set("lp", kit::value{int64_t{lp}});
    for (const auto& c : kol_tn)
      if (c.klucz) s.tn.set(c.nazwa, kit::value{czlon(e, c)});
    // "pp" of a property is whole square metres.
    s.tn.set("pow", kit::value{hektary(czlon(e, "pp"))});
    s.tn.set("uom", kit::value{std::string("ha")});
    s.tn.post();
  }
  wiersze(s.tdok, kol_tdok, a, "d", false);
  s.tn.first();
  s.tdok.first();
}

void zaladuj_dzialki(szczegoly_rcn& s) {
  zdefiniuj(s.td, kol_td);
  zdefiniuj(s.tb, kol_tb);
  zdefiniuj(s.tl, kol_tl);
  if (!s.tn.active() || s.tn.record_count() == 0 || s.tn.eof()) return;
  if (!s.dokument) return;
  const auto n = s.dokument->root().find("n");
  if (!n || n->type() != kit::json::kind::array) return;
  // The row number leads back to the JSON element: lp 3 reads at(2). A number outside the array
  // ends the call with the three tables empty.
  const int64_t lp = s.tn.as_int("lp");
  if (lp < 1 || static_cast<size_t>(lp) > n->size()) return;
  const auto e = n->at(static_cast<size_t>(lp - 1));
  if (e.type() != kit::json::kind::object) return;
  // Parcels pass true to have their square metres turned into hectares; buildings and premises
  // copy their areas through their own column lists.
  wiersze(s.td, kol_td, e, "d", true);
  wiersze(s.tb, kol_tb, e, "b", false);
  wiersze(s.tl, kol_tl, e, "l", false);
  for (auto* t : {&s.td, &s.tb, &s.tl}) t->first();
}

}  // namespace dira
