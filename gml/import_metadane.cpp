#include "gml/import_metadane.h"

#include <cmath>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace dira {

namespace {

std::string opcja(kit::json::node& opc, std::string_view nazwa) { return kit::json::text_of(opc.find(nazwa)); }

void dopisz_bez_powtorzen(kit::json::node& opc, std::string_view nazwa, const std::string& wartosc) {
  std::string e = opcja(opc, nazwa);
  if (wartosc.empty() || e.find(wartosc) != std::string::npos) return;
  if (!e.empty()) e += ", ";
  opc.set_text(nazwa, e + wartosc);
}

void jednostki(kit::db::store& db, kit::json::node& opc) {
  auto dz = db.execute_list(
      "select id, jsonget(attr,'" + nazwa_rej(czlon_rej::id_dzialki, true) +
          "') idd from obj where (typ='EGB_DzialkaEwidencyjna') order by id desc "
      "limit 1");
  if (!dz || dz->rows.empty()) return;
  const std::string r = kit::to_text(dz->rows[0][1]).substr(0, 13);
  std::string teryt = opcja(opc, "teryt");
  if (teryt.find(r) == std::string::npos) opc.set_text("teryt", teryt.empty() ? r : teryt + ", " + r);
  const std::pair<const char*, size_t> poziomy[] = {{"woj", 2}, {"pow", 4}, {"gmi", 6}};
  for (const auto& [nazwa, n] : poziomy)
    dopisz_bez_powtorzen(opc, nazwa, teryt_nazwa(r.substr(0, n)));
  auto obr = db.execute_list(
      "select id, jsonget(attr,'nazwaWlasna') idd from obj where (typ='EGB_ObrebEwidencyjny') order by idd");
  std::string nazwy;
  if (obr)
    for (size_t i = 0; i < obr->rows.size(); ++i) nazwy += (i ? ", " : "") + kit::to_text(obr->rows[i][1]);
  opc.set_text("obr", nazwy);
}

}  // namespace

std::string iso_opcji(kit::date_time d) {
  if (kit::json::no_date(d)) return {};
  const bool bez_czasu = std::abs(d.days - std::floor(d.days)) < 1e-9;
  return kit::json::format_iso8601(d, bez_czasu ? kit::json::iso_form::date : kit::json::iso_form::extended_seconds);
}

wynik_metadanych zapisz_metadane(kit::db::store& db, const metadane_importu& m) {
  wynik_metadanych w;
  auto wiersz = db.retrieve("Opcje", "Nazwa=?", {std::string("opc")}, "ID,Opc");
  int64_t id = wiersz ? wiersz->id : 0;
  std::optional<kit::json::doc> d;
  if (wiersz) d = kit::json::doc::parse(kit::to_text((*wiersz)["Opc"]));
  if (!d) d = kit::json::doc::object();
  auto opc = d->root();

  opc.set_int("fix_shape", 0);
  opc.set_int("ver", 8);
  if (!m.epsg.empty()) opc.set_text("EPSG", m.epsg);
  std::string lista = opcja(opc, "plik_gml");
  if (!lista.empty()) {
    lista += "; ";
  } else {
    w.wsp_etykiet = txt_float(m.wsp_etykiet);
    opc.set_text("wsp_etykiet", m.wsp_etykiet);
  }
  const std::string teraz = iso_opcji(m.teraz);
  if (m.roznicowy) {
    opc.set_text("plik_gml", m.plik);
    opc.set_text("data_imp", teraz);
  } else {
    opc.set_text("plik_gml", lista + m.plik);
    std::string daty = opcja(opc, "data_imp");
    opc.set_text("data_imp", (daty.empty() ? daty : daty + "; ") + teraz);
  }
  std::string z = opcja(opc, "zakres_id");
  if (!z.empty() && z.back() != '|') z += '|';
  z += teraz + ";" + m.plik + ";" + iso_opcji(m.data_utworzenia) + ";" + std::to_string(m.id_first) + ";" +
       std::to_string(m.id_last);
  opc.set_text("zakres_id", z);
  opc.set_int("gml2021", m.gml2021 ? 1 : 0);
  jednostki(db, opc);

  const std::string json = d->write();
  if (id == 0) {
    auto r = db.new_record("Opcje");
    r["Nazwa"] = std::string("opc");
    r["Opc"] = json;
    w.ok = db.add("Opcje", r) != 0;
  } else {
    w.ok = db.update_field("Opcje", id, "Opc", json);
  }
  return w;
}

}  // namespace dira
