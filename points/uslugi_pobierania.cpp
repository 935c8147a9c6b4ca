/*
 * Finds a county's control-point service in a table of services, loads features over WFS and
 * stores them in the project, and ranks the features hit by a map click. The service table has to
 * be filled by zaladuj_uslugi_pobierania first, because usluga_powiatu finds nothing in an
 * inactive one. Both ways of storing, pobierz_osnowe for control points and importuj_obiekty_wfs
 * for layers already on the map, build renamed copies of the features and end in zapisz_warstwy,
 * which writes them in one transaction. The functions share no file-level state: tables, layers
 * and the store come in as arguments, and failures go back in the result.
 */
#include "points/uslugi_pobierania.h"

#include <atomic>
#include <charconv>

#include "common/konwersje.h"
#include "exchange/warstwy_import.h"
#include "kit/gis/layer.h"
#include "kit/gis/sources.h"
#include "kit/utf8.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace gis = kit::gis;

namespace {

bool zawiera(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

// A table without the column gives the same empty text as an empty cell, so callers can compare
// prefixes without checking the structure first.
std::string tekst_komorki(const kit::mem::table& tt, int wiersz, std::string_view pole) {
  const int i = tt.find_field(pole);
  return i < 0 ? std::string() : kit::to_text(tt.cell(wiersz, i));
}

/// The height as the points tab writes it; a text that is no number stays as it came.
std::string wysokosc_punktu(const kit::value& v) {
  if (const auto* d = std::get_if<double>(&v)) return wysokosc_txt(*d);
  if (const auto* i = std::get_if<int64_t>(&v)) return wysokosc_txt(static_cast<double>(*i));
  std::string t = kit::to_text(v);
  // The comma is replaced in a working copy, so a text that turns out to be no number is returned
  // with its own comma.
  std::string liczba = t;
  for (char& c : liczba)
    if (c == ',') c = '.';
  double z = 0;
  const auto [koniec, ec] = std::from_chars(liczba.data(), liczba.data() + liczba.size(), z);
  // The parse has to use up the whole text: "101,25" becomes 101.25 and is formatted, while
  // "101.25 m" stops early and is returned unchanged.
  if (ec == std::errc{} && koniec == liczba.data() + liczba.size() && !liczba.empty()) return wysokosc_txt(z);
  return t;
}

/// A field of the copy under a new name, as a text (the survey point keeps texts); a layer that
/// holds the new name already keeps its own and the old field stays under its name.
void jako_tekst(gis::vector_layer& l, const char* stara, const char* nowa, int szerokosc, bool wysokosc) {
  const int i = l.find_field(stara);
  if (i < 0 || l.find_field(nowa) >= 0) return;
  // The values are set aside by uid before the field goes: deleting it takes them along, and index
  // i no longer stands for it afterwards.
  std::vector<std::pair<int64_t, kit::value>> wartosci;
  l.for_each([&](const gis::shape& s) { wartosci.emplace_back(s.uid(), s.get_field(i)); });
  l.delete_field(stara);
  l.add_field(nowa, gis::field_type::text, szerokosc);
  for (auto& [uid, v] : wartosci) {
    // A null is not written back, so the new field stays unset for that feature instead of getting
    // a text.
    if (kit::is_null(v)) continue;
    l.get_shape(uid)->set_field(nowa, kit::value(wysokosc ? wysokosc_punktu(v) : kit::to_text(v)));
  }
}

/// The features of one service layer the download takes, with their kind in "kod", renamed as
/// survey points and added to `cel`.
void dolacz_warstwe(gis::vector_layer& zrodlo, const zadanie_osnowy& z, gis::vector_layer& cel) {
  // Filtering and renaming work on a copy with the source's structure, so the service layer keeps
  // its own field names and features.
  gis::vector_layer kopia;
  kopia.import_structure(zrodlo);
  if (kopia.find_field("kod") < 0) kopia.add_field("kod", gis::field_type::text, 20);
  std::string kod;
  bool pierwszy = true;
  // A mode that is neither purely horizontal nor purely vertical sets both flags and takes both
  // kinds.
  const bool poziome = z.tryb != tryb_osnowy::wysokosciowa, wysokosciowe = z.tryb != tryb_osnowy::pozioma;
  zrodlo.for_each([&](const gis::shape& s) {
    // The layer's first feature tells the kind of all of them.
    if (pierwszy) kod = rodzaj_osnowy(s);
    pierwszy = false;
    const bool rodzaj = (kod == kod_osnowy_poziomej && poziome) || (kod == kod_osnowy_wysokosciowej && wysokosciowe);
    if (!rodzaj) return;
    // The lower-left corner of the bounds is tested, which for a point feature is the point
    // itself. A negative xmin switches the rectangle off and lets through every feature of the
    // wanted kind.
    const gis::extent b = s.bounds();
    if (z.prostokat.xmin >= 0 && !z.prostokat.zawiera({b.xmin, b.ymin})) return;
    gis::shape* n = kopia.add_shape(s);
    n->set_field("kod", kit::value(kod));
  });
  if (kopia.count() == 0) return;
  nazwy_pol_punktu(kopia);
  kopia.for_each([&](const gis::shape& s) { cel.add_shape(s); });
}

/// Lower case of the ASCII letters only, as the names of the service's types are compared.
std::string male(std::string_view s) { return kit::ascii_lower(std::string(s)); }

}  // namespace

// Rows already present are kept, so repeated calls cost no server request; a table that is active
// but empty is asked for again.
std::expected<void, blad_serwera> zaladuj_uslugi_pobierania(kit::db::rest_client* srv, kit::mem::table& tt) {
  if (tt.active() && tt.record_count() > 0) return {};
  return dok_srv_lista(srv, tt, "wfs", "2", "", "nazwa", "", kolumny_uslug_pobierania);
}

// Matches the first four characters of the TERYT code with the start of the service name:
// "146501_1" looks for names beginning with "1465". A shorter code is used as it is, and an empty
// one finds nothing.
std::optional<std::string> usluga_powiatu(const kit::mem::table& tt, std::string_view teryt) {
  const std::string powiat(teryt.substr(0, 4));
  if (powiat.empty() || !tt.active()) return std::nullopt;
  std::optional<std::string> pierwsza;
  for (int w = 0; w < tt.record_count(); ++w) {
    if (!tekst_komorki(tt, w, "nazwa").starts_with(powiat)) continue;
    const std::string link = tekst_komorki(tt, w, "link");
    // A row of the control-point theme wins at once, wherever it stands in the list; otherwise the
    // county's first row is the fallback.
    if (tekst_komorki(tt, w, "nazwapliku").starts_with(temat_osnowy)) return link;
    if (!pierwsza) pierwsza = link;
  }
  return pierwsza;
}

// Compares lower-cased names by fragments: "ms:Osnowa_Pozioma" holds "osn" and "poz" and becomes
// the horizontal type. When several types fit one kind, the last in the list stays; a kind with no
// match stays empty.
typy_osnowy rozpoznaj_typy_osnowy(const std::vector<QString>& typy) {
  typy_osnowy t;
  for (const QString& typ : typy) {
    const std::string n = kit::ascii_lower(typ.toStdString());
    if (zawiera(n, "etyk") || zawiera(n, "portal") || zawiera(n, "z_")) continue;
    if ((zawiera(n, "osn") && zawiera(n, "poz")) || zawiera(n, "osnowa_p")) t.pozioma = typ;
    if ((zawiera(n, "osn") && zawiera(n, "wys")) || zawiera(n, "osnowa_w")) t.wysokosciowa = typ;
  }
  return t;
}

std::string rodzaj_osnowy(const gis::shape& s) {
  std::string kod;
  const gis::vector_layer* l = s.layer();
  auto pole = [&](const char* nazwa) -> std::optional<std::string> {
    // The field is looked up only when the shape has a layer. A missing field and a null both
    // count as no answer, leaving the kind found so far.
    if (l && l->find_field(nazwa) < 0) return std::nullopt;
    const kit::value v = s.get_field(nazwa);
    if (kit::is_null(v)) return std::nullopt;
    return kit::to_text(v);
  };
  // Tried in this order, a later match replacing an earlier one.
  if (const auto r = pole("rodzaj_osnowy")) {
    if (*r == "pozioma" || *r == "POZIOMA") kod = kod_osnowy_poziomej;
    if (*r == "wysokościowa" || *r == "WYSOKOŚCIOWA") kod = kod_osnowy_wysokosciowej;
  }
  // This field is searched for a fragment, whereas rodzaj_osnowy has to equal the whole word. When
  // both match, this one decides; when neither does, the kind is empty.
  if (const auto k = pole("kod_d")) {
    if (zawiera(*k, "pozioma") || zawiera(*k, "POZIOMA")) kod = kod_osnowy_poziomej;
    if (zawiera(*k, "wysokościowa") || zawiera(*k, "WYSOKOŚCIOWA")) kod = kod_osnowy_wysokosciowej;
  }
  return kod;
}

// Tags from 11 up are the same modes shifted by ten: 2 and 12 both give mode 2.
tryb_osnowy tryb_z_tagu(int tag) { return static_cast<tryb_osnowy>(tag < 11 ? tag : tag - 10); }

// The edges belong to the rectangle, so a point lying exactly on xmax or ymax is inside.
bool prostokat_osnowy::zawiera(gis::point p) const { return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax; }

// Runs service, feature types, features, then storage, and stops at the first step that fails. The
// result tells the cases apart: no service, no control types, an error text, or none of these with
// zapisane at 0 when there was no code or nothing matched.
wynik_osnowy pobierz_osnowe(kit::db::store& db, const kit::mem::table& tt, const zadanie_osnowy& z) {
  wynik_osnowy w;
  if (z.teryt.empty()) return w;
  const auto adres = usluga_powiatu(tt, z.teryt);
  if (!adres) {
    w.brak_uslugi = true;
    return w;
  }
  const QString usluga = QString::fromStdString(*adres);
  auto typy = gis::wfs_feature_types(usluga);
  if (!typy) {
    w.blad = QString::fromStdString(typy.error().text);
    return w;
  }
  const typy_osnowy t = rozpoznaj_typy_osnowy(*typy);
  if (t.pozioma.isEmpty() && t.wysokosciowa.isEmpty()) {
    w.brak_typow = true;
    return w;
  }
  std::vector<std::pair<QString, QString>> warstwy;  // layer name, feature type
  if (z.tryb != tryb_osnowy::wysokosciowa && !t.pozioma.isEmpty()) warstwy.emplace_back("Osnowa_pozioma", t.pozioma);
  if (z.tryb != tryb_osnowy::pozioma && !t.wysokosciowa.isEmpty()) warstwy.emplace_back("Osnowa_wys", t.wysokosciowa);

  // Both kinds are gathered in this one layer before the project is touched, so a failure while
  // loading the second leaves nothing stored from the first.
  gis::vector_layer punkty;
  punkty.name = QString::fromUtf8(warstwa_punktow.data(), static_cast<qsizetype>(warstwa_punktow.size()));
  if (z.uklad) punkty.cs = *z.uklad;
  punkty.params().at(0).marker.color = gis::prop{"ARGB:FF000000"};
  for (const auto& [nazwa, typ] : warstwy) {
    // The service is not asked to limit by area; the rectangle is applied afterwards, feature by
    // feature, in dolacz_warstwe.
    auto l = gis::wfs_layer(usluga, typ, {.bbox_ignored = true});
    l->name = nazwa;
    // Every feature of the type at once; a failed page stores nothing at all.
    if (!l->load(gis::extent{}, z.uklad)) {
      w.blad = l->last_error();
      if (w.blad.isEmpty()) w.blad = QStringLiteral("Usługa WFS nie odpowiada: ") + usluga;
      return w;
    }
    for (gis::layer* s : l->sub_layers())
      if (s->is_vector()) dolacz_warstwe(static_cast<gis::vector_layer&>(*s), z, punkty);
  }
  if (punkty.count() == 0) return w;

  auto r = zapisz_warstwy(db, {{&punkty, std::string(warstwa_punktow)}}, z.lokalnie);
  if (!r.blad.isEmpty()) {
    w.blad = QStringLiteral("Nie udało się zapisać punktów w projekcie: ") + r.blad;
    return w;
  }
  w.dodane = std::move(r.dodane);
  w.zapisane = static_cast<int>(w.dodane.size());
  return w;
}

// The boundary-register entry is the one that goes without BBoxIgnored. With paging on, another
// service gets "&PagingEnabled=true&PageSize=500&BBoxIgnored=true"; the boundary register without
// paging gets an empty text.
std::string opcje_warstw_wfs(bool stronicowanie, std::string_view nazwapliku) {
  std::string o = stronicowanie ? "&PagingEnabled=true&PageSize=500" : "";
  if (nazwapliku != klucz_prg) o += "&BBoxIgnored=true";
  return o;
}

QString nazwa_warstwy_wfs(std::string_view nazwa_uslugi, const QString& typ) {
  // wytnij_token shortens the string it is given, so it needs a copy of its own.
  std::string n(nazwa_uslugi);
  return QString::fromStdString(wytnij_token(n, ';')) + "_" + typ;
}

QString adres_warstwy_wfs(std::string_view link, const QString& typ, std::string_view opcje) {
  return QString::fromStdString(std::string(link)) + "?SERVICE=WFS&TYPENAME=" + typ + QString::fromStdString(std::string(opcje));
}

// Joins the types with commas into one request: "a" and "b" give "SERVICE=WFS&TYPENAME=a,b".
std::string zapytanie_typow(const std::vector<QString>& typy) {
  std::string q = "SERVICE=WFS&TYPENAME=";
  for (size_t i = 0; i < typy.size(); ++i) q += (i ? "," : "") + typy[i].toStdString();
  return q;
}

// The first fragment found decides, so a name holding both "dzia" and "bud" is proposed as a
// parcel layer. Without a match the description itself becomes the target.
std::string propozycja_celu(std::string_view nazwa, std::string_view opis) {
  const std::string n = male(nazwa);
  if (zawiera(n, "dzia")) return "EGB_DzialkaEwidencyjna";
  if (zawiera(n, "bud")) return "EGB_Budynek";
  if (zawiera(n, "osn")) return std::string(warstwa_punktow);
  return std::string(opis);
}

// Reads the list as name and description pairs: "dzialki;Grunty" gives one row with description
// "Grunty", target "EGB_DzialkaEwidencyjna" and name "dzialki". The list is taken by value because
// cutting tokens uses it up.
std::vector<wiersz_mapowania> wiersze_mapowania(std::string lista) {
  std::vector<wiersz_mapowania> w;
  while (!lista.empty()) {
    std::string naz = wytnij_token(lista, ';');
    std::string opis = wytnij_token(lista, ';');
    w.push_back({opis, propozycja_celu(naz, opis), naz});
  }
  return w;
}

// The pointers returned belong to the layer and are good only while it keeps those shapes.
std::vector<gis::shape*> obiekty_do_importu(gis::vector_layer& l, tryb_importu tryb, const gis::shape* zakres) {
  switch (tryb) {
    case tryb_importu::wszystko: return l.query({});
    case tryb_importu::zaznaczone: {
      std::vector<gis::shape*> w;
      for (int64_t uid : l.selected_uids())
        if (auto* s = l.get_shape(uid)) w.push_back(s);
      return w;
    }
    case tryb_importu::w_zakresie:
      // Without an area nothing is taken, rather than everything.
      if (!zakres) return {};
      return l.query({.box = zakres->bounds(), .relation_shape = zakres, .pattern = "T"});
  }
  return {};
}

void nazwy_pol_punktu(gis::vector_layer& l) {
  jako_tekst(l, "id_dzialki", kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki).c_str(), 50, false);
  jako_tekst(l, "nr_punktu", "Numer", 50, false);
  jako_tekst(l, "H_PLEVRF2007NH", "H", 20, true);
}

