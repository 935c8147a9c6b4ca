/*
 * Turns project layers into SHP, single-layer and DXF files, and keeps the choice of attributes
 * and field names that goes with a shapefile. The attribute rows start in atrybuty_warstwy, get
 * their stored names and ticks in przywroc_wybor, and wybrane reduces them to the pairs that
 * eksportuj_shp writes. Geometry comes from map layers while attributes, label links and redaction
 * links are read from the Obj table, the two being joined by the id_obj field. The three exports
 * check the target folder first and report failure or a stop through the returned wynik_warstw.
 * The SHP and DXF exports collect their output in memory before saving, so a stop during
 * collection leaves no file behind.
 */
#include "exchange/warstwy_eksport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/przebieg_warstwy.h"
#include "kit/gis/sources.h"
#include "kit/io/csv.h"
#include "kit/io/dxf.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;
namespace fs = std::filesystem;

namespace {

std::string u8(const QString& s) { return s.toStdString(); }

// Works byte by byte, so the result has the same length as the input; zamien_wszystkie relies on
// that when it uses positions found in the lowered copy to cut the original.
std::string dolne(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Number of UTF-8 letters, and the first n of them.
std::string pierwsze_litery(std::string_view s, size_t n) {
  size_t i = 0, litery = 0;
  while (i < s.size() && litery < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the letter: 110xxxxx two bytes, 1110xxxx three, 11110xxx
    // four. A stray byte counts as one letter, so the loop still moves on over malformed text.
    size_t dl = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A letter cut off at the end of the text would step past it; the limit keeps the final substr
    // in range.
    i = std::min(s.size(), i + dl);
    ++litery;
  }
  return std::string(s.substr(0, i));
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "żółw" is 7 bytes but 4
// letters.
size_t liczba_liter(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- attribute choice

std::vector<atrybut_eksportu> atrybuty_warstwy(kit::db::store& db, const std::string& war) {
  // Objects of one layer may carry different attributes, so the list is the union of the top-level
  // member names over all of them, in the order they are first met.
  std::vector<atrybut_eksportu> r;
  std::set<std::string> znane;
  auto cur = db.fill_prepare("Obj", "typ=?", {war}, "id,attr");
  kit::db::record o;
  while (cur.fill_one(o)) {
    auto doc = kit::json::doc::parse(var_txt(o["Attr"]));
    // An object whose attributes are missing, unparsable or not a JSON object adds no names and
    // does not stop the listing.
    if (!doc || doc->root().type() != kit::json::kind::object) continue;
    const auto root = doc->root();
    for (size_t i = 0; i < root.size(); ++i) {
      std::string n(root.name(i));
      if (!znane.insert(n).second) continue;
      // The full name serves both as the label and as the key read from the JSON; just the field
      // name is shortened. Rows start unticked, and przywroc_wybor sets the ticks.
      r.push_back({n, n, domyslna_nazwa_pola(n), 0, false});
    }
  }
  return r;
}

// Replaces each forbidden character by one underscore, so the length in letters does not grow:
// "pole#uom" becomes "pole_uom". Tabs and line ends turn into underscores too, which is why the
// trimming afterwards meets just the other control characters, and those inside the name stay.
std::string oczysc_nazwe_pola(std::string_view nazwa) {
  std::string r;
  for (char c : nazwa)
    r += std::string_view("\t\n\r \"#*/:<>?@\\|").find(c) != std::string_view::npos ? '_' : c;
  const auto ster = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
  while (!r.empty() && ster(r.back())) r.pop_back();
  size_t p = 0;
  while (p < r.size() && ster(r[p])) ++p;
  return r.substr(p);
}

// Cuts before cleaning; as cleaning never lengthens a name, the result keeps within ten letters.
// They are letters, not bytes, so an accented one is not split.
std::string domyslna_nazwa_pola(std::string_view nazwa) { return oczysc_nazwe_pola(pierwsze_litery(nazwa, 10)); }

// Works in two passes: the first takes the stored names and ticks and reserves the user's names,
// the second makes the remaining names unique. Reserving first means a stored name wins over a
// generated one wherever it stands in the list.
void przywroc_wybor(std::vector<atrybut_eksportu>& wiersze, const std::string& war, const magazyn_opcji& opcje) {
  const auto wybor = [&](const std::string& nazwa) { return opcje.czytaj(opc::pole_shp_wybrane, {war, nazwa}); };
  // A layer whose choice was never stored exports every attribute: a file without the
  // parcel's number is no default.
  const bool wybor_zapisany = std::any_of(wiersze.begin(), wiersze.end(), [&](const atrybut_eksportu& w) {
    // One attribute whose tick differs from the option's default is enough to count the layer's
    // choice as stored; the ticks of all its rows are then taken from the options.
    return wybor(w.nazwa) != opc::pole_shp_wybrane.domyslna;
  });
  std::set<std::string> zajete;  // field names given so far, compared as a shapefile does
  std::vector<bool> wlasna(wiersze.size());
  for (size_t i = 0; i < wiersze.size(); ++i) {
    auto& w = wiersze[i];
    const std::string nazwa = opcje.czytaj(opc::pole_shp_nazwa, {war, w.nazwa});
    wlasna[i] = !nazwa.empty();
    w.nazwashp = oczysc_nazwe_pola(nazwa.empty() ? pierwsze_litery(w.nazwa, 10) : nazwa);
    w.wybrany = wybor_zapisany ? wybor(w.nazwa) == 1 : true;
    if (wlasna[i]) zajete.insert(dolne(w.nazwashp));
  }
  // Names cut to ten letters meet ("powierzchniaEwidencyjna", "powierzchniaGeometryczna",
  // "powierzchniaEwidencyjna#uom"): a value's own member before a member about it ("#uom"),
  // the shorter name first, keeps the plain name; each other gets a number in its last
  // letters. A name the user gave stays.
  std::vector<size_t> kolejnosc(wiersze.size());
  // Sorts row numbers rather than the rows, so names are handed out by priority while the list
  // keeps its order for the caller.
  for (size_t i = 0; i < kolejnosc.size(); ++i) kolejnosc[i] = i;
  std::stable_sort(kolejnosc.begin(), kolejnosc.end(), [&](size_t a, size_t b) {
    const auto klucz = [&](size_t i) {
      // False sorts before true, so names without "#" come first and the shorter ones lead within
      // each group. The stable sort leaves equal keys in list order.
      return std::pair(wiersze[i].nazwa.find('#') != std::string::npos, wiersze[i].nazwa.size());
    };
    return klucz(a) < klucz(b);
  });
  for (const size_t i : kolejnosc) {
    if (wlasna[i]) continue;
    auto& w = wiersze[i];
    std::string n = w.nazwashp;
    // The number takes its room from the ten letters. The three names above all start as
    // "powierzchn": the first keeps it, the second becomes "powierzc_1" and the third, finding
    // that taken, "powierzc_2". From "_10" on, seven letters of the name remain.
    for (int k = 1; zajete.count(dolne(n)); ++k) {
      const std::string dopisek = "_" + std::to_string(k);
      n = oczysc_nazwe_pola(pierwsze_litery(w.nazwa, 10 - dopisek.size())) + dopisek;
    }
    w.nazwashp = n;
    zajete.insert(dolne(n));
  }
}

// Generated names are stored like typed ones, so the next przywroc_wybor reads them back as the
// user's own and no longer renumbers them.
void zapisz_wybor(const std::vector<atrybut_eksportu>& wiersze, const std::string& war, magazyn_opcji& opcje) {
  for (const auto& a : wiersze) {
    // A row with an empty field name is passed over whole: neither its name nor its tick is
    // updated in the options.
    if (a.nazwashp.empty()) continue;
    opcje.ustaw(opc::pole_shp_nazwa, a.nazwashp, {war, a.nazwa});
    opcje.ustaw(opc::pole_shp_wybrane, a.wybrany ? 1 : 0, {war, a.nazwa});
  }
}

// Looks at ticked rows alone and compares names after cleaning, since two different entries can
// meet once cleaned: "a#b" and "a*b" are both "a_b".
std::vector<std::string> powtorzone_nazwy(const std::vector<atrybut_eksportu>& wiersze) {
  std::set<std::string> widziane;
  std::vector<std::string> r;
  for (const auto& w : wiersze) {
    if (!w.wybrany) continue;
    // Field names of a shapefile are compared without regard to case.
    const std::string n = dolne(oczysc_nazwe_pola(w.nazwashp));
    // The first holder of a name is not reported, and a spelling already reported is not added
    // again: "Pole", "pole", "pole" give a single "pole".
    if (!widziane.insert(n).second && std::find(r.begin(), r.end(), oczysc_nazwe_pola(w.nazwashp)) == r.end())
      r.push_back(oczysc_nazwe_pola(w.nazwashp));
  }
  return r;
}

// Pairs the key to read from the object's JSON with the cleaned field name to write, keeping the
// order of the rows.
wybor_atrybutow wybrane(const std::vector<atrybut_eksportu>& wiersze) {
  wybor_atrybutow r;
  for (const auto& w : wiersze)
    if (w.wybrany) r.emplace_back(w.naz, oczysc_nazwe_pola(w.nazwashp));
  return r;
}

// Joins the pairs into one line with a bar after each part, the last included: attribute "numer"
// in field "nr" gives "numer|nr|".
std::string tekst_wyboru(const wybor_atrybutow& w) {
  std::string r;
  for (const auto& [a, p] : w) r += a + "|" + p + "|";
  return r;
}

bool zapisz_ustawienia_atrybutow(const fs::path& plik, const std::vector<atrybut_eksportu>& wiersze) {
  kit::io::csv_writer w(plik, ',', kit::io::quote_mode::needed, true, kit::io::codepage::utf8);
  // The reader checks for at least five columns and for "nazwa" in the second, and takes values by
  // position. A change of column order here has to be made in wczytaj_ustawienia_atrybutow as
  // well.
  const std::vector<std::string> naglowek{"id", "nazwa", "naz", "nazwashp", "roz"};
  w.row(naglowek);
  int id = 0;
  for (const auto& a : wiersze) {
    // The id is a running number from 1 that the reader ignores. The tick is not written, so a
    // settings file carries names and sizes but no choice.
    const std::vector<std::string> r{std::to_string(++id), a.nazwa, a.naz, a.nazwashp, std::to_string(a.roz)};
    w.row(r);
  }
  return w.close();
}

// Gives nullopt for a missing file, a foreign header and a file without one usable row, so a
// caller that gets a list always has at least one attribute in it.
std::optional<std::vector<atrybut_eksportu>> wczytaj_ustawienia_atrybutow(const fs::path& plik) {
  std::error_code ec;
  if (!fs::is_regular_file(plik, ec)) return std::nullopt;
  const auto wiersze = kit::io::csv_read(plik, ',', kit::io::codepage::detect);
  if (wiersze.empty() || wiersze.front().size() < 5 || wiersze.front()[1] != "nazwa") return std::nullopt;
  std::vector<atrybut_eksportu> r;
  for (size_t i = 1; i < wiersze.size(); ++i) {
    const auto& w = wiersze[i];
    if (w.size() < 5 || w[1].empty()) continue;
    // A row without its own key uses the attribute's name as the key. The field name is cleaned
    // again because the file may have been edited by hand.
    r.push_back({w[1], w[2].empty() ? w[1] : w[2], oczysc_nazwe_pola(w[3]), txt_int(w[4]), false});
  }
  if (r.empty()) return std::nullopt;
  return r;
}

// ---------------------------------------------------------------- layer files

std::string format_pliku(const fs::path& plik) {
  // The extension is compared in lower case, so "PLAN.SHP" gives "shp"; an extension outside the
  // list gives an empty string.
  const std::string e = dolne(plik.extension().string());
  for (const char* f : {".shp", ".dxf", ".mif", ".kml", ".gml"})
    if (e == f) return e.substr(1);
  return {};
}

fs::path plik_rodzaju(const fs::path& plik, gis::shape_type rodzaj, bool pierwszy) {
  fs::path baza = plik;
  // Just a .shp ending is removed. Any other dot belongs to the name, so "plan.2" becomes
  // "plan.2.shp" and not "plan.shp".
  if (dolne(baza.extension().string()) == ".shp") baza.replace_extension();
  std::string n = baza.filename().string();
  // A shapefile holds one kind of shape, so later kinds need names of their own. With lines and
  // points exported to "plan.shp", the lines take "plan.shp" and the points "plan_P.shp". Areas
  // come first in eksportuj_shp and therefore never need a suffix.
  if (!pierwszy) n += rodzaj == gis::shape_type::line ? "_L" : "_P";
  return baza.parent_path() / (n + ".shp");
}

fs::path plik_wsadowy(const fs::path& katalog, const std::string& warstwa) {
  std::string n = plik_nazwa_popraw(warstwa);
  // Dots alone would name the folder above.
  if (n.find_first_not_of('.') == std::string::npos) n = "_" + n;
  return katalog / (n + ".shp");
}

// Builds a layer straight from the project's objects, without needing it on the map. An EPSG
// number that is zero, negative or unknown leaves the new layer's own coordinate system in place.
std::unique_ptr<gis::vector_layer> warstwa_z_projektu(kit::db::store& db, const std::string& typ, int epsg) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromStdString(typ);
  if (epsg > 0)
    if (auto cs = gis::coord_system::by_epsg(epsg)) l->cs = *cs;
  dodaj_pola_warstwy(*l);
  l->lock();
  // A null Dira counts as 0 here, so objects that never had it set are included; hidden objects
  // are not.
  auto cur = db.fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=0) and (visible=1)", {typ},
                             "id,visible,x,y,z,m,etykieta,kolor,size,angle,align,kod,style,linestyle,tagstr");
  kit::db::record r;
  while (cur.fill_one(r)) wczytaj_shp(r, *l, false);
  l->unlock();
  return l;
}

namespace {

struct pole_wyjscia {
  std::string nazwa;
  gis::field_type typ = gis::field_type::text;
  int szerokosc = 0, miejsca = 0;
};

// True for fields that stay out of the shapefile. The same test guards adding, filling and
// resizing a field, so the three must keep using the same arguments or a value would be set in a
// field that was never added.
bool prezentacyjne(std::string_view nazwa, bool grupa_rej) {
  for (const char* p : pola_prezentacji)
    if (kit::same_name(nazwa, p)) return true;
  return !grupa_rej && kit::same_name(nazwa, "grupa_rej");
}

// The numbers index the output layers and fix the order of the files; -1 marks a shape type that
// the export skips.
int rodzaj_nr(gis::shape_type t) {
  switch (t) {
    case gis::shape_type::polygon: return 0;
    case gis::shape_type::line: return 1;
    case gis::shape_type::point: return 2;
    default: return -1;
  }
}

/// An output layer of one kind of shape (`k`: 0 areas, 1 lines, 2 points, as rodzaj_nr) of
/// the export of `warstwa`: the chosen attributes first, the point's x/y, then the layer's own
/// fields (the register group's only when asked for).
std::unique_ptr<gis::vector_layer> warstwa_wyjscia(const gis::vector_layer& warstwa, const zadanie_shp& z, bool grupa,
                                                   int k) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = warstwa.name;
  l->cs = warstwa.cs;
  if (z.epsg > 0)
    if (auto cs = gis::coord_system::by_epsg(z.epsg)) l->cs = *cs;
  l->code_page = z.utf8 ? "UTF-8" : "CP1250";
  // The width of 254 is provisional: the longest value is not known until all shapes have been
  // copied, and eksportuj_shp then narrows the column.
  for (const auto& [atr, pole] : z.atrybuty)
    if (!prezentacyjne(pole, grupa)) l->add_field(pole, gis::field_type::text, 254);
  if (k == 2 && z.xy) {
    l->add_field("x", gis::field_type::floating, 0);
    l->add_field("y", gis::field_type::floating, 0);
  }
  for (const auto& f : warstwa.fields())
    if (!prezentacyjne(f.name, grupa)) l->add_field(f.name, f.type, f.width, f.decimals);
  return l;
}

/// The outcome of an export into a folder that is not there; nothing when it is.
std::optional<wynik_warstw> brak_katalogu(const fs::path& plik) {
  std::error_code ec;
  // A bare file name has no parent path, and an empty path is not a directory; "." makes it mean
  // the current folder.
  const fs::path katalog = plik.parent_path().empty() ? fs::path(".") : plik.parent_path();
  if (fs::is_directory(katalog, ec)) return std::nullopt;
  wynik_warstw w;
  w.blad = blad_warstw::brak_katalogu;
  w.plik = katalog;
  return w;
}

}  // namespace

