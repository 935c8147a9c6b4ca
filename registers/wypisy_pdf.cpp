#include "registers/wypisy_pdf.h"

#include "model/rejestr.h"
#include "registers/wypis_raport.h"

namespace dira {

wynik_wypisow przygotuj_wypisy(const kontekst& k, const zadanie_wypisow& z, const postep_wypisow& postep,
                               const odbior_wypisu& odbior) {
  if (!z.szablon || !k.Database) return wynik_wypisow::blad_wypisu;
  kontekst kr = k;
  if (z.indeks_linkow && !kr.linki) kr.linki = indeks_linkow_rejestru(*k.Database);
  const auto rodzaj = rodzaj_z_opisu(z.szablon->description.toStdString());
  const int wszystkie = static_cast<int>(z.ids.size());
  int n = 0;
  for (const int64_t id : z.ids) {
    if (postep && !postep(n, wszystkie)) return wynik_wypisow::przerwany;
    ++n;
    dane_wypisu d;
    if (zbierz_wypis(kr, static_cast<int>(id), rodzaj, d) != wynik_wypisu::dzialka) continue;
    kit::report::prepared_document doc;
    if (!przygotuj_wypis(kr, d, z.opcje, *z.szablon, z.mapa, doc, false)) return wynik_wypisow::blad_wypisu;
    if (odbior && !odbior(doc)) return wynik_wypisow::blad_zapisu;
  }
  return wynik_wypisow::zapisany;
}

wynik_wypisow eksportuj_wypisy_pdf(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                   const kit::report::pdf_options& pdf, const postep_wypisow& postep) {
  kit::report::pdf_stream s(plik, pdf);
  if (s.failed()) return wynik_wypisow::blad_zapisu;
  const auto w = przygotuj_wypisy(k, z, postep, [&s](const kit::report::prepared_document& doc) { return s.add(doc); });
  if (w != wynik_wypisow::zapisany) return w;
  return s.finish() ? wynik_wypisow::zapisany : wynik_wypisow::blad_zapisu;
}

}  // namespace dira
