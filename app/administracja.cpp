/*
 * Moves styles between map layers and files, and carries a register template's lists from INI
 * files to shared server records. zapisz_params writes styles out and wczytaj_styl_zip reads them
 * in; both name files through plik_stylu_warstwy, so a style written for a layer is found again by
 * that layer's name. For templates, czytaj_szablon_tvex fills a listy_szablonu; zapisz_nazwy25
 * then writes its cut names back into the template and zapisz_szablon_na_serwer sends its two JSON
 * texts. Nothing is kept between calls: outcomes travel in the return values.
 */
#include "app/administracja.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/konwersje.h"
#include "kit/db/rest.h"
#include "kit/gis/layer.h"
#include "kit/io/files.h"
#include "kit/io/codepage.h"
#include "kit/io/ini.h"
#include "kit/io/zip.h"
#include "kit/json/doc.h"
#include "map_service/warstwy_pomoc.h"
#include "model/nazwy_pol_szablonu.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view rozszerzenie_stylu = ".style.json";

/// Empties a folder without following links (a link inside goes, not what it points at).
void oproznij(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    fs::remove_all(it->path(), e2);  // what cannot go stays, as the user's files would
  }
}

// A template names at most 99 fields per layer; a dictionary's "ile" past this is no dictionary.
constexpr int max_pol = 99;
constexpr int max_wpisow_slownika = 100000;

// `out` must already hold the opening "[": a length of 1 marks the first object, and later ones
// get a comma in front. So "[" becomes "[{...}" and then "[{...},{...}". The caller adds the
// closing "]".
void obiekt_json(std::string& out, std::initializer_list<std::pair<std::string_view, std::string_view>> czlony) {
  out += out.size() > 1 ? ",{" : "{";
  bool pierwszy = true;
  for (const auto& [n, v] : czlony) {
    if (!pierwszy) out += ',';
    pierwszy = false;
    kit::json::append_quoted(out, n);
    out += ':';
    kit::json::append_quoted(out, v);
  }
  out += '}';
}

/// The id of the shared record of that kind (account 1); 0 when there is none.
std::optional<int64_t> id_rekordu_wspolnego(kit::db::rest_client& srv, std::string_view typ) {
  const auto r = srv.get("dokumenty", {{"TYP", std::string(typ)}, {"U", "1"}}, "Dokument");
  // nullopt means the answer could not be read, 0 that no record was found. The two must stay
  // apart, because the caller stops on the first and passes the second on as an id.
  if (r.status != 200) return std::nullopt;
  if (r.body.empty()) return 0;
  auto d = kit::json::doc::parse(r.body);
  if (!d || d->root().type() != kit::json::kind::array) return std::nullopt;
  for (size_t i = 0; i < d->root().size(); ++i) {
    const auto w = d->root().at(i);
    const auto user = w.find("User");
    const auto typ_w = w.find("Typ");
    const auto id = w.find("ID");
    // The kind and the user are checked again on each record, and the first one that matches and
    // has a readable ID wins.
    if (user && user->as_int() == 1 && typ_w && typ_w->str() == typ && id && id->as_int()) return *id->as_int();
  }
  return 0;
}

}  // namespace