wynik_warstw eksportuj_shp(kit::db::store& db, const gis::vector_layer& warstwa, const zadanie_shp& z,
                           const std::atomic<bool>& stop, const postep_warstw& postep) {
  wynik_warstw w;
  if (auto brak = brak_katalogu(z.plik)) return *brak;
  // The chosen parcels filter the parcel layer only: other layers of the same export keep
  // all their objects.
  const bool filtr = z.tylko_zaznaczone && warstwa.name == QLatin1String("EGB_DzialkaEwidencyjna");
  const bool grupa = z.grupa_rej && warstwa.name == QLatin1String("EGB_DzialkaEwidencyjna");

  // The objects' attributes, read once.
  std::unordered_map<int64_t, std::string> attr;
  {
    // The cursor is checked because a failed read would otherwise look like a layer whose objects
    // had all been deleted, and end as an empty export.
    auto cur = db.fill_prepare("Obj", "typ=?", {u8(warstwa.name)}, "id,attr");
    if (!cur.valid()) {
      w.blad = blad_warstw::odczyt;
      return w;
    }
    kit::db::record o;
    while (cur.fill_one(o)) attr[o.id] = var_txt(o["Attr"]);
  }

  // A slot is filled when the first shape of its kind turns up, so a layer of lines alone gives
  // one file and no empty ones.
  std::vector<std::unique_ptr<gis::vector_layer>> wyjscie(3);
  std::vector<std::map<std::string, size_t>> dlugosci(3);  // longest value per chosen field
  const auto zrodlo_pola = warstwa.fields();
  const bool caly = kazdy_ksztalt(warstwa, stop, postep, [&](const gis::shape& s) {
    const int k = rodzaj_nr(s.type());
    // Shapes of other types and those without points have nothing to write and are left out of the
    // object count.
    if (k < 0 || s.point_count() == 0) return;
    const int64_t id = var_int(s.get_field("id_obj"));
    if (filtr && !z.zaznaczone.count(id)) return;
    const auto a = attr.find(id);
    if (a == attr.end()) return;  // the object is no longer in the project
    auto& l = wyjscie[static_cast<size_t>(k)];
    if (!l) l = warstwa_wyjscia(warstwa, z, grupa, k);
    gis::shape kopia(s.type());
    kopia.copy_geometry(s);
    gis::shape* n = l->add_shape(kopia, false);
    for (const auto& f : zrodlo_pola)
      if (!prezentacyjne(f.name, grupa)) n->set_field(f.name, s.get_field(f.name));
    auto doc = kit::json::doc::parse(a->second);
    for (const auto& [atr, pole] : z.atrybuty) {
      if (prezentacyjne(pole, grupa)) continue;
      // If the attributes do not parse, json_txt gets a null document and the shape is still
      // exported with its geometry and layer fields.
      const std::string v = json_txt(atr, doc ? &*doc : nullptr);
      n->set_field(pole, v);
      // The length is kept per kind of shape and under the lower-case field name, the same key
      // that is looked up when the columns are resized.
      auto& d = dlugosci[static_cast<size_t>(k)][dolne(pole)];
      d = std::max(d, liczba_liter(v));
    }
    if (k == 2 && z.xy) {
      // The surveyors' convention: x is the northing, y the easting.
      const auto p = s.get_point(0, 0);
      n->set_field("x", p.y);
      n->set_field("y", p.x);
    }
    ++w.obiekty;
  });
  // Saving starts further down, so an interrupted run has written nothing.
  if (!caly) {
    w.blad = blad_warstw::przerwany;
    return w;
  }
  if (w.obiekty == 0) {
    w.blad = blad_warstw::pusta;
    w.plik = z.plik;
    return w;
  }
  bool pierwszy = true;
  std::vector<fs::path> pliki;
  for (size_t k = 0; k < 3; ++k) {
    auto& l = wyjscie[k];
    if (!l) continue;
    // Text columns as wide as their longest value (a shapefile allows 254), not a fixed few.
    for (const auto& para : z.atrybuty) {
      if (prezentacyjne(para.second, grupa)) continue;
      const size_t d = dlugosci[k][dolne(para.second)];
      // Renaming a field to its own name is used to change its width. A column with only empty
      // values has length 0 and is raised to 1; values above 254 letters set the width to 254.
      l->rename_field(para.second, para.second, std::clamp(static_cast<int>(d), 1, 254));
    }
    const gis::shape_type t = k == 0 ? gis::shape_type::polygon : k == 1 ? gis::shape_type::line : gis::shape_type::point;
    const fs::path p = plik_rodzaju(z.plik, t, pierwszy);
    pierwszy = false;
    QString blad;
    // A failure ends the run at that kind of shape. Files of the earlier kinds stay on disk, but
    // the result's file list is empty because it is filled after the last save.
    if (!gis::save_layer(*l, p, {}, &blad)) {
      w.blad = blad_warstw::zapis;
      w.plik = p;
      w.szczegoly = u8(blad);
      return w;
    }
    pliki.push_back(p);
  }
  w.pliki = std::move(pliki);
  if (const auto razem = static_cast<int64_t>(warstwa.count()); postep) postep(razem, razem);
  return w;
}

