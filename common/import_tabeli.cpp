#include "common/import_tabeli.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "kit/io/codepage.h"
#include "kit/io/csv.h"
#include "kit/io/files.h"
#include "kit/io/text.h"
#include "kit/io/workbook.h"
#include "kit/utf8.h"

namespace dira {

namespace {

using kit::mem::ftype;

kolumna_importu liczba(std::string n) { return {std::move(n), ftype::float64, 0}; }
kolumna_importu tekst(std::string n, int rozmiar) { return {std::move(n), ftype::text, rozmiar}; }
kolumna_importu memo(std::string n) { return {std::move(n), ftype::memo, 0}; }

std::string sekcja(int tryb) { return "Wyr" + std::to_string(tryb); }

std::string duze(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool bialy(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && bialy(s.front())) s.remove_prefix(1);
  while (!s.empty() && bialy(s.back())) s.remove_suffix(1);
  return s;
}

/// The positions a mode takes when txt_imp.ini has none; nothing for the modes whose positions
/// are not read there.
std::optional<std::vector<std::string>> domyslne_pozycje(importer_tabeli imp, int tryb, size_t n) {
  if (imp == importer_tabeli::pkt) {
    std::vector<std::string> p;
    for (size_t i = 0; i < n; ++i) p.push_back(std::to_string(i + 1));
    return p;
  }
  switch (tryb) {
    case 0:
      return std::vector<std::string>{"2", "3", "2", "4"};
    case 1:
      return std::vector<std::string>{"1", "2"};
    case 2: {
      std::vector<std::string> p(n);
      p[0] = "1";
      for (size_t i = 1; i <= 4 && i < n; ++i) p[i] = "0";
      return p;
    }
    case 3:
      return std::vector<std::string>{"1", "2", "3", "4"};
    case 4:
      return std::vector<std::string>{"1", "2", "3", ""};
    case 5:
      return std::vector<std::string>{"1", "2", "3", "4", "5"};
    default:
      return std::nullopt;
  }
}

/// The file column of a work column (1-based); 0 for none.
int numer_pozycji(const std::string& poz) {
  int n = 0;
  const auto [p, ec] = std::from_chars(poz.data(), poz.data() + poz.size(), n);
  return ec == std::errc() && p == poz.data() + poz.size() && n > 0 ? n : 0;
}

/// Puts one field into its work column; false when a number column got a text that is no number.
bool wstaw(kit::mem::table& tt, const kolumna_importu& k, std::string_view pole) {
  const std::string_view t = przytnij(pole);
  switch (k.typ) {
    case ftype::float64:
    case ftype::int32: {
      if (t.empty()) return true;
      const auto v = liczba_importu(t);
      if (!v) return false;
      if (k.typ == ftype::int32)
        tt.set(k.nazwa, static_cast<int64_t>(std::llround(*v)));
      else
        tt.set(k.nazwa, *v);
      return true;
    }
    default: {
      std::string s(t);
      if (k.rozmiar > 0) kit::utf8_cut(s, k.rozmiar);
      tt.set(k.nazwa, std::move(s));
      return true;
    }
  }
}

/// The decimals a number is written with ("5792255.50": 2, "12": 0); -1 with an exponent.
int miejsca_dziesietne(std::string_view t) {
  if (t.find_first_of("eE") != std::string_view::npos) return -1;
  const auto p = t.find_first_of(".,");
  return p == std::string_view::npos ? 0 : static_cast<int>(t.size() - p - 1);
}

/// One row of fields (field(n) gives the n-th, 1-based; nullopt when there is none) into the table.
/// The vertex importer leaves out a row whose number is no number; the point list keeps it.
template <class Pole>
void dodaj_wiersz(kit::mem::table& tt, importer_tabeli imp, const std::vector<kolumna_importu>& kol,
                  const ustawienia_tabeli& u, int nr, Pole pole, wynik_importu_tabeli& w) {
  tt.append();
  bool dobry = true;
  std::vector<int> miejsca(kol.size(), -1);
  for (size_t i = 0; i < kol.size() && i < u.poz.size(); ++i) {
    const int n = numer_pozycji(u.poz[i]);
    if (n == 0) continue;
    const std::optional<std::string> f = pole(n);
    if (!f) continue;
    if (wstaw(tt, kol[i], *f)) {
      if (kol[i].typ == ftype::float64 && !przytnij(*f).empty()) miejsca[i] = miejsca_dziesietne(przytnij(*f));
      continue;
    }
    if (dobry && w.pierwszy_bez_liczby.empty()) w.pierwszy_bez_liczby = std::string(przytnij(*f));
    dobry = false;
  }
  if (!dobry) w.bez_liczb.push_back(nr);
  if (dobry || imp == importer_tabeli::pkt) {
    tt.post();
    w.miejsca.push_back(std::move(miejsca));
  } else {
    tt.cancel();
  }
}

void czytaj_tekst(const std::string& tekst, importer_tabeli imp, const std::vector<kolumna_importu>& kol,
                  const ustawienia_tabeli& u, kit::mem::table& tt, wynik_importu_tabeli& w) {
  const char sep = u.znak_separatora();
  const bool kolejne = imp == importer_tabeli::pkt && u.kolejne;
  int nr = 0;
  for (const auto linia : kit::io::split_lines(tekst)) {
    if (++nr <= u.pomin) continue;
    std::string_view l = linia;
    if (sep != 0) {
      while (!l.empty() && l.front() == sep) l.remove_prefix(1);
      while (!l.empty() && l.back() == sep) l.remove_suffix(1);
    }
    if (przytnij(l).empty()) continue;
    const auto pola = kit::io::split_fields(linia, sep, kolejne);
    dodaj_wiersz(
        tt, imp, kol, u, nr,
        [&](int n) -> std::optional<std::string> {
          if (n > static_cast<int>(pola.size())) return std::nullopt;
          return pola[static_cast<size_t>(n - 1)];
        },
        w);
  }
}

void czytaj_arkusz(const kit::io::workbook& wb, importer_tabeli imp, const std::vector<kolumna_importu>& kol,
                   const ustawienia_tabeli& u, kit::mem::table& tt, wynik_importu_tabeli& w) {
  const int nr_arkusza = u.arkusz >= 1 && u.arkusz <= wb.sheet_count() ? u.arkusz : 1;
  const auto& a = wb.at(nr_arkusza - 1);
  for (int r = u.pomin + 1; r <= a.used_rows(); ++r)
    dodaj_wiersz(
        tt, imp, kol, u, r,
        [&](int n) -> std::optional<std::string> {
          if (!a.has_value(r, n)) return std::nullopt;
          return a.text(r, n);
        },
        w);
}

}  // namespace

std::vector<kolumna_importu> kolumny_importu(importer_tabeli imp, int tryb) {
  if (imp == importer_tabeli::pkt) {
    switch (tryb) {
      case 1:
        return {tekst("numer", 50),      tekst("kod", 15),     liczba("x"),     liczba("y"),    liczba("h"),
                tekst("SPD", 1),         tekst("ISD", 1),      tekst("STB", 1), memo("Operat"), tekst("OZR", 20),
                tekst("Kategoria", 100), memo("Dodatkowe_inf")};
      case 2:
        return {tekst("numer", 50), liczba("x"),    liczba("y"),      tekst("SPD", 1),      tekst("ISD", 1),
                tekst("STB", 1),    memo("Operat"), tekst("OZR", 20), memo("Dodatkowe_inf")};
      case 3:
        return {tekst("Id_dz_tymczasowy", 50), tekst("Nowy_nr_dzialki", 20)};
      default:
        return {};
    }
  }
  switch (tryb) {
    case 0:
      return {liczba("hekt_lewo"), liczba("spadek_lewo"), liczba("hekt_prawo"), liczba("spadek_prawo")};
    case 1:
    case 9:
      return {liczba("x"), liczba("y")};
    case 2: {
      std::vector<kolumna_importu> k{tekst("Od", 25), tekst("Do", 25)};
      for (const char* n : {"dX", "dY", "dZ", "sdX", "sdY", "sdZ", "q11", "q22", "q33", "q12", "q13", "q23", "corDXDY",
                            "corDXDZ", "corDYDZ"})
        k.push_back(liczba(n));
      return k;
    }
    case 3:
      return {tekst("od", 20), tekst("do", 20), liczba("odleglosc"), liczba("blad_pomiaru")};
    case 4:
      return {tekst("od", 20), tekst("do", 20), liczba("kierunek"), liczba("blad_pomiaru")};
    case 5:
      return {tekst("cel_lewy", 20), tekst("cel_prawy", 20), tekst("stanowisko", 20), liczba("kat"),
              liczba("blad_pomiaru")};
    case 6:
      return {tekst("od", 20), tekst("do", 20), liczba("azymut"), liczba("blad_pomiaru")};
    case 7:
      return {tekst("od", 20),        tekst("do", 20),         liczba("dh"),
              liczba("blad_pomiaru"), liczba("dlugosc_ciagu"), {"liczba_stanowisk", ftype::int32, 0}};
    default:
      return {};
  }
}

void przygotuj_tabele(kit::mem::table& tt, importer_tabeli imp, int tryb) {
  std::vector<kit::mem::field_def> pola;
  for (const auto& k : kolumny_importu(imp, tryb)) pola.push_back({k.nazwa, k.typ, k.rozmiar});
  tt.close();
  tt.define(std::move(pola));
  tt.create();
}

char ustawienia_tabeli::znak_separatora() const {
  switch (separator) {
    case separator_importu::tabulator:
      return '\t';
    case separator_importu::spacja:
      return ' ';
    case separator_importu::inny:
      return znak.empty() ? char{0} : znak.front();
  }
  return 0;
}

std::vector<std::string> pozycje_importu() {
  std::vector<std::string> p{"brak"};
  for (int i = 1; i <= 20; ++i) p.push_back(std::to_string(i));
  return p;
}

std::filesystem::path plik_ustawien_importu(const std::filesystem::path& folder_usera) {
  return folder_usera / "txt_imp.ini";
}

ustawienia_tabeli czytaj_ustawienia_tabeli(const kit::io::ini_file& ini, importer_tabeli imp, int tryb) {
  ustawienia_tabeli u;
  const std::string s = sekcja(tryb);
  const size_t n = kolumny_importu(imp, tryb).size();
  // The choice before the section is read, and what each absent key then means.
  bool tab = true, spacja = false, inny = false;
  if (imp == importer_tabeli::wyr) {
    u.separator = tryb == 0 ? separator_importu::tabulator : separator_importu::spacja;
  } else {
    u.separator = tryb == 3 ? separator_importu::inny : separator_importu::spacja;
    tab = false;
    spacja = tryb != 3;
    inny = tryb == 3;
  }
  // The three choices exclude each other: of several set, the last wins.
  if (ini.read_bool(s, "Tab", tab)) u.separator = separator_importu::tabulator;
  if (ini.read_bool(s, "Spacja", spacja)) u.separator = separator_importu::spacja;
  if (ini.read_bool(s, "Spacja2", inny)) u.separator = separator_importu::inny;
  u.znak = ini.read(s, "Znak", ";");
  u.pomin = std::clamp(ini.read_int(s, "W", 0), 0, 10);
  u.uk = ini.read_int(s, "uk", 0);
  u.zestaw = ini.read(s, "zestaw");
  if (imp == importer_tabeli::pkt) {
    u.kolejne = ini.read_bool(s, "kolejne", false);
    u.pkt_gr = ini.read_bool(s, "pkt_gr", true);
  }
  const auto domyslne = domyslne_pozycje(imp, tryb, n);
  u.poz.assign(n, std::string());
  if (domyslne)
    for (size_t i = 0; i < n; ++i)
      u.poz[i] = ini.read(s, std::to_string(i), i < domyslne->size() ? (*domyslne)[i] : "");
  if (imp == importer_tabeli::pkt && tryb == 3 && n == 2) u.poz = {"3", "5"};
  return u;
}

void zapisz_ustawienia_tabeli(kit::io::ini_file& ini, importer_tabeli imp, int tryb, const ustawienia_tabeli& u) {
  const std::string s = sekcja(tryb);
  for (size_t i = 0; i < u.poz.size(); ++i) ini.write(s, std::to_string(i), u.poz[i]);
  ini.write(s, "Tab", u.separator == separator_importu::tabulator ? "1" : "0");
  ini.write(s, "Spacja", u.separator == separator_importu::spacja ? "1" : "0");
  ini.write(s, "Spacja2", u.separator == separator_importu::inny ? "1" : "0");
  ini.write(s, "Znak", u.znak);
  ini.write(s, "W", std::to_string(u.pomin));
  ini.write(s, "uk", std::to_string(u.uk));
  ini.write(s, "zestaw", u.zestaw);
  if (imp == importer_tabeli::pkt) {
    ini.write(s, "kolejne", u.kolejne ? "1" : "0");
    ini.write(s, "pkt_gr", u.pkt_gr ? "1" : "0");
  }
}

std::optional<double> liczba_importu(std::string_view tekst) {
  std::string t(przytnij(tekst));
  if (const auto p = t.find(','); p != std::string::npos) t[p] = '.';
  size_t od = t.size() > 1 && t[0] == '+' && t[1] != '-' ? 1 : 0;
  double v = 0;
  const auto [p, ec] = std::from_chars(t.data() + od, t.data() + t.size(), v);
  if (t.size() == od || ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v) || std::fabs(v) >= 1e19)
    return std::nullopt;
  return v;
}

