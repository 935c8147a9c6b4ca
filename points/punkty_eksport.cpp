/*
 * Turns the project's survey points into delimited text and saves it. tekst_eksportu_pkt builds
 * the whole text in memory as UTF-8: the line of names if asked for, then a lookup of local ids
 * taken from the boundary points, then a line per survey point. eksportuj_punkty picks the
 * encoding from the characters found in that text and hands the encoded bytes to the file writer.
 * The choice needs the complete text, so encoding comes last.
 */
#include "points/punkty_eksport.h"

#include <cstdio>
#include <map>
#include <set>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/io/csv.h"
#include "kit/io/files.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

// A missing value gives empty text, so the column stays blank instead of showing 0. Rounding is
// done before printf, which then pads the decimals: 5.5 with two places gives "5.50".
std::string wsp_txt(std::optional<double> v, int miejsca) {
  if (!v) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", miejsca, zaokraglij(*v, miejsca));
  return buf;
}

/// Line breaks inside a value become blanks: one point, one line.
std::string jedna_linia(std::string_view s) {
  // Dropping CR and turning LF into a blank makes a CR LF pair one blank, not two.
  std::string out;
  for (const char c : s)
    if (c == '\n') out += ' ';
    else if (c != '\r') out += c;
  return out;
}

}  // namespace

std::string tekst_eksportu_pkt(kit::db::store& db, const zadanie_eksportu_pkt& z, int* punktow) {
  const auto& k = z.kolumny;
  // Only for quoting: the writer itself is not used.
  const kit::io::csv_writer csv({}, z.separator, kit::io::quote_mode::needed, true, kit::io::codepage::utf8);
  std::string tekst;
  auto linia = [&](const std::vector<std::string>& wartosci) {
    std::string l;
    for (size_t i = 0; i < wartosci.size(); ++i) l += (i ? std::string(1, z.separator) : std::string()) + csv.field(jedna_linia(wartosci[i]));
    tekst += l + "\r\n";
  };
  // The order here must match that of `wartosci` below: a column's flag and its value are paired
  // by index alone. A new column needs an entry at the same place in both.
  const std::pair<bool, const char*> kolumny[] = {
      {k.numer, "Numer"}, {k.kod, "Kod"},           {k.x, "X"},          {k.y, "Y"},
      {k.h, "H"},         {k.spd, "SPD"},           {k.isd, "ISD"},      {k.stb, "STB"},
      {k.ozr, "OZR"},     {k.operat, "Operat"},     {k.uwagi, "Uwagi"},  {k.kat, "Kategoria"},
      {k.lokid, "LokalnyId"}, {k.dod, "Dodatkowe_informacje"}};
  if (z.naglowek) {
    std::vector<std::string> nazwy;
    for (const auto& [on, nazwa] : kolumny)
      if (on) nazwy.emplace_back(nazwa);
    linia(nazwy);
  }
  std::map<std::string, std::string> lokalne;
  if (k.lokid) {
    auto kursor = db.fill_prepare("Obj", "(typ=?)", {std::string(klasa_pkt_gr)}, "id,attr");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto a = kol_json(r, "Attr");
      // emplace keeps the first entry, so a later boundary point with the same number does not
      // replace the local id.
      lokalne.emplace(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), wsk(a)), json_txt(kodek_obj::wspolna(czlon_rej::lokalny_id), wsk(a)));
    }
  }
  // A list that is present but empty exports no points; only an absent list exports them all.
  const std::set<int64_t> wybrane = z.zaznaczone ? std::set<int64_t>(z.zaznaczone->begin(), z.zaznaczone->end())
                                                 : std::set<int64_t>{};
  int ile = 0;
  auto kursor = db.fill_prepare("Obj", "(typ=?)", {std::string(warstwa_punktow)}, "id,x,y,kod,TagStr,attr");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    if (z.zaznaczone && !wybrane.count(r.id)) continue;
    const auto a = kol_json(r, "Attr");
    const auto* d = wsk(a);
    const std::string nr = json_txt(czl::numer, d);
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    // With fewer than three elements in the X array both coordinates stay blank, but the point
    // keeps its line.
    const bool jest = x.size() >= 3;
    const auto lok = lokalne.find(nr);
    const std::string wartosci[] = {numer_pkt(nr, z.forma),
                                    kol_txt(r, "Kod"),
                                    jest ? wsp_txt(wsp_punktu(x), 2) : std::string(),
                                    jest ? wsp_txt(wsp_punktu(y), 2) : std::string(),
                                    wsp_txt(json_float(czl::wysokosc, d), 3),
                                    json_txt(czl::spd, d),
                                    json_txt(czl::isd, d),
                                    json_txt(czl::stb, d),
                                    json_txt(czl::ozr, d),
                                    json_txt(czl::operat, d),
                                    kol_txt(r, "TagStr"),
                                    json_txt(czl::kat, d),
                                    lok == lokalne.end() ? std::string() : lok->second,
                                    json_txt(czl::dod, d)};
    std::vector<std::string> l;
    for (size_t i = 0; i < std::size(kolumny); ++i)
      if (kolumny[i].first) l.push_back(wartosci[i]);
    linia(l);
    ++ile;
  }
  if (punktow) *punktow = ile;
  return tekst;
}

wynik_eksportu_pkt eksportuj_punkty(kit::db::store& db, const zadanie_eksportu_pkt& z) {
  wynik_eksportu_pkt w;
  const std::string tekst = tekst_eksportu_pkt(db, z, &w.punktow);
  w.kodowanie = kit::io::unencodable(tekst, kit::io::codepage::cp1250).empty() ? kit::io::codepage::cp1250
                                                                               : kit::io::codepage::utf8_bom;
  // The count in `punktow` is set before the write, so `zapisano` must be checked to know whether
  // those points reached the file.
  w.zapisano = kit::io::write_file_atomic(z.plik, kit::io::from_utf8(tekst, w.kodowanie));
  return w;
}

}  // namespace dira
