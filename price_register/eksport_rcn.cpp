#include "price_register/eksport_rcn.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <optional>

#include "common/konwersje.h"
#include "kit/io/csv.h"
#include "kit/io/text.h"
#include "model/teryt.h"
#include "price_register/slowniki_rcn.h"
#include "price_register/wartosci_raportu.h"

namespace dira {

namespace {

/// Items joined by `sep`; an empty item keeps its place.
struct lista {
  std::string tekst;
  bool pusta = true;
  void dodaj(const std::string& v, std::string_view sep = ", ") {
    if (!pusta) tekst += sep;
    tekst += v;
    pusta = false;
  }
  /// Added once: a text already among the items is not added again.
  void dodaj_raz(const std::string& v) {
    if (v.empty() || std::find(elementy.begin(), elementy.end(), v) != elementy.end()) return;
    elementy.push_back(v);
    dodaj(v);
  }
  std::vector<std::string> elementy;
};

// The longest leading decimal number of the text, 0 without one.
double jako_liczba(const std::string& v) {
  const char* p = v.c_str();
  char* koniec = nullptr;
  const double d = std::strtod(p, &koniec);
  return koniec == p ? 0.0 : d;
}

std::string suma_txt(double v, char przecinek) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  std::string s = b;
  for (auto& c : s)
    if (c == '.') c = przecinek;
  return s;
}

std::string jedna_linia(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

// A value's own line breaks end their lines as every line of the file does.
std::string crlf(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') continue;
    if (v[i] == '\n' || v[i] == '\r') out += "\r\n";
    else out += v[i];
  }
  return out;
}

std::string cudzyslow(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string hiperlacze(const std::string& adres, const std::string& etykieta) {
  return "=HIPERŁĄCZE(\"" + adres + "\";\"" + etykieta + "\")";
}

const kit::mem::table& przejdz(kit::mem::table& t, const std::function<void()>& f) {
  if (t.active())
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) f();
  return t;
}

}  // namespace

std::string bez_formuly(std::string v) {
  if (v.empty() || std::string_view("=+-@\t\r").find(v.front()) == std::string_view::npos) return v;
  // A signed number stays a number.
  char* koniec = nullptr;
  std::strtod(v.c_str(), &koniec);
  if (koniec && *koniec == '\0' && (v.front() == '-' || v.front() == '+') && v.size() > 1) return v;
  return "'" + v;
}

std::string koduj_url(std::string_view v) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

const std::vector<std::string>& naglowek_csv_rcn() {
  static const std::vector<std::string> n = {"Id",
                                             "Rodzaj transakcji",
                                             "Rodzaj rynku",
                                             "Data zawarcia umowy",
                                             "Rodzaj prawa",
                                             "Udział",
                                             "Cena transakcji",
                                             "Kwota VAT",
                                             "Strona sprzedająca",
                                             "Strona kupująca",
                                             "Rodzaj nieruchomości",
                                             "Opis nieruchomości",
                                             "Numery działek",
                                             "Pow. ew.",
                                             "Suma pow. działek",
                                             "Sposób użytkowania",
                                             "Przeznaczenie w MPZP",
                                             "Suma pow. uż. budynków",
                                             "Rodzaj budynku",
                                             "Suma pow. uż. lokali",
                                             "Suma pow. pom. przynal.",
                                             "Liczba izb",
                                             "Kondygnacja",
                                             "Kwota VAT działka",
                                             "Kwota VAT budynek",
                                             "Kwota VAT lokal",
                                             "Adres działki",
                                             "Adres budynku",
                                             "Adres lokalu",
                                             "Oznaczenie dok.",
                                             "Data dok.",
                                             "Twórca dok.",
                                             "Informacje dot. działki",
                                             "Informacje dot. budynku",
                                             "Informacje dot. lokalu",
                                             "Suma pow. dz. z udz. 1/1",
                                             "Suma pow. dz. z udziałem różnym od 1/1",
                                             "Suma pow. lokali z udz. 1/1",
                                             "Suma pow. lokali z udziałem różnym od 1/1",
                                             "Województwo",
                                             "Powiat",
                                             "Gmina",
                                             "Obręb",
                                             "Miejscowość",
                                             "Ulica",
                                             "Nr budynku",
                                             "Geoportal",
                                             "Dira Google"};
  return n;
}

