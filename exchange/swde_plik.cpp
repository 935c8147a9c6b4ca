#include "exchange/swde_plik.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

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

// ---------------------------------------------------------------- reading the bytes

namespace {

// The lines of a stream one at a time (without their "\n"; a "\r" before it stays), in pieces
// of a fixed size: a line is whole however long it is.
class czytnik_linii {
 public:
  explicit czytnik_linii(std::istream& we) : m_we(we), m_bufor(1 << 20) {}
  bool nastepna(std::string_view& l) {
    for (;;) {
      const std::string_view w(m_bufor.data() + m_od, m_do - m_od);
      if (const auto k = w.find('\n'); k != std::string_view::npos) {
        l = w.substr(0, k);
        m_od += k + 1;
        m_z_koncem = true;
        return true;
      }
      if (m_koniec) {
        if (w.empty()) return false;
        l = w;
        m_od = m_do;
        m_z_koncem = false;
        return true;
      }
      // Move the started line to the front and read more after it.
      std::memmove(m_bufor.data(), m_bufor.data() + m_od, m_do - m_od);
      m_do -= m_od;
      m_od = 0;
      if (m_do == m_bufor.size()) m_bufor.resize(m_bufor.size() * 2);
      m_we.read(m_bufor.data() + m_do, static_cast<std::streamsize>(m_bufor.size() - m_do));
      m_do += static_cast<size_t>(m_we.gcount());
      if (!m_we) m_koniec = true;
    }
  }
  bool blad() const { return m_we.bad(); }
  /// The line read last ended with "\n" (only the file's last line may not).
  bool z_koncem() const { return m_z_koncem; }

