/*
 * Works on operat documents as PDF files: the stored bytes go out to a working folder, are checked
 * to open as PDF, and are merged, turned, opened or edited there. Results return to the project as
 * a new row or as replaced content, and only after the new file has been made and read
 * successfully. Documents made from a template also keep their rich text in Tag, from which the
 * PDF can be produced again. Files handed to the caller stay in the folder, while intermediate
 * ones are removed on the way.
 */
#include "correspondence/operat_dokumenty.h"

#include <system_error>

#include "correspondence/operat.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/pdf/pdf.h"
#include "kit/text/rich_document.h"
#include "kit/utf8.h"

namespace dira {

namespace fs = std::filesystem;

// The switch has no default, so a compiler can warn when a new error value has no text; the empty
// string covers a value outside the enum.
std::string komunikat(blad_dokumentu b) {
  switch (b) {
    case blad_dokumentu::za_malo: return "Zaznacz co najmniej dwa dokumenty do połączenia.";
    case blad_dokumentu::plik: return "Wystąpił problem z zapisem pliku. Być może plik o podanej nazwie jest otwarty.";
    case blad_dokumentu::nie_pdf: return "Dokument nie jest plikiem PDF.";
    case blad_dokumentu::pdf: return "Nie udało się utworzyć pliku PDF.";
    case blad_dokumentu::baza: return "Błąd przy próbie zapisu dokumentu!";
  }
  return {};
}

// "Mapa" becomes "Mapa.pdf" and "Mapa.PDF" stays as it is. The length is tested first because
// substr would throw on a name under four characters.
std::string nazwa_polaczonego(std::string_view nazwa) {
  std::string s(nazwa);
  if (s.size() < 4 || kit::ascii_lower(s.substr(s.size() - 4)) != ".pdf") s += ".pdf";
  return s;
}

namespace {

// What a merged document takes over from its first source.
struct wiersz {
  int64_t id;
  std::string nazwa, opis;
  double sort;
};

std::optional<wiersz> dokument(kit::db::store& db, int64_t id) {
  const auto r = db.execute_list("select id, nazwa, opis, sort from dok where id=? and typ>1000", {id});
  if (!r || r->rows.empty()) return std::nullopt;
  const auto& w = r->rows[0];
  // The key may come back as a floating-point or a whole number depending on how it was stored;
  // anything else, null included, counts as 0.
  const double sort = std::holds_alternative<double>(w[3])    ? std::get<double>(w[3])
                      : std::holds_alternative<int64_t>(w[3]) ? static_cast<double>(std::get<int64_t>(w[3]))
                                                              : 0.0;
  return wiersz{id, kit::to_text(w[1]), kit::to_text(w[2]), sort};
}

// Writes the document's file into the folder, checked to be a PDF that can be read.
std::expected<fs::path, blad_dokumentu> plik_pdf(kit::db::store& db, int64_t id, const fs::path& folder,
                                                 const std::string& nazwa) {
  // The error is not looked at here: a folder that could not be made shows up as a failed write
  // below.
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path f = folder / nazwa;
  if (!zapisz_plik_roboczy(db, id, f)) return std::unexpected(blad_dokumentu::plik);
  if (!kit::pdf::page_count(f)) {
    // Content that is no PDF is not left behind, and callers need not clean up after an error of
    // this kind.
    fs::remove(f, ec);
    return std::unexpected(blad_dokumentu::nie_pdf);
  }
  return f;
}

}  // namespace

std::expected<int64_t, blad_dokumentu> polacz_dokumenty(kit::db::store& db, const std::vector<int64_t>& ids,
                                                        std::string_view nazwa, const fs::path& folder) {
  // The list's order, whatever the order of choosing.
  std::vector<int64_t> kolejne;
  // Walking the stored order also drops unknown ids and repeats: with the order 3, 5, 7, a choice
  // of 7, 3, 7 gives 3, 7. The test for two documents therefore counts real, different ones.
  for (const int64_t id : kolejnosc_operatu(db))
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) kolejne.push_back(id);
  if (kolejne.size() < 2) return std::unexpected(blad_dokumentu::za_malo);
  const auto pierwszy = dokument(db, kolejne.front());
  if (!pierwszy) return std::unexpected(blad_dokumentu::baza);
  std::vector<fs::path> pliki;
  std::error_code ec;
  // Holds the list by reference, so it removes whatever files have been written by the time it is
  // called.
  auto sprzatnij = [&] {
    for (const auto& p : pliki) fs::remove(p, ec);
  };
  for (const int64_t id : kolejne) {
    auto f = plik_pdf(db, id, folder, std::to_string(id) + ".pdf");
    if (!f) {
      sprzatnij();
      return std::unexpected(f.error());
    }
    pliki.push_back(*f);
  }
  // The prefix keeps the result apart from the sources, which are named by bare id, so the merge
  // does not write over its own input.
  const fs::path razem = folder / ("polaczony_" + std::to_string(kolejne.front()) + ".pdf");
  const bool zlaczone = kit::pdf::merge(pliki, razem);
  // Runs before the result is tested, so the sources' files go whether or not the merge worked.
  sprzatnij();
  if (!zlaczone) return std::unexpected(blad_dokumentu::pdf);
  // The new document and the sources' removal stand or fall together.
  auto tx = db.db().begin();
  // Taking the first source's key puts the merged document where that one stood once the sources
  // are gone.
  const auto id = zapisz_plik_operatu(db, razem, nazwa_polaczonego(nazwa), pierwszy->opis, pierwszy->sort);
  fs::remove(razem, ec);
  // The order of the tests matters: without a stored new document nothing is deleted, and without
  // the commit neither change is kept.
  if (!id || !usun_dokumenty(db, kolejne) || !tx.commit()) return std::unexpected(blad_dokumentu::baza);
  return *id;
}