std::vector<std::string> wiersz_csv_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const miejsce_transakcji& m,
                                        const ustawienia_eksportu_rcn& u) {
  zaladuj_nieruchomosci(s, t.attr);
  lista udzialy, rodzaje, opisy, prawa, dz_id, dz_vat, dz_pow, dz_uz, mpzp, dz_adr, dz_inf;
  lista bud_vat, bud_rodzaj, bud_adr, bud_inf, lok_vat, izby, kondygnacje, lok_adr, lok_inf;
  lista tytuly, daty, tworcy;
  double s_dz = 0, s_dz11 = 0, s_dz_inne = 0, s_bud = 0, s_lok = 0, s_lok11 = 0, s_lok_inne = 0, s_pom = 0;
  std::string data_umowy;
  przejdz(s.tn, [&] {
    const std::string udzial = s.tn.as_text("udzial");
    const std::string rodzaj = s.tn.as_text("rodzaj");
    const bool jeden = udzial == "1/1";
    udzialy.dodaj(udzial);
    zaladuj_dzialki(s);
    rodzaje.dodaj_raz(opis_kodu(slownik_rcn::rodzaj_nieruchomosci, rodzaj));
    if (const auto o = s.tn.as_text("opis_nier"); !o.empty()) opisy.dodaj(jedna_linia(o));
    prawa.dodaj_raz(opis_kodu(slownik_rcn::rodzaj_prawa, s.tn.as_text("rodzajprawa")));
    przejdz(s.td, [&] {
      if (const auto v = s.td.as_text("idd"); !v.empty()) dz_id.dodaj(v);
      if (const auto v = s.td.as_text("vat"); !v.empty()) dz_vat.dodaj(v);
      const auto pow = s.td.as_text("pow");
      const auto pj = pow_jednostka(pow, s.td.as_text("uom"), u.metry);
      if (!pow.empty()) dz_pow.dodaj(pj);
      if (const auto v = opis_kodu(slownik_rcn::sposob_uzytkowania, s.td.as_text("sposob_uz")); !v.empty())
        dz_uz.dodaj(v);
      if (const auto v = lista_przeznaczen(s.td.as_text("mpzp")); !v.empty()) mpzp.dodaj(v);
      dz_adr.dodaj(s.td.as_text("adres"));
      if (const auto v = s.td.as_text("info"); !v.empty()) dz_inf.dodaj(jedna_linia(v), "; ");
      // Only land is summed: a building's or premises' property has its parcels as a share.
      if (rodzaj == "1" || rodzaj == "2") {
        const double p = jako_liczba(pj);
        s_dz += p;
        (jeden ? s_dz11 : s_dz_inne) += p;
      }
    });
    przejdz(s.tb, [&] {
      s_bud += jako_liczba(s.tb.as_text("pow"));
      if (const auto v = s.tb.as_text("vat"); !v.empty()) bud_vat.dodaj(v);
      if (const auto v = rodzaj_budynku_txt(s.tb.as_text("fun"), s.tb.as_text("fun_opis")); !v.empty())
        bud_rodzaj.dodaj(v);
      bud_adr.dodaj(s.tb.as_text("adres"));
      if (const auto v = s.tb.as_text("info"); !v.empty()) bud_inf.dodaj(jedna_linia(v), "; ");
    });
    przejdz(s.tl, [&] {
      s_pom += jako_liczba(s.tl.as_text("pow_pom"));
      const double p = jako_liczba(s.tl.as_text("pow"));
      s_lok += p;
      (jeden ? s_lok11 : s_lok_inne) += p;
      if (const auto v = s.tl.as_text("vat"); !v.empty()) lok_vat.dodaj(v);
      if (const auto v = s.tl.as_text("lizb"); !v.empty()) izby.dodaj(v);
      if (const auto v = s.tl.as_text("nrk"); !v.empty()) kondygnacje.dodaj(v);
      lok_adr.dodaj(s.tl.as_text("adres"));
      if (const auto v = s.tl.as_text("info"); !v.empty()) lok_inf.dodaj(jedna_linia(v), "; ");
    });
  });
  przejdz(s.tdok, [&] {
    if (const auto v = s.tdok.as_text("oznaczenie"); !v.empty()) tytuly.dodaj(v);
    data_umowy = s.tdok.as_text("data");
    if (!data_umowy.empty()) daty.dodaj(data_umowy);
    if (const auto v = s.tdok.as_text("tworca"); !v.empty()) tworcy.dodaj(v);
  });

  // The place: the first premises' address, else the first building's, else the first parcel's,
  // "street number; town".
  std::string pierwszy;
  for (const auto* l : {&lok_adr, &bud_adr, &dz_adr})
    if (pierwszy = przed_znakiem(l->tekst, ','); !pierwszy.empty()) break;
  std::string miejscowosc, ulica, nr;
  if (!pierwszy.empty()) {
    std::string reszta = pierwszy;
    const std::string ulica_nr = wytnij_token(reszta, ';');
    miejscowosc = obetnij_spacje(reszta);
    if (const auto p = ulica_nr.rfind(' '); p == std::string::npos) {
      ulica = ulica_nr;
    } else {
      ulica = ulica_nr.substr(0, p);
      nr = ulica_nr.substr(p + 1);
    }
  }
  const std::string pierwsza_dz = przed_znakiem(dz_id.tekst, ',');
  const std::string geoportal = pierwsza_dz.size() >= 14
                                    ? hiperlacze(u.adres_geoportalu + koduj_url(pierwsza_dz), "Geoportal")
                                    : std::string();
  const std::string google =
      miejscowosc.empty()
          ? std::string()
          : hiperlacze(u.adres_miejsca + koduj_url(obetnij_spacje(ulica) + " " + nr + "," + miejscowosc), "Dira Google");

  std::string opis = opisy.tekst;
  for (auto& c : opis)
    if (c == '"') c = '\'';
  const char pc = u.przecinek;
  std::vector<std::string> w = {t.idt,
                                opis_kodu(slownik_rcn::rodzaj_transakcji, t.rt),
                                opis_kodu(slownik_rcn::rodzaj_rynku, t.rr),
                                data_umowy,
                                prawa.tekst,
                                udzialy.tekst,
                                t.cena,
                                t.vatk,
                                opis_kodu(slownik_rcn::strona, t.sp),
                                opis_kodu(slownik_rcn::strona, t.sk),
                                rodzaje.tekst,
                                opis,
                                dz_id.tekst,
                                dz_pow.tekst,
                                suma_txt(s_dz, pc),
                                dz_uz.tekst,
                                mpzp.tekst,
                                suma_txt(s_bud, pc),
                                bud_rodzaj.tekst,
                                suma_txt(s_lok, pc),
                                suma_txt(s_pom, pc),
                                izby.tekst,
                                kondygnacje.tekst,
                                dz_vat.tekst,
                                bud_vat.tekst,
                                lok_vat.tekst,
                                dz_adr.tekst,
                                bud_adr.tekst,
                                lok_adr.tekst,
                                tytuly.tekst,
                                daty.tekst,
                                tworcy.tekst,
                                dz_inf.tekst,
                                bud_inf.tekst,
                                lok_inf.tekst,
                                suma_txt(s_dz11, pc),
                                suma_txt(s_dz_inne, pc),
                                suma_txt(s_lok11, pc),
                                suma_txt(s_lok_inne, pc),
                                woj_nazwa(t.teryt),
                                m.powiat,
                                m.gmina,
                                m.obreb,
                                miejscowosc,
                                ulica,
                                nr};
  for (auto& v : w) v = bez_formuly(std::move(v));
  w.push_back(geoportal);
  w.push_back(google);
  return w;
}

