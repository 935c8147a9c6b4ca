#include "exchange/swde_plik.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace dira::swde {

namespace {

// A body line as the format keeps it: one final ";" cut, then the spaces at both ends.
std::string_view oczysc(std::string_view l) {
  if (!l.empty() && l.back() == ';') l.remove_suffix(1);
  return przytnij(l);
}

bool zapamietana(std::string_view l) { return !l.empty() && l.front() != 'C'; }

// The next line of a text (without its CR LF) from position p on.
bool nastepna_linia(std::string_view tekst, size_t& p, std::string_view& l) {
  if (p >= tekst.size()) return false;
  const auto k = tekst.find('\n', p);
  l = tekst.substr(p, k == std::string_view::npos ? std::string_view::npos : k - p);
  p = k == std::string_view::npos ? tekst.size() : k + 1;
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return true;
}

}  // namespace

std::string_view przytnij(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string_view wytnij_pole(std::string_view& reszta) {
  const auto p = reszta.find(',');
  const std::string_view pole = reszta.substr(0, p);
  reszta = p == std::string_view::npos ? std::string_view() : przytnij(reszta.substr(p + 1));
  return pole;
}

linia podziel_linie(std::string_view l) {
  linia out;
  std::string_view reszta = l;
  out.rodzaj = wytnij_pole(reszta);
  out.kod = wytnij_pole(reszta);
  if (out.rodzaj != "WL") out.trzecie = wytnij_pole(reszta);
  out.wartosc = reszta;
  return out;
}

bool linie_rekordu::nastepna(std::string_view& l) {
  std::string_view surowa;
  size_t p = 0;
  while (nastepna_linia(m_reszta, p, surowa)) {
    m_reszta.remove_prefix(p);
    p = 0;
    l = oczysc(surowa);
    if (zapamietana(l)) return true;
  }
  m_reszta = {};
  return false;
}

kit::result<plik> plik::wczytaj(const std::filesystem::path& sciezka, const kit::progress& postep) {
  std::ifstream in(sciezka, std::ios::binary);
  if (!in) return std::unexpected(kit::error{"Nie można otworzyć pliku " + sciezka.string()});
  std::string bajty((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(kit::error{"Błąd odczytu pliku " + sciezka.string()});
  return odczytaj(std::move(bajty), postep);
}

namespace {

// The line number at byte p of a text.
size_t linia_bajtu(std::string_view t, size_t p) {
  return 1 + static_cast<size_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min(p, t.size())), '\n'));
}

// Why the bytes cannot be an SWDE file; empty when they can. The format is lines of text,
// from the head "NS" to the end "NE": a file that stops before its end line was cut short, and
// its records may stop anywhere.
std::string blad_calosci(std::string_view t) {
  if (t.starts_with("\xFF\xFE") || t.starts_with("\xFE\xFF") ||
      (t.size() > 1 && (t[0] == '\0' || t[1] == '\0')))
    return "plik jest zapisany w kodowaniu UTF-16; zapisz go w UTF-8 lub w stronie kodowej Windows-1250 i wczytaj ponownie.";
  if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
  for (size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    // Tab, line ends and the DOS end-of-file mark are the only control bytes of text.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != 0x1A)
      return "plik nie jest plikiem tekstowym SWD (niedozwolony znak o kodzie " + std::to_string(b) + " w linii " +
             std::to_string(linia_bajtu(t, i)) + ").";
  }
  const auto pusta = [](std::string_view l) { return l.find_first_not_of(" \t\r\x1A") == std::string_view::npos; };
  size_t p = 0, nr = 0;
  std::string_view l, pierwsza, ostatnia;
  size_t nr_pierwszej = 0, nr_ostatniej = 0;
  while (nastepna_linia(t, p, l)) {
    ++nr;
    if (pusta(l)) continue;
    if (pierwsza.empty()) pierwsza = l, nr_pierwszej = nr;
    ostatnia = l, nr_ostatniej = nr;
  }
  if (!pierwsza.starts_with("NS"))
    return "plik nie jest w formacie SWD: linia " + std::to_string(std::max<size_t>(nr_pierwszej, 1)) +
           " nie jest nagłówkiem „NS”.";
  if (!przytnij(ostatnia).starts_with("NE"))
    return "plik jest niekompletny: nie kończy się linią „NE” (ostatnia linia " + std::to_string(nr_ostatniej) +
           " to „" + std::string(przytnij(ostatnia).substr(0, 60)) + "”); mógł zostać ucięty.";
  return {};
}

}  // namespace