// Saves the layer as it stands, with no filter and no choice of attributes. The stop flag is
// looked at once, before saving; the save itself runs to its end.
wynik_warstw eksportuj_plik_warstwy(const gis::vector_layer& warstwa, const fs::path& plik, int epsg,
                                    const std::atomic<bool>& stop) {
  wynik_warstw w;
  if (auto brak = brak_katalogu(plik)) return *brak;
  if (warstwa.count() == 0) {
    w.blad = blad_warstw::pusta;
    w.plik = plik;
    return w;
  }
  if (stop) {
    w.blad = blad_warstw::przerwany;
    return w;
  }
  gis::save_options o;
  if (epsg > 0) o.cs = gis::coord_system::by_epsg(epsg);
  QString blad;
  if (!gis::save_layer(warstwa, plik, o, &blad)) {
    w.blad = blad_warstw::zapis;
    w.plik = plik;
    w.szczegoly = u8(blad);
    return w;
  }
  w.obiekty = static_cast<int64_t>(warstwa.count());
  w.pliki = {plik};
  return w;
}

// ---------------------------------------------------------------- DXF

const gis::vector_layer* mapa_eksportu::znajdz(const QString& nazwa) const {
  // The comparison is exact, including case, and the first match wins. The pointer refers to a
  // layer held by warstwy, so it must not outlive that list.
  for (const auto& l : warstwy)
    if (l->name == nazwa) return l.get();
  return nullptr;
}

