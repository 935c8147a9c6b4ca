/*
 * Prepares a transaction's report from a template and writes the reports of several into one PDF.
 * The detail tables are loaded first and bound to the engine by name, while single values are
 * answered by a callback during preparation. Moving to another property refills the dependent
 * tables, so the details object changes as the report runs.
 */
#include "price_register/raport_rcn.h"

#include <memory>

#include "kit/report/dataset.h"
#include "kit/report/export.h"
#include "price_register/wartosci_raportu.h"

namespace dira {

std::filesystem::path szablon_raportu_rcn(const std::filesystem::path& dir_dane, wariant_rcn w) {
  const char* nazwa = w == wariant_rcn::wyceny        ? "frxReport2.rpt.xml"
                      : w == wariant_rcn::projekt_2015 ? "frx_2015.rpt.xml"
                                                      : "frx_2021.rpt.xml";
  return dir_dane / "raporty" / nazwa;
}

bool przygotuj_raport_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const kit::report::report_template& szablon,
                          kit::report::prepared_document& doc, bool dolacz, const ustawienia_raportu_rcn& u) {
  using namespace kit::report;
  // The properties come first, because the parcels loaded next are those of the property the table
  // stands on.
  zaladuj_nieruchomosci(s, t.attr);
  zaladuj_dzialki(s);
  // Each property the report moves to brings its own parcels, buildings and premises.
  dataset_hooks h;
  h.on_first = h.on_next = h.on_prior = [&s] { zaladuj_dzialki(s); };
  // Only the properties table gets the hooks; its moves refill the tables bound below.
  auto nier = table_dataset(s.tn, h);
  auto dz = table_dataset(s.td), bud = table_dataset(s.tb), lok = table_dataset(s.tl), dok = table_dataset(s.tdok);
  // Declared after the datasets, so it is destroyed before them: it is given bare pointers that
  // they own.
  engine e;
  e.set_dataset("rcw_nier", nier.get());
  e.set_dataset("rcw_dz", dz.get());
  e.set_dataset("rcw_bud", bud.get());
  e.set_dataset("rcw_lok", lok.get());
  e.set_dataset("rcw_dok", dok.get());
  // Escaping runs before the line breaks are replaced; the other way round the break tags
  // themselves would be printed as text.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    const std::string nazwa = v.toString().toStdString();
    const std::string w = nazwa == "adres_stopki" ? u.adres_stopki : wartosc_raportu(t, s, nazwa, u.metry, u.wariant);
    // The templates' texts are html: a register's "<" or "&" is text, its line breaks lines.
    return QString::fromStdString(w).toHtmlEscaped().replace('\n', "<br>");
  });
  return e.prepare(szablon, doc, dolacz);
}

kit::result<wynik_pdf_rcn> eksportuj_pdf_rcn(kit::db::store& baza, const std::vector<int64_t>& ids,
                                             const kit::report::report_template& szablon,
                                             const std::filesystem::path& plik, const ustawienia_raportu_rcn& u,
                                             const kit::progress& postep) {
  wynik_pdf_rcn w;
  kit::report::pdf_stream pdf(plik);
  szczegoly_rcn s;
  const int64_t n = static_cast<int64_t>(ids.size());
  for (int64_t i = 0; i < n; ++i) {
    // `i` counts the ids already passed, skipped ones included, so it can run ahead of `zapisane`.
    if (postep && !postep(i, n)) {
      w.przerwane = true;
      return w;
    }
    auto t = czytaj_transakcje(baza, ids[static_cast<size_t>(i)]);
    if (!t) return std::unexpected(t.error());
    // An id of 0 marks a transaction the working file does not hold.
    if (t->id == 0) continue;
    // One transaction's pages at a time: a long choice holds one report in memory.
    kit::report::prepared_document doc;
    przygotuj_raport_rcn(*t, s, szablon, doc, false, u);
    if (!pdf.add(doc)) return std::unexpected(kit::error{"Nie można zapisać pliku " + plik.filename().string() + ".", 1});
    ++w.zapisane;
  }
  // With no report added the stream is not finished, so no empty PDF appears; the caller sees
  // `zapisane` 0 and no error.
  if (w.zapisane == 0) return w;
  if (!pdf.finish()) return std::unexpected(kit::error{"Nie można zapisać pliku " + plik.filename().string() + ".", 1});
  return w;
}

}  // namespace dira
