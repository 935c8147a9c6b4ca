/*
 * Turns an object's class, symbol code and attributes into the text, size and colour of its label,
 * and works out the two points of a leader under a label's first line. The record overload of
 * etykieta_obj_ustal loads the row's present fields, lets the other overload apply the rules and
 * writes the result back. That overload asks four families in turn: register, utility lines,
 * utility devices, topography. A family returns true once it knows the class, which ends the
 * search. Whatever no rule sets keeps its incoming value.
 */
#include "model/etykiety_reguly.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/kody_sieci.h"
#include "model/slowniki.h"

namespace dira {

namespace {

const std::string crlf = "\r\n";

// Only a to z change; the bytes of other UTF-8 letters lie outside that range and pass through
// whole.
std::string duze_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool jeden_z(std::string_view kod, std::initializer_list<std::string_view> kody) {
  return std::find(kody.begin(), kody.end(), kod) != kody.end();
}

/// Colour of an elevation from the utility object that refers to it; nothing when not found.
std::optional<int> kolor_rzednej(std::string_view gml_id, kit::mem::table* rzedne) {
  if (!rzedne || !rzedne->active()) return std::nullopt;
  if (!rzedne->locate("rzedna", {kit::value(std::string(gml_id))})) return std::nullopt;
  const std::string typ = rzedne->as_text("typ");
  // These two classes serve several networks, so the class name cannot give the colour and the
  // object's own rodzajSieci decides.
  if (typ == "GES_UrzadzeniaTowarzyszczaceLiniowe" || typ == "GES_InneUrzadzeniaTowarzyszace") {
    const auto a = kit::json::doc::parse(rzedne->as_text("attr"));
    return kolor_sieci(json_txt("rodzajSieci", a ? &*a : nullptr));
  }
  // Fragments are searched for inside the class name, so "Wodo" matches both
  // "GES_PrzewodWodociagowy" and "GES_UrzadzeniaSiecWodociagowa". The colours repeat those in
  // etykieta_przewodu; change both together, or an elevation no longer matches its line.
  static const std::pair<const char*, int> sieci[] = {{"Wodo", 0xFF0000}, {"Tele", 0x0091FF}, {"Kana", 0x003380},
                                                      {"Elek", 0x0000FF}, {"Gazo", 0x00BFBF}, {"Ciep", 0xD200D2}};
  for (const auto& [s, k] : sieci)
    if (typ.find(s) != std::string::npos) return k;
  return std::nullopt;
}

/// Length in characters of UTF-8 text.
size_t znaki(std::string_view s) {
  size_t n = 0;
  // Each byte that is not a continuation byte (10xxxxxx) starts a character: "poż" has 4 bytes but
  // counts as 3.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

double liczba_poczatku(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  s.remove_prefix(i);
  bool minus = false;
  // The sign is taken off by hand because from_chars does not accept a leading plus.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    minus = s[0] == '-';
    s.remove_prefix(1);
  }
  // A second sign must be refused here: from_chars takes a minus itself, so "+-5" would otherwise
  // read as -5.
  if (s.empty() || s[0] == '+' || s[0] == '-') return 0;
  double v = 0;
  // Parsing stops at the first character that does not fit, so "12,5" gives 12; the decimal mark
  // is a point whatever the locale.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc()) return 0;
  return minus ? -v : v;
}

namespace {

/// One object's label as its class's rule makes it: its attributes and the label's fields.
struct regula_etykiety {
  const kit::json::doc* attr;
  pola_etykiety& e;

