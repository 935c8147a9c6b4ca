/*
 * Answers a report variable by name with text taken from the transaction and from the rows the
 * detail tables stand on. For a variant other than rejestr, wartosc_raportu first asks
 * wartosc_projektu, and an answer from there, even an empty one, ends the search. Next come the
 * names that need their own formatting, and last the map of plain columns. Because the first match
 * wins, the order of these stages decides which column a shared name reads. The tables are only
 * read here, so the caller must place their rows beforehand.
 */
#include "price_register/wartosci_raportu.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/konwersje.h"
#include "model/slowniki.h"
#include "price_register/slowniki_rcn.h"

namespace dira {

namespace {

// An inactive table, one without rows or one past its end gives "", so a missing detail row prints
// as a blank; callers rely on this and don't test the tables themselves.
std::string pole(const kit::mem::table& t, std::string_view kolumna) {
  if (!t.active() || t.record_count() == 0 || t.eof()) return {};
  return t.as_text(kolumna);
}

struct zrodlo {
  // The enumerators index the array tabele in wartosc_raportu, so both must keep the same order.
  enum tabela { tn, td, tb, tl, tdok } t;
  const char* kolumna;
  // Without a dictionary the column's text is printed as it is stored.
  std::optional<slownik_rcn> slownik = std::nullopt;
};

// The keys view string literals, which live as long as the program, so a lookup needs no string of
// its own. The entries dz_vat, dz_adr, bud_vat, bud_adr, bud_pow_za, lok_vat and lok_adr take
// effect only for rejestr, since wartosc_projektu answers these names first for the other
// variants.
const std::map<std::string_view, zrodlo>& zmienne_tabel() {
  using enum slownik_rcn;
  static const std::map<std::string_view, zrodlo> z = {
      {"nier_rodzaj", {zrodlo::tn, "rodzaj", rodzaj_nieruchomosci}},
      {"nier_rodzajprawa", {zrodlo::tn, "rodzajprawa", rodzaj_prawa}},
      {"nier_udzial", {zrodlo::tn, "udzial"}},
      {"nier_cena", {zrodlo::tn, "cena"}},
      {"nier_vat", {zrodlo::tn, "vat"}},
      {"nier_opis", {zrodlo::tn, "opis_nier"}},
      {"dz_id", {zrodlo::td, "idd"}},
      {"dz_uz", {zrodlo::td, "sposob_uz", sposob_uzytkowania}},
      {"dz_cena", {zrodlo::td, "cena"}},
      {"dz_vat", {zrodlo::td, "vat"}},
      {"dz_dod", {zrodlo::td, "info"}},
      {"dz_adr", {zrodlo::td, "adres"}},
      {"bud_id", {zrodlo::tb, "idb"}},
      {"bud_pow", {zrodlo::tb, "pow"}},
      {"bud_pow_za", {zrodlo::tb, "pow_za"}},
      {"bud_cena", {zrodlo::tb, "cena"}},
      {"bud_vat", {zrodlo::tb, "vat"}},
      {"bud_dod", {zrodlo::tb, "info"}},
      {"bud_adr", {zrodlo::tb, "adres"}},
      {"lok_id", {zrodlo::tl, "idl"}},
      {"lok_pow", {zrodlo::tl, "pow"}},
      {"lok_pow_pom", {zrodlo::tl, "pow_pom"}},
      {"lok_liz", {zrodlo::tl, "lizb"}},
      {"lok_nrk", {zrodlo::tl, "nrk"}},
      {"lok_fun", {zrodlo::tl, "fun", funkcja_lokalu}},
      {"lok_cena", {zrodlo::tl, "cena"}},
      {"lok_vat", {zrodlo::tl, "vat"}},
      {"lok_dod", {zrodlo::tl, "info"}},
      {"lok_adr", {zrodlo::tl, "adres"}},
      {"dok_tytul", {zrodlo::tdok, "oznaczenie"}},
      {"dok_tworca", {zrodlo::tdok, "tworca"}},
      {"dok_data", {zrodlo::tdok, "data"}},
  };
  return z;
}

}  // namespace

std::string lista_kodow(slownik_rcn sl, std::string_view kody) {
  std::string out;
  size_t p = 0;
  // A position equal to the length is still allowed: it stands for the empty item after a trailing
  // separator. With a one-character separator, a three-character list of two codes is cut at 1,
  // then at 3, and p = 4 ends the loop.
  while (p <= kody.size() && !kody.empty()) {
    // The minimum turns "not found" into the end of the text; without it p would wrap round to 0
    // and the loop would never end.
    const size_t k = std::min(kody.find(sep_listy_rcn, p), kody.size());
    const std::string opis = opis_kodu(sl, obetnij_spacje(std::string(kody.substr(p, k - p))));
    // The separator goes in front of an item and only when something is already there, so skipped
    // codes leave no stray comma.
    if (!opis.empty()) out += (out.empty() ? "" : ", ") + opis;
    p = k + 1;
  }
  return out;
}

std::string lista_tekstow(std::string_view teksty) {
  std::string out;
  size_t p = 0;
  while (p <= teksty.size() && !teksty.empty()) {
    const size_t k = std::min(teksty.find(sep_listy_rcn, p), teksty.size());
    // Items are not trimmed here, unlike in lista_kodow, so one made of blanks is kept; only a
    // zero-length one is dropped.
    if (k > p) out += (out.empty() ? "" : ", ") + std::string(teksty.substr(p, k - p));
    p = k + 1;
  }
  return out;
}

std::string adres_elementu(const kit::mem::table& t, bool z_miejscem) {
  // Without z_miejscem the linked addresses are the whole answer, even when they are empty.
  if (std::string a = pole(t, "adres_linki"); !a.empty() || !z_miejscem) return a;
  return obetnij_spacje(pole(t, "p_msc") + " " + pole(t, "p_ulica") + " " + pole(t, "p_nr"));
}

std::string lista_przeznaczen(std::string_view kody) {
  std::string reszta(kody), out;
  while (!reszta.empty()) {
    // The loop ends because wytnij_token takes each item off reszta, which is why the view is
    // copied into a string first.
    const std::string kod = obetnij_spacje(wytnij_token(reszta, ','));
    if (kod.empty()) continue;
    const std::string opis = opis_kodu(slownik_rcn::przeznaczenie_mpzp, kod);
    if (opis.empty()) continue;
    if (!out.empty()) out += ", ";
    out += opis;
  }
  return out;
}

std::string rodzaj_budynku_txt(const std::string& kod, const std::string& opis_funkcji) {
  const std::string t = opis_kodu(slownik_rcn::rodzaj_budynku, kod);
  return t.empty() ? opis_funkcji : t;
}

// An empty area gives no unit either, so that no lone "ha" is printed. The suffix follows metry
// alone, while pow_jednostka is given the stored unit uom to produce the number.
std::string pole_z_jednostka(const std::string& pow, const std::string& uom, bool metry) {
  if (pow.empty()) return {};
  return pow_jednostka(pow, uom, metry) + (metry ? " m2" : " ha");
}

namespace {

// The variables only the project's register serves (the 2015 fields, valuations, the resolved
// addresses); nothing when the name is none of them.
std::optional<std::string> wartosc_projektu(const transakcja_rcn& t, const szczegoly_rcn& s, std::string_view v,
                                            wariant_rcn w) {
  using enum slownik_rcn;
  // The 2015 form takes the VAT variables of parcels, buildings and premises from "stawka" instead
  // of "vat".
  const bool f15 = forma_2015(w);
  // Together with "idt" in wartosc_raportu this prints the identifier under exactly one of the two
  // names, depending on wycena.
  if (v == "idw") return t.wycena ? t.idt : std::string();
  // This answer is final even when empty, so the later branch that prints t.data serves only
  // rejestr.
  if (v == "data_umowy") return t.data_umowy;
  if (v == "rodzaj_prawa") return opis_kodu(rodzaj_prawa, t.rp);
  if (v == "udzial") return t.ud;
  if (v == "stawka_vat") return t.stawka_vat;
  if (v == "wyc_wartosc") return t.wycena ? t.cena : std::string();
  if (v == "wyc_data") return t.wycena ? t.data : std::string();
  if (v == "wyc_data_stanu") return t.data_stanu;
  if (v == "wyc_cel") return opis_kodu(cel_wyceny, t.cel);
  if (v == "wyc_podejscie") return opis_kodu(podejscie, t.podejscie);
  if (v == "wyc_rodzaj") return opis_kodu(rodzaj_wartosci, t.rodzaj_wartosci);
  if (v == "nier_ug") return opis_kodu(rodzaj_uzytku, pole(s.tn, "ug"));
  if (v == "nier_obc") return lista_kodow(rodzaj_obciazenia, pole(s.tn, "obc_kody"));
  if (v == "nier_obc_szczegoly") return pole(s.tn, "obc");
  if (v == "dz_uzi") return lista_kodow(uzbrojenie_dzialki, pole(s.td, "uzi"));
  if (v == "dz_uzm") return lista_kodow(uzbrojenie_dzialki, pole(s.td, "uzm"));
  if (v == "dz_wartosc") return pole(s.td, "wartosc");
  if (v == "dz_vat") return pole(s.td, f15 ? "stawka" : "vat");
  if (v == "dz_adr") return adres_elementu(s.td);
  // An empty string, not nullopt, keeps the search from going on to the map and its pow_za column.
  if (v == "bud_pow_za") return std::string();
  if (v == "bud_fun_inna") return lista_tekstow(pole(s.tb, "fun_inna"));
  if (v == "bud_uzi") return lista_kodow(uzbrojenie_budynku, pole(s.tb, "uzi"));
  if (v == "bud_wartosc") return pole(s.tb, "wartosc");
  if (v == "bud_vat") return pole(s.tb, f15 ? "stawka" : "vat");
  if (v == "bud_adr") return adres_elementu(s.tb);
  if (v == "lok_rodzaj") {
    const std::string r = pole(s.tl, "rodzaj");
    return std::string(r == "1" ? "mieszkalny" : r == "2" ? "niemieszkalny" : "");
  }
  if (v == "lok_ins") return lista_kodow(uzbrojenie_budynku, pole(s.tl, "ins"));
  if (v == "lok_wartosc") return pole(s.tl, "wartosc");
  if (v == "lok_vat") return pole(s.tl, f15 ? "stawka" : "vat");
  if (v == "lok_adr") return adres_elementu(s.tl, false);
  if (v == "dok_opis") return pole(s.tdok, "opis_dok");
  if (v == "dok_syg") return pole(s.tdok, "syg");
  if (v == "dok_rodzaj") {
    const std::string r = pole(s.tdok, "rodzaj");
    // The empty check comes before the conversion, so a missing document row is not described as
    // if it had a numeric kind.
    return r.empty() ? std::string() : dok_rodzaj_opis(txt_int(r));
  }
  // Only nullopt lets wartosc_raportu go on searching; "" would count as the answer.
  return std::nullopt;
}

}  // namespace

std::string wartosc_raportu(const transakcja_rcn& t, const szczegoly_rcn& s, std::string_view v, bool metry,
                            wariant_rcn w) {
  if (w != wariant_rcn::rejestr)
    if (auto p = wartosc_projektu(t, s, v, w)) return *p;
  if (v == "idt") return t.wycena ? std::string() : t.idt;
  if (v == "cena") return t.cena;
  if (v == "kwota_vat") return t.vatk;
  if (v == "data_umowy") return t.data;
  if (v == "rodzaj_rynku") return opis_kodu(slownik_rcn::rodzaj_rynku, t.rr);
  if (v == "rodzaj_transakcji") return opis_kodu(slownik_rcn::rodzaj_transakcji, t.rt);
  if (v == "strona_kupujaca") return opis_kodu(slownik_rcn::strona, t.sk);
  if (v == "strona_sprzedajaca") return opis_kodu(slownik_rcn::strona, t.sp);
  // Without rows the position is blank, while the count "nn" below prints 0.
  if (v == "n") return s.tn.active() && s.tn.record_count() > 0 ? std::to_string(s.tn.rec_no()) : std::string();
  if (v == "nn") return std::to_string(s.tn.active() ? s.tn.record_count() : 0);
  if (v == "nier_pow") return pole_z_jednostka(pole(s.tn, "pow"), pole(s.tn, "uom"), metry);
  if (v == "dz_pow") return pole_z_jednostka(pole(s.td, "pow"), pole(s.td, "uom"), metry);
  if (v == "dz_mpzp") return lista_przeznaczen(pole(s.td, "mpzp"));
  if (v == "bud_fun") return rodzaj_budynku_txt(pole(s.tb, "fun"), pole(s.tb, "fun_opis"));
  const auto& z = zmienne_tabel();
  const auto it = z.find(v);
  if (it == z.end()) return {};
  const kit::mem::table* tabele[] = {&s.tn, &s.td, &s.tb, &s.tl, &s.tdok};
  const std::string tekst = pole(*tabele[it->second.t], it->second.kolumna);
  return it->second.slownik ? opis_kodu(*it->second.slownik, tekst) : tekst;
}

}  // namespace dira