 private:
  std::istream& m_we;
  std::vector<char> m_bufor;
  size_t m_od = 0, m_do = 0;
  bool m_koniec = false, m_z_koncem = false;
};

std::string_view bez_cr(std::string_view l) {
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return l;
}

// The first pass over the bytes: why they cannot be an SWDE file (empty when they can) and the
// code page of them all. The format is lines
// of text, from the head "NS" to the end "NE": a file that stops before its end line was cut
// short, and its records may stop anywhere.
struct przeglad {
  std::string blad;
  kit::io::codepage strona = kit::io::codepage::utf8;
};

przeglad przejrzyj(std::istream& we, bool sprawdz) {
  przeglad out;
  // Two bytes tell UTF-16: its mark, or a zero byte beside the first character.
  char dwa[2] = {};
  we.read(dwa, 2);
  const auto ile = we.gcount();
  const bool utf16 = (ile == 2 && ((dwa[0] == '\xFF' && dwa[1] == '\xFE') || (dwa[0] == '\xFE' && dwa[1] == '\xFF') ||
                                   dwa[0] == '\0' || dwa[1] == '\0'));
  we.clear();
  we.seekg(0);
  czytnik_linii c(we);
  kit::io::polish_codepage_detector strona;
  const auto pusta = [](std::string_view l) { return l.find_first_not_of(" \t\r\x1A") == std::string_view::npos; };
  bool pierwsza_linia = true;
  size_t nr = 0, nr_znaku = 0, nr_pierwszej = 0, nr_ostatniej = 0;
  unsigned char znak = 0;
  std::string pierwsza, ostatnia;
  bool jest_pierwsza = false;
  for (std::string_view l; c.nastepna(l);) {
    ++nr;
    // A UTF-8 sequence never spans a line end.
    strona.feed(l);
    if (!sprawdz) continue;
    std::string_view t = l;
    if (pierwsza_linia) {
      pierwsza_linia = false;
      if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
    }
    if (nr_znaku == 0) {
      for (const char ch : t) {
        const auto b = static_cast<unsigned char>(ch);
        // Tab, line ends and the DOS end-of-file mark are the only control bytes of text.
        if (b < 0x20 && b != '\t' && b != '\r' && b != 0x1A) {
          nr_znaku = nr;
          znak = b;
          break;
        }
      }
    }
    const std::string_view b = bez_cr(t);
    if (pusta(b)) continue;
    if (!jest_pierwsza) {
      jest_pierwsza = true;
      pierwsza = b;
      nr_pierwszej = nr;
    }
    ostatnia = b;
    nr_ostatniej = nr;
  }
  out.strona = strona.result();
  if (!sprawdz) return out;
  if (utf16)
    out.blad = "plik jest zapisany w kodowaniu UTF-16; zapisz go w UTF-8 lub w stronie kodowej Windows-1250 i wczytaj ponownie.";
  else if (nr_znaku != 0)
    out.blad = "plik nie jest plikiem tekstowym SWD (niedozwolony znak o kodzie " + std::to_string(znak) + " w linii " +
               std::to_string(nr_znaku) + ").";
  else if (!std::string_view(pierwsza).starts_with("NS"))
    out.blad = "plik nie jest w formacie SWD: linia " + std::to_string(std::max<size_t>(nr_pierwszej, 1)) +
               " nie jest nagłówkiem „NS”.";
  else if (!przytnij(ostatnia).starts_with("NE"))
    out.blad = "plik jest niekompletny: nie kończy się linią „NE” (ostatnia linia " + std::to_string(nr_ostatniej) +
               " to „" + std::string(przytnij(ostatnia).substr(0, 60)) + "”); mógł zostać ucięty.";
  return out;
}

// A line of a single-byte page in UTF-8, into a buffer kept between lines.
class dekoder {
 public:
  explicit dekoder(kit::io::codepage cp) : m_cp(cp) {
    m_jednobajtowa = cp != kit::io::codepage::utf8 && cp != kit::io::codepage::utf8_bom;
    if (m_jednobajtowa)
      for (int b = 0x80; b < 0x100; ++b) m_znaki[b - 0x80] = kit::io::to_utf8(std::string(1, static_cast<char>(b)), cp);
  }
  std::string_view linia(std::string_view l) {
    if (m_pierwsza) {
      m_pierwsza = false;
      if (m_cp == kit::io::codepage::utf8_bom && l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
    }
    if (!m_jednobajtowa) return l;
    m_out.clear();
    for (const char ch : l) {
      const auto b = static_cast<unsigned char>(ch);
      if (b < 0x80) m_out += ch;
      else m_out += m_znaki[b - 0x80];
    }
    return m_out;
  }

 private:
  kit::io::codepage m_cp;
  bool m_jednobajtowa = false, m_pierwsza = true;
  std::string m_znaki[128];
  std::string m_out;
};

uint32_t skrot32(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

uint64_t skrot(std::string_view a, std::string_view b = {}) {
  uint64_t h = 14695981039346656037ULL;
  for (const char c : a) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  h = (h ^ 0xFF) * 1099511628211ULL;
  for (const char c : b) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

// A record in the scratch file: five 32-bit lengths and numbers, then its texts, padded to 8
// bytes, so that a 32-bit number of 8-byte steps tells where a record starts.
struct naglowek {
  uint32_t tresc = 0, linia = 0, typ = 0, idd = 0, idr = 0;
  size_t dlugosc() const { return (sizeof(naglowek) + typ + idd + idr + tresc + 7) & ~size_t{7}; }
};

struct zamknij_plik {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// A scratch file in the folder, its name removed at once: it goes when it is closed, however
// the run ends.
std::FILE* plik_roboczy(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto f = folder.empty() ? std::filesystem::temp_directory_path(ec) : folder;
  if (ec) return nullptr;
  std::string wzor = (f / "dira_swd_XXXXXX").string();
  const int fd = ::mkstemp(wzor.data());
  if (fd < 0) return nullptr;
  ::unlink(wzor.c_str());
  std::FILE* out = ::fdopen(fd, "w+b");
  if (!out) ::close(fd);
  return out;
}

// The record of a scratch file's bytes that start with its header.
rekord rekord_z(const char* b) {
  naglowek n;
  std::memcpy(&n, b, sizeof n);
  rekord r;
  const char* p = b + sizeof n;
  r.typ = {p, n.typ};
  p += n.typ;
  r.idd = {p, n.idd};
  p += n.idd;
  r.idr = {p, n.idr};
  p += n.idr;
  r.tresc = {p, n.tresc};
  r.linia = n.linia;
  return r;
}

}  // namespace

struct plik::dane {
  kit::io::codepage strona = kit::io::codepage::utf8;
  std::unique_ptr<std::FILE, zamknij_plik> bufor;  // the scratch file, gone when closed
  uint64_t rozmiar = 0;
  size_t ile = 0;
  std::unordered_map<std::string, std::vector<uint32_t>> po_typie;  // places (in 8-byte steps)
  // Hash of the key and the record's place, by hash and then file order: a look-up confirms
  // a match on the record itself, so that the first record of a key wins, as in the file.
  struct wpis {
    uint32_t skrot, miejsce;
    bool operator<(const wpis& o) const { return skrot != o.skrot ? skrot < o.skrot : miejsce < o.miejsce; }
  };
  std::vector<wpis> po_idd;
  // Made at the first look-up by record id: files that relate only by object id need none.
  mutable std::optional<std::vector<wpis>> po_idr;
  mutable bool blad = false;

  bool czytaj(uint64_t poz, char* b, size_t n) const {
    const int fd = fileno(bufor.get());
    size_t przeczytane = 0;
    while (przeczytane < n) {
      const auto k = ::pread(fd, b + przeczytane, n - przeczytane, static_cast<off_t>(poz + przeczytane));
      if (k <= 0) {
        blad = true;
        return false;
      }
      przeczytane += static_cast<size_t>(k);
    }
    return true;
  }
  std::optional<naglowek> naglowek_w(uint64_t poz) const {
    naglowek n;
    if (poz + sizeof n > rozmiar || !czytaj(poz, reinterpret_cast<char*>(&n), sizeof n)) return std::nullopt;
    return n;
  }
  // The first record of that key whose texts (idd, or idr and kind) agree.
  template <class F>
  std::optional<uint64_t> szukaj(const std::vector<wpis>& w, uint32_t h, F zgodny) const {
    auto it = std::lower_bound(w.begin(), w.end(), wpis{h, 0});
    std::string t;
    for (; it != w.end() && it->skrot == h; ++it) {
      const uint64_t poz = uint64_t{it->miejsce} * 8;
      const auto n = naglowek_w(poz);
      if (!n) return std::nullopt;
      t.resize(n->typ + n->idd + n->idr);
      if (!czytaj(poz + sizeof(naglowek), t.data(), t.size())) return std::nullopt;
      const std::string_view v(t);
      if (zgodny(v.substr(0, n->typ), v.substr(n->typ, n->idd), v.substr(n->typ + n->idd, n->idr))) return poz;
    }
    return std::nullopt;
  }
};

plik::plik() : m_d(std::make_unique<dane>()) {}
plik::plik(plik&&) noexcept = default;
plik& plik::operator=(plik&&) noexcept = default;
plik::~plik() = default;

kit::result<plik> plik::wczytaj(const std::filesystem::path& sciezka, const kit::progress& postep,
                                const std::filesystem::path& katalog_tmp) {
  std::ifstream in(sciezka, std::ios::binary);
  if (!in) return std::unexpected(kit::error{"Nie można otworzyć pliku " + sciezka.string()});
  auto p = czytaj(in, true, postep, katalog_tmp);
  if (in.bad()) return std::unexpected(kit::error{"Błąd odczytu pliku " + sciezka.string()});
  return p;
}

kit::result<plik> plik::odczytaj(std::string bajty, const kit::progress& postep) {
  std::istringstream in(std::move(bajty));
  return czytaj(in, true, postep, {});
}

plik plik::z_bajtow(std::string bajty, const kit::progress& postep) {
  std::istringstream in(std::move(bajty));
  auto p = czytaj(in, false, postep, {});
  return p ? std::move(*p) : plik();
}

kit::result<plik> plik::czytaj(std::istream& we, bool sprawdz, const kit::progress& postep,
                              const std::filesystem::path& katalog_tmp) {
  // One page for the whole file: a line never decides it for itself.
  const przeglad pr = przejrzyj(we, sprawdz);
  if (!pr.blad.empty()) return std::unexpected(kit::error{pr.blad});
  if (we.bad()) return std::unexpected(kit::error{"Błąd odczytu pliku"});
  we.clear();
  we.seekg(0);
  plik p;
  dane& d = *p.m_d;
  d.strona = pr.strona;
  d.bufor.reset(plik_roboczy(katalog_tmp));
  std::error_code ec;
  if (!d.bufor)
    return std::unexpected(kit::error{"nie można utworzyć pliku tymczasowego w folderze " +
                                      (katalog_tmp.empty() ? std::filesystem::temp_directory_path(ec) : katalog_tmp).string() +
                                      "."});
  std::FILE* f = d.bufor.get();

  czytnik_linii c(we);
  dekoder dek(pr.strona);
  size_t nr = 0;  // the line number of the line read last
  int64_t licznik = 0, naglowki = 0;
  std::string_view surowa;
  const auto nastepna = [&](std::string_view& l) {
    if (!c.nastepna(surowa)) return false;
    ++nr;
    l = dek.linia(surowa);
    return true;
  };
  std::string typ, idd, idr, tresc;
  for (std::string_view l; nastepna(l);) {
    std::string_view reszta = bez_cr(l);
    const std::string_view pierwsze = wytnij_pole(reszta);
    if (pierwsze != "RD" && pierwsze != "RC" && pierwsze != "RO" && pierwsze != "RP") continue;
    ++licznik;
    if (++naglowki % 2000 == 0 && postep) postep(licznik, 0);
    wytnij_pole(reszta);
    const std::string_view kod = wytnij_pole(reszta);
    typ = pierwsze == "RP" ? std::string_view("RP") : kod.substr(kod.size() > 3 ? kod.size() - 3 : 0);
    idd = wytnij_pole(reszta);
    idr = wytnij_pole(reszta);
    // A record marked 2 after its identifiers is not read; its body lines, outside any record
    // now, are skipped as such.
    if ((!reszta.empty() && reszta[0] == '2') || (reszta.size() > 1 && reszta[1] == '2')) continue;
    const size_t linia = nr + 1;
    tresc.clear();
    bool ma_tresc = false;
    for (std::string_view b; nastepna(b);) {
      ++licznik;
      tresc += b;
      if (c.z_koncem()) tresc += '\n';
      const std::string_view cz = oczysc(bez_cr(b));
      ma_tresc = ma_tresc || zapamietana(cz);
      if (cz.starts_with('X')) break;
    }
    if (!ma_tresc) continue;
    naglowek n{static_cast<uint32_t>(tresc.size()), static_cast<uint32_t>(linia), static_cast<uint32_t>(typ.size()),
               static_cast<uint32_t>(idd.size()), static_cast<uint32_t>(idr.size())};
    const uint64_t poz = d.rozmiar;
    if (poz / 8 > UINT32_MAX) return std::unexpected(kit::error{"plik jest zbyt duży."});
    static constexpr char zera[8] = {};
    const size_t dopelnienie = n.dlugosc() - (sizeof n + typ.size() + idd.size() + idr.size() + tresc.size());
    if (std::fwrite(&n, sizeof n, 1, f) != 1 || std::fwrite(typ.data(), 1, typ.size(), f) != typ.size() ||
        std::fwrite(idd.data(), 1, idd.size(), f) != idd.size() ||
        std::fwrite(idr.data(), 1, idr.size(), f) != idr.size() ||
        std::fwrite(tresc.data(), 1, tresc.size(), f) != tresc.size() ||
        std::fwrite(zera, 1, dopelnienie, f) != dopelnienie)
      return std::unexpected(kit::error{"nie można zapisać pliku tymczasowego."});
    d.rozmiar += n.dlugosc();
    ++d.ile;
    const auto miejsce = static_cast<uint32_t>(poz / 8);
    d.po_typie[typ].push_back(miejsce);
    d.po_idd.push_back({skrot32(skrot(idd)), miejsce});
  }
  if (c.blad()) return std::unexpected(kit::error{"Błąd odczytu pliku"});
  if (postep) postep(licznik, 0);
  if (std::fflush(f) != 0) return std::unexpected(kit::error{"nie można zapisać pliku tymczasowego."});
  std::sort(d.po_idd.begin(), d.po_idd.end());
  for (auto& [typ, miejsca] : d.po_typie) miejsca.shrink_to_fit();
  if (sprawdz && d.ile == 0) return std::unexpected(kit::error{"plik nie zawiera żadnego rekordu SWD."});
  return p;
}

kit::io::codepage plik::strona_kodowa() const { return m_d->strona; }
size_t plik::ile_rekordow() const { return m_d->ile; }
bool plik::niepelny() const { return m_d->blad; }

plik::zakres plik::wszystkie() const { return zakres(m_d.get(), nullptr, m_d->ile); }

plik::zakres plik::rodzaju(std::string_view typ) const {
  const auto it = m_d->po_typie.find(std::string(typ));
  if (it == m_d->po_typie.end()) return zakres(m_d.get(), nullptr, 0);
  return zakres(m_d.get(), &it->second, it->second.size());
}

plik::zakres::zakres(const dane* d, const std::vector<uint32_t>* pozycje, size_t ile)
    : m_d(d), m_pozycje(pozycje), m_ile(ile) {}

void plik::zakres::wczytaj(size_t i) {
  m_biezacy = {};
  if (i >= m_ile) return;
  const uint64_t poz = m_pozycje ? uint64_t{(*m_pozycje)[i]} * 8 : m_nastepny;
  const auto w_oknie = [&](size_t n) { return poz >= m_okno_od && poz + n <= m_okno_od + m_okno_ile; };
  const auto wczytaj_okno = [&](size_t n) {
    m_okno.resize(std::max<size_t>(n, 1 << 18));
    m_okno_od = poz;
    m_okno_ile = static_cast<size_t>(std::min<uint64_t>(m_okno.size(), m_d->rozmiar - poz));
    return m_okno_ile >= n && m_d->czytaj(poz, m_okno.data(), m_okno_ile);
  };
  if (!w_oknie(sizeof(naglowek)) && !wczytaj_okno(sizeof(naglowek))) {
    m_ile = i;
    return;
  }
  naglowek n;
  std::memcpy(&n, m_okno.data() + (poz - m_okno_od), sizeof n);
  if (!w_oknie(n.dlugosc()) && !wczytaj_okno(n.dlugosc())) {
    m_ile = i;
    return;
  }
  m_biezacy = rekord_z(m_okno.data() + (poz - m_okno_od));
  m_poz = poz;
  m_nastepny = poz + n.dlugosc();
}

std::optional<rekord_wlasny> plik::po_idd(std::string_view idd) const {
  const auto poz = m_d->szukaj(m_d->po_idd, skrot32(skrot(idd)), [&](auto, std::string_view d, auto) { return d == idd; });
  if (!poz) return std::nullopt;
  const auto n = m_d->naglowek_w(*poz);
  if (!n) return std::nullopt;
  rekord_wlasny r;
  r.m_bufor.resize(n->dlugosc());
  if (!m_d->czytaj(*poz, r.m_bufor.data(), r.m_bufor.size())) return std::nullopt;
  r.m_r = rekord_z(r.m_bufor.data());
  return r;
}

std::string plik::id_powiazania(std::string_view rodzaj, std::string_view prefiks, std::string_view wartosc) const {
  if (rodzaj != "WL") return std::string(prefiks) + std::string(wartosc);
  if (!m_d->po_idr) {
    auto& w = m_d->po_idr.emplace();
    w.reserve(m_d->ile);
    auto z = wszystkie();
    for (const rekord* r : z) w.push_back({skrot32(skrot(r->idr, r->typ)), static_cast<uint32_t>(z.m_poz / 8)});
    std::sort(w.begin(), w.end());
  }
  std::optional<std::string> idd;
  m_d->szukaj(*m_d->po_idr, skrot32(skrot(wartosc, prefiks)), [&](std::string_view t, std::string_view d, std::string_view r) {
    if (t != prefiks || r != wartosc) return false;
    idd = d;
    return true;
  });
  return idd ? std::string(prefiks) + *idd : std::string();
}

size_t rekord::numer_linii(std::string_view w) const {
  const auto a = reinterpret_cast<uintptr_t>(w.data()), b = reinterpret_cast<uintptr_t>(tresc.data());
  if (tresc.empty() || a < b || a > b + tresc.size()) return 0;
  return linia + static_cast<size_t>(std::count(tresc.data(), w.data(), '\n'));
}

size_t slownik::szczelina(std::string_view k, uint64_t h) const {
  const size_t maska = m_tablica.size() - 1;
  for (size_t i = h & maska;; i = (i + 1) & maska) {
    const uint32_t n = m_tablica[i];
    if (n == 0 || klucz(m_wpisy[n - 1]) == k) return i;
  }
}

uint32_t& slownik::wstaw(std::string_view k, uint32_t nowa) {
  if ((m_wpisy.size() + 1) * 2 > m_tablica.size()) {
    std::vector<uint32_t> t(std::max<size_t>(64, m_tablica.size() * 2));
    m_tablica.swap(t);
    for (size_t n = 0; n < m_wpisy.size(); ++n) m_tablica[szczelina(klucz(m_wpisy[n]), skrot(klucz(m_wpisy[n])))] =
        static_cast<uint32_t>(n + 1);
  }
  const size_t i = szczelina(k, skrot(k));
  if (m_tablica[i] != 0) return m_wpisy[m_tablica[i] - 1].wartosc;
  m_wpisy.push_back({static_cast<uint32_t>(m_klucze.size()), static_cast<uint32_t>(k.size()), nowa});
  m_klucze += k;
  m_tablica[i] = static_cast<uint32_t>(m_wpisy.size());
  return m_wpisy.back().wartosc;
}

const uint32_t* slownik::znajdz(std::string_view k) const {
  if (m_tablica.empty()) return nullptr;
  const uint32_t n = m_tablica[szczelina(k, skrot(k))];
  return n == 0 ? nullptr : &m_wpisy[n - 1].wartosc;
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
