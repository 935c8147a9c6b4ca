/*
 * Packs the styles of a map's vector layers into a ZIP and keeps such archives on the server as
 * documents. Saving runs in a fixed order: style files into the folder, the folder into the
 * archive, a new record on the server, then the archive as the blob of that record, whose id is
 * known only once the record is stored. The result names the step that stopped it.
 */
#include "map/styl_menedzer.h"

#include <system_error>

#include "kit/db/rest.h"
#include "kit/io/zip.h"
#include "kit/io/files.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace fs = std::filesystem;
namespace gis = kit::gis;

// Control characters below 32 are replaced as well. The name "a/b:c" gives "a_b_c.zip".
std::string nazwa_pliku_stylizacji(const QString& nazwa) {
  QString n = nazwa;
  for (QChar& c : n)
    if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('_');
  return (n + QStringLiteral(".zip")).toStdString();
}

std::string rekord_stylizacji(const QString& nazwa, bool admin, int main_user_id) {
  auto d = kit::json::doc::object();
  auto r = d.root();
  r.set_int("User", admin ? 1 : main_user_id);
  r.set_text("Typ", "stylzip");
  r.set_text("Data_mod", znacznik_czasu());
  r.set_text("Grupa", nazwa.toStdString());
  r.set_int("minVer", 1);
  r.set_bool("Visible", true);
  r.set_text("NazwaPliku", nazwa_pliku_stylizacji(nazwa));
  return d.write();
}

bool spakuj_stylizacje(gis::map& m, const fs::path& folder, const fs::path& zip) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (auto* l : m.layers()) {
    if (!l->is_vector() || l->name == QLatin1String("KR_ObiektKarto") || l->name.isEmpty()) continue;
    // A layer name is no path: separators in it become "_".
    QString plik = l->name;
    plik.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // These two names stand for directories, so such a layer is left out of the set.
    if (plik == QLatin1String(".") || plik == QLatin1String("..")) continue;
    if (!kit::io::write_file_atomic(folder / (plik.toStdString() + ".style.json"), l->params().save())) return false;
  }
  std::vector<kit::io::zip_input> wej;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    // The suffix ".style.json" is 11 characters long, so a file with nothing before it is passed
    // over. Entries carry the bare file name, without the folder's path.
    if (e.is_regular_file() && n.size() > 11 && n.ends_with(".style.json")) wej.push_back({n, {}, e.path()});
  }
  // Removed before packing, so that when no style file is found no archive of an earlier run is
  // left under this name.
  fs::remove(zip, ec);
  return !wej.empty() && kit::io::zip_write(zip, wej, 6);
}

wynik_zapisu_stylu zapisz_stylizacje(kit::db::rest_client* srv, gis::map& m, const QString& nazwa, bool admin,
                                     int main_user_id, const fs::path& folder, const fs::path& robocze) {
  const fs::path zip = robocze / "styl.zip";
  // Packing comes before the check for a client, so the style files in the folder are refreshed
  // even when brak_serwera is returned.
  if (!spakuj_stylizacje(m, folder, zip)) return wynik_zapisu_stylu::blad_pakowania;
  if (!srv) return wynik_zapisu_stylu::brak_serwera;
  const auto id = srv_rek_dodaj(srv, "dokument1", rekord_stylizacji(nazwa, admin, main_user_id), 0);
  if (!id || *id <= 0) return wynik_zapisu_stylu::blad_rekordu;
  const auto dane = kit::io::read_file_bytes(zip);
  if (!dane) return wynik_zapisu_stylu::blad_wysylki;
  const auto r = srv->put("blob", *dane, "Dokument", *id);
  return r.status >= 200 && r.status < 300 ? wynik_zapisu_stylu::zapisany : wynik_zapisu_stylu::blad_wysylki;
}

void usun_stylizacje(kit::db::rest_client* srv, int64_t id) {
  // Ids start at 1, so an id of 0 or less names no stored set and nothing is sent.
  if (!srv || id <= 0) return;
  srv->del("blob", "Dokument", id);
  srv->del("dokument1", "Dokument", id);
}

}  // namespace dira
