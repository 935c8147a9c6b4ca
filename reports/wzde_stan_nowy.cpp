/*
 * Turns the surveyor's text file into rows of trap3, one per land use of a new parcel.
 * definiuj_trap3_wzde has to lay the table out first, since the reader only appends;
 * czytaj_plik_stanu_nowego then loads and decodes the file and hands the text to czytaj_stan_nowy.
 * The parser goes line by line and carries just the last old parcel's identifier from one line to
 * the next. The sort key it writes gives the order in which the land-use step later pairs new uses
 * with old ones.
 */
#include "reports/wzde_stan_nowy.h"

#include <fstream>
#include <iterator>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "model/rejestr.h"

namespace dira {

namespace {

using kit::mem::field_def;
using kit::mem::ftype;

field_def txt(const char* n, int size) { return {n, ftype::text, size}; }
field_def num(const char* n) { return {n, ftype::int32, 0}; }

// Strips spaces only, not tabs, and returns a view into the caller's text, which must outlive it.
std::string_view obetnij_blanki(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

const std::vector<std::string>& opis_pliku_stanu_nowego() {
  static const std::vector<std::string> linie = {
      "Format pliku z danymi dla nowego stanu - wersja I:",
      "[Id. działki dotychczasowej]",
      "nr_działki_nowej=pow. ew. nowej działki;OFU_1;OZU_1;OZK_1;Pow.ew.uż_1;OFU_n;OZU_n;OZK_n;Pow.ew.uż_n;dok(opcjonalnie)",
      "",
      "Przykład:",
      "[123456_5.0001.129]",
      "129/1=5000;R;R;IIIa;3000;R;R;I;2000",
      "129/2=6000;R;R;IIIa;6500;R;R;V;1500",
      "[123456_5.0001.130]",
      "130/1=5000;S;R;IIIa;3000;R;R;I;2000",
      "130/2=6000;Br;R;IIIa;6500;R;R;V;1500",
      "",
      "Format pliku z danymi dla nowego stanu - wersja II:",
      "[Id. działki dotychczasowej]",
      "nr_działki_nowej,pow. ew. nowej działki,OFU,OZU,OZK,Pow.ew.uż,dok(opcjonalnie)",
      "",
      "Przykład:",
      "[123456_5.0001.129]",
      "129/1,5000,R,R,IIIa,3000",
      "129/1,5000,R,R,I,2000",
      "129/2,6000,R,R,IIIa,6500",
      "129/2,6000,R,R,V,1500",
      "[123456_5.0001.130]",
      "130/1,5000,S,R,IIIa,3000",
      "130/1,5000,R,R,I,2000",
      "130/2,6000,Br,R,IIIa,6500",
      "130/2,6000,R,R,V,1500",
      "",
      "Opcjonalna wartość \"dok\" na końcu linii oznacza dokładność wyznaczenia powierzchni. Może przyjmować wartości:",
      "a (ary) lub m (metry). Brak wartości oznacza dokładność do m2.",
  };
  return linie;
}

// Discards whatever layout, filter and index the table came with, so it can be called again before
// another run; rows from before do not survive. Areas are text columns, which keeps them as the
// file spells them.
void definiuj_trap3_wzde(kit::mem::table& t) {
  t.set_filtered(false);
  t.set_filter("");
  t.close();
  t.set_index_name("");
  t.set_index_fields("");
  t.clear_definitions();
  t.define({{"id", ftype::autoinc, 0}, {"id_obj", ftype::int64, 0}, txt("idd", 50), txt("idd2", 50),
            txt("ofu_proj", 10), {"nowa", ftype::memo, 0}, txt("ofu2", 10), txt("ozu2", 10), txt("ozk2", 10),
            txt("kl_pew2", 20), txt("pew2", 20), txt("nr_dz", 30), num("bylo"), num("dok"), num("jest_dot"),
            txt("sort", 100), txt("kw", 60)},
           {{"idd", "idd"}, {"nr_dz", "nr_dz"}, {"sort", "sort"}});
  t.create();
  t.set_index_name("sort");
}

int czytaj_stan_nowy(std::string_view tekst, kit::mem::table& trap3, bool ar_map) {
  int wierszy = 0;
  std::string idd;  // the old parcel of the last header
  size_t od = 0;
  // The `<=` lets a last line without a line break through; after a final break it yields one
  // empty piece, which is skipped.
  while (od <= tekst.size()) {
    size_t do_ = tekst.find('\n', od);
    if (do_ == std::string_view::npos) do_ = tekst.size();
    std::string_view surowa = tekst.substr(od, do_ - od);
    od = do_ + 1;
    if (!surowa.empty() && surowa.back() == '\r') surowa.remove_suffix(1);
    std::string linia(obetnij_blanki(surowa));
    if (linia.empty()) continue;
    int dok = 4;
    // The marker has to go before the fields are cut, or the "a" would be taken for another land
    // use. It holds for every row of its line: "129/1,5000,R,R,I,2000,a" ends in 2000 with dok 2.
    if (linia.size() >= 2 && (linia.ends_with(",a") || linia.ends_with(";a"))) {
      linia.resize(linia.size() - 2);
      dok = 2;
    } else if (linia.size() >= 2 && (linia.ends_with(",m") || linia.ends_with(";m"))) {
      // Square metres said outright: without this the "m" would start a land use of its own.
      linia.resize(linia.size() - 2);
    }
    if (linia.front() == '[') {
      idd = przed_znakiem(std::string_view(linia).substr(1), ']');
      continue;
    }
    // Decided for each line by the presence of "=", so one file may mix both versions.
    const bool format1 = linia.find('=') != std::string::npos;
    const char sep = format1 ? ';' : ',';
    std::string nr = wytnij_token(linia, format1 ? '=' : ',');
    std::string idd2;
    // A dot marks a full identifier, from which the number is taken; a bare number such as 129/1
    // gets the prefix of the last header's parcel instead.
    if (nr.find('.') != std::string::npos) {
      idd2 = nr;
      nr = id_dz_czesc(idd2, czesc_id::numer, ar_map);
    } else {
      idd2 = id_dz_czesc(idd, czesc_id::prefiks, ar_map) + nr;
    }
    const std::string pew2 = wytnij_token(linia, sep);
    // Each turn takes four fields off the front. "129/1=5000;R;R;IIIa;3000;R;R;I;2000" gives two
    // rows, both with pew2 5000, with kl_pew2 3000 and 2000. A line with nothing after the
    // parcel's area adds no row.
    while (!linia.empty()) {
      const std::string ofu = wytnij_token(linia, sep);
      const std::string ozu = wytnij_token(linia, sep);
      const std::string ozk = wytnij_token(linia, sep);
      const std::string kl_pew = wytnij_token(linia, sep);
      trap3.append();
      // Zero stands for no map object; the land-use step passes over such rows when it copies the
      // planned land use.
      trap3.set("id_obj", kit::value(int64_t{0}));
      trap3.set("idd", kit::value(idd));
      trap3.set("idd2", kit::value(idd2));
      trap3.set("nr_dz", kit::value(nr));
      trap3.set("pew2", kit::value(pew2));
      trap3.set("ofu2", kit::value(ofu));
      trap3.set("ozu2", kit::value(ozu));
      trap3.set("ozk2", kit::value(ozk));
      trap3.set("kl_pew2", kit::value(kl_pew));
      trap3.set("dok", kit::value(int64_t{dok}));
      // Not yet placed in a list; the land-use step sets 1 once the row stands on a line of trap2.
      trap3.set("bylo", kit::value(int64_t{0}));
      trap3.set("jest_dot", kit::value(int64_t{0}));
      // The parcel number leads the key, so a parcel's rows stay together even if its lines are
      // scattered in the file. The land-use step depends on this: it takes the first row's number
      // as the first new parcel and prints a parcel's number and area again whenever the number
      // changes.
      trap3.set("sort", kit::value(klucz_sort_dz(nr) + ofu + ozu + ozk));
      trap3.post();
      ++wierszy;
    }
  }
  return wierszy;
}

std::expected<int, std::string> czytaj_plik_stanu_nowego(const std::filesystem::path& plik, kit::mem::table& trap3,
                                                         bool ar_map) {
  // Binary mode keeps the bytes as they are for the detection of the encoding; the carriage
  // returns left in are dropped by the parser. An empty file is no error and gives 0 rows.
  std::ifstream in(plik, std::ios::binary);
  if (!in) return std::unexpected("Brak pliku z danymi dla nowego stanu: " + plik.string());
  const std::string bajty{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return czytaj_stan_nowy(kit::io::to_utf8(bajty, kit::io::codepage::detect), trap3, ar_map);
}

// Used by the land-use step for a parcel with no new state; on "" it leaves the lines' ofu_proj
// untouched.
std::string get_ofu_proj(const kontekst& k, int64_t id) { return attr_po_id(k.Database, id, "OFU_PROJ"); }

}  // namespace dira
