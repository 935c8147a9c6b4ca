#include "registers/druk_ciagly.h"

#include <QString>
#include <QTemporaryDir>

#include "kit/gis/map.h"
#include "kit/report/dataset.h"
#include "kit/report/export.h"
#include "model/rejestr.h"
#include "registers/wypis_raport.h"
#include "registers/wypis_rysunek.h"

namespace dira {

namespace {

// The parcels of the run as the master band's rows; moving costs nothing, the parcel of a row
// is gathered only when something of it is asked (the engine walks the rows once to count them).
class dzialki_ciagle : public kit::report::dataset {
 public:
  explicit dzialki_ciagle(const std::vector<int64_t>& ids) : m_ids(ids) {}
  bool first() override {
    m_i = 0;
    return !eof();
  }
  bool next() override {
    if (m_i < m_ids.size()) ++m_i;
    return !eof();
  }
  bool prior() override {
    if (m_i > 0) --m_i;
    return !eof();
  }
  bool eof() const override { return m_i >= m_ids.size(); }
  QString field(QStringView name) const override {
    return !eof() && name.compare(u"id", Qt::CaseInsensitive) == 0 ? QString::number(m_ids[m_i]) : QString();
  }
  int64_t biezacy() const { return eof() ? 0 : m_ids[m_i]; }

 private:
  const std::vector<int64_t>& m_ids;
  size_t m_i = 0;
};

}  // namespace

std::filesystem::path szablon_ciagly(const std::filesystem::path& dir_dane, bool z_dokumentami) {
  return dir_dane / "raporty" / (z_dokumentami ? "wypis_ciagly.rpt.xml" : "wypis_ciagly_bez_dok.rpt.xml");
}

namespace {

// The engine of a run over the parcels of `z`: the master band's rows, the tables of the parcel
// of its current row (gathered once, when something of it is first asked), its values and its
// sketch. Either preparing the whole document or page by page, the same bands and values.
struct bieg_ciagly {
  const zadanie_wypisow& z;
  kontekst kr;
  dzialki_ciagle dzialki;
  dane_wypisu d;
  int64_t zebrany = 0;
  bool jest = false;
  kit::report::engine e;
  std::vector<std::unique_ptr<kit::report::dataset>> zrodla;

  bieg_ciagly(const kontekst& k, const zadanie_wypisow& zad) : z(zad), kr(k), dzialki(zad.ids) {
    using namespace kit::report;
    if (z.indeks_linkow && !kr.linki) kr.linki = indeks_linkow_rejestru(*k.Database);
    const std::pair<const char*, kit::mem::table*> zbiory[] = {{"frx_db_wlasc", &d.t_wl},
                                                              {"frx_db_wlad", &d.t_wd},
                                                              {"frx_db_klu", &d.t_kl},
                                                              {"frx_db_dok", &d.t_dok},
                                                              {"frx_db_bud", &d.t_bud}};
    e.set_dataset("frx_db_zaz_dz", &dzialki);
    for (auto [nazwa, tabela] : zbiory) {
      // A detail band starts its rows after the master's: the tables must hold this parcel then.
      auto* t = tabela;
      zrodla.push_back(table_dataset(*tabela, {.on_first = [this, t] {
                                                 zapewnij();
                                                 if (jest) t->first();
                                               }}));
      e.set_dataset(QString::fromLatin1(nazwa), zrodla.back().get());
    }
    e.set_values([this](QStringView v) -> std::optional<QString> {
      zapewnij();
      if (!jest) return QString();
      return QString::fromStdString(wartosc_wypisu(kr, d, z.opcje, v.toString().toStdString()));
    });
    e.add_picture_hook("pic1", [this](const picture_request& r) -> std::optional<QImage> {
      zapewnij();
      const auto ksztalt = jest ? ksztalt_dzialki(d) : nullptr;
      if (!ksztalt || !z.opcje.szkic) return std::nullopt;
      if (z.opcje.szkic2 == 1)
        return z.mapa ? mapa_do_ramki(*z.mapa, ksztalt->bounds(), r.width_mm, r.height_mm, 0, 10) : std::nullopt;
      return zarys_do_ramki(*ksztalt, r.width_mm, r.height_mm);
    });
  }

