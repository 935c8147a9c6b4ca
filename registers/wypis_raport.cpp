/*
 * Runs a report template over the data of one extract: its memory tables become named datasets,
 * its variables are answered by wartosc_wypisu, and its picture frames ask a callback for an
 * image. The engine pulls from these while it prepares the pages, so tables, shape and callbacks
 * must live until prepare returns. Moving through the parts table changes the filter on the
 * vertices table, so a run alters the state of `d`.
 */
#include "registers/wypis_raport.h"

#include <QString>

#include "kit/gis/map.h"
#include "model/geometria_obj.h"
#include "registers/wypis_rysunek.h"

namespace dira {

std::filesystem::path szablon_domyslny(const std::filesystem::path& dir_dane, const kodek_obj& schemat) {
  return dir_dane / "raporty" / schemat.cechy().szablon_wypisu;
}

std::filesystem::path szablon_graficzny(const std::filesystem::path& dir_dane) {
  return dir_dane / "raporty" / "wypis_graficzny.rpt.xml";
}

std::filesystem::path szablon_jednostki(const std::filesystem::path& dir_dane) {
  return dir_dane / "raporty" / "wypis_jednostki.rpt.xml";
}

std::unique_ptr<kit::gis::shape> ksztalt_dzialki(const dane_wypisu& d) {
  return d.o ? obj_to_shp(*d.o) : nullptr;
}

bool przygotuj_wypis(const kontekst& k, dane_wypisu& d, const opcje_wypisu& o,
                     const kit::report::report_template& t, usluga_mapy* mapa, kit::report::prepared_document& doc, bool append) {
  using namespace kit::report;
  const std::pair<const char*, kit::mem::table*> zbiory[] = {
      {"frx_db_wlasc", &d.t_wl},       {"frx_db_wlad", &d.t_wd},      {"frx_db_klu", &d.t_kl},
      {"frx_db_dok", &d.t_dok},        {"frx_db_bud", &d.t_bud},      {"frx_db_wlasc_wlad", &d.twl_wd},
      {"frx_db_dz_jdr", &d.tdz_jdr},   {"frx_db_klu_jdr", &d.tklu_jdr}, {"frx_db_bud_jdr", &d.tbud_jdr},
      {"frx_db_tp1", &d.tp1},          {"frx_db_tp2", &d.tp2}};
  // The engine gets raw pointers, so the datasets are owned here; declared before the engine, they
  // are destroyed after it.
  std::vector<std::unique_ptr<dataset>> zrodla;
  engine e;
  // The vertices printed under a part are those of that part.
  const auto czesc = [&d] {
    // The old filter goes first, so with no parts, or past the last one, the vertices stay
    // unfiltered.
    d.tp1.set_filtered(false);
    if (d.tp2.record_count() == 0 || d.tp2.eof()) return;
    d.tp1.set_filter("enklawa=" + std::to_string(d.tp2.as_int("enklawa")));
    d.tp1.set_filtered(true);
  };
  for (auto [nazwa, tabela] : zbiory) {
    dataset_hooks hooks;
    if (tabela == &d.tp2) hooks = {.on_first = czesc, .on_next = czesc, .on_prior = czesc};
    zrodla.push_back(table_dataset(*tabela, hooks));
    e.set_dataset(QString::fromLatin1(nazwa), zrodla.back().get());
  }
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_wypisu(k, d, o, v.toString().toStdString()));
  });
  const auto ksztalt = ksztalt_dzialki(d);
  auto obrazek = [&](const picture_request& r) -> std::optional<QImage> {
    if (!ksztalt) return std::nullopt;
    const kit::gis::extent box = ksztalt->bounds();
    if (r.name == u"pic1") {
      if (!o.szkic) return std::nullopt;
      if (o.szkic2 == 1) return mapa ? mapa_do_ramki(*mapa, box, r.width_mm, r.height_mm, 0, 10) : std::nullopt;
      return zarys_do_ramki(*ksztalt, r.width_mm, r.height_mm);
    }
    if (r.name == u"dodi") {
      if (!mapa) return std::nullopt;
      // Scale 0 asks for the scale that fits the extent with 10 m around it; a fixed scale takes
      // no margin, and one of zero or below falls back to 500.
      return o.skala_auto ? mapa_do_ramki(*mapa, box, r.width_mm, r.height_mm, 0, 10)
                          : mapa_do_ramki(*mapa, box, r.width_mm, r.height_mm, o.skala_wyrysu > 0 ? o.skala_wyrysu : 500, 0);
    }
    if (r.name == u"pic2") return mapa ? mapa_do_ramki(*mapa, box, r.width_mm, r.height_mm, 1000, 0, 200) : std::nullopt;
    return std::nullopt;
  };
  // The names are the templates' own (compared exactly); other pictures keep their design.
  e.add_picture_hook("pic1", obrazek);
  e.add_picture_hook("pic2", obrazek);
  e.add_picture_hook("dodi", obrazek);
  // For the parts table this goes through its on_first hook, so the vertices start out filtered to
  // the first part.
  for (auto& z : zrodla) z->first();
  const bool ok = e.prepare(t, doc, append);
  // A part's filter may still be on after the run; left there, it would hide the other parts'
  // vertices from the caller.
  d.tp1.set_filtered(false);
  return ok;
}

}  // namespace dira