// A twip is 1/1440 inch, or 0.01764 mm, so the result is in tenths of a millimetre; the caller
// multiplies by ten again for the hundredths a DXF lineweight uses. 15 twips give 2.65 and then
// 26; zero or less gives 1.3 and then 13.
double grubosc_linii(double twips) { return twips > 0 ? twips * 0.017638888888888888 * 10 : 1.3; }

// Splits a network layer by type and status, each suffix added just when the object has the value.
// A "GES_PrzewodElektroenergetyczny" object with type "A" and no status goes to
// "GES_PrzewodElektroenergetyczny_A". Other layers return before their JSON is parsed.
std::string warstwa_sieci(const std::string& warstwa, const std::string& attr_json) {
  const char* rodzaj = nullptr;
  if (warstwa.find("GES_Przewod") != std::string::npos)
    rodzaj = "typPrzewodu";
  else if (warstwa.find("GES_UrzadzeniaTow") != std::string::npos || warstwa.find("GES_InneUrzadzeniaTow") != std::string::npos)
    rodzaj = "rodzajSieci";
  if (!rodzaj) return warstwa;
  auto doc = kit::json::doc::parse(attr_json);
  const kit::json::doc* d = doc ? &*doc : nullptr;
  std::string r = warstwa;
  if (const auto t = json_txt(rodzaj, d); !t.empty()) r += "_" + t;
  if (const auto s = json_txt(kodek_obj::wspolna(czlon_rej::status_obiektu), d); !s.empty()) r += "_" + s;
  return r;
}

