/*
 * Implements two option stores: one that keeps nothing and answers with defaults, and one over a
 * section of an ini file. The ini store caches no values: a lookup goes through wartosc, which
 * parses the file anew, and ustaw_str loads, changes and saves it. Once m_kopia is set, both work
 * on that text instead and leave the file alone. razem learns of failed saves through m_bledy,
 * which ustaw_str raises.
 */
#include "common/magazyn_opcji.h"

#include "common/konwersje.h"
#include "kit/io/ini.h"
#include "kit/utf8.h"

namespace dira {
namespace {

class brak_opcji final : public magazyn_opcji {
 public:
  int czytaj_int(miejsce_opcji, std::string_view, int def) const override { return def; }
  std::string czytaj_str(miejsce_opcji, std::string_view, std::string_view def) const override {
    return std::string(def);
  }
  bool czytaj_bool(miejsce_opcji, std::string_view, bool def) const override { return def; }
  kit::date_time czytaj_date(miejsce_opcji, std::string_view, kit::date_time def) const override { return def; }
  wynik_opcji ustaw_int(miejsce_opcji, std::string_view, int) override { return {}; }
  wynik_opcji ustaw_str(miejsce_opcji, std::string_view, std::string_view) override { return {}; }
  wynik_opcji ustaw_date(miejsce_opcji, std::string_view, kit::date_time) override { return {}; }
  // The changes still run, so their other effects happen; the empty result reports that nothing
  // was stored.
  wynik_opcji razem(miejsce_opcji, const std::function<void()>& zmiany) override {
    zmiany();
    return {};
  }
  std::unique_ptr<magazyn_opcji> kopia() const override { return std::make_unique<brak_opcji>(); }
};

}  // namespace

// An empty path is accepted and makes a store that reads defaults and saves nothing.
opcje_z_ini::opcje_z_ini(std::filesystem::path plik) : m_plik(std::move(plik)) {}

std::optional<std::string> opcje_z_ini::wartosc(miejsce_opcji m, std::string_view klucz) const {
  if (m != miejsce_opcji::ini || m_plik.empty()) return std::nullopt;
  const auto ini = m_kopia ? kit::io::ini_file::parse(*m_kopia) : kit::io::ini_file::load(m_plik);
  // Handed to read as its default, to tell an absent key from one stored with an empty value.
  static constexpr std::string_view brak = "\x01";
  std::string v = ini.read(sekcja_opcji_ini, klucz, brak);
  if (v == brak) return std::nullopt;
  return v;
}

int opcje_z_ini::czytaj_int(miejsce_opcji m, std::string_view klucz, int def) const {
  const auto v = wartosc(m, klucz);
  // txt_int alone would turn "abc" into 0; the check lets `def` win instead.
  return v && txt_jest_int(*v) ? txt_int(*v) : def;
}
std::string opcje_z_ini::czytaj_str(miejsce_opcji m, std::string_view klucz, std::string_view def) const {
  return wartosc(m, klucz).value_or(std::string(def));
}
bool opcje_z_ini::czytaj_bool(miejsce_opcji m, std::string_view klucz, bool def) const {
  const auto v = wartosc(m, klucz);
  if (!v) return def;
  // Numbers go first, so "2" is true; a word other than true or false gives `def`.
  if (txt_jest_int(*v)) return txt_int(*v) != 0;
  if (kit::same_name(*v, "true")) return true;
  if (kit::same_name(*v, "false")) return false;
  return def;
}
kit::date_time opcje_z_ini::czytaj_date(miejsce_opcji, std::string_view, kit::date_time def) const { return def; }

wynik_opcji opcje_z_ini::ustaw_str(miejsce_opcji m, std::string_view klucz, std::string_view v) {
  if (m != miejsce_opcji::ini || m_plik.empty()) return {};
  if (m_kopia) {
    auto ini = kit::io::ini_file::parse(*m_kopia);
    ini.write(sekcja_opcji_ini, klucz, v);
    m_kopia = ini.text();
    // Reports not saved although the copy did change, so the result cannot show whether a change
    // took hold.
    return {};
  }
  // Loaded right before the write, because the save replaces the file and should carry its current
  // other keys.
  auto ini = kit::io::ini_file::load(m_plik);
  ini.write(sekcja_opcji_ini, klucz, v);
  const bool ok = ini.save(m_plik);
  m_bledy = m_bledy || !ok;
  return {.zapisane = ok};
}
wynik_opcji opcje_z_ini::ustaw_int(miejsce_opcji m, std::string_view klucz, int v) {
  return ustaw_str(m, klucz, std::to_string(v));
}
wynik_opcji opcje_z_ini::ustaw_date(miejsce_opcji, std::string_view, kit::date_time) { return {}; }
wynik_opcji opcje_z_ini::razem(miejsce_opcji m, const std::function<void()>& zmiany) {
  if (m != miejsce_opcji::ini || m_plik.empty()) {
    zmiany();
    return {};
  }
  if (m_kopia) {
    zmiany();
    return {};
  }
  // Cleared first, or an earlier failure would count against this batch. Each change inside still
  // saves the file itself, so after a failure the others may already be stored.
  m_bledy = false;
  zmiany();
  return {.zapisane = !m_bledy};
}

std::unique_ptr<magazyn_opcji> opcje_z_ini::kopia() const {
  auto k = std::make_unique<opcje_z_ini>(m_plik);
  // A copy of a copy takes over its changed text. The path is kept because an empty one would
  // switch the copy off.
  if (!m_plik.empty()) k->m_kopia = m_kopia ? *m_kopia : kit::io::ini_file::load(m_plik).text();
  return k;
}

magazyn_opcji& opcje_albo_brak(magazyn_opcji* m) {
  // Holds nothing, so one for the whole process is safe on any thread.
  static brak_opcji brak;
  return m ? *m : brak;
}

}  // namespace dira