bool obroc_strone(kit::db::store& db, int64_t id, int strona, bool w_prawo, const fs::path& folder) {
  auto f = plik_pdf(db, id, folder, std::to_string(id) + ".pdf");
  if (!f) return false;
  std::error_code ec;
  const int s[] = {strona};
  // A turn to the left is written as 270 degrees to the right. Both steps work in place on the
  // working file, so the stored document is untouched until the end.
  const bool ok = kit::pdf::rotate_pages(*f, *f, s, w_prawo ? 90 : 270) && kit::pdf::normalise(*f, *f);
  // A failed turn and an unreadable result both end as an empty `b`, which lets the file be
  // removed once for every outcome.
  const auto b = ok ? kit::io::read_file_bytes(*f) : std::nullopt;
  fs::remove(*f, ec);
  if (!b) return false;
  const auto* p = reinterpret_cast<const std::byte*>(b->data());
  return zamien_plik_dokumentu(db, id, std::span<const std::byte>(p, b->size()));
}

std::optional<fs::path> plik_do_otwarcia(kit::db::store& db, int64_t id, std::string_view nazwa,
                                         const fs::path& folder) {
  // The name is cut at its first dot, not its last: "Szkic.v2.pdf" gives "Szkic".
  std::string baza(nazwa.substr(0, nazwa.find('.')));
  // A name that is empty or holds a character Windows forbids in file names gives way to the id,
  // so document 12 named "a/b" opens as "12.pdf".
  if (baza.empty() || baza.find_first_of("\"*/:<>?\\|") != std::string::npos) baza = std::to_string(id);
  std::string plik = baza + ".pdf";
  std::error_code ec;
  fs::create_directories(folder, ec);
  while (fs::exists(folder / plik)) plik = "_" + plik;
  // The loop above has found a free name, so an earlier copy, perhaps still open in another
  // program, is not overwritten: after "Szkic.pdf" comes "_Szkic.pdf".
  auto f = plik_pdf(db, id, folder, plik);
  if (!f) return std::nullopt;
  return *f;
}

