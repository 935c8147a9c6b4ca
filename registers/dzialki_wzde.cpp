/*
 * Turns parcel rows into text lines and writes them to a file. linie_wzde reads each parcel, then
 * its land-use classes, and passes every area through m2_wzde, so parcel and class areas are
 * rounded by the same rule. Its result holds exactly two lines per parcel, which eksport_wzde
 * relies on when it counts parcels.
 */
#include "registers/dzialki_wzde.h"

#include <algorithm>
#include <cmath>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/text.h"
#include "kit/memtable/table.h"
#include "model/nazwy_gml2021.h"
#include "model/rekordy.h"
#include "model/uzytki.h"
#include "registers/dzialki_lista.h"

namespace dira {

long long m2_wzde(std::string_view wartosc, std::string_view jednostka, std::string_view dokladnosc) {
  double ha = txt_float(wartosc);
  if (jednostka == "a") ha /= 100;
  else if (jednostka == "m2") ha /= 10000;
  // For example, 123.4 a with precision "2" is 1.234 ha, rounded to 1.23 ha, which gives 12300 m2.
  const double skala = dokladnosc == "2" ? 100.0 : 10000.0;
  // Rounded in the register's precision first: 0.12345 ha with precision "1" is 1235 m2.
  const double zaokraglone = std::round(ha * skala) / skala;
  // The product can land just below a whole number, so it is rounded; a plain cast could lose a
  // square metre.
  return std::llround(zaokraglone * 10000.0);
}

std::vector<std::string> linie_wzde(const kontekst& k, const std::vector<int64_t>& ids) {
  if (!k.Database) return {};
  auto& db = *k.Database;
  std::vector<int64_t> kolejne = ids;
  std::sort(kolejne.begin(), kolejne.end());
  // unique removes only neighbouring duplicates, so the sort must come first; an id given twice
  // then yields one parcel.
  kolejne.erase(std::unique(kolejne.begin(), kolejne.end()), kolejne.end());
  const kodek_obj& kod = kodek(k);
  std::vector<std::string> out;
  kit::mem::table klasy;
  for (const int64_t id : kolejne) {
    const auto r = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(klasa_dzialki)}, "id,attr");
    if (!r) continue;
    const auto attr = kit::json::doc::parse(var_txt((*r)["Attr"]));
    const kit::json::doc* a = attr ? &*attr : nullptr;
    const std::string idd = kod.txt(a, czlon_rej::id_dzialki);
    const std::string dokladnosc = kod.txt(a, czlon_rej::dokladnosc_pola);
    std::string linia = id_dz_czesc(idd, czesc_id::numer, k.ar_map) + "=" +
                        std::to_string(m2_wzde(kod.txt(a, czlon_rej::pole_ewidencyjne),
                                               kod.txt(a, czlon_rej::pole_ewidencyjne_uom), dokladnosc)) +
                        ";";
    dz_klu(k, static_cast<int>(id), klasy);
    for (bool ok = klasy.first(); ok && !klasy.eof(); ok = klasy.next()) {
      std::string dzp = klasy.as_text("DZP");
      // A class without its own precision code is rounded to four decimals of a hectare, whatever
      // the precision of its parcel.
      if (dzp.empty()) dzp = "1";
      linia += klasy.as_text("OFU") + ";" + klasy.as_text("OZU") + ";" + klasy.as_text("OZK") + ";" +
               std::to_string(m2_wzde(klasy.as_text("PEW_STR"), klasy.as_text("UOM"), dzp)) + ";";
    }
    // The line ends with ';' here, with or without classes. Precision "2" turns that into ";a";
    // otherwise the spare separator is removed, so "12=5000;" becomes "12=5000".
    if (dokladnosc == "2") linia += "a";
    else linia.pop_back();
    out.push_back("[" + idd + "]");
    out.push_back(std::move(linia));
  }
  return out;
}

wynik_wzde eksport_wzde(const kontekst& k, const std::vector<int64_t>& ids, const std::filesystem::path& plik) {
  wynik_wzde w;
  const auto linie = linie_wzde(k, ids);
  if (linie.empty()) return w;
  w.dzialek = static_cast<int>(linie.size() / 2);
  std::string tekst;
  for (const auto& l : linie) tekst += l + "\n";
  // The check runs on the Unicode text, because after encoding a replaced character looks like a
  // real "?".
  w.utracone = kit::io::unencodable(tekst, kit::io::codepage::cp1250);
  kit::io::text_writer pisarz(plik, kit::io::codepage::cp1250, "\r\n");
  for (const auto& l : linie) pisarz.line(l);
  // Success is known only from close, so the result must be taken from it and not from the line
  // calls.
  w.zapisano = pisarz.close();
  return w;
}

}  // namespace dira