namespace {

constexpr double skala_dxf = 500;

int aci(QRgb c) { return gis::aci_from_rgb(c); }

// The line type a layer and a symbol code draw with; "" for the layer's.
std::string typ_linii(const std::string& warstwa, const std::string& kod, bool ma_kod) {
  // Later tests overwrite earlier ones, so the symbol code wins over the layer: "BDZ_Plac" gives
  // L_3X1, but with code "BUBS04" the result is L_2X1. The names must be among those eksportuj_dxf
  // defines in the drawing.
  std::string t;
  if (warstwa == "EGB_KonturUzytkuGruntowego") t = "L_1X1";
  for (const char* n : {"BDZ_TerenLesnyZadrzewionyLubZakrzewiony", "BDZ_CiagRuchuPieszegoIRowerowego", "BDZ_Cmentarz",
                        "BDZ_TerenUprawTrwalychITrawnik"})
    if (warstwa == n) t = "L_2X1";
  if (warstwa == "BDZ_Plac" || warstwa == "BDZ_Jezdnia") t = "L_3X1";
  if (ma_kod) {
    if (kod == "PTRW01" || kod == "BUIB05_01") t = "L_1X1";
    for (const char* k : {"EGBB02", "BUBS04", "BUBS05", "BUBS10", "BUBZ07", "BUBZ02", "OBOO08_03", "BUUT04"})
      if (kod == k) t = "L_2X1";
    if (kod == "BUBS02") t = "L_3X1";
  }
  return t;
}

// DXF alignment codes: h is 0 left, 1 centre, 2 right; v is 1 bottom, 2 middle, 3 top; zalaczenie
// is the MTEXT attachment point, from 1 top left to 9 bottom right. The defaults put the text's
// bottom left corner on the point.
struct wyrownanie {
  int h = 0, v = 1, zalaczenie = 7;
};

// The position says where the text lies relative to the point, so the anchor is the opposite
// corner: "DOWNLEFT" anchors the text by its top right. "UPRIGHT" is not in the table because the
// defaults already describe it; unknown words get the same.
wyrownanie wyrownanie_pozycji(std::string pozycja) {
  if (const auto c = pozycja.find(':'); c != std::string::npos) pozycja = pozycja.substr(c + 1);
  static const std::pair<const char*, wyrownanie> tab[] = {
      {"DOWNLEFT", {2, 3, 3}},     {"DOWNCENTER", {1, 3, 2}},   {"DOWNRIGHT", {0, 3, 1}},
      {"MIDDLELEFT", {2, 2, 6}},   {"MIDDLECENTER", {1, 2, 5}}, {"MIDDLERIGHT", {0, 2, 4}},
      {"UPLEFT", {2, 1, 9}},       {"UPCENTER", {1, 1, 8}}};
  for (const auto& [n, w] : tab)
    if (pozycja == n) return w;
  return {};
}

// Searches a lowered copy when case is to be ignored but copies from the original, so the rest of
// the text keeps its case. The searched text must not be empty, as the position would then never
// advance.
std::string zamien_wszystkie(std::string s, std::string_view co, std::string_view na, bool bez_wielkosci) {
  std::string szuk = bez_wielkosci ? dolne(s) : s;
  const std::string wzor = bez_wielkosci ? dolne(std::string(co)) : std::string(co);
  std::string r;
  size_t i = 0;
  while (true) {
    const size_t p = szuk.find(wzor, i);
    if (p == std::string::npos) break;
    r += s.substr(i, p - i);
    r += na;
    i = p + wzor.size();
  }
  return r + s.substr(i);
}

// Writes layers into one DXF drawing, each object together with its redaction and labels. It keeps
// references to the map and raw pointers to its shapes, so the map's layers must stay alive and
// unchanged while it is in use.
class pisarz_dxf {
 public:
  pisarz_dxf(kit::db::store& db, const mapa_eksportu& mapa, kit::io::dxf_writer& dxf)
      : m_db(db), m_mapa(mapa), m_dxf(dxf), m_etykiety_warstwa(mapa.znajdz(QStringLiteral("Etykieta"))) {
    // Without a label layer on the map no text is written at all: etykiety makes the same test and
    // returns.
    if (!m_etykiety_warstwa) return;
    // Label objects by the GML id of what they label, and their shapes on the label layer.
    m_etykiety_warstwa->for_each([&](const gis::shape& s) { m_ksztalt_etykiety[var_int(s.get_field("id_obj"))] = &s; });
    auto cur = db.fill_prepare("Obj", "(typ='Etykieta') and (etykieta<>'') and (ifnull(Dira,0)=0) order by id", {},
                               "id,ref,etykieta");
    kit::db::record o;
    while (cur.fill_one(o)) {
      const std::string ref = var_txt(o["Ref"]);
      // A label with no reference labels nothing: joined on "" it would go to every object
      // without a GML id.
      if (ref.empty()) continue;
      m_etykiety[ref].push_back({o.id, var_txt(o["Etykieta"])});
    }
  }

