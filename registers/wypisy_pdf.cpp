/*
 * Makes the extracts of a list of objects and delivers them as one PDF, one workbook or a PDF
 * each. The loop in przygotuj_wypisy_z_danymi gathers an object, prepares its document and hands
 * both to a callback; the exporters differ in what that callback does. Progress is asked before
 * each object, and a refusal there or in the callback ends the run with its own result code.
 * Document and data live for one turn of the loop, so a callback must not keep references to them.
 */
#include "registers/wypisy_pdf.h"

#include <set>

#include "common/katalogi.h"
#include "model/dzialki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "registers/wypis_raport.h"

namespace dira {

wynik_wypisow przygotuj_wypisy_z_danymi(const kontekst& k, const zadanie_wypisow& z, const postep_wypisow& postep,
                                        const odbior_wypisu_z_danymi& odbior) {
  if (!z.szablon || !k.Database) return wynik_wypisow::blad_wypisu;
  kontekst kr = k;
  // The index is put into the copy, so the caller's context stays as it was. One already present
  // in `k` is used as it is, which spares building it again for each run.
  if (z.indeks_linkow && !kr.linki) kr.linki = indeks_linkow_rejestru(*k.Database);
  const auto rodzaj = rodzaj_z_opisu(z.szablon->description.toStdString());
  const int wszystkie = static_cast<int>(z.ids.size());
  for (int n = 0; n < wszystkie; ++n) {
    if (postep && !postep(n, wszystkie)) return wynik_wypisow::przerwany;
    // Every extract gathers its own object: nothing of the one before is left in `d`.
    dane_wypisu d;
    const auto w = zbierz_wypis(kr, static_cast<int>(z.ids[n]), rodzaj, d, z.graficzne);
    // A skipped object does not fail the run: it still counts in the progress, and the result can
    // be zapisany with fewer extracts than ids.
    if (w != wynik_wypisu::dzialka && w != wynik_wypisu::obiekt) continue;
    if (rodzaj == rodzaj_wypisu::jednostka && n < static_cast<int>(z.jednostki.size()) &&
        d.jr_gml_id != z.jednostki[n]) {
      // The parcel names this unit after another one: the extract is this unit's.
      d.jr_gml_id = z.jednostki[n];
      // The new GML_Id must be in place first: the mark is looked up from it, and zbierz_jednostke
      // has no unit argument, just `d`.
      d.jrg = jrg_nr(kr, d.jr_gml_id);
      zbierz_jednostke(kr, d);
    }
    kit::report::prepared_document doc;
    if (!przygotuj_wypis(kr, d, z.opcje, *z.szablon, z.mapa, doc, false)) return wynik_wypisow::blad_wypisu;
    if (odbior && !odbior(doc, d)) return wynik_wypisow::blad_zapisu;
  }
  return wynik_wypisow::zapisany;
}

wynik_wypisow przygotuj_wypisy(const kontekst& k, const zadanie_wypisow& z, const postep_wypisow& postep,
                               const odbior_wypisu& odbior) {
  return przygotuj_wypisy_z_danymi(
      k, z, postep, [&odbior](const kit::report::prepared_document& doc, const dane_wypisu&) {
        return !odbior || odbior(doc);
      });
}

wynik_wypisow eksportuj_wypisy_pdf(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                   const kit::report::pdf_options& pdf, const postep_wypisow& postep) {
  kit::report::pdf_stream s(plik, pdf);
  if (s.failed()) return wynik_wypisow::blad_zapisu;
  const auto w = przygotuj_wypisy(k, z, postep, [&s](const kit::report::prepared_document& doc) { return s.add(doc); });
  // Leaving without finish() is what keeps the earlier content of `plik` when the run stops or
  // fails.
  if (w != wynik_wypisow::zapisany) return w;
  return s.finish() ? wynik_wypisow::zapisany : wynik_wypisow::blad_zapisu;
}

wynik_wypisow eksportuj_wypisy_xlsx(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                    const postep_wypisow& postep) {
  const int wszystkie = static_cast<int>(z.ids.size());
  const auto polowa = [&](int od) {
    // `od` is captured by value because the returned callback outlives this call. With 10 parcels,
    // n = 4 reports 2 in the first walk and (10 + 4) / 2 = 7 in the second, so the count does not
    // fall back between them.
    return [&postep, od](int n, int w) { return !postep || postep((od + n) / 2, w); };
  };
  kit::report::sheet_grid siatka;
  auto w = przygotuj_wypisy(k, z, polowa(0), [&siatka](const kit::report::prepared_document& doc) {
    for (int i = 0; i < doc.page_count(); ++i) siatka.add(*doc.page(i));
    return true;
  });
  if (w != wynik_wypisow::zapisany) return w;
  // Without pages there are no columns to lay out, so the run ends before the output stream is
  // opened.
  if (siatka.pages == 0) return wynik_wypisow::blad_zapisu;
  kit::report::xlsx_stream s(plik, siatka, false);
  // The second walk gathers everything anew and must yield the pages the grid was built from, so
  // both use the same `k` and `z`.
  w = przygotuj_wypisy(k, z, polowa(wszystkie), [&s](const kit::report::prepared_document& doc) {
    for (int i = 0; i < doc.page_count(); ++i)
      if (!s.add(*doc.page(i))) return false;
    return true;
  });
  if (w != wynik_wypisow::zapisany) return w;
  return s.finish() ? wynik_wypisow::zapisany : wynik_wypisow::blad_zapisu;
}

std::string nazwa_pliku_wypisu(const kontekst& k, const dane_wypisu& d, rodzaj_wypisu rodzaj) {
  std::string id;
  if (rodzaj == rodzaj_wypisu::jednostka) {
    id = d.jrg;
  } else if (d.o) {
    const auto a = kol_json(*d.o, "Attr");
    id = kodek(k).txt(wsk(a), czlon_rej::id_dzialki);
    // An object without a parcel identifier, such as one taken by the graphic kind, is named by
    // its GML_Id.
    if (id.empty()) id = d.gml_id;
  }
  // Cleaning comes before the test for dots, so the test sees the final name. An empty name also
  // passes that test, having no character other than a dot, and becomes "wypis".
  id = plik_nazwa_popraw(id);
  // A name of dots alone would name the folder itself or the one above it.
  if (id.find_first_not_of('.') == std::string::npos) return "wypis";
  return id;
}

pliki_wypisow eksportuj_wypisy_pliki(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& katalog,
                                     const kit::report::pdf_options& pdf, const postep_wypisow& postep) {
  pliki_wypisow out;
  out.wszystkie = static_cast<int>(z.ids.size());
  // Checked here as well as in the shared loop, because the description is read before that loop
  // starts.
  if (!z.szablon) {
    out.wynik = wynik_wypisow::blad_wypisu;
    return out;
  }
  const auto rodzaj = rodzaj_z_opisu(z.szablon->description.toStdString());
  std::set<std::string> uzyte;
  out.wynik = przygotuj_wypisy_z_danymi(k, z, postep, [&](const kit::report::prepared_document& doc, const dane_wypisu& d) {
    const std::string nazwa = nazwa_pliku_wypisu(k, d, rodzaj);
    std::string wolna = nazwa;
    // insert() both tests and reserves a name. Three objects named "12_5" give "12_5", "12_5 (2)"
    // and "12_5 (3)"; numbered names are reserved too, so a later object that bears one gets a
    // suffix of its own.
    for (int i = 2; !uzyte.insert(wolna).second; ++i) wolna = nazwa + " (" + std::to_string(i) + ")";
    const auto plik = katalog / (wolna + ".pdf");
    kit::report::pdf_stream s(plik, pdf);
    if (!s.add(doc) || !s.finish()) {
      out.niezapisany = plik;
      return false;
    }
    // Recorded after finish() has succeeded, so the list holds no file whose writing failed.
    out.zapisane.push_back(plik);
    return true;
  });
  return out;
}

}  // namespace dira