// Cuts a list of parcels down to its first: "12/1 | 12/2" becomes "12/1". The first feature
// decides for the layer; if its value has no "|", all values stay as they are.
void pierwsza_dzialka(gis::vector_layer& l) {
  const int i = l.find_field("iddzialki");
  if (i < 0) return;
  bool pierwszy = true, tnij = false;
  l.for_each([&](const gis::shape& s) {
    if (pierwszy) tnij = zawiera(kit::to_text(s.get_field(i)), "|");
    pierwszy = false;
  });
  if (!tnij) return;
  std::vector<std::pair<int64_t, std::string>> nowe;
  l.for_each([&](const gis::shape& s) {
    const kit::value v = s.get_field(i);
    if (kit::is_null(v)) return;
    const std::string t = kit::to_text(v);
    // A value without the separator is kept whole, since find then gives npos, and is only
    // trimmed.
    nowe.emplace_back(s.uid(), std::string(kit::trim(std::string_view(t).substr(0, t.find('|')))));
  });
  for (auto& [uid, t] : nowe) l.get_shape(uid)->set_field(i, kit::value(std::move(t)));
}

wynik_zapisu_warstw zapisz_warstwy(kit::db::store& db, const std::vector<warstwa_zapisu>& warstwy, bool lokalnie) {
  wynik_zapisu_warstw w;
  std::unique_ptr<kit::db::sync_guard> sg;
  // Declared before the transaction, so it is destroyed after it and covers the commit or the
  // rollback too.
  if (lokalnie) sg = std::make_unique<kit::db::sync_guard>(db);
  // Each layer's store is a savepoint of this one transaction: a failure keeps nothing at all.
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) {
    w.blad = QString::fromStdString(db.db().last_error());
    return w;
  }
  // Nothing sets this flag: the import needs one, but this path offers no cancelling.
  const std::atomic<bool> stop{false};
  std::vector<int64_t> dodane;
  for (const auto& z : warstwy) {
    if (!z.warstwa || z.warstwa->count() == 0) continue;
    zadanie_importu_warstwy zi;
    zi.typ = z.typ;
    // The caller's choice is handled once for the whole batch by the guard above, not layer by
    // layer.
    zi.lokalnie = false;
    const auto r = importuj_warstwe(db, *z.warstwa, zi, stop);
    if (!r.ok()) {
      w.blad = QString::fromStdString(r.szczegoly);
      return w;
    }
    dodane.insert(dodane.end(), r.dodane.begin(), r.dodane.end());
  }
  if (!tx.commit()) {
    w.blad = QString::fromStdString(db.db().last_error());
    return w;
  }
  // The uids are handed over only after the commit, so a result with an error never names features
  // that were not kept.
  w.dodane = std::move(dodane);
  return w;
}

