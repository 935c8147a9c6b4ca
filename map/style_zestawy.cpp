/*
 * Fills the style folder with a set and dresses the layers of a map from it. wczytaj_stylizacje
 * settles the set's name, has pobierz_zestaw refill the folder when its contents do not match,
 * then loads a style for each layer and runs the fixed rules on it. The rules come after loading
 * because loading replaces a layer's whole parameter list. The file opc.dat in the folder carries
 * the state from one run to the next: the set's name and its source, from which a later run
 * decides whether to install again.
 */
#include "map/style_zestawy.h"

#include <algorithm>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/db/rest.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/io/zip.h"
#include "kit/json/doc.h"
#include "map/opcje_wpisy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace fs = std::filesystem;
namespace gis = kit::gis;

namespace {

constexpr const char* rozszerzenie = ".style.json";

// One matching file is enough. A missing or unreadable folder gives false, which makes
// wczytaj_stylizacje install a set.
bool ma_style(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().filename().string().ends_with(rozszerzenie)) return true;
  return false;
}

// Removes plain files of the top level only, opc.dat among them; subfolders stay.
void oczysc_folder(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) fs::remove(it->path(), ec);  // a file that cannot go stays
}

/// Where the folder's set came from: "serwer" (a package) or "program" (a shipped set).
void zapisz_nazwe(const fs::path& folder, const std::string& naz, const char* zrodlo) {
  // Called after the files are copied. As oczysc_folder removes opc.dat with the rest, an install
  // cut short normally leaves no matching name and the next run installs again.
  auto ini = kit::io::ini_file::load(folder / "opc.dat");
  ini.write("opc", "name", naz);
  ini.write("opc", "zrodlo", zrodlo);
  ini.save(folder / "opc.dat");
}

/// The folder holds a copy of a shipped set that the program now ships in another version
/// (its set.json differs). A folder of an earlier version without "zrodlo" was filled the same way.
bool wbudowany_zmieniony(const std::string& naz, const miejsca_stylow& m) {
  // A set from the server is never compared with the shipped one, even under the same name.
  if (kit::io::ini_file::load(m.folder / "opc.dat").read("opc", "zrodlo", "program") != "program") return false;
  const auto nowy = kit::io::read_file_bytes(m.zestawy / naz / "set.json");
  // A shipped set without a readable set.json cannot be compared and counts as unchanged. A
  // set.json missing only from the folder counts as changed.
  if (!nowy) return false;
  const auto w_folderze = kit::io::read_file_bytes(m.folder / "set.json");
  return !w_folderze || *w_folderze != *nowy;
}

bool zaladuj_plik(gis::layer& l, const fs::path& f) {
  auto text = kit::io::read_file_bytes(f);
  if (!text) return false;
  // Parsed into a list of its own, so an unreadable or malformed file leaves the layer's present
  // style untouched.
  gis::params_list p;
  if (!p.load(*text)) return false;
  l.params() = std::move(p);
  return true;
}

/// A project row: only a style someone chose (see wyglad_nowej_warstwy).
bool zaladuj_tekst(gis::layer& l, const std::string& text) {
  gis::params_list p;
  // False also for a readable row that only holds the look of a new layer; the caller then goes on
  // to the set's file.
  if (!p.load(text) || mapa_projektu::wyglad_nowej_warstwy(p)) return false;
  l.params() = std::move(p);
  return true;
}

/// The atlas' parcel outline colour of opcje.ini in the per-user folder (m.robocze).
QRgb kolor_obw(const miejsca_stylow& m) {
  const auto ini = kit::io::ini_file::load(m.robocze / "opcje.ini");
  return gis::color_from_bgr(ini.read_int("Atlas", "color_obw", 65535));
}

/// A label object keeps ten times its height in paper millimetres at 1:500 (a Size of 25 is
/// 2.5 mm, 1.25 m on the ground), times the user's label factor. The kit's FIELD: factor is in
/// ground millimetres: 50 per unit at 1:500, in proportion on an atlas sheet of another scale.
std::string rozmiar_etykiet(const kontekst& k, double skala) {
  // At 1:1000 with a label factor of 1 the result is 100 mm per unit: a Size of 25 becomes 2500 mm
  // on the ground, which is again 2.5 mm on the sheet.
  return "FIELD:rozmiar:" + liczba_txt(k.opcje_usera.wsp_etykiet * 50 * skala / 500, 2) + " mm";
}

}  // namespace

