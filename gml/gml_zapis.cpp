#include "gml/gml_zapis.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <memory>
#include <optional>
#include <system_error>

#include "common/katalogi.h"
#include "gml/gml_zapis_pisarz.h"
#include "gml/konwersja_2015.h"
#include "kit/civil.h"
#include "kit/db/store.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

struct baza_eksportu {
  bool opcje_zapisu_gml::*wybrana;
  const char* prefiks;
  const char* wzorzec;
  const char* slowo;
};

constexpr baza_eksportu k_bazy[] = {
    {&opcje_zapisu_gml::egb, "EGB_", "EGB_%", "EGiB"},
    {&opcje_zapisu_gml::ges, "GES_", "GES_%", "GESUT"},
    {&opcje_zapisu_gml::bdot, "OT_", "OT_%", "BDOT"},
};

/// A name beside the final file, unique to this process: the file appears under its own name
/// only once it is complete.
fs::path plik_tymczasowy(const fs::path& plik) {
  return plik.parent_path() / ("." + plik.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

void usun(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

/// Removes what an earlier run killed half way left beside the file: names of the temporary
/// form of this file only (".<name>.<process number>.tmp"), of a process that is gone, last
/// written before this run began. A run of another live program keeps its file.
void usun_porzucone(const fs::path& plik, fs::file_time_type poczatek) {
  const std::string przed = "." + plik.filename().string() + ".", po = ".tmp";
  std::error_code ec;
  const fs::path folder = plik.parent_path().empty() ? fs::path(".") : plik.parent_path();
  for (fs::directory_iterator it(folder, ec), koniec; !ec && it != koniec; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() <= przed.size() + po.size() || !n.starts_with(przed) || !n.ends_with(po)) continue;
    const std::string pid = n.substr(przed.size(), n.size() - przed.size() - po.size());
    if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t nr = static_cast<pid_t>(std::stol(pid));
    if (nr == ::getpid() || nr <= 0 || !(::kill(nr, 0) == -1 && errno == ESRCH)) continue;
    std::error_code e2;
    if (!it->is_regular_file(e2) || e2) continue;
    const auto t = fs::last_write_time(it->path(), e2);
    if (!e2 && t < poczatek) usun(it->path());
  }
}

bool dostepny(const zdarzenia_zapisu_gml& z, const fs::path& p) {
  return z.plik_dostepny ? z.plik_dostepny(p) : plik_dostepny(p);
}

void dopisz_znak(std::string& out, unsigned char c, bool atrybut) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '\'':
      out += atrybut ? "'" : "&apos;";
      return;
    case '"':
      out += atrybut ? "&quot;" : "\"";
      return;
    case '\n': out += "&#10;"; return;
    case '\r': out += "&#13;"; return;
    case '\t':
      out += atrybut ? "&#9;" : "\t";
      return;
    default:
      // Other control characters cannot appear in an XML 1.0 document at all.
      if (c < 0x20) return;
      out += static_cast<char>(c);
  }
}

std::string koduj(std::string_view tekst, bool atrybut) {
  std::string out;
  out.reserve(tekst.size() + 8);
  for (const char c : tekst) dopisz_znak(out, static_cast<unsigned char>(c), atrybut);
  return out;
}

}  // namespace

std::string koduj_xml(std::string_view tekst) { return koduj(tekst, false); }
std::string koduj_atrybut(std::string_view tekst) { return koduj(tekst, true); }