// Gives out a working copy under a free name; the project sees the edits only when
// zapisz_edytowany is called with the file.
std::expected<fs::path, blad_dokumentu> plik_do_edycji(kit::db::store& db, int64_t id, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string plik = "edit_pdf.pdf";
  while (fs::exists(folder / plik, ec)) plik = "_" + plik;
  return plik_pdf(db, id, folder, plik);
}

std::expected<void, blad_dokumentu> zapisz_edytowany(kit::db::store& db, int64_t id, const fs::path& plik) {
  // Tested before anything is stored, so a damaged file cannot replace a good document. The edited
  // file itself is left in place.
  if (!kit::pdf::page_count(plik)) return std::unexpected(blad_dokumentu::nie_pdf);
  const auto b = kit::io::read_file_bytes(plik);
  if (!b) return std::unexpected(blad_dokumentu::plik);
  const auto* p = reinterpret_cast<const std::byte*>(b->data());
  if (!zamien_plik_dokumentu(db, id, std::span<const std::byte>(p, b->size())))
    return std::unexpected(blad_dokumentu::baza);
  return {};
}

std::expected<int64_t, blad_dokumentu> dokument_z_szablonu(kit::db::store& db, const kit::text::rich_document& d,
                                                           std::string_view nazwa_szablonu, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path f = folder / "szablon_dokumentu.pdf";
  // The name is fixed, so a file left from an earlier run goes first and cannot pass for the new
  // export.
  fs::remove(f, ec);
  if (!d.export_pdf(f) || !kit::pdf::page_count(f)) return std::unexpected(blad_dokumentu::pdf);
  const std::string nazwa(nazwa_szablonu);
  // Stored as the row's Tag, this is the text odswiez_z_tresci later loads to make the PDF again.
  const QByteArray tekst = d.save();
  // The new document shares the last one's key instead of going 10 above it, so id decides between
  // the two; in an empty operat the key is 0.
  const auto id = zapisz_plik_operatu(db, f, nazwa + ".pdf", nazwa, ostatni_sort_operatu(db).value_or(0),
                                      std::string_view(tekst.constData(), static_cast<size_t>(tekst.size())));
  fs::remove(f, ec);
  if (!id) return std::unexpected(id.error() == blad_operatu::plik ? blad_dokumentu::plik : blad_dokumentu::baza);
  return *id;
}

std::expected<bool, blad_dokumentu> odswiez_z_tresci(kit::db::store& db, int64_t id, const fs::path& folder) {
  const auto r = db.execute_list("select tag from dok where id=? and typ>1000", {id});
  if (!r || r->rows.empty()) return std::unexpected(blad_dokumentu::baza);
  const std::string tag = kit::to_text(r->rows[0][0]);
  // Without stored text there is nothing to produce the PDF from, and the document keeps its file.
  if (tag.empty()) return true;
  kit::text::rich_document d;
  // The text is stored as UTF-8, and read back as UTF-8.
  if (!d.load(QByteArray::fromStdString(tag))) return std::unexpected(blad_dokumentu::pdf);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path f = folder / ("tresc_" + std::to_string(id) + ".pdf");
  if (!d.export_pdf(f, "DIRA k5") || !kit::pdf::page_count(f)) {
    fs::remove(f, ec);
    return std::unexpected(blad_dokumentu::pdf);
  }
  const auto b = kit::io::read_file_bytes(f);
  // The bytes are already in memory, so the working file can go before the database is written,
  // whatever comes of that.
  fs::remove(f, ec);
  if (!b) return std::unexpected(blad_dokumentu::plik);
  const auto* p = reinterpret_cast<const std::byte*>(b->data());
  if (!zamien_plik_dokumentu(db, id, std::span<const std::byte>(p, b->size())))
    return std::unexpected(blad_dokumentu::baza);
  return true;
}

}  // namespace dira