kit::result<plik> plik::odczytaj(std::string bajty, const kit::progress& postep) {
  if (auto b = blad_calosci(bajty); !b.empty()) return std::unexpected(kit::error{std::move(b)});
  plik p = z_bajtow(std::move(bajty), postep);
  if (p.m_rekordy.empty()) return std::unexpected(kit::error{"plik nie zawiera żadnego rekordu SWD."});
  return p;
}

size_t plik::numer_linii(std::string_view w) const {
  const std::string_view t = *m_tekst;
  const auto a = reinterpret_cast<uintptr_t>(w.data()), b = reinterpret_cast<uintptr_t>(t.data());
  if (a < b || a > b + t.size()) return 0;
  return linia_bajtu(t, a - b);
}

plik plik::z_bajtow(std::string bajty, const kit::progress& postep) {
  plik p;
  // One page for the whole file: a line never decides it for itself.
  p.m_strona = kit::io::detect_polish_codepage(kit::io::as_bytes(bajty));
  if (p.m_strona == kit::io::codepage::utf8 || p.m_strona == kit::io::codepage::utf8_bom) {
    p.m_tekst = std::make_unique<std::string>(std::move(bajty));
    if (p.m_strona == kit::io::codepage::utf8_bom) p.m_tekst->erase(0, 3);
  } else {
    p.m_tekst = std::make_unique<std::string>(kit::io::to_utf8(std::string_view(bajty), p.m_strona));
    std::string().swap(bajty);
  }
  p.czytaj(postep);
  return p;
}

void plik::czytaj(const kit::progress& postep) {
  const std::string_view tekst = *m_tekst;
  size_t p = 0;
  int64_t licznik = 0, naglowki = 0;
  std::string_view l;
  while (nastepna_linia(tekst, p, l)) {
    std::string_view reszta = l;
    const std::string_view pierwsze = wytnij_pole(reszta);
    if (pierwsze != "RD" && pierwsze != "RC" && pierwsze != "RO" && pierwsze != "RP") continue;
    ++licznik;
    if (++naglowki % 2000 == 0 && postep) postep(licznik, 0);
    wytnij_pole(reszta);
    const std::string_view kod = wytnij_pole(reszta);
    rekord r;
    r.typ = pierwsze == "RP" ? std::string_view("RP") : kod.substr(kod.size() > 3 ? kod.size() - 3 : 0);
    r.idd = wytnij_pole(reszta);
    r.idr = wytnij_pole(reszta);
    // A record marked 2 after its identifiers is not read; its body lines, outside any record
    // now, are skipped as such.
    if ((!reszta.empty() && reszta[0] == '2') || (reszta.size() > 1 && reszta[1] == '2')) continue;
    const size_t poczatek = p;
    size_t koniec = p;
    bool tresc = false;
    std::string_view b;
    while (nastepna_linia(tekst, p, b)) {
      ++licznik;
      koniec = p;
      const std::string_view c = oczysc(b);
      tresc = tresc || zapamietana(c);
      if (c.starts_with('X')) break;
    }
    if (!tresc) continue;
    r.tresc = tekst.substr(poczatek, koniec - poczatek);
    const size_t i = m_rekordy.size();
    m_rekordy.push_back(r);
    m_po_typie[r.typ].push_back(i);
    m_po_idr.try_emplace(std::string(r.idr) + '\n' + std::string(r.typ), i);
    m_po_idd.try_emplace(r.idd, i);
  }
  if (postep) postep(licznik, 0);
}

std::vector<const rekord*> plik::rodzaju(std::string_view typ) const {
  std::vector<const rekord*> out;
  const auto it = m_po_typie.find(typ);
  if (it == m_po_typie.end()) return out;
  out.reserve(it->second.size());
  for (const size_t i : it->second) out.push_back(&m_rekordy[i]);
  return out;
}

const rekord* plik::po_idr(std::string_view idr, std::string_view typ) const {
  const auto it = m_po_idr.find(std::string(idr) + '\n' + std::string(typ));
  return it == m_po_idr.end() ? nullptr : &m_rekordy[it->second];
}

const rekord* plik::po_idd(std::string_view idd) const {
  const auto it = m_po_idd.find(idd);
  return it == m_po_idd.end() ? nullptr : &m_rekordy[it->second];
}

std::string plik::id_powiazania(std::string_view rodzaj, std::string_view prefiks, std::string_view wartosc) const {
  if (rodzaj != "WL") return std::string(prefiks) + std::string(wartosc);
  const rekord* r = po_idr(wartosc, prefiks);
  return r ? std::string(prefiks) + std::string(r->idd) : std::string();
}

double liczba_wiodaca(std::string_view s) {
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && std::isfinite(v) ? v : 0;
}

std::optional<double> wspolrzedna(std::string_view s) {
  s = przytnij(s);
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e8)
    return std::nullopt;
  return v;
}

}  // namespace dira::swde