wynik_importu_wfs importuj_obiekty_wfs(kit::db::store& db, const std::vector<zrodlo_importu>& zrodla, tryb_importu tryb,
                                      const gis::shape* zakres, bool lokalnie, const std::function<void(int)>& postep) {
  wynik_importu_wfs w;
  // Owns the copies until the write is done, because zapis holds plain pointers to them. The
  // layers sit behind unique_ptr, so their addresses hold when the vector grows.
  std::vector<std::unique_ptr<gis::vector_layer>> kopie;
  std::vector<warstwa_zapisu> zapis;
  int licznik = 0;
  for (const auto& z : zrodla) {
    if (!z.warstwa || z.cel.empty()) continue;
    auto kopia = std::make_unique<gis::vector_layer>();
    kopia->import_structure(*z.warstwa);
    if (kopia->find_field("kod") < 0) kopia->add_field("kod", gis::field_type::text, 20);
    // The sub-layer's first feature tells the control kind of all of them.
    std::string kod;
    bool pierwszy = true;
    for (gis::shape* s : obiekty_do_importu(*z.warstwa, tryb, zakres)) {
      if (pierwszy) kod = rodzaj_osnowy(*s);
      pierwszy = false;
      // The counter runs on across the sources: 450 features in the first report 200, 400 and then
      // 450 at its end.
      if (++licznik % 200 == 0 && postep) postep(licznik);
      kopia->add_shape(*s)->set_field("kod", kit::value(kod));
    }
    if (postep) postep(licznik);
    if (kopia->count() == 0) continue;
    nazwy_pol_punktu(*kopia);
    pierwsza_dzialka(*kopia);
    zapis.push_back({kopia.get(), z.cel});
    // Two sub-layers mapped to the same project layer list it once.
    if (std::find(w.cele.begin(), w.cele.end(), z.cel) == w.cele.end()) w.cele.push_back(z.cel);
    kopie.push_back(std::move(kopia));
  }
  auto r = zapisz_warstwy(db, zapis, lokalnie);
  if (!r.blad.isEmpty()) {
    w.blad = r.blad;
    w.cele.clear();
    return w;
  }
  w.dodane = std::move(r.dodane);
  w.zaimportowane = static_cast<int>(w.dodane.size());
  return w;
}