  std::string a(std::string_view n) const { return json_txt(n, attr); }
  // Sets all three fields together. The method can be const because e is a reference to the
  // caller's fields.
  void ustaw(std::string t, int size, int kolor) const {
    e.etykieta = std::move(t);
    e.size = size;
    e.kolor = kolor;
  }
  /// The status step of the device rows: "proj." before whatever the row produced.
  void status(const std::optional<std::string>& tekst) const {
    // Replaces the text but keeps size and colour. With status "p" the text "w" becomes "proj.w",
    // and a code that produced no text is labelled "proj." alone.
    if (a("status") == "p") e.etykieta = "proj." + tekst.value_or("");
  }
};

/// The register's classes: parcels, land uses, buildings, addresses, units and precincts.
bool etykieta_ewidencji(const regula_etykiety& r, const ustawienia_etykiet& u, std::string_view klasa,
                        std::string_view kod) {
  auto a = [&r](std::string_view n) { return r.a(n); };
  if (klasa == "EGB_DzialkaEwidencyjna") {
    r.ustaw(id_dz_czesc(a("IdDzialki"), czesc_id::numer, u.ar_map), 20, 0);
  } else if (klasa == "EGB_KonturUzytkuGruntowego") {
    r.ustaw(a("OFU"), 20, 0x8000);
  } else if (klasa == "Klasouzytki") {
    r.ustaw(a("Numer_uzytku"), 20, 0x8000);
  } else if (klasa == "EGB_KonturKlasyfikacyjny") {
    r.ustaw(a("OZU") + a("OZK"), 20, 0x24BC24);
  } else if (klasa == "EGB_ObiektTrwaleZwiazanyZBudynkiem") {
    if (kod == "EGBR") r.ustaw("rmp", 15, 0);
    else if (kod == "EGBD") r.ustaw("n", 15, 0);
  } else if (klasa == "EGB_Budynek" || klasa == "OT_BudynekNiewykazanyWEGIB") {
    std::string N = a("liczbaKondygnacjiNadziemnych");
    const std::string P = a("liczbaKondygnacjiPodziemnych");
    // A building with no storeys above ground shows its underground ones as a negative: "0" above
    // and "2" below make N "-2". An empty P compares below "0", so N then stays "0".
    if (N == "0" && P > std::string("0")) N = "-" + P;
    const std::string F = bud_funkcja_litera(a("rodzajWgKST"));
    // A single storey is not written: N "1" leaves the function letter alone, while N "3" is
    // appended to it.
    r.ustaw(static_cast<int64_t>(liczba_poczatku(N)) == 1 ? F : F + N, 20, 0);
  } else if (klasa == "OT_BlokBudynku" || klasa == "EGB_BlokBudynku") {
    const std::string dol = a("numerNajnizszejKondygnacji"), gora = a("numerNajwyzszejKondygnacji");
    // The code picks which end of the storey range is shown. For lowest "1" and highest "4", OTBY
    // gives "1", OTBL "1/4", OTBN "4" and OTBP "-1"; a lowest storey already written with a minus
    // does not get a second one.
    if (jeden_z(kod, {"OTBY", "EGBY"})) r.ustaw(!dol.empty() && dol != "0" ? dol : gora, 20, 0);
    else if (jeden_z(kod, {"OTBA", "OTBL", "EGBA", "EGBL"})) r.ustaw(dol + "/" + gora, 20, 0);
    else if (jeden_z(kod, {"OTBN", "EGBN"})) r.ustaw(gora, 20, 0);
    else if (jeden_z(kod, {"OTBP", "EGBP"})) r.ustaw(dol.starts_with('-') ? dol : "-" + dol, 20, 0);
  } else if (klasa == "EGB_AdresNieruchomosci") {
    r.ustaw(a("numerPorzadkowy"), 20, 0);
  } else if (klasa == "EGB_JednostkaEwidencyjna") {
    r.ustaw(a("idJednostkiEwid") + " " + a("nazwaWlasna"), 35, 0);
  } else if (klasa == "EGB_ObrebEwidencyjny") {
    r.ustaw(id_dz_czesc(a("idObrebu"), czesc_id::numer, u.ar_map) + " " + a("nazwaWlasna"), 35, 0);
  } else {
    // False passes the object on to the next family. A known class whose code has no branch still
    // returns true, with the fields as they came in.
    return false;
  }
  return true;
}

/// The utility lines: the network's letter, type, source, size and state.
bool etykieta_przewodu(const regula_etykiety& r, std::string_view klasa) {
  if (!klasa.starts_with("GES_Przewod")) return false;
  auto a = [&r](std::string_view n) { return r.a(n); };
  const std::string S = a("status") == "p" ? "proj." : "";
  std::string Z = a("zrodlo");
  // Source "O" is left out of the text; other sources are written after the line type.
  if (Z == "O") Z.clear();
  const std::string E = a("eksploatacja") == "n" ? "-niecz." : "";
  if (klasa == "GES_PrzewodKanalizacyjny") {
    // A vertical dimension takes precedence over the diameter: 300 and 200 are written as
    // "300/200", and srednica is read only when wymiarPionowy is empty.
    const std::string pion = a("wymiarPionowy");
    const std::string W = !pion.empty() ? pion + "/" + a("wymiarPoziomy") : a("srednica");
    r.ustaw(S + "k" + a("typPrzewodu") + Z + W + E, 15, 0x003380);
    return true;
  }
  // The final else of the chain below stands for "GES_PrzewodCieplowniczy", so a class added to
  // this list needs its own branch or it is labelled as "c".
  if (!jeden_z(klasa, {"GES_PrzewodWodociagowy", "GES_PrzewodElektroenergetyczny", "GES_PrzewodTelekomunikacyjny",
                       "GES_PrzewodGazowy", "GES_PrzewodSpecjalny", "GES_PrzewodNiezidentyfikowany",
                       "GES_PrzewodCieplowniczy"}))
    return false;
  std::string T = a("typPrzewodu");
  const std::string D = a("srednica");
  // The parts join in a fixed order: a planned line of type "o", source "O", diameter "110" and
  // eksploatacja "n" reads "proj.wo110-niecz.". Electric and telecom lines carry no diameter, and
  // the telecom type "i" is not written.
  if (klasa == "GES_PrzewodWodociagowy") r.ustaw(S + "w" + T + Z + D + E, 15, 0xFF0000);
  else if (klasa == "GES_PrzewodElektroenergetyczny") r.ustaw(S + "e" + duze_ascii(T) + Z + E, 15, 0x0000FF);
  else if (klasa == "GES_PrzewodTelekomunikacyjny") r.ustaw(S + "t" + (T == "i" ? "" : T) + Z + E, 15, 0x0091FF);
  else if (klasa == "GES_PrzewodGazowy") r.ustaw(S + "g" + T + Z + D + E, 15, 0x00BFBF);
  else if (klasa == "GES_PrzewodSpecjalny") r.ustaw(S + "s" + T + Z + D + E, 15, 0);
  else if (klasa == "GES_PrzewodNiezidentyfikowany") r.ustaw(S + "x" + T + Z + D + E, 15, 0);
  else r.ustaw(S + "c" + T + Z + D + E, 15, 0xD200D2);
  return true;
}

/// The utilities' elevations and devices: the network's letters and colour, "proj." before a
/// planned one's.
bool etykieta_urzadzenia(const regula_etykiety& r, std::string_view gml_id, std::string_view klasa,
                         std::string_view kod, kit::mem::table* rzedne) {
  auto a = [&r](std::string_view n) { return r.a(n); };
  // Holds the text the rule produced and stays empty when the code has no rule; r.status needs
  // that text to put "proj." before it. Hence the assignments inside the calls to ustaw.
  std::optional<std::string> t;
  if (klasa == "GES_Rzedna") {
    std::string z = a("rzedna");
    // Without a single elevation the label has two lines, the top one first: "101.20" and "99.80"
    // give "101.20\r\n99.80".
    if (z.empty()) {
      z = a("rzednaGory");
      if (const std::string dol = a("rzednaDolu"); !dol.empty()) z += crlf + dol;
    }
    r.e.etykieta = z;
    r.e.size = 15;
    // The fields are set one by one rather than through ustaw so that the incoming colour survives
    // when no referring object is found. Returning here also skips the status step, so elevations
    // get no "proj.".
    if (const auto k = kolor_rzednej(gml_id, rzedne)) r.e.kolor = *k;
    return true;
  }
  if (klasa == "GES_UrzadzenieNiezidentyfikowane") {
    r.ustaw("x", 15, 0);
    return true;
  }
  if (klasa == "GES_InneUrzadzeniaTowarzyszace") {
    if (jeden_z(kod, {"SUPW", "SUPWK", "SUPWO", "SUPWP"})) r.ustaw(*(t = a("rodzajSieci")), 15, 0);
    else if (kod == "SUPK") r.ustaw(*(t = a("rodzajSieci")), 15, kolor_sieci(a("rodzajSieci")));
    else if (kod == "SUPB") r.ustaw(*(t = "BP"), 20, 0);
  } else if (klasa == "GES_UrzadzeniaSiecElektroenergetyczna") {
    // Unlike the other networks, this class labels every remaining code, as "e".
    if (kod == "SUET") r.ustaw(*(t = "Tr"), 15, kolor_sieci("e"));
    else if (kod == "SUEA") r.ustaw(*(t = "T"), 15, 0);
    else r.ustaw(*(t = "e"), 15, kolor_sieci("e"));
  } else if (klasa == "GES_UrzadzeniaSiecWodociagowa") {
    if (jeden_z(kod, {"SUWU", "SUWW"})) r.ustaw(*(t = "w"), 15, kolor_sieci("w"));
  } else if (klasa == "GES_UrzadzeniaSiecKanalizacyjna") {
    if (jeden_z(kod, {"SUKU", "SUKW", "SUKS", "SUKK"})) t = "k";
    else if (kod == "SUKM") t = "kl";
    else if (kod == "SUKD") t = "sc";
    else if (kod == "SUKN") t = "P";
    // Codes outside the list leave t empty, and ustaw must not run for them: the row keeps its own
    // text, size and colour.
    if (t) r.ustaw(*t, 15, kolor_sieci("k"));
  } else if (klasa == "GES_UrzadzeniaSiecGazowa") {
    if (jeden_z(kod, {"SUGU", "SUGW", "SUGS"})) t = "g";
    else if (kod == "SUGN") t = "G";
    else if (kod == "SUGV") t = "zg";
    if (t) r.ustaw(*t, 15, kolor_sieci("g"));
  } else if (klasa == "GES_UrzadzeniaSiecCieplownicza") {
    if (jeden_z(kod, {"SUCU", "SUCW"})) r.ustaw(*(t = "c"), 15, kolor_sieci("c"));
  } else if (klasa == "GES_UrzadzeniaSiecTelekomunikacyjna") {
    if (jeden_z(kod, {"SUTU", "SUTS"})) r.ustaw(*(t = "t"), 15, kolor_sieci("t"));
    else if (kod == "SUTW") r.ustaw(*(t = "WT"), 25, 0);
    else if (kod == "SUTK") r.ustaw(*(t = "ts"), 15, kolor_sieci("t"));
  } else if (klasa == "GES_UrzadzeniaTechniczneSieciSpecjalnej") {
    r.ustaw(*(t = "s"), 15, 0);
  } else if (klasa == "GES_UrzadzeniaTowarzyszczaceLiniowe") {
    if (kod == "SULL") r.ustaw(*(t = "KT"), 15, 0);
    else if (kod == "SULO") r.ustaw(*(t = a("rodzajSieci")), 15, kolor_sieci(a("rodzajSieci")));
  } else {
    return false;
  }
  r.status(t);
  return true;
}

/// The topographic objects: elevations, waters, sport, land development, roads, structures.
bool etykieta_topografii(const regula_etykiety& r, std::string_view klasa, std::string_view kod) {
  auto a = [&r](std::string_view n) { return r.a(n); };
  if (klasa == "OT_Rzedna") {
    // The attribute goes through liczba_poczatku, so text with no number at its start is formatted
    // as 0 rather than left out.
    if (kod == "OTRS") r.ustaw(str_liczby_obc(liczba_poczatku(a("rzedna")), 2, 0), 15, 0);
    else if (kod == "OTRN") r.ustaw(str_liczby_obc(liczba_poczatku(a("rzedna")), 1, 0), 15, 0);
  } else if (klasa == "OT_Wody") {
    if (kod == "OTWO") r.ustaw("molo", 15, 0);
    else if (kod == "OTWJ") r.ustaw("jaz", 15, 0);
    else if (kod == "OTWM") r.ustaw("w.", 15, 0);
    else if (kod == "OTWS") r.ustaw(a("nazwaWlasna").empty() ? "w." : a("nazwaWlasna"), 25, 0xFFD959);
    else if (kod == "OTWP") r.ustaw(a("nazwaWlasna"), 25, 0xFFD959);
    else if (kod == "OTWL") r.ustaw("śl", 15, 0);
  } else if (klasa == "OT_SportIRekreacja") {
    if (kod == "OTSB") r.ustaw("bas.", 15, 0);
  } else if (klasa == "OT_ZagospodarowanieTerenu") {
    if (kod == "OTZI") r.ustaw("it", 15, 0);
  } else if (klasa == "OT_Komunikacja") {
    // The surface is an optional middle part for OTKC and OTKJ: "bet" gives "ch.bet.", an empty
    // one just "ch.".
    const std::string nawierzchnia = a("rodzajNawierzchni");
    if (kod == "OTKI") r.ustaw("ok", 15, 0);
    else if (kod == "OTKA") r.ustaw("rmp", 15, 0);
    else if (kod == "OTKN") r.ustaw("per", 15, 0);
    else if (kod == "OTKR") r.ustaw("w.", 15, 0);
    else if (kod == "OTKU") r.ustaw(nawierzchnia + ".", 15, 0);
    else if (kod == "OTKG") r.ustaw("r", 15, 0);
    else if (kod == "OTKC") r.ustaw(nawierzchnia.empty() ? "ch." : "ch." + nawierzchnia + ".", 15, 0);
    else if (kod == "OTKJ") r.ustaw(nawierzchnia.empty() ? "j." : "j." + nawierzchnia + ".", 15, 0);
  } else if (klasa == "OT_Budowle") {
    static const std::pair<std::string_view, const char*> budowle[] = {
        {"OTDI", "ib"}, {"OTDM", "sm"}, {"OTDB", "zb"},  {"OTDW", "wid"},
        {"OTDS", "sk"}, {"OTDZ", "poż"}, {"OTDC", "cis"}, {"OTDR", "zab"}};
    for (const auto& [k, t] : budowle)
      if (kod == k) r.ustaw(t, 15, 0);
  } else if (klasa == "OT_ObiektTrwaleZwiazanyZBudynkami") {
    if (kod == "OTBD") r.ustaw("n", 15, 0);
    else if (kod == "OTBR") r.ustaw("rmp", 15, 0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void etykieta_obj_ustal(const ustawienia_etykiet& u, std::string_view gml_id, std::string_view klasa,
                        std::string_view kod, const kit::json::doc* attr, kit::mem::table* rzedne, pola_etykiety& e) {
  // The incoming text has to be copied before the rules run, because they overwrite it in place.
  const std::string wejscie = e.etykieta;
  const regula_etykiety r{attr, e};
  if (!etykieta_ewidencji(r, u, klasa, kod) && !etykieta_przewodu(r, klasa))
    if (!etykieta_urzadzenia(r, gml_id, klasa, kod, rzedne)) etykieta_topografii(r, klasa, kod);
  // Only the text is restored; size and colour stay as the rule set them.
  if (u.gml_etyk && !wejscie.empty()) e.etykieta = wejscie;
}

void etykieta_obj_ustal(const ustawienia_etykiet& u, std::string_view gml_id, std::string_view klasa,
                        std::string_view kod, std::string_view attr, kit::mem::table* rzedne,
                        kit::db::record& wiersz) {
  // Attributes that do not parse count as none. The rules still run, so labels that depend on the
  // code alone are set all the same.
  const auto doc = kit::json::doc::parse(attr);
  // The row's present values go in first because all three fields are written back below,
  // including those no rule touched.
  pola_etykiety e{var_txt(wiersz["Etykieta"]), static_cast<int>(var_float(wiersz["Size"])),
                  static_cast<int>(var_float(wiersz["Kolor"]))};
  etykieta_obj_ustal(u, gml_id, klasa, kod, doc ? &*doc : nullptr, rzedne, e);
  wiersz["Etykieta"] = e.etykieta;
  wiersz["Size"] = int64_t{e.size};
  wiersz["Kolor"] = int64_t{e.kolor};
}

bool odnosnik_punkty(double x0, double y0, int align, int size, std::string_view tekst, double k, double& x2,
                     double& y2, double& x3, double& y3, double kat) {
  // The four output points are left untouched on this return, so the caller must check the result
  // before using them.
  if (align < 1 || align > 9) return false;
  const auto cr = tekst.find('\r');
  // The line feed of a "\r\n" pair already counts as something after the carriage return.
  const bool wiele = cr != std::string_view::npos && tekst.find_first_not_of(' ', cr + 1) != std::string_view::npos;
  const double h = size;
  // Width of the first line only, at 0.6 of the text height per character: three characters at
  // size 20 and k 1 give 1.8.
  const double B = static_cast<double>(znaki(tekst.substr(0, cr))) * 0.6 * (h / 10000) * 500 * k;
  // Height of one line. At size 20 and k 1 it is 0.8 + 0.533, about 1.33.
  const double H = h * 0.8 / 10000 * 500 * k + (1.6 - (100 - h) * 0.01333333) * k;
  // Justifications 1-3, 4-6 and 7-9 form three rows, numbered 0 to 2. The row picks how many line
  // heights the underline lies from the anchor: justification 5 with one line gives -0.5, half a
  // line below.
  const int wiersz = (align - 1) / 3;
  static const double pojedyncza[3] = {0, -0.5, -1}, wieloliniowa[3] = {1, 0, -1};
  x2 = x0 + H * (wiele ? wieloliniowa[wiersz] : pojedyncza[wiersz]);
  y2 = y0;
  if (align == 2 || align == 8) y2 = y0 + B / 2;
  else if (align == 5) y2 = y0 - B / 2;
  // The leader starts at y2 and runs the whole width B. Centred 5 starts at the left end and runs
  // right, while 2 and 8 start at the right end and run left, so the order of the two points
  // depends on the justification.
  const bool w_prawo = align == 1 || align == 4 || align == 5 || align == 7;
  x3 = x2;
  y3 = y2 + (w_prawo ? B : -B);
  if (kat == 0) return true;
  // The map draws a label turned by more than a right angle half round, its box mirrored about
  // the point: the text then spans the mirror of its band, and its underline is that band's
  // lower edge (one line height below the mirrored underline), running the other way.
  if (std::cos(kat) < -1e-9) {
    x2 = x3 = x0 - (x2 - x0) - H;
    y2 = y0 - (y2 - y0);
    y3 = y0 - (y3 - y0);
    kat += std::numbers::pi;
  }
  // Turned counter-clockwise about the label's point, as the map turns the label.
  const double c = std::cos(kat), s = std::sin(kat);
  const auto obroc = [&](double& n, double& e) {
    // Both offsets are taken before n and e are overwritten, since each new coordinate needs both
    // old ones.
    const double dn = n - x0, de = e - y0;
    n = x0 + de * s + dn * c;
    e = y0 + de * c - dn * s;
  };
  obroc(x2, y2);
  obroc(x3, y3);
  return true;
}

}  // namespace dira