  bool warstwa(const gis::vector_layer& ll, const std::atomic<bool>& stop, const std::function<void()>& krok) {
    const std::string nazwa = u8(ll.name);
    // The layer's objects: GML ids for the labels, attributes for the network layers.
    std::unordered_map<int64_t, std::pair<std::string, std::string>> obiekty;
    {
      auto cur = m_db.fill_prepare("Obj", "typ=?", {nazwa}, "id,gml_id,attr");
      kit::db::record o;
      // Attributes are loaded for network layers alone, since warstwa_sieci reads them for no
      // others; the rest get an empty string, which saves memory on large layers.
      const bool sieci = nazwa.find("GES_") != std::string::npos;
      while (cur.fill_one(o)) obiekty[o.id] = {var_txt(o["GML_Id"]), sieci ? var_txt(o["Attr"]) : std::string()};
    }
    // Redaction drawn for the layer's objects, in id order.
    std::unordered_map<int64_t, std::vector<std::pair<int64_t, std::string>>> redakcja;
    {
      // The redakcja column of a drawn object holds the id of the object it belongs to, so the
      // rows are grouped by that id.
      auto rows = m_db.execute_list(
          "select id, typ, redakcja from obj where redakcja in (select id from obj where typ=?) order by id", {nazwa});
      if (rows)
        for (const auto& r : rows->rows) redakcja[var_int(r[2])].emplace_back(var_int(r[0]), var_txt(r[1]));
    }
    bool ok = true;
    ll.for_each([&](const gis::shape& s) {
      // The callback cannot end for_each, so after a stop the flag turns the remaining calls into
      // quick returns.
      if (!ok) return;
      if (stop) {
        ok = false;
        return;
      }
      if (krok) krok();
      const int64_t id = var_int(s.get_field("id_obj"));
      const auto o = obiekty.find(id);
      // A shape whose object is not in the project is still drawn, on the plain layer and without
      // joined labels.
      const std::string cel = o == obiekty.end() ? nazwa : warstwa_sieci(nazwa, o->second.second);
      m_dxf.add_layer(cel, 7, 0);
      // Has to come before ksztalt, because the drawing calls name no layer themselves. The
      // object's redaction and labels follow under the same setting and land on the object's
      // layer.
      m_dxf.set_layer(cel);
      ksztalt(s, ll, o == obiekty.end() ? nullptr : &o->second.first);
      if (const auto r = redakcja.find(id); r != redakcja.end())
        for (const auto& [rid, typ] : r->second)
          if (const auto* rl = m_mapa.znajdz(QString::fromStdString(typ)))
            if (const auto* rs = ksztalt_obiektu(*rl, rid)) ksztalt(*rs, *rl, nullptr);
    });
    return ok;
  }

