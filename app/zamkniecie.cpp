#include "app/zamkniecie.h"

#include <cmath>

#include "app/opcje_wpisy.h"
#include "common/json_attr.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "model/rekordy.h"

namespace dira {

int do_96dpi(int piksele, double dpi) {
  if (dpi <= 0) return piksele;
  return static_cast<int>(std::lround(piksele * 96.0 / dpi));
}

int z_96dpi(int piksele_96, double dpi) {
  if (dpi <= 0) return piksele_96;
  return static_cast<int>(std::lround(piksele_96 * dpi / 96.0));
}

std::optional<int> szerokosc_legendy_do_zapisu(bool widoczna, int szerokosc, int szerokosc_ramki, double dpi) {
  if (!widoczna || szerokosc >= szerokosc_ramki / 3 * 2) return std::nullopt;
  return do_96dpi(szerokosc, dpi);
}

bool zapisz_wyglad(const std::filesystem::path& dir_user, const wyglad_zamkniecia& w) {
  const auto plik = dir_user / "opcje.ini";
  auto ini = kit::io::ini_file::load(plik);
  ini.write("Wyglad", "tiledpaint", w.tiledpaint ? "1" : "0");
  ini.write("Wyglad", "legenda", w.legenda ? "1" : "0");
  if (w.legenda_w) ini.write("Wyglad", "legenda_w", std::to_string(*w.legenda_w));
  if (w.dok_podglad_w) ini.write("Wyglad", "dok_podglad_w", std::to_string(*w.dok_podglad_w));
  if (w.pnlwww_down) ini.write("Wyglad", "pnlwww_down", std::to_string(*w.pnlwww_down));
  ini.write("Wyglad", "legenda_fs", std::to_string(w.legenda_fs));
  ini.write(sekcja_opcji_ini, opc::last_db_name.nazwa, w.last_db_name);
  ini.write(sekcja_opcji_ini, opc::warstwy_do_etykiet.nazwa, w.warstwy_do_etykiet);
  return ini.save(plik);
}

std::string biezaca_dzialka(const historia_obiektow& historia, kit::db::store& db) {
  // The parcel list follows every parcel shown and stays put for other objects, so the
  // current parcel is the last parcel up to the history's position.
  for (int i = historia.pozycja(); i >= 1; --i) {
    const auto row = db.retrieve("Obj", "(id=?) and (typ=?)",
                                 {kit::value(int64_t{historia.wpis(i)}), kit::value(std::string("EGB_DzialkaEwidencyjna"))},
                                 "id,attr");
    if (!row) continue;
    const auto* attr = std::get_if<std::string>(&(*row)["Attr"]);
    if (!attr) return {};
    auto doc = kit::json::doc::parse(*attr);
    return doc ? json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), &*doc) : std::string();
  }
  return {};
}

}  // namespace dira