// Higher wins: points, lines, "budy" sub-layers, "dzia" sub-layers, then other shapes, the smaller
// area first. Areas of 500 and 20000 give 999999999500 and 999999980000, so the small one lying on
// a large one can be hit. With z_podwarstwy the name is checked before the type.
double priorytet_klikniecia(const gis::shape& s, std::string_view podwarstwa, bool z_podwarstwy) {
  if (z_podwarstwy) {
    const std::string n = male(podwarstwa);
    if (zawiera(n, "budy")) return 1e13 + 1;
    if (zawiera(n, "dzia")) return 1e13;
  }
  switch (s.type()) {
    case gis::shape_type::point:
    case gis::shape_type::multipoint: return 1e15;
    case gis::shape_type::line: return 1e14;
    default: return 1e12 - s.area();
  }
}

// Sorts the caller's vector in place, and the indices returned refer to the new order. A single
// candidate is toggled; with several, repeated clicks at one place walk through them.
wybor_klikniecia wybierz_kandydata(std::vector<kandydat_klikniecia>& k) {
  wybor_klikniecia w;
  if (k.empty()) return w;
  if (k.size() == 1) {
    if (k[0].ksztalt->selected())
      w.odznacz = 0;
    else
      w.zaznacz = 0;
    return w;
  }
  // The stable sort keeps candidates of equal priority in the caller's order, so the walk does not
  // jump between clicks.
  std::stable_sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.priorytet > b.priorytet; });
  for (size_t i = 0; i < k.size(); ++i)
    if (k[i].ksztalt->selected() && k[i].warstwa != "Etykieta") {
      w.odznacz = static_cast<int>(i);
      // With three candidates and the second selected, 1 is deselected and 2 selected; from the
      // last, the remainder leads back to 0.
      w.zaznacz = static_cast<int>((i + 1) % k.size());
      return w;
    }
  w.zaznacz = 0;
  return w;
}

}  // namespace dira
