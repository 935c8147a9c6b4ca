#include "app/zbiorczy_pdf.h"

#include <fstream>
#include <set>

#include "common/katalogi.h"
#include "kit/db/store.h"
#include "kit/pdf/pdf.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> rozne_numery(std::span<const strona_kw> strony) {
  std::vector<std::string> w;
  std::set<std::string> sa;
  for (const auto& s : strony)
    if (sa.insert(s.nazwa).second) w.push_back(s.nazwa);
  return w;
}

/// At most `n` characters of UTF-8 text (a character is never cut in two).
std::string najwyzej(std::string t, size_t n) {
  size_t znaki = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
    if (++znaki > n) {
      t.resize(i);
      break;
    }
  }
  return t;
}

std::string bez_ostatniego_podkreslenia(std::string t) {
  if (const auto p = t.rfind('_'); p != std::string::npos) t.erase(p, 1);
  return t;
}

void usun_pliki(const std::vector<fs::path>& pliki) {
  std::error_code ec;
  for (const auto& p : pliki) fs::remove(p, ec);
}

}  // namespace

std::string numery_stron(std::span<const strona_kw> strony) {
  // Each number compared whole: "PO1L/00012345/6" is no repeat of "PO1L/00012345/67".
  std::string w;
  for (const auto& n : rozne_numery(strony)) w += n + "_";
  return w;
}

std::string nazwa_pliku_zbiorczego(std::span<const strona_kw> strony) {
  return najwyzej(plik_nazwa_popraw(bez_ostatniego_podkreslenia(numery_stron(strony))), 100) + ".pdf";
}

std::string tytul_badania_kw(std::span<const strona_kw> strony) {
  std::string t = "Badanie KW " + numery_stron(strony);
  if (t.ends_with('_')) t.pop_back();
  return t;
}

std::expected<void, blad_pdf_kw> polacz_strony_kw(kit::db::store& db, std::span<const int64_t> ids, const fs::path& tmp,
                                                  const fs::path& plik) {
  std::error_code ec;
  fs::create_directories(tmp, ec);
  std::vector<fs::path> pliki;
  for (const int64_t id : ids) {
    const fs::path p = tmp / (std::to_string(id) + ".pdf");
    fs::remove(p, ec);
    std::ofstream out(p, std::ios::binary);
    if (!out) {
      usun_pliki(pliki);
      return std::unexpected(blad_pdf_kw::plik_tymczasowy);
    }
    pliki.push_back(p);
    const auto dok = db.retrieve_blob("Dok", id, "Dok");
    if (!dok) {
      out.close();
      usun_pliki(pliki);
      return std::unexpected(blad_pdf_kw::odczyt);
    }
    out.write(reinterpret_cast<const char*>(dok->data()), static_cast<std::streamsize>(dok->size()));
    if (!out.flush()) {
      out.close();
      usun_pliki(pliki);
      return std::unexpected(blad_pdf_kw::plik_tymczasowy);
    }
  }
  const bool ok = kit::pdf::merge(pliki, plik);
  usun_pliki(pliki);
  if (!ok) return std::unexpected(blad_pdf_kw::laczenie);
  return {};
}

std::expected<std::vector<fs::path>, blad_pdf_kw> pdf_kazdego_kw(kit::db::store& db, std::span<const strona_kw> strony,
                                                               const fs::path& tmp, const fs::path& folder) {
  std::vector<fs::path> w;
  for (const auto& numer : rozne_numery(strony)) {
    std::vector<int64_t> ids;
    for (const auto& s : strony)
      if (s.nazwa == numer) ids.push_back(s.id);
    const fs::path plik = folder / (plik_nazwa_popraw(numer) + ".pdf");
    if (auto r = polacz_strony_kw(db, ids, tmp, plik); !r) return std::unexpected(r.error());
    w.push_back(plik);
  }
  return w;
}

}  // namespace dira