wynik_importu_tabeli czytaj_tabele(const std::filesystem::path& plik, importer_tabeli imp, int tryb,
                                   const ustawienia_tabeli& u, kit::mem::table& tt) {
  wynik_importu_tabeli w;
  const auto kol = kolumny_importu(imp, tryb);
  bool uklad = tt.active() && tt.field_count() == static_cast<int>(kol.size());
  for (size_t i = 0; uklad && i < kol.size(); ++i) uklad = tt.field(static_cast<int>(i)).name == kol[i].nazwa;
  if (!uklad) przygotuj_tabele(tt, imp, tryb);
  tt.disable_controls();
  tt.empty();
  std::error_code ec;
  if (!plik.empty() && std::filesystem::is_regular_file(plik, ec)) {
    const std::string ext = duze(plik.extension().string());
    if (ext == ".XLS" || ext == ".XLSX") {
      if (auto wb = kit::io::workbook::load(plik)) {
        w.plik = true;
        czytaj_arkusz(*wb, imp, kol, u, tt, w);
      } else {
        w.blad = wb.error().text;
      }
    } else if (const auto bajty = kit::io::read_file_bytes(plik)) {
      w.plik = true;
      // UTF-8 (with or without BOM) when the bytes are UTF-8, else Windows-1250.
      czytaj_tekst(kit::io::to_utf8(*bajty, kit::io::codepage::detect), imp, kol, u, tt, w);
    }
  }
  tt.first();
  tt.enable_controls();
  return w;
}