std::string naglowek_txt_rcn() {
  std::string out;
  for (const char* n : {"id. transakcji", "cena", "rodzaj rynku", "rodzaj transakcji", "strona kupująca",
                        "strona sprzedająca", "kwota vat"}) {
    if (!out.empty()) out += ';';
    out += cudzyslow(n);
  }
  return out;
}

std::vector<std::string> linie_txt_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const ustawienia_eksportu_rcn& u) {
  std::vector<std::string> out;
  std::string linia;
  for (const auto& v : {t.idt, t.cena, opis_kodu(slownik_rcn::rodzaj_rynku, t.rr),
                        opis_kodu(slownik_rcn::rodzaj_transakcji, t.rt), opis_kodu(slownik_rcn::strona, t.sk),
                        opis_kodu(slownik_rcn::strona, t.sp), t.vatk}) {
    if (!linia.empty()) linia += ';';
    linia += cudzyslow(bez_formuly(v));
  }
  out.push_back(linia);
  zaladuj_nieruchomosci(s, t.attr);
  const std::string kreski(14, '-');
  const int ile = s.tn.active() ? s.tn.record_count() : 0;
  przejdz(s.tn, [&] {
    const auto& n = s.tn;
    out.push_back("Nieruchomość " + std::to_string(n.rec_no()) + "/" + std::to_string(ile));
    out.push_back("Rodzaj: " + opis_kodu(slownik_rcn::rodzaj_nieruchomosci, n.as_text("rodzaj")));
    out.push_back("Rodzaj prawa: " + opis_kodu(slownik_rcn::rodzaj_prawa, n.as_text("rodzajprawa")));
    out.push_back("Udzial: " + n.as_text("udzial"));
    out.push_back("Opis: " + n.as_text("opis_nier"));
    out.push_back("Pow.: " + pow_jednostka(n.as_text("pow"), n.as_text("uom"), u.metry));
    out.push_back("Cena: " + n.as_text("cena"));
    out.push_back("Kwota VAT: " + n.as_text("vat"));
    zaladuj_dzialki(s);
    out.push_back("DZIAŁKI:");
    przejdz(s.td, [&] {
      const auto& d = s.td;
      out.push_back(kreski);
      out.push_back("ID: " + d.as_text("idd"));
      out.push_back("Pow.: " + pow_jednostka(d.as_text("pow"), d.as_text("uom"), u.metry));
      out.push_back("Cena: " + d.as_text("cena"));
      out.push_back("Kwota VAT: " + d.as_text("vat"));
      out.push_back("Sposób użytkowania: " + opis_kodu(slownik_rcn::sposob_uzytkowania, d.as_text("sposob_uz")));
      out.push_back("Informacje dodatkowe: " + d.as_text("info"));
      out.push_back("Przeznaczenie w MPZP: " + lista_przeznaczen(d.as_text("mpzp")));
    });
    out.push_back("BUDYNKI:");
    przejdz(s.tb, [&] {
      const auto& b = s.tb;
      out.push_back(kreski);
      out.push_back("ID: " + b.as_text("idb"));
      out.push_back("Pow.: " + b.as_text("pow"));
      out.push_back("Cena: " + b.as_text("cena"));
      out.push_back("Kwota VAT: " + b.as_text("vat"));
      out.push_back("Rodzaj budynku: " + rodzaj_budynku_txt(b.as_text("fun"), b.as_text("fun_opis")));
      out.push_back("Informacje dodatkowe: " + b.as_text("info"));
    });
    out.push_back("LOKALE:");
    przejdz(s.tl, [&] {
      const auto& l = s.tl;
      out.push_back(kreski);
      out.push_back("ID: " + l.as_text("idl"));
      out.push_back("Pow.: " + l.as_text("pow"));
      out.push_back("Pow. pomieszczeń przynależnych: " + l.as_text("pow_pom"));
      out.push_back("Cena: " + l.as_text("cena"));
      out.push_back("Kwota VAT: " + l.as_text("vat"));
      out.push_back("Funkcja: " + opis_kodu(slownik_rcn::funkcja_lokalu, l.as_text("fun")));
      out.push_back("Liczba izb: " + l.as_text("lizb"));
      out.push_back("Nr kondygnacji: " + l.as_text("nrk"));
      out.push_back("Informacje dodatkowe: " + l.as_text("info"));
    });
  });
  out.push_back(std::string(62, '='));
  return out;
}