std::optional<std::string> plik_stylu_warstwy(std::string_view warstwa) {
  if (warstwa.empty() || warstwa.front() == '.' || warstwa.front() == ' ') return std::nullopt;
  // Unsigned on purpose: where plain char is signed, the bytes of non-ASCII letters would be
  // negative, fall below 0x20 and get the name refused.
  for (const unsigned char c : warstwa)
    if (c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
  return std::string(warstwa) + std::string(rozszerzenie_stylu);
}

std::string zestaw_params(int tag) {
  switch (tag) {
    case 1: return "Dira - etykiety automatyczne";
    case 2: return "Dira";
    case 3: return "Rcw";
    default: return "Dira z kolorowaniem";
  }
}

wynik_zapisu_stylow zapisz_params(kit::db::store& db, const std::vector<kit::gis::layer*>& warstwy, std::string_view zestaw,
                                  const fs::path& cel, const fs::path& folder_usera) {
  wynik_zapisu_stylow w;
  const fs::path folder = cel / std::string(zestaw);
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::create_directories(folder_usera, ec);
  if (!fs::is_directory(folder, ec) || !fs::is_directory(folder_usera, ec)) {
    w.blad = "Nie można utworzyć folderu " + folder.string();
    return w;
  }
  const auto typy = db.execute_list(
      "select typ from obj where (visible=1) and (typ<>?) and (typ<>?) group by typ order by typ",
      {std::string("KR_ObiektKarto"), std::string("PrezentacjaGraficzna")});
  if (!typy) {
    w.blad = "Nie udało się odczytać warstw projektu.";
    return w;
  }
  for (const auto& r : typy->rows) {
    const std::string typ = var_txt(r[0]);
    // The whole name must match, so a layer named with an added "_ATLAS" does not stand in for its
    // type. Null entries are passed over.
    const auto it = std::find_if(warstwy.begin(), warstwy.end(),
                                 [&typ](const kit::gis::layer* w) { return w && w->name == QString::fromStdString(typ); });
    if (it == warstwy.end()) continue;
    const kit::gis::layer* l = *it;
    const auto plik = plik_stylu_warstwy(typ);
    if (!plik) {
      w.pominiete.push_back(typ);
      continue;
    }
    const std::string tekst = l->params().save();
    // Both copies come from one text. A failed write ends the run with `ok` false; layers finished
    // earlier stay on disk and in `zapisane`.
    if (!kit::io::write_file_atomic(folder / *plik, tekst) || !kit::io::write_file_atomic(folder_usera / *plik, tekst)) {
      w.blad = "Nie udało się zapisać pliku " + (folder / *plik).string();
      return w;
    }
    w.zapisane.push_back(typ);
  }
  w.ok = true;
  return w;
}

wynik_stylow_zip wczytaj_styl_zip(const fs::path& zip, const fs::path& styl2, const std::vector<kit::gis::layer*>& warstwy) {
  wynik_stylow_zip w;
  std::error_code ec;
  // Checked before the staging folder is touched, so an unreadable package leaves its earlier
  // contents in place.
  if (!fs::is_regular_file(zip, ec) || kit::io::zip_list(zip).empty()) {
    w.blad = msg_pakiet_stylow_nieczytelny;
    return w;
  }
  fs::create_directories(styl2, ec);
  // The loop below finds styles by file name alone, so a file left from an earlier package would
  // be applied as if this one had brought it.
  oproznij(styl2);
  kit::io::zip_limits granice;
  granice.max_entries = max_plikow_pakietu_stylow;
  granice.max_total = uint64_t{256} << 20;
  if (!kit::io::zip_extract_all(zip, styl2, granice)) {
    // A package stopped half way leaves no half set to be read later.
    oproznij(styl2);
    w.blad = msg_pakiet_stylow_odrzucony;
    return w;
  }
  for (kit::gis::layer* l : warstwy) {
    if (!l) continue;
    const QString red = nazwa_zredukowana(l->name);
    if (red == QLatin1String("edtlayer")) continue;
    const auto plik = plik_stylu_warstwy(red.toStdString());
    if (!plik) continue;
    const fs::path f = styl2 / *plik;
    // symlink_status looks at the entry itself, so a link is not taken for a regular file even
    // when it points at one.
    if (!fs::is_regular_file(fs::symlink_status(f, ec))) continue;
    const auto tekst = kit::io::read_file_bytes(f);
    // Loaded into a separate list and moved over only on success: a file that does not parse
    // leaves the layer's style as it was.
    kit::gis::params_list p;
    if (!tekst || !p.load(*tekst)) continue;
    l->params() = std::move(p);
    w.warstwy.push_back(l->name.toStdString());
  }
  w.ok = true;
  return w;
}

int64_t ustaw_widocznosc_etykiet(kit::db::store& db, bool widoczne) {
  const bool ok = widoczne ? db.execute("update obj set visible=1 where typ=?", {std::string("Etykieta")})
                           : db.execute("update obj set visible=0 where ref in (select gml_id from obj where typ=?)",
                                        {std::string("EGB_DzialkaEwidencyjna")});
  // The count belongs to the update just run, so it is read before another statement. 0 means the
  // write worked but matched no row, unlike -1.
  return ok ? db.db().changes() : -1;
}

std::expected<listy_szablonu, std::string> czytaj_szablon_tvex(const fs::path& sz) {
  const fs::path slowniki_plik = sz.parent_path() / "slowniki.ini";
  std::error_code ec;
  if (!fs::is_regular_file(slowniki_plik, ec)) return std::unexpected(std::string(msg_brak_slownikow));
  const auto szablon = kit::io::ini_file::load(sz);
  const auto slowniki = kit::io::ini_file::load(slowniki_plik);
  listy_szablonu l;
  std::string pola = "[", slowa = "[";
  const int warstw = std::max(0, szablon.read_int("Warstwy", "lwar", 0));
  for (int i = 1; i <= warstw; ++i) {
    const std::string warstwa = szablon.read("war" + std::to_string(i), "nazwa");
    if (warstwa.empty()) continue;
    const std::string dane = "dane" + std::to_string(i);
    for (int j = 1; j <= max_pol; ++j) {
      const std::string nr = std::to_string(j);
      const std::string nazwa = szablon.read(dane, "nazwa" + nr);
      // Fields are numbered without gaps: the first empty name ends the layer's list. An unnamed
      // layer above is only skipped, and the next number is still tried.
      if (nazwa.empty()) break;
      if (nazwa.size() == 25 && std::find(l.nazwy25.begin(), l.nazwy25.end(), nazwa) == l.nazwy25.end())
        l.nazwy25.push_back(nazwa);
      const std::string slownik = szablon.read(dane, "slownik" + nr);
      if (!slownik.empty()) {
        // "ile" serves as the last index, so 2 reads entries 0, 1 and 2. A missing "ile" gives -1
        // and no turn at all; a huge one is cut to the bound.
        const int ile = std::min(slowniki.read_int(slownik, "ile", -1), max_wpisow_slownika);
        for (int e = 0; e <= ile; ++e) {
          const std::string wpis = slowniki.read(slownik, std::to_string(e));
          const size_t kreska = wpis.find('|');
          // An entry reads value|name[rest. For "1|Ls[x]" the bar is at 1 and the bracket at 4, so
          // v is "1" and n is the 4 - 1 - 1 = 2 characters "Ls". Without a bar the whole entry is
          // v and n stays empty.
          const std::string v = wpis.substr(0, kreska);
          std::string n;
          if (kreska != std::string::npos) {
            const size_t nawias = wpis.find('[', kreska + 1);
            n = wpis.substr(kreska + 1, nawias == std::string::npos ? std::string::npos : nawias - kreska - 1);
          }
          obiekt_json(slowa, {{"s", slownik}, {"v", v}, {"n", n}});
        }
      }
      const std::string pelna = pelna_nazwa_pola(nazwa);
      // A field with no full name is left out of `pola` only; its cut name and its dictionary
      // entries have been collected above.
      if (pelna.empty()) continue;
      obiekt_json(pola, {{"obj", warstwa},
                         {"naz", pelna},
                         {"t", szablon.read(dane, "typ" + nr)},
                         {"c", szablon.read(dane, "caption" + nr)},
                         {"r", szablon.read(dane, "roz" + nr)},
                         {"s", slownik}});
    }
  }
  l.grop_fields = pola + "]";
  l.grop_slow = slowa + "]";
  return l;
}

bool zapisz_nazwy25(const fs::path& sz, const std::vector<std::string>& nazwy25) {
  auto ini = kit::io::ini_file::load(sz);
  std::string s25;
  for (const auto& n : nazwy25) s25 += (s25.empty() ? "" : ",") + n;
  // One line: a line break inside an INI value would part the file into stray lines.
  ini.write("25", "s25", s25);
  // The file keeps the encoding it came in.
  const auto bajty = kit::io::read_file_bytes(sz);
  const auto cp = bajty ? kit::io::detect_codepage(std::as_bytes(std::span(bajty->data(), bajty->size())))
                        : kit::io::codepage::cp1250;
  return ini.save(sz, cp);
}

bool zapisz_szablon_na_serwer(kit::db::rest_client& srv, const listy_szablonu& l) {
  for (const auto& [typ, lista] : std::array<std::pair<std::string_view, const std::string*>, 2>{
           {{"grop_fields", &l.grop_fields}, {"grop_slow", &l.grop_slow}}}) {
    const auto id = id_rekordu_wspolnego(srv, typ);
    if (!id) return false;
    auto d = kit::json::doc::object();
    d.root().set_int("User", 1);
    d.root().set_text("Typ", typ);
    d.root().set_bool("Visible", true);
    d.root().set_text("Nazwa", *lista);
    // An id of 0 goes along when no shared record was found. The lists are sent one after the
    // other, so when the second fails the first is already stored.
    const auto w = srv_rek_dodaj(&srv, "dokument1", d.write(), *id);
    if (!w || *w <= 0) return false;
  }
  return true;
}

}  // namespace dira
