/*
 * Maps four switches to and from one INI section and turns them into the download's kind list.
 */
#include "map/opcje_emuia.h"

#include "kit/io/ini.h"

namespace dira {

namespace {
constexpr const char* sekcja = "EMUiA";
}

opcje_emuia czytaj_opcje_emuia(const std::filesystem::path& opcje_ini) {
  const auto ini = kit::io::ini_file::load(opcje_ini);
  // A default-constructed struct supplies the fallbacks, so the defaults stay in one place.
  const opcje_emuia d;
  return {ini.read_bool(sekcja, "nra", d.nra), ini.read_bool(sekcja, "ulc", d.ulc), ini.read_bool(sekcja, "plc", d.plc),
          ini.read_bool(sekcja, "nra_all", d.nra_all)};
}

bool zapisz_opcje_emuia(const std::filesystem::path& opcje_ini, const opcje_emuia& o) {
  // Loaded first, so the keys are set within the file's existing contents.
  auto ini = kit::io::ini_file::load(opcje_ini);
  const auto b = [](bool v) { return v ? "1" : "0"; };
  ini.write(sekcja, "nra", b(o.nra));
  ini.write(sekcja, "ulc", b(o.ulc));
  ini.write(sekcja, "plc", b(o.plc));
  ini.write(sekcja, "nra_all", b(o.nra_all));
  return ini.save(opcje_ini);
}

std::string rodzaje_emuia(const opcje_emuia& o) {
  std::string r;
  if (o.nra) r += "nra|";
  if (o.ulc) r += "ulc|";
  if (o.plc) r += "plc|";
  // The switch works inversely: the defaults give "nra|ulc|plc|bud|".
  if (!o.nra_all) r += "bud|";
  return r;
}

}  // namespace dira