std::string data_filtra_gml(kit::date_time d) {
  const auto c = kit::to_civil(d);
  char buf[32];
  if (c.hour == 0 && c.minute == 0 && c.second == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

std::vector<fs::path> pliki_zapisu_gml(const fs::path& plik, const opcje_zapisu_gml& o) {
  if (o.jeden_plik) return {plik};
  std::vector<fs::path> out;
  std::string rdzen = plik.string();
  rdzen.resize(rdzen.size() > 4 ? rdzen.size() - 4 : 0);
  for (const auto& b : k_bazy)
    if (o.*b.wybrana) out.emplace_back(rdzen + "_" + b.slowo + ".gml");
  return out;
}

namespace {

/// The objects of the chosen bases (and of their 2015 classes) as a condition of SQL.
std::string warunek_klas(const opcje_zapisu_gml& o) {
  std::string warunek;
  for (const auto& b : k_bazy) {
    if (!(o.*b.wybrana)) continue;
    warunek += std::string(warunek.empty() ? "" : " or ") + "(typ like '" + b.wzorzec + "')";
    if (o.tabele_2015)
      for (const auto& w : wzorce_klas_2015(b.prefiks)) warunek += " or (typ like '" + w + "')";
  }
  return warunek;
}

/// One file of the run: where it goes, the temporary name it is written under, its bases.
struct plik_bazy {
  fs::path docelowy, tymczasowy;
  std::vector<const char*> prefiksy;
};

/// Which base goes to which file. A file of one base that another program holds is left out
/// and listed in `zajete`; nothing when the one file of every base is held.
std::optional<std::vector<plik_bazy>> pliki_baz(const fs::path& plik, const opcje_zapisu_gml& o,
                                                const zdarzenia_zapisu_gml& z, std::vector<fs::path>& zajete) {
  std::vector<plik_bazy> pliki;
  if (o.jeden_plik) {
    if (!dostepny(z, plik)) return std::nullopt;
    plik_bazy p{plik, plik_tymczasowy(plik), {}};
    for (const auto& b : k_bazy)
      if (o.*b.wybrana) p.prefiksy.push_back(b.prefiks);
    pliki.push_back(std::move(p));
    return pliki;
  }
  const auto nazwy = pliki_zapisu_gml(plik, o);
  size_t i = 0;
  for (const auto& b : k_bazy) {
    if (!(o.*b.wybrana)) continue;
    const fs::path& nazwa = nazwy[i++];
    if (!dostepny(z, nazwa)) {
      zajete.push_back(nazwa);
      continue;
    }
    pliki.push_back({nazwa, plik_tymczasowy(nazwa), {b.prefiks}});
  }
  return pliki;
}

}  // namespace

wynik_zapisu_gml zapisz_gml(kit::db::store& db, const schemat_zapisu& schemat, const fs::path& plik,
                            const opcje_zapisu_gml& o, const zdarzenia_zapisu_gml& z) {
  const auto start = std::chrono::steady_clock::now();
  const auto poczatek = fs::file_time_type::clock::now();
  wynik_zapisu_gml w;
  auto koniec = [&](blad_zapisu_gml b, const fs::path& p = {}, std::string s = {}) {
    w.ok = b == blad_zapisu_gml::brak;
    w.blad = b;
    w.plik = p;
    w.szczegoly = std::move(s);
    w.czas = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return w;
  };

  const std::string warunek = warunek_klas(o);
  int ile_ob = 0;
  if (!warunek.empty()) {
    const auto r = db.execute_list("select count(id) from Obj where " + warunek);
    if (!r) return koniec(blad_zapisu_gml::baza, {}, db.db().last_error());
    if (!r->rows.empty()) ile_ob = static_cast<int>(std::get_if<int64_t>(&r->rows[0][0]) ? std::get<int64_t>(r->rows[0][0]) : 0);
  }
  if (ile_ob == 0) return koniec(blad_zapisu_gml::brak_obiektow);
  if (z.postep) z.postep(0, ile_ob);

  std::unique_ptr<kit::db::sync_guard> szybko;
  if (o.lokalnie) szybko = std::make_unique<kit::db::sync_guard>(db.db());

  const auto baz = pliki_baz(plik, o, z, w.zajete);
  if (!baz) return koniec(blad_zapisu_gml::plik_zajety, plik);
  const std::vector<plik_bazy>& pliki = *baz;

  for (const auto& f : pliki) usun_porzucone(f.docelowy, poczatek);

  std::optional<konwersja_2015> konwersja;
  if (o.tabele_2015) {
    auto k = konwersja_2015::dla_projektu(db, *o.tabele_2015);
    if (!k) return koniec(blad_zapisu_gml::baza, {}, k.error().text);
    konwersja.emplace(std::move(*k));
  }
  gml_zapis::pisarz p(db, schemat, o, z, konwersja ? &*konwersja : nullptr);
  p.ustaw_ile(ile_ob);
  auto porzuc_wszystko = [&] {
    p.porzuc();
    for (const auto& f : pliki) usun(f.tymczasowy);
  };
  for (const auto& f : pliki) {
    if (!p.otworz(f.tymczasowy)) {
      const std::string powod = std::error_code(errno, std::generic_category()).message();
      porzuc_wszystko();
      return koniec(blad_zapisu_gml::zapis, f.docelowy, powod);
    }
    for (const char* prefiks : f.prefiksy) {
      if (p.baza(prefiks)) continue;
      const auto b = p.blad();
      const std::string s = p.szczegoly();
      porzuc_wszystko();
      return koniec(b, b == blad_zapisu_gml::zapis ? f.docelowy : fs::path(), s);
    }
    if (!p.zamknij()) {
      const std::string s = p.szczegoly();
      porzuc_wszystko();
      return koniec(blad_zapisu_gml::zapis, f.docelowy, s);
    }
  }
  // Every file is complete; no reference of them names an object the run left out.
  {
    std::vector<fs::path> tymczasowe;
    for (const auto& f : pliki) tymczasowe.push_back(f.tymczasowy);
    if (!p.domknij_odniesienia(tymczasowe)) {
      const std::string s = p.szczegoly();
      for (const auto& f : pliki) usun(f.tymczasowy);
      return koniec(blad_zapisu_gml::zapis, pliki.front().docelowy, s);
    }
  }
  // Only now do the files take their names.
  for (size_t i = 0; i < pliki.size(); ++i) {
    std::error_code ec;
    fs::rename(pliki[i].tymczasowy, pliki[i].docelowy, ec);
    if (ec) {
      for (size_t k = i; k < pliki.size(); ++k) usun(pliki[k].tymczasowy);
      return koniec(blad_zapisu_gml::zapis, pliki[i].docelowy, ec.message());
    }
    w.pliki.push_back(pliki[i].docelowy);
  }
  p.wyniki(w);
  return koniec(blad_zapisu_gml::brak);
}

}  // namespace dira