std::string nazwa_zestawu(std::string_view naz, const kodek_obj& schemat) {
  if (naz == "Dira") return std::string(schemat.cechy().zestaw_stylow);
  return std::string(naz);
}

std::string zestaw_w_folderze(const fs::path& folder) {
  return kit::io::ini_file::load(folder / "opc.dat").read("opc", "name");
}

// A set missing on the server and a package that fails have different outcomes. If the lookup by
// name finds nothing, id stays 0 and the shipped set is used. Once an id is known, a failed
// download or a bad package ends the call with blad_pobrania and the folder keeps its old files.
wynik_zestawu pobierz_zestaw(kit::db::rest_client* srv, const std::string& naz, int id_styl,
                             const miejsca_stylow& m) {
  std::error_code ec;
  fs::create_directories(m.folder, ec);
  int64_t id = id_styl;
  if (id == 0 && srv) {
    auto r = srv->get("dokumenty", {{"TYP", "stylzip"}, {"U", "1"}, {"G", naz}}, "Dokument");
    if (r.status == 200)
      if (auto doc = kit::json::doc::parse(r.body); doc && doc->root().type() == kit::json::kind::array &&
                                                     doc->root().size() > 0)
        if (auto v = doc->root().at(0).find("ID")) id = v->as_int().value_or(0);
  }
  if (id > 0 && srv) {
    auto r = srv->get("blob", {}, "Dokument", id);
    if (r.status != 200) return {.blad_pobrania = true};
    const fs::path zip = m.robocze / "styl.zip";
    fs::remove(zip, ec);
    // The package could not be stored locally: neither flag is set, so the caller reports no
    // download error.
    if (!kit::io::write_file_atomic(zip, std::string_view(r.body))) return {};
    // The package is checked (readable, no entry escaping the folder) before the folder is emptied.
    const fs::path proba = m.robocze / "styl.zip.d";
    // Leftovers of an earlier run must not mix with the files of this package.
    fs::remove_all(proba, ec);
    auto files = kit::io::zip_extract_all(zip, proba);
    if (!files) {
      fs::remove_all(proba, ec);
      return {.blad_pobrania = true};
    }
    oczysc_folder(m.folder);
    // Only the file name is kept, so an entry "a/b.style.json" lands as "b.style.json", and of two
    // entries with the same name the later one wins.
    for (const auto& f : *files) fs::copy_file(f, m.folder / f.filename(), fs::copy_options::overwrite_existing, ec);
    fs::remove_all(proba, ec);
    zapisz_nazwe(m.folder, naz, "serwer");
    return {.zainstalowany = true};
  }
  // No server set: the set the program ships.
  const fs::path wlasny = m.zestawy / naz;
  // An unknown set name returns before the cleaning, so the folder keeps the set it had.
  if (!fs::is_directory(wlasny, ec)) return {};
  oczysc_folder(m.folder);
  // Copies set.json along with the styles; wbudowany_zmieniony later compares that copy with the
  // shipped one.
  for (fs::directory_iterator it(wlasny, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec))
      fs::copy_file(it->path(), m.folder / it->path().filename(), fs::copy_options::overwrite_existing, ec);
  zapisz_nazwe(m.folder, naz, "program");
  return {.zainstalowany = true};
}