std::optional<std::string> nazwa_pliku_zestawu(std::string_view nazwa) {
  std::string s;
  for (const char c : nazwa) {
    const bool zly =
        static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    s += zly ? '_' : c;
  }
  kit::utf8_cut(s, 100);
  const auto brzeg = [](char c) { return c == ' ' || c == '.'; };
  while (!s.empty() && brzeg(s.front())) s.erase(s.begin());
  while (!s.empty() && brzeg(s.back())) s.pop_back();
  if (s.empty()) return std::nullopt;
  return s;
}

namespace {

std::optional<std::filesystem::path> plik_zestawu(const std::filesystem::path& folder, std::string_view nazwa,
                                                  int tryb) {
  const auto n = nazwa_pliku_zestawu(nazwa);
  if (!n) return std::nullopt;
  return folder / (*n + ".imp_txt_" + std::to_string(tryb));
}

}  // namespace

std::vector<std::string> zestawy_importu(const std::filesystem::path& folder, int tryb) {
  std::vector<std::string> out;
  const std::string konc = ".imp_txt_" + std::to_string(tryb);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() > konc.size() && n.ends_with(konc) && it->is_regular_file(ec))
      out.push_back(n.substr(0, n.size() - konc.size()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool zapisz_zestaw_importu(const std::filesystem::path& folder, std::string_view nazwa, int tryb,
                           const ustawienia_tabeli& u) {
  const auto plik = plik_zestawu(folder, nazwa, tryb);
  if (!plik) return false;
  auto ini = kit::io::ini_file::load(*plik);
  const std::string s = sekcja(tryb);
  const auto kol = kolumny_importu(importer_tabeli::wyr, tryb);
  for (size_t i = 0; i < kol.size(); ++i) {
    ini.write(s, "n" + std::to_string(i), kol[i].nazwa);
    ini.write(s, std::to_string(i), i < u.poz.size() ? u.poz[i] : std::string());
  }
  ini.write(s, "Tab", u.separator == separator_importu::tabulator ? "1" : "0");
  ini.write(s, "Spacja", u.separator == separator_importu::spacja ? "1" : "0");
  ini.write(s, "Spacja2", u.separator == separator_importu::inny ? "1" : "0");
  ini.write(s, "Znak", u.znak);
  ini.write(s, "W", std::to_string(u.pomin));
  ini.write(s, "XLS", std::to_string(u.arkusz));
  return ini.save(*plik);
}

std::optional<ustawienia_tabeli> zastosuj_zestaw_importu(const std::filesystem::path& folder, std::string_view nazwa,
                                                         int tryb, const ustawienia_tabeli& u) {
  const auto plik = plik_zestawu(folder, nazwa, tryb);
  std::error_code ec;
  if (!plik || !std::filesystem::is_regular_file(*plik, ec)) return std::nullopt;
  const auto ini = kit::io::ini_file::load(*plik);
  const std::string s = sekcja(tryb);
  ustawienia_tabeli w = u;
  if (ini.read_bool(s, "Tab", true)) w.separator = separator_importu::tabulator;
  if (ini.read_bool(s, "Spacja", false)) w.separator = separator_importu::spacja;
  if (ini.read_bool(s, "Spacja2", false)) w.separator = separator_importu::inny;
  w.znak = ini.read(s, "Znak");
  w.pomin = std::clamp(ini.read_int(s, "W", 0), 0, 10);
  w.arkusz = std::clamp(ini.read_int(s, "XLS", 1), 1, 30);
  const auto kol = kolumny_importu(importer_tabeli::wyr, tryb);
  w.poz.resize(kol.size());
  for (size_t i = 0; i < kol.size(); ++i) {
    const std::string n = ini.read(s, "n" + std::to_string(i));
    if (n.empty()) break;
    for (size_t j = 0; j < kol.size(); ++j)
      if (kol[j].nazwa == n) w.poz[j] = ini.read(s, std::to_string(i), "1");
  }
  return w;
}

bool usun_zestaw_importu(const std::filesystem::path& folder, std::string_view nazwa, int tryb) {
  const auto plik = plik_zestawu(folder, nazwa, tryb);
  std::error_code ec;
  return plik && std::filesystem::remove(*plik, ec);
}

}  // namespace dira
