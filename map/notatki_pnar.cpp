/*
 * Fetches a box of notes, parses it and imports one entry into the project as Obj rows. The answer
 * splits into entries of three fields, an entry's map text into notes, and a note into drawable
 * objects; importuj_notatki transforms the points between the last two steps and writes everything
 * as one operation. Before writing it requires a database, a supported coordinate system and an
 * entry whose key is not yet in the project. Problems are returned as states, which the two
 * komunikat functions turn into text.
 */
#include "map/notatki_pnar.h"

#include <charconv>
#include <cstdio>

#include "kit/gis/topology.h"
#include "kit/utf8.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

// First element of every coordinate array built here; the number of the object's kind follows it,
// then the coordinates.
constexpr double znacznik = 1e20;
// The Attr member that ties an imported object to its entry: an entry is imported once, and
// again only after its objects were removed (or the import undone).
constexpr const char* czlon_wpisu = "pnar_wpis";

// Blanks: spaces and control characters (line ends included).
std::string_view przytnij(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a number: "12a" gives nothing. The plus is removed by hand
// because from_chars does not accept one, and the decimal sign is a dot whatever the locale.
std::optional<double> liczba(std::string_view s) {
  s = przytnij(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (e != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A value too large for 64 bits gives nothing, as does text with anything after the digits.
std::optional<int64_t> calkowita(std::string_view s) {
  s = przytnij(s);
  int64_t v = 0;
  const auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (e != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

/// The text of group "<litera>[" after `od`; nothing when the line has none.
std::optional<std::string_view> grupa(std::string_view linia, std::string_view znak, size_t od) {
  // znak includes the bracket, as in "k[". Without a closing bracket the group runs to the end of
  // the line.
  const auto a = linia.find(znak, od);
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = linia.find(']', a + znak.size());
  return linia.substr(a + znak.size(), b == std::string_view::npos ? std::string_view::npos : b - a - znak.size());
}

std::vector<std::string_view> linie(std::string_view s) {
  std::vector<std::string_view> out;
  size_t od = 0;
  while (od < s.size()) {
    const auto k = s.find_first_of("\r\n", od);
    if (k == std::string_view::npos) {
      out.push_back(s.substr(od));
      break;
    }
    out.push_back(s.substr(od, k - od));
    // A CR LF pair counts as one line end; otherwise it would add an empty line and shift the
    // pairing in rozbierz_notatki. Real empty lines are kept: "a\r\nb\n\nc" gives a, b, an empty
    // line and c.
    od = k + (s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n' ? 2 : 1);
  }
  return out;
}

// A stable key of an entry (FNV-1a, 64 bits): the same export gives the same key in every run.
std::string klucz_wpisu(const wpis_skrzynki& w) {
  uint64_t h = 1469598103934665603ull;
  // The separators keep field borders in the key, so "ab" with "c" and "a" with "bc" are hashed
  // from different bytes.
  for (const std::string_view s : {std::string_view(w.proj), std::string_view("\x1f"), std::string_view(w.data),
                                   std::string_view("\x1f"), std::string_view(w.mapa)})
    for (const unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  // Sixteen hex digits, padded with zeros, and the terminator.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

std::string komunikat(stan_skrzynki s) {
  switch (s) {
    case stan_skrzynki::ok: return {};
    case stan_skrzynki::brak_polaczenia: return msg_brak_polaczenia_skrzynki;
    case stan_skrzynki::bledna: return msg_bledna_odpowiedz_skrzynki;
  }
  return {};
}

kit::net::request zapytanie_skrzynki(std::string_view adres, std::string_view id_dev, std::chrono::milliseconds czas) {
  kit::net::request r;
  r.method = "POST";
  // Trailing slashes are cut so that exactly one joins the address and the script name.
  std::string a(adres);
  while (!a.empty() && a.back() == '/') a.pop_back();
  r.url = a + "/box3.php";
  r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  r.body = kit::net::build_query({{"cmd", "read"}, {"id_dev", std::string(id_dev)}});
  r.timeout = czas;
  r.max_body = kit::net::k_max_dokument;
  return r;
}

odpowiedz_skrzynki rozbierz_odpowiedz_skrzynki(std::string_view tekst) {
  odpowiedz_skrzynki o;
  const auto t = przytnij(tekst);
  // A lone "!" counts as no connection, even though the request itself succeeded.
  if (t == "!") return {stan_skrzynki::brak_polaczenia, {}};
  if (!kit::utf8_valid(tekst)) return {stan_skrzynki::bledna, {}};
  // A blank answer is an empty box, returned in the same state as a parsed one.
  if (t.empty()) return o;
  std::vector<std::string_view> pola;
  size_t od = 0;
  for (;;) {
    const auto k = tekst.find('|', od);
    pola.push_back(przytnij(tekst.substr(od, k == std::string_view::npos ? std::string_view::npos : k - od)));
    if (k == std::string_view::npos) break;
    od = k + 1;
  }
  // The box ends its last field with a separator too.
  if (pola.size() > 1 && pola.back().empty()) pola.pop_back();
  // "A|B|C|" splits into four pieces, loses the empty last one and makes one entry; "A|B|C|D" is
  // malformed. An empty third field needs its separator: "A|B||" is accepted, "A|B|" is not.
  if (pola.size() % 3 != 0) return {stan_skrzynki::bledna, {}};
  for (size_t i = 0; i < pola.size(); i += 3)
    o.wpisy.push_back({std::string(pola[i]), std::string(pola[i + 1]), std::string(pola[i + 2])});
  return o;
}

odpowiedz_skrzynki czytaj_skrzynke(std::string_view adres, std::string_view id_dev, std::chrono::milliseconds czas) {
  const auto r = kit::net::send(zapytanie_skrzynki(adres, id_dev, czas));
  // A failed transfer and any status but 200 are reported alike; the body is parsed just for a
  // 200.
  if (!r.ok() || r.status != 200) return {stan_skrzynki::brak_polaczenia, {}};
  return rozbierz_odpowiedz_skrzynki(r.body);
}

odpowiedz_skrzynki czytaj_skrzynke_serwera(kit::db::rest_client& serwer, std::string_view id_dev) {
  // Reuses the body of the direct request, so both ways ask the same question; the address is left
  // empty because the url built from it is not used.
  const auto r = serwer.put("box3.php", zapytanie_skrzynki("", id_dev).body);
  if (r.status != 200) return {stan_skrzynki::brak_polaczenia, {}};
  return rozbierz_odpowiedz_skrzynki(r.body);
}

std::vector<notatka_pnar> rozbierz_notatki(std::string_view mapa) {
  std::vector<notatka_pnar> out;
  auto l = linie(mapa);
  while (!l.empty() && przytnij(l.back()).empty()) l.pop_back();
  // Lines go in pairs, geometry then attributes. Their meaning depends on position, so blank lines
  // inside the text still count and just those at the end were dropped. A missing last attribute
  // line is read as empty.
  for (size_t i = 0; i < l.size(); i += 2) {
    const std::string_view geo = l[i];
    const std::string_view atr = i + 1 < l.size() ? l[i + 1] : std::string_view();
    notatka_pnar n;
    const auto nawias = geo.find('[');
    // The kind is the first character of a line with something before its bracket; "[1,2]" has
    // nothing there and becomes 'l'.
    n.rodzaj = nawias != std::string_view::npos && nawias > 0 ? geo[0] : 'l';
    if (nawias != std::string_view::npos) {
      std::string_view liczby = geo.substr(nawias + 1);
      if (!liczby.empty()) liczby.remove_suffix(1);  // the closing "]"
      std::vector<std::string_view> czesci;
      size_t od = 0;
      for (;;) {
        const auto k = liczby.find(',', od);
        czesci.push_back(liczby.substr(od, k == std::string_view::npos ? std::string_view::npos : k - od));
        if (k == std::string_view::npos) break;
        od = k + 1;
      }
      // Numbers come as latitude, longitude. A pair with an unreadable number is left out and a
      // single number at the end is ignored: "52.1,21.0,x,21.1,52.3" gives one point.
      for (size_t j = 0; j + 1 < czesci.size(); j += 2) {
        const auto szer = liczba(czesci[j]);
        const auto dl = liczba(czesci[j + 1]);
        if (szer && dl) n.punkty.emplace_back(*szer, *dl);
      }
    }
    // The text is the first group; colour and photo groups follow it.
    size_t po_tekscie = 0;
    if (const auto a = atr.find('['); a != std::string_view::npos) {
      const auto b = atr.find(']', a + 1);
      const auto t = atr.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
      // "^" stands for a line break within the text, because a real one would end the attribute
      // line.
      for (const char c : t) {
        if (c == '^') n.tekst += "\r\n";
        else n.tekst += c;
      }
      // Later groups are searched behind the text, so a "k[" typed in the note is not taken for
      // its colour.
      po_tekscie = b == std::string_view::npos ? atr.size() : b + 1;
    }
    // An unreadable colour stays absent and so selects the default layer; an unreadable photo
    // number becomes 0.
    if (const auto k = grupa(atr, "k[", po_tekscie)) n.kolor = calkowita(*k);
    if (const auto f = grupa(atr, "i[", po_tekscie)) n.foto = static_cast<int>(calkowita(*f).value_or(0));
    out.push_back(std::move(n));
  }
  return out;
}

warstwa_notatek warstwa_notatki(const std::optional<int64_t>& kolor) {
  // An absent colour equals neither value, so it falls through to the first layer together with
  // unlisted colours.
  if (kolor == -16711936) return warstwy_notatek[1];
  if (kolor == -16776961) return warstwy_notatek[2];
  return warstwy_notatek[0];
}

std::vector<obiekt_notatki> obiekty_notatki(const notatka_pnar& n, const std::vector<kit::gis::point>& punkty) {
  std::vector<obiekt_notatki> out;
  // With no points left there is no place for the text either, so the whole note yields nothing.
  if (punkty.empty()) return out;
  const auto w = warstwa_notatki(n.kolor);
  // Starts an object with the layer, its colour and the two leading array elements; callers append
  // coordinates to x and y in step, since both arrays must stay equally long.
  auto obiekt = [&](double rodzaj) {
    obiekt_notatki o;
    o.warstwa = w.nazwa;
    o.kolor = w.kolor;
    o.x = {znacznik, rodzaj};
    o.y = {znacznik, rodzaj};
    return o;
  };
  // x the northing, y the easting, as the project keeps them.
  const double x = punkty.back().y, y = punkty.back().x;
  switch (n.rodzaj) {
    case 'k':
    case 'd': {
      const double s = n.rodzaj == 'k' ? 1 : 3;
      auto o = obiekt(2);
      // Six points draw a diagonal cross as one unbroken line: corner, centre, corner, across to
      // the opposite corner, centre, last corner. It spans s up and down and 0.7 s to each side,
      // so 'd' is three times as large as 'k'.
      const double wx[] = {x + s, x, x + s, x - s, x, x - s};
      const double wy[] = {y - 0.7 * s, y, y + 0.7 * s, y - 0.7 * s, y, y + 0.7 * s};
      o.x.insert(o.x.end(), std::begin(wx), std::end(wx));
      o.y.insert(o.y.end(), std::begin(wy), std::end(wy));
      out.push_back(std::move(o));
      break;
    }
    case 'p': {
      auto o = obiekt(0);
      o.x.push_back(x);
      o.y.push_back(y);
      out.push_back(std::move(o));
      break;
    }
    case 'e':
    case 'f': {
      const double r = n.rodzaj == 'e' ? 1.1 : 0.5;
      auto o = obiekt(5);
      // Both arrays end with the same r, after the position: for 'e' x is the two leading
      // elements, the northing and 1.1.
      o.x.insert(o.x.end(), {x, r});
      o.y.insert(o.y.end(), {y, r});
      // A note of kind 'f' gets a FOTO_ text in any case and is counted by it, so its symbol is
      // not counted as well.
      o.liczony = n.rodzaj == 'e';
      out.push_back(std::move(o));
      break;
    }
    default: {
      // An area is stored closed: the app leaves its ring open. Fewer than three points make no
      // area; they stay a line.
      const bool obszar = n.rodzaj == 'z' && punkty.size() >= 3;
      // The break leaves just the switch: a single point draws nothing here, but its text is still
      // added below.
      if (!obszar && punkty.size() < 2) break;
      auto o = obiekt(obszar ? 1 : 2);
      for (const auto& p : punkty) {
        o.x.push_back(p.y);
        o.y.push_back(p.x);
      }
      // A ring already closed gets no second end point; an open triangle is stored with four
      // points.
      if (obszar && !(punkty.front() == punkty.back())) {
        o.x.push_back(punkty.front().y);
        o.y.push_back(punkty.front().x);
      }
      out.push_back(std::move(o));
    }
  }
  std::string tekst = n.tekst;
  // Photo 7 with the text "dach" gives "FOTO_7", a line break and "dach"; without text just
  // "FOTO_7".
  if (n.rodzaj == 'f') tekst = "FOTO_" + std::to_string(n.foto) + (n.tekst.empty() ? "" : "\r\n" + n.tekst);
  if (!tekst.empty()) {
    auto o = obiekt(0);
    o.x.push_back(punkty.front().y);
    o.y.push_back(punkty.front().x);
    o.etykieta = std::move(tekst);
    o.size = 50;
    o.liczony = false;
    out.push_back(std::move(o));
  }
  return out;
}

bool uklad_notatek(int epsg) {
  // Both ends of the range count: 2180 is accepted, 2181 is not. The message for an unknown system
  // lists what is supported, so it must change along with this test.
  return epsg == 3120 || (epsg >= 2172 && epsg <= 2180);
}

std::string komunikat(const wynik_importu_notatek& w) {
  switch (w.stan) {
    case stan_importu_notatek::ok:
      return "Import zakończony (obiekty: " + std::to_string(w.obiekty) + "; teksty: " + std::to_string(w.teksty) + ")";
    case stan_importu_notatek::brak_projektu:
    case stan_importu_notatek::brak_ukladu: return "Proszę ustawić układ odwzorowania mapy (menu \"Informacje\")!";
    case stan_importu_notatek::nieznany_uklad:
      return "Notatek nie można przeliczyć na układ mapy EPSG:" + std::to_string(w.epsg) +
             " (obsługiwane: PL-1965, PL-1992, PL-2000). Ustaw układ odwzorowania mapy (menu \"Informacje\").";
    case stan_importu_notatek::juz_wczytany:
      return "Te notatki zostały już wczytane do projektu - nie zostaną dodane drugi raz.";
    case stan_importu_notatek::blad_zapisu: return "Nie udało się zapisać notatek w projekcie.";
  }
  return {};
}

wynik_importu_notatek importuj_notatki(const kontekst& k, const wpis_skrzynki& wpis) {
  wynik_importu_notatek w;
  auto* db = k.Database;
  if (!db) {
    w.stan = stan_importu_notatek::brak_projektu;
    return w;
  }
  // Stored before the checks because the message about an unknown system quotes the number.
  w.epsg = opcje_albo_brak(k.opcje).czytaj_liczbe(opc::epsg);
  if (w.epsg == 0) {
    w.stan = stan_importu_notatek::brak_ukladu;
    return w;
  }
  const auto wgs = kit::gis::coord_system::by_epsg(4326);
  // The system is looked up for supported codes only; others take the same way out as a failed
  // lookup.
  const auto cel = uklad_notatek(w.epsg) ? kit::gis::coord_system::by_epsg(w.epsg) : std::nullopt;
  if (!wgs || !cel) {
    w.stan = stan_importu_notatek::nieznany_uklad;
    return w;
  }
  const kit::gis::transformer tr(*wgs, *cel);
  if (!tr.valid()) {
    w.stan = stan_importu_notatek::nieznany_uklad;
    return w;
  }

  const std::string klucz = klucz_wpisu(wpis);
  std::string warstwy;
  // Builds the quoted, comma-separated layer names for the query from the constant table; the
  // entry's key goes in as a parameter instead.
  for (const auto& l : warstwy_notatek) warstwy += std::string(warstwy.empty() ? "" : ",") + "'" + l.nazwa + "'";
  const auto jest = db->execute_list(
      "select count(*) from obj where typ in (" + warstwy + ") and jsonget(attr,'" + czlon_wpisu + "')=?", {klucz});
  // If the check itself fails the import stops, since going on could store the same entry twice.
  if (!jest || jest->rows.empty()) {
    w.stan = stan_importu_notatek::blad_zapisu;
    return w;
  }
  if (int_or0(jest->rows[0][0]) > 0) {
    w.stan = stan_importu_notatek::juz_wczytany;
    return w;
  }

  // The key consists of hex digits, so it needs no escaping in the JSON. The query above looks for
  // this same member.
  const std::string attr = std::string("{\"") + czlon_wpisu + "\":\"" + klucz + "\"}";
  // Opened after all the checks, so a refused import starts no operation.
  operacja_wierszy op(*db, "Import notatek", k.lokalnie);
  for (const auto& n : rozbierz_notatki(wpis.mapa)) {
    std::vector<kit::gis::point> pts;
    // The note keeps latitude first, the transformer is given longitude first. A point that cannot
    // be transformed is dropped, and obiekty_notatki judges by those left: an area reduced to two
    // points becomes a line.
    for (const auto& [szer, dl] : n.punkty)
      if (const auto p = tr.forward({dl, szer})) pts.push_back(*p);
    for (const auto& o : obiekty_notatki(n, pts)) {
      auto r = db->new_record("Obj");
      r["Typ"] = o.warstwa;
      r["Visible"] = true;
      r["Kolor"] = int64_t{o.kolor};
      r["Size"] = o.size;
      r["Attr"] = attr;
      ustaw_tablice_obj(r, "X", o.x);
      ustaw_tablice_obj(r, "Y", o.y);
      if (!o.etykieta.empty()) {
        r["Etykieta"] = o.etykieta;
        r["Align"] = int64_t{5};
      }
      // A failed insert is noted in op and the loop goes on; the outcome is settled by
      // op.zakoncz() below.
      if (db->add("Obj", r) <= 0) op.blad();
      // An object with a label counts as a text whatever its liczony says; symbols with liczony
      // false appear in neither count.
      if (!o.etykieta.empty()) ++w.teksty;
      else if (o.liczony) ++w.obiekty;
    }
  }
  if (!op.zakoncz()) {
    // The counts gathered so far are reset to zero, as they would describe rows that were not
    // committed; the system number is kept.
    w = {stan_importu_notatek::blad_zapisu, 0, 0, w.epsg};
  }
  return w;
}

}  // namespace dira