std::vector<std::string> wpisy_folderu_stylow(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (!n.empty() && n.front() != '.') out.push_back(std::move(n));
  }
  // directory_iterator promises no order, so the names are sorted for a stable list.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> wczytaj_stylizacje(const kontekst& k, mapa_projektu& mapa, std::string naz, int id_styl,
                                              bool read_from_serwer, QString layer, const miejsca_stylow& m) {
  // Tested while naz is still the short name: for "Dira" an id under 300 is dropped, and the set
  // is then looked up by the full name found on the next line.
  if (naz == "Dira" && id_styl < 300) id_styl = 0;
  naz = nazwa_zestawu(naz, kodek(k));
  // The layer asked for is compared with reduced names, so everything from "_ATLAS" on is cut:
  // "X_ATLAS2" becomes "X".
  if (int i = layer.indexOf(QLatin1String("_ATLAS")); i >= 0) layer = layer.left(i);
  std::error_code ec;
  fs::create_directories(m.folder, ec);
  if (!fs::is_directory(m.folder, ec)) return "Nie można utworzyć folderu " + m.folder.string();
  bool blad_pobrania = false;
  // Installs on request, when the folder has no styles, when it holds another set, or when the
  // shipped set has changed. The name is compared after nazwa_zestawu, the form that opc.dat
  // stores. A failed download is only remembered, and the layers are styled from what the folder
  // holds.
  if (read_from_serwer || !ma_style(m.folder) || zestaw_w_folderze(m.folder) != naz || wbudowany_zmieniony(naz, m))
    blad_pobrania = pobierz_zestaw(k.db_srv, naz, id_styl, m).blad_pobrania;

  auto* db = mapa.db_map;
  const auto& opcje = opcje_albo_brak(k.opcje);
  const std::string user = std::to_string(k.akt_user_id);
  for (gis::layer* l : mapa.scena().layers()) {
    const QString pelna = l->name;
    const QString red = nazwa_zredukowana(pelna);
    if (red == QLatin1String("edtlayer")) continue;
    if (!layer.isEmpty() && red != layer) continue;
    const std::string r8 = red.toStdString();
    // wlasny says that a project row or the set's own file gave the style; z_projektu is true for
    // the row alone. The defaults for DXF and note layers leave wlasny false.
    bool wlasny = false, z_projektu = false;
    if (!read_from_serwer && db) {
      if (auto row = db->retrieve("Opcje", "nazwa=?", {"styl_ttk_" + r8}, "id,opcstr")) {
        if (zaladuj_tekst(*l, var_txt((*row)["OpcStr"]))) {
          wlasny = z_projektu = true;
          if (red.contains(QLatin1String("Obwodka_dzialki"))) {
            const QRgb c = kolor_obw(m);
            // A project style keeps its widths and patterns, but the outline colour comes from the
            // user's settings in every section. The later parcel outline rule is skipped here,
            // because wlasny is already true.
            for (size_t i = 0; i < l->params().count(); ++i) {
              l->params().at(i).line.color.set_color(c);
              l->params().at(i).area.outline_color.set_color(c);
            }
          }
        }
      }
    }
    mapa.styl_wybrany(pelna, z_projektu);
    if (!wlasny) {
      if (pelna.toLower().endsWith(QLatin1String(".dxf")))
        zaladuj_plik(*l, m.dokumenty / "dxf_def.style.json");
      else if (pelna == QLatin1String("Notatki1") || pelna == QLatin1String("Notatki2") ||
               pelna == QLatin1String("Notatki3"))
        zaladuj_plik(*l, m.dokumenty / "notatki1_def.style.json");
      else
        wlasny = zaladuj_plik(*l, m.folder / (r8 + rozszerzenie));
    }

    // Fixed rules.
    auto& P = l->params();
    auto kazda = [&](auto&& f) {
      for (size_t i = 0; i < P.count(); ++i) f(P.at(i));
    };
    if (red == QLatin1String("EGB_ObrebEwidencyjny")) {
      // The option only adds the leading MOVE; the repeated pattern is the same in both texts.
      const std::string s = opcje.czytaj(opc::dodi_obr_pob, user)
                                ? "CODE:&MOVE(0 30T)FOR(100%)LINE(170T)MOVE(114T,0)END()"
                                : "CODE:&FOR(100%)LINE(170T)MOVE(114T,0)END()";
      // Set for lines and area outlines alike, so the boundary looks the same whichever of the two
      // the layer draws.
      kazda([&](gis::section& s0) {
        s0.line.style.set_text(s);
        s0.area.outline_style.set_text(s);
      });
    }
    if (red == QLatin1String("EGB_JednostkaEwidencyjna")) {
      // Black strokes of 170T and 20T alternate with white ones of 57T. As above, the option adds
      // only a leading MOVE.
      const std::string wzor =
          "FOR(100%)COLOR(0,0,0)LINE(170T)COLOR(255,255,255)LINE(57T)COLOR(0,0,0)LINE(20T)COLOR(255,255,255)LINE(57T)"
          "END()";
      const std::string s = opcje.czytaj(opc::dodi_jew_pob, user)
                                ? "CODE:&MOVE(0 60T)" + wzor
                                : "CODE:&" + wzor;
      kazda([&](gis::section& s0) {
        s0.line.style.set_text(s);
        s0.area.outline_style.set_text(s);
      });
    }
    // Comes after the two boundary patterns and therefore overrides them on a layer that matches
    // both.
    if (pelna.contains(QLatin1String("_Z_ATLAS")))
      kazda([](gis::section& s0) {
        s0.line.style.set_text("STOCK:CLEAR");
        s0.area.outline_style.set_text("STOCK:CLEAR");
      });
    if (red == QLatin1String("Odnosnik")) P.current().line.width.set_text("SIZE:6 twips");
    // The labels of one object (a building's number and its function) do not cover each other.
    if (red == QLatin1String("Etykieta")) kazda([](gis::section& s0) { s0.labels.group = "ref"; });
    // Built-in look for a parcel outline that neither the project nor the set styles: a half
    // transparent layer, no fill, and the user's colour on lines and outlines.
    if (!wlasny && red.contains(QLatin1String("Obwodka_dzialki"))) {
      const QRgb c = kolor_obw(m);
      l->opacity = 60;
      auto& s0 = P.current();
      s0.line.width.set_text("SIZE:50 twips");
      s0.area.outline_width.set_text("SIZE:50 twips");
      s0.line.color.set_color(c);
      s0.area.outline_color.set_color(c);
      s0.area.pattern.set_text("STOCK:CLEAR");
      l->z_order = 9998;
    }
    if (!wlasny && red.contains(QLatin1String("Wypelnienie_dzialki"))) {
      l->opacity = 30;
      auto& s0 = P.current();
      s0.line.width.set_text("SIZE:0 twips");
      s0.area.outline_width.set_text("SIZE:0 twips");
      s0.area.pattern.set_text("STOCK:SOLID");
      // The colour itself is opaque red; the layer's opacity of 30 lets the map show through.
      s0.area.color.set_text("ARGB:FFFF0000");
      l->z_order = 9999;
    }
    // With no atlas sheet chosen (dodi_map below 1) sizes are worked out for 1:500.
    const double skala = mapa.dodi_map < 1 ? 500 : skala_obj(db, mapa.dodi_map);
    // Replaces the font size from any loaded style, as label heights come from each object's own
    // field.
    if (red == QLatin1String("Etykieta")) P.current().labels.font_size.set_text(rozmiar_etykiet(k, skala));
    // The rule follows the marker, not the layer name: a vector layer whose current section uses
    // this cross gets the label size too. The marker keeps 1 mm on paper: 50 cm at 1:500, 100 cm
    // at 1:1000.
    if (l->is_vector() && P.current().marker.style.stock() == "DIAGCROSS") {
      P.current().labels.font_size.set_text(rozmiar_etykiet(k, skala));
      const std::string size = mapa.dodi_map < 1
                                   ? std::string("SIZE:50 cm")
                                   : "SIZE:" + liczba_txt(skala / 500 * 50, 0) + " cm";
      P.current().marker.size.set_text(size);
    }
    if (red == QLatin1String("Punkty")) {
      P.at(0).marker.color.set_text("FIELD:kolor");
      // The option counts in steps of ten twips, so 5 gives 50 twips.
      P.at(0).marker.size.set_text("SIZE:" + std::to_string(10 * opcje.czytaj(opc::punkty_size)) +
                                   " twips");
    }
    // These layers get fixed labels from the field "etykieta", whatever the loaded style says:
    // opaque white text without outline.
    if (red.startsWith(QLatin1String("ATLAS_"))) {
      auto& lb = P.at(0).labels;
      lb.field = "etykieta";
      lb.allocator = false;
      lb.font_size.set_text("SIZE:250 twips");
      lb.outline_style.set_text("STOCK:CLEAR");
      lb.color.set_text("ARGB:FFFFFFFF");
      lb.pattern.set_text("STOCK:TRANSPARENT");
    }
  }
  // Reported only now, after every layer has been handled.
  if (blad_pobrania) return msg_blad_stylu(naz);
  return std::nullopt;
}

}  // namespace dira