kit::result<wynik_eksportu_rcn> eksportuj_rcn(format_eksportu_rcn f, kit::db::store& baza, const std::vector<int64_t>& ids,
                                              const std::function<miejsce_transakcji(int64_t)>& miejsce,
                                              const std::filesystem::path& plik, const ustawienia_eksportu_rcn& u,
                                              const kit::progress& postep) {
  wynik_eksportu_rcn w;
  szczegoly_rcn s;
  const bool jako_csv = f == format_eksportu_rcn::csv;
  // Only the chosen format's writer is made: each writes its file when closed.
  std::optional<kit::io::text_writer> txt;
  std::optional<kit::io::csv_writer> csv;
  if (jako_csv) csv.emplace(plik, ',', kit::io::quote_mode::always, true, kit::io::codepage::cp1250);
  else txt.emplace(plik, kit::io::codepage::cp1250);
  std::optional<kit::error> blad;
  const int64_t n = static_cast<int64_t>(ids.size());
  for (int64_t i = 0; i < n; ++i) {
    if (postep && !postep(i, n)) {
      w.przerwane = true;
      break;
    }
    auto t = czytaj_transakcje(baza, ids[static_cast<size_t>(i)]);
    if (!t) {
      blad = t.error();
      break;
    }
    if (t->id == 0) continue;
    if (jako_csv) {
      if (w.zapisane == 0) csv->row(naglowek_csv_rcn());
      csv->row(wiersz_csv_rcn(*t, s, miejsce ? miejsce(t->id) : miejsce_transakcji{}, u));
    } else {
      if (w.zapisane == 0) txt->line(naglowek_txt_rcn());
      for (const auto& l : linie_txt_rcn(*t, s, u)) txt->line(crlf(l));
    }
    ++w.zapisane;
  }
  const bool zapisany = jako_csv ? csv->close() : txt->close();
  if (blad) return std::unexpected(*blad);
  if (!zapisany)
    return std::unexpected(kit::error{"Nie można zapisać pliku " + plik.filename().string() + ".", 1});
  return w;
}

}  // namespace dira