 private:
  const gis::shape* ksztalt_obiektu(const gis::vector_layer& l, int64_t id) {
    auto& idx = m_indeksy[&l];
    // The index of a layer is built on first use and kept, so each later redaction object is found
    // without walking the layer again. Should an id occur twice, the first shape stays.
    if (idx.empty()) l.for_each([&](const gis::shape& s) { idx.emplace(var_int(s.get_field("id_obj")), &s); });
    const auto it = idx.find(id);
    return it == idx.end() ? nullptr : it->second;
  }

  void ksztalt(const gis::shape& s, const gis::vector_layer& ll, const std::string* gml_id) {
    // Labels are written through etykiety with the object they belong to; drawing them here as
    // well would add circles and repeat texts.
    if (ll.name == QLatin1String("Etykieta")) return;
    // Asks for the look the shape has at this fixed scale, so the drawing does not depend on the
    // zoom of the map.
    const auto dp = ll.params_as_drawn(s, skala_dxf);
    const std::string nazwa = u8(ll.name);
    const bool ma_kod = ll.find_field("kod") >= 0;
    const std::string kod = ma_kod ? var_txt(s.get_field("kod")) : std::string();
    // An object with a look of its own is drawn in its colour and line style.
    const bool wlasny = ll.find_field("style") >= 0 && var_int(s.get_field("style")) > 0;
    const int kolor_wlasny = wlasny ? var_int(s.get_field("kolor")) : 0;
    const auto rgb = [&](QRgb c) { return wlasny ? gis::color_from_bgr(kolor_wlasny) : c; };

    if (s.type() == gis::shape_type::point && s.point_count() > 0) {
      if (dp.marker_size_twips != 0) {
        // Every drawn point is a circle of 0.05 m in its marker's colour, whatever the marker's
        // figure on the map: what the drawing programs take a point for.
        const auto p = s.get_point(0, 0);
        m_dxf.circle({p.x, p.y}, 0.05, {.color = aci(rgb(dp.marker_color))});
      }
    } else if (s.type() == gis::shape_type::line || s.type() == gis::shape_type::polygon) {
      const bool linia = s.type() == gis::shape_type::line;
      bool pisz = true;
      if (linia) {
        const bool supe = nazwa == "GES_PrzewodElektroenergetyczny" && ma_kod &&
                          (kod == "SUPE01" || kod == "SUPE02" || kod == "SUPE03" || kod == "SUPE04");
        // A line with a clear style, zero width or one of these codes is not drawn, but its label
        // is still written below. Areas are not subject to this test.
        pisz = dp.line_style != "STOCK:CLEAR" && dp.line_width_twips != 0 && !supe;
      }
      if (pisz) {
        double grubosc = grubosc_linii(linia ? dp.line_width_twips : dp.area_outline_width_twips);
        if (ll.find_field("rozmiar") >= 0) {
          const int64_t rozmiar = var_int(s.get_field("rozmiar"));
          // A positive size stored with the shape replaces the width from the layer's style; zero
          // keeps the style's width.
          if (rozmiar > 0) grubosc = grubosc_linii(static_cast<double>(rozmiar));
        }
        std::string lt = typ_linii(nazwa, kod, ma_kod);
        // The object's own line style has the last word over layer and code. Values other than 2,
        // 3 and 4 keep the type found so far.
        if (wlasny) {
          const int64_t ls = var_int(s.get_field("linestyle"));
          if (ls == 2) lt = "L_1X1";
          if (ls == 3) lt = "L_2X1";
          if (ls == 4) lt = "L_3X1";
        }
        const QRgb kolor =
            linia ? dp.line_color : (dp.area_outline_width_twips != 0 ? dp.area_outline_color : dp.line_color);
        const kit::io::dxf_style st{.color = aci(rgb(kolor)),
                                    .linetype = lt,
                                    .lineweight = static_cast<int>(std::lround(grubosc * 10))};
        for (int part = 0; part < s.part_count(); ++part) {
          std::vector<kit::io::dxf_point> pts;
          for (int i = 0; i < s.part_size(part); ++i) {
            const auto q = s.get_point(part, i);
            pts.push_back({q.x, q.y});
          }
          // The closed flag already draws the last edge, so the repeated end point of a ring is
          // dropped: a square stored as five points is written as four.
          if (!linia && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
          // Each part becomes a polyline of its own, so a hole in an area appears as a separate
          // closed outline.
          m_dxf.lwpolyline(pts, !linia, st);
        }
      }
    }
    etykiety(s, gml_id);
  }

  void etykiety(const gis::shape& s, const std::string* gml_id) {
    if (!m_etykiety_warstwa) return;
    bool byla = false;
    if (gml_id && !gml_id->empty())
      if (const auto it = m_etykiety.find(*gml_id); it != m_etykiety.end())
        for (const auto& [id, tekst] : it->second) {
          // Set even when the label has no shape on the map: once a label object exists, the
          // point's own text is not written in its place.
          byla = true;
          if (const auto k = m_ksztalt_etykiety.find(id); k != m_ksztalt_etykiety.end())
            tekst_etykiety(*k->second, var_txt(k->second->get_field("etykieta")));
        }
    if (!byla && s.type() == gis::shape_type::point) {
      // Line breaks become "<BR>" so that tekst_etykiety recognises the text as having several
      // lines.
      std::string t = zamien_wszystkie(var_txt(s.get_field("etykieta")), "\n", "<BR>", false);
      t = zamien_wszystkie(t, "\r", "", false);
      if (!t.empty()) tekst_etykiety(s, t);
    }
  }

  void tekst_etykiety(const gis::shape& e, std::string tekst) {
    if (tekst.empty() || e.point_count() == 0) return;
    double rozmiar = var_float(e.get_field("rozmiar"));
    // A missing or zero size falls back to 45, which gives a text height of 45 / 25 = 1.8 drawing
    // units.
    if (rozmiar < 0.00001) rozmiar = 45;
    const double wys = rozmiar / 25;
    // Converts radians to degrees and reverses the direction of rotation: 0.5 becomes about
    // -28.65.
    const double obrot = var_float(e.get_field("obrot")) * -57.29577951308232;
    std::string poz = var_txt(e.get_field("just"));
    // A label without a position of its own takes the one from the label layer's first set of
    // parameters, also when the text belongs to a point of another layer.
    if (poz.empty()) poz = m_etykiety_warstwa->params().at(0).labels.position.text();
    const gis::point p = e.type() == gis::shape_type::point ? e.get_point(0, 0) : e.point_on_shape();
    const int kolor_bgr = var_int(e.get_field("kolor"));
    const kit::io::dxf_style st{.color = aci(gis::color_from_bgr(kolor_bgr)), .linetype = {}, .lineweight = 1};
    const auto w = wyrownanie_pozycji(poz);
    // TEXT holds a single line, so a text with breaks goes out as MTEXT, where "\P" starts a new
    // paragraph. A "\r\n" pair yields one break, as the "\r" is removed afterwards.
    if (dolne(tekst).find("<br>") != std::string::npos || tekst.find('\n') != std::string::npos) {
      tekst = zamien_wszystkie(tekst, "<br>", "\\P", true);
      tekst = zamien_wszystkie(tekst, "\n", "\\P", false);
      tekst = zamien_wszystkie(tekst, "\r", "", false);
      m_dxf.mtext({p.x, p.y}, tekst, wys, obrot, w.zalaczenie, st);
    } else {
      m_dxf.text({p.x, p.y}, tekst, wys, obrot, w.h, w.v, {p.x, p.y}, st);
    }
  }

  kit::db::store& m_db;
  const mapa_eksportu& m_mapa;
  kit::io::dxf_writer& m_dxf;
  const gis::vector_layer* m_etykiety_warstwa;
  // Label ids and texts by the GML id they refer to; one object may have several labels, kept in
  // id order.
  std::unordered_map<std::string, std::vector<std::pair<int64_t, std::string>>> m_etykiety;
  std::unordered_map<int64_t, const gis::shape*> m_ksztalt_etykiety;
  std::map<const gis::vector_layer*, std::unordered_map<int64_t, const gis::shape*>> m_indeksy;
};

}  // namespace

wynik_warstw eksportuj_dxf(kit::db::store& db, const mapa_eksportu& mapa, const zadanie_dxf& z,
                           const std::atomic<bool>& stop, const postep_warstw& postep) {
  wynik_warstw w;
  if (auto brak = brak_katalogu(z.plik)) return *brak;
  kit::io::dxf_writer dxf;
  // The names are the ones typ_linii and the own line styles use. The numbers are dash and gap
  // lengths, a negative one being a gap: L_2X1 draws 2 units and skips 1.
  dxf.add_linetype("L_1X1", "- - - -", {1.0, -1.0});
  dxf.add_linetype("L_2X1", "-- -- --", {2.0, -1.0});
  dxf.add_linetype("L_3X1", "--- --- ---", {3.0, -1.0});
  dxf.set_layer("0");

  std::vector<const gis::vector_layer*> warstwy;
  int64_t razem = 0;
  for (const auto& n : z.warstwy) {
    // A name with no layer on the map is skipped without an error, and its objects do not enter
    // the progress total.
    const auto* l = mapa.znajdz(n);
    if (!l) continue;
    // Without dxf_red the redaction layers are not exported as layers of their own; their shapes
    // still appear where they belong to an object of an exported layer.
    if (wiersz_redakcji(n.toStdString()) && !z.dxf_red) continue;
    warstwy.push_back(l);
    razem += static_cast<int64_t>(l->count());
  }
  pisarz_dxf pisarz(db, mapa, dxf);
  int64_t zrobione = 0;
  const auto krok = [&] {
    // Reports every hundredth shape to keep the calls few; the final call after saving brings the
    // progress to the full count.
    if (postep && ++zrobione % 100 == 0) postep(zrobione, razem);
  };
  for (const auto* l : warstwy) {
    // The drawing goes to disk after this loop, so a stop leaves an existing target file
    // untouched.
    if (!pisarz.warstwa(*l, stop, krok)) {
      w.blad = blad_warstw::przerwany;
      return w;
    }
  }
  std::string blad;
  if (!dxf.save(z.plik, &blad)) {
    w.blad = blad_warstw::zapis;
    w.plik = z.plik;
    w.szczegoly = blad;
    return w;
  }
  if (postep) postep(razem, razem);
  // Counts drawing entities, not project objects: a parcel with two parts and one label counts as
  // three.
  w.obiekty = dxf.entity_count();
  w.pliki = {z.plik};
  return w;
}

}  // namespace dira
