/*
 * Prepares the printed coordinate list of a division. The heading is looked up from the parcel
 * identifier and the project options, then goes with the points and a loaded template to the
 * preparing step, which fills an in-memory table and runs the report engine over it.
 */
#include "topology/podzial_wykaz.h"

#include "common/kontekst.h"
#include "common/konwersje.h"
#include "common/magazyn_opcji.h"
#include "kit/memtable/table.h"
#include "kit/report/dataset.h"
#include "model/opcje_wpisy.h"
#include "model/teryt.h"

namespace dira {

naglowek_wykazu naglowek_wykazu_wsp(const kontekst& k, std::string_view id_dz) {
  naglowek_wykazu n;
  if (!id_dz.empty()) {
    n.jew = jew_nazwa(id_dz, k.Database);
    // Used when the project has no name for the unit: the first 8 characters of the identifier are
    // the unit's code, so "146501_1.0001.12" is looked up as "146501_1".
    if (n.jew.empty()) n.jew = teryt_nazwa(id_dz.substr(0, 8));
    n.obreb = obr_nazwa(id_dz, k.Database);
  }
  n.id_pracy = opcje_albo_brak(k.opcje).czytaj(opc::id_pracy);
  return n;
}

std::filesystem::path szablon_wykazu_wsp(const std::filesystem::path& dir_dane) {
  return dir_dane / "raporty" / "wykaz_wspolrzednych.rpt.xml";
}

bool przygotuj_wykaz_wsp(const std::vector<nowy_punkt>& punkty, const naglowek_wykazu& n,
                         const kit::report::report_template& t, kit::report::prepared_document& doc) {
  using kit::mem::ftype;
  kit::mem::table tp;
  tp.define({{"id", ftype::autoinc, 0},
             {"nr", ftype::text, 50},
             {"x", ftype::text, 20},
             {"y", ftype::text, 20},
             {"uwagi", ftype::memo, 0}});
  tp.create();
  for (const auto& p : punkty) {
    tp.append();
    tp.set("nr", p.nr);
    tp.set("x", liczba_txt(p.x, 2));
    tp.set("y", liczba_txt(p.y, 2));
    tp.set("uwagi", p.uwagi);
    tp.post();
  }
  kit::report::engine e;
  auto zrodlo = kit::report::table_dataset(tp);
  // The engine gets a bare pointer, so zrodlo and the table tp behind it must outlive the prepare
  // call.
  e.set_dataset("frx_podzial", zrodlo.get());
  // Names not answered here give nullopt, not an empty text.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    if (v == u"jew" || v == u"akt_jew") return QString::fromStdString(n.jew);
    if (v == u"obreb") return QString::fromStdString(n.obreb);
    if (v == u"id_pracy") return QString::fromStdString(n.id_pracy);
    return std::nullopt;
  });
  zrodlo->first();
  return e.prepare(t, doc, false);
}

}  // namespace dira
