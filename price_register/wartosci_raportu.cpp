#include "price_register/wartosci_raportu.h"

#include <map>

#include "common/konwersje.h"
#include "price_register/slowniki_rcn.h"

namespace dira {

namespace {

std::string pole(const kit::mem::table& t, std::string_view kolumna) {
  if (!t.active() || t.record_count() == 0 || t.eof()) return {};
  return t.as_text(kolumna);
}

struct zrodlo {
  enum tabela { tn, td, tb, tl, tdok } t;
  const char* kolumna;
  std::optional<slownik_rcn> slownik = std::nullopt;
};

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

std::string lista_przeznaczen(std::string_view kody) {
  std::string reszta(kody), out;
  while (!reszta.empty()) {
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

std::string pole_z_jednostka(const std::string& pow, const std::string& uom, bool metry) {
  if (pow.empty()) return {};
  return pow_jednostka(pow, uom, metry) + (metry ? " m2" : " ha");
}

std::string wartosc_raportu(const transakcja_rcn& t, const szczegoly_rcn& s, std::string_view v, bool metry) {
  if (v == "idt") return t.idt;
  if (v == "cena") return t.cena;
  if (v == "kwota_vat") return t.vatk;
  if (v == "data_umowy") return t.data;
  if (v == "rodzaj_rynku") return opis_kodu(slownik_rcn::rodzaj_rynku, t.rr);
  if (v == "rodzaj_transakcji") return opis_kodu(slownik_rcn::rodzaj_transakcji, t.rt);
  if (v == "strona_kupujaca") return opis_kodu(slownik_rcn::strona, t.sk);
  if (v == "strona_sprzedajaca") return opis_kodu(slownik_rcn::strona, t.sp);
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