  // The parcel of the master band's row, gathered once; a row that is no parcel leaves the
  // tables empty, so that nothing of the parcel before it is printed again.
  void zapewnij() {
    const int64_t id = dzialki.biezacy();
    if (id == zebrany) return;
    zebrany = id;
    d = dane_wypisu();
    jest = id > 0 && zbierz_wypis(kr, static_cast<int>(id), rodzaj_wypisu::dzialka, d) == wynik_wypisu::dzialka;
    if (jest)
      for (auto* t : {&d.t_wl, &d.t_wd, &d.t_kl, &d.t_dok, &d.t_bud}) t->first();
  }
};

}  // namespace

wynik_wypisow przygotuj_druk_ciagly(const kontekst& k, const zadanie_wypisow& z, kit::report::prepared_document& doc,
                                    const postep_wypisow& postep) {
  doc.clear();
  if (!z.szablon || !k.Database) return wynik_wypisow::blad_wypisu;
  bieg_ciagly b(k, z);
  const int wszystkie = static_cast<int>(z.ids.size());
  bool przerwany = false;
  const bool ok = b.e.prepare(*z.szablon, doc, false, [&](int64_t zrobione, int64_t) {
    if (postep && !postep(static_cast<int>(zrobione), wszystkie)) przerwany = true;
    return !przerwany;
  });
  if (przerwany) {
    doc.clear();
    return wynik_wypisow::przerwany;
  }
  return ok ? wynik_wypisow::zapisany : wynik_wypisow::blad_wypisu;
}

wynik_wypisow przygotuj_druk_ciagly_strony(const kontekst& k, const zadanie_wypisow& z,
                                           const kit::report::page_sink& strona, const postep_wypisow& postep,
                                           const kit::report::page_sink& pomiar) {
  if (!z.szablon || !k.Database) return wynik_wypisow::blad_wypisu;
  bieg_ciagly b(k, z);
  bool przerwany = false, odmowa = false;
  const int64_t wszystkie = static_cast<int64_t>(z.ids.size());
  const auto odbior = [&](kit::report::prepared_page&& pg) {
    odmowa = !strona(std::move(pg));
    return !odmowa;
  };
  const bool ok = b.e.prepare_pages(
      *z.szablon, odbior,
      [&](int64_t zrobione, int64_t razem) {
        // Both walks as one over the parcels: the bar's end is the count of parcels.
        const int64_t n = razem > 0 ? zrobione * wszystkie / razem : zrobione;
        if (postep && !postep(static_cast<int>(n), static_cast<int>(wszystkie))) przerwany = true;
        return !przerwany;
      },
      pomiar);
  if (przerwany) return wynik_wypisow::przerwany;
  if (odmowa) return wynik_wypisow::blad_zapisu;
  return ok ? wynik_wypisow::zapisany : wynik_wypisow::blad_wypisu;
}

wynik_wypisow eksportuj_druk_ciagly(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                    format_ciagly format, const postep_wypisow& postep) {
  switch (format) {
    case format_ciagly::pdf: {
      // Page by page through the stream: the target is replaced only by a whole file.
      kit::report::pdf_stream s(plik, {.title = "Informacja z EGiB"});
      if (s.failed()) return wynik_wypisow::blad_zapisu;
      const auto w = przygotuj_druk_ciagly_strony(
          k, z, [&s](kit::report::prepared_page&& pg) { return s.add(pg); }, postep);
      if (w != wynik_wypisow::zapisany) return w;
      return s.finish() ? wynik_wypisow::zapisany : wynik_wypisow::blad_zapisu;
    }
    case format_ciagly::xlsx: {
      // The sheet's columns are those of all pages: a first pass lays them out, then the
      // pages are written as they come.
      kit::report::sheet_grid siatka;
      std::unique_ptr<kit::report::xlsx_stream> s;
      const auto w = przygotuj_druk_ciagly_strony(
          k, z,
          [&](kit::report::prepared_page&& pg) {
            if (!s) s = std::make_unique<kit::report::xlsx_stream>(plik, siatka, false);
            return s->add(pg);
          },
          postep,
          [&siatka](kit::report::prepared_page&& pg) {
            siatka.add(pg);
            return true;
          });
      if (w != wynik_wypisow::zapisany) return w;
      return s && s->finish() ? wynik_wypisow::zapisany : wynik_wypisow::blad_zapisu;
    }
    case format_ciagly::docx:
    case format_ciagly::rtf: {
      // An OpenDocument text page by page in a folder of the run's own, then LibreOffice's
      // conversion of it into the target.
      if (!kit::report::office_available()) return wynik_wypisow::blad_zapisu;
      QTemporaryDir tmp;
      if (!tmp.isValid()) return wynik_wypisow::blad_zapisu;
      const std::filesystem::path odt = std::filesystem::path(tmp.path().toStdString()) / "raport.odt";
      kit::report::text_grid siatka;
      std::unique_ptr<kit::report::odt_stream> s;
      const auto w = przygotuj_druk_ciagly_strony(
          k, z,
          [&](kit::report::prepared_page&& pg) {
            if (!s) s = std::make_unique<kit::report::odt_stream>(odt, siatka);
            return s->add(pg);
          },
          postep,
          [&siatka](kit::report::prepared_page&& pg) {
            siatka.add(pg);
            return true;
          });
      if (w != wynik_wypisow::zapisany) return w;
      if (!s || !s->finish()) return wynik_wypisow::blad_zapisu;
      const auto f = format == format_ciagly::docx ? kit::report::office_format::docx : kit::report::office_format::rtf;
      return kit::report::convert_office(odt, plik, f) ? wynik_wypisow::zapisany : wynik_wypisow::blad_zapisu;
    }
  }
  return wynik_wypisow::blad_zapisu;
}

}  // namespace dira
