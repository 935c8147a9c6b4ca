/*
 * Compares an object's attributes and links with the members its class declares, and lists the
 * values of a code list from the same schema table. czlonki_klasy first flattens the class and its
 * bases into one list. sprawdz_obj_xsd then parses Links and Attr once and goes over that list up
 * to three times: for required members, for counts and, given a project, for link targets. The
 * findings gather in one text, and only the first two passes decide the result.
 */
#include "model/kontrola_gml.h"

#include <charconv>
#include <set>

#include "common/json_attr.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

namespace {

// A negative field number, as find_field gives for a column the table lacks, reads as an empty
// text.
std::string tekst_komorki(const kit::mem::table& t, int wiersz, int pole) {
  return pole < 0 ? std::string() : kit::to_text(t.cell(wiersz, pole));
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Identity and version members are filled by the program, never by the user.
bool pomijany(std::string_view name) {
  for (std::string_view p : {"geometria", "idIIP", "startObiekt", "startWersjaObiekt", "koniecWersjaObiekt",
                             "koniecObiekt"})
    if (name == p) return true;
  return false;
}

std::string bez_prefiksu(std::string_view type) {
  const auto colon = type.find(':');
  return std::string(colon == std::string_view::npos ? type : type.substr(colon + 1));
}

// Adds the class's own members, then calls itself for the base. odwiedzone and out are shared by
// all levels, so the limit on members holds for the whole chain and not for each class.
void dodaj_czlonki(const kit::mem::table& txsd, std::string_view klasa, std::set<std::string, std::less<>>& odwiedzone,
                   std::vector<czlonek_klasy>& out) {
  if (!odwiedzone.insert(std::string(klasa)).second) return;  // a base cycle would never end
  const int f_obiekt = txsd.find_field("obiekt"), f_name = txsd.find_field("name");
  const int f_type = txsd.find_field("type"), f_min = txsd.find_field("minoccurs");
  const int f_max = txsd.find_field("maxoccurs"), f_base = txsd.find_field("base");
  if (f_obiekt < 0) return;
  std::string baza;
  bool znana = false;
  for (int i = 0, n = txsd.record_count(); i < n; ++i) {
    if (tekst_komorki(txsd, i, f_obiekt) != klasa) continue;
    // The base is taken from the class's first row, before the row can be skipped, so a class
    // whose first member is an identity member still leads on to its base.
    if (!znana) baza = tekst_komorki(txsd, i, f_base);
    znana = true;
    const std::string name = tekst_komorki(txsd, i, f_name);
    if (pomijany(name) || out.size() >= max_czlonkow_klasy) continue;
    const std::string typ_schematu = tekst_komorki(txsd, i, f_type);
    // The link flag is worked out from the type with its prefix, which the stored type no longer
    // has.
    out.push_back({name, bez_prefiksu(typ_schematu), tekst_komorki(txsd, i, f_min), tekst_komorki(txsd, i, f_max),
                   typ_powiazania(typ_schematu)});
  }
  if (znana && !baza.empty()) dodaj_czlonki(txsd, baza, odwiedzone, out);
}

// The whole text must be a number: "", "1x" and a value too large for long long all give nullopt.
std::optional<long long> liczba_calkowita(std::string_view s) {
  long long v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string tekst_pola(const kit::db::record& obj, std::string_view pole) {
  const int i = obj.index_of(pole);
  return i < 0 ? std::string() : kit::to_text(obj.v[static_cast<size_t>(i)]);
}

/// The links document, or nothing when it holds no association at all.
std::optional<kit::json::doc> dokument_powiazan(const kit::db::record& obj) {
  auto links = kit::json::doc::parse(tekst_pola(obj, "Links"));
  if (!links || links->root().type() != kit::json::kind::object || links->root().size() == 0) return std::nullopt;
  return links;
}

/// The targets named by a link member; nothing when the member is absent or null.
std::optional<std::vector<std::string>> cele_powiazania(std::optional<kit::json::doc>& links, std::string_view name) {
  // An absent or null member gives nullopt, an empty array an empty list, and a single value
  // outside an array counts as one target.
  if (!links) return std::nullopt;
  const auto member = links->root().find(name);
  if (!member || member->is_null()) return std::nullopt;
  std::vector<std::string> cele;
  if (member->type() != kit::json::kind::array) {
    cele.push_back(kit::json::text_of(*member));
  } else {
    for (size_t i = 0; i < member->size(); ++i) cele.push_back(kit::json::text_of(member->at(i)));
  }
  return cele;
}

/// How many values an attribute has: numbered members ("name_1", "name_2" ...) in an unbroken
/// run, else 1 or 0 for the member itself.
/// The element was given as nil ("E#xsi:nil" true or a reason "E#nilReason"): a value the
/// schema allows for it, not an absent one.
bool jako_nil(std::string_view name, const kit::json::doc* attr) {
  const std::string n(name);
  return json_txt(n + "#xsi:nil", attr) == "true" || !json_txt(n + "#nilReason", attr).empty();
}

// With "x_1", "x_2" and "x_4" present the count for "x" is 2, as the first missing or empty number
// ends the run.
long long liczba_wartosci(std::string_view name, const kit::json::doc* attr) {
  // These two count as one value without a look at the attributes.
  if (name == "poczatekGorySkarpy" || name == "koniecGorySkarpy") return 1;
  // A klasouzytek is counted by its numbered areas, "powierzchnia_1" and so on.
  const std::string prefiks = name == "klasouzytek" ? std::string("powierzchnia_") : std::string(name) + "_";
  long long n = 0;
  while (!json_txt(prefiks + std::to_string(n + 1), attr).empty()) ++n;
  if (n > 0) return n;
  // An element given as nil counts as one value, so it satisfies a minimum of 1.
  return json_txt(name, attr).empty() && !jako_nil(name, attr) ? 0 : 1;
}

std::string w_cudzyslowie(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string zakres(const czlonek_klasy& c) { return " jest niezgodna ze schematem (" + c.min + "-" + c.max + ")"; }

/// The finding of the multiplicity check, or "" when the member fits.
std::string sprawdz_krotnosc(const czlonek_klasy& c, std::optional<kit::json::doc>& links, const kit::json::doc* attr) {
  // Limits that are not whole numbers are not checked. This includes an empty minimum, which
  // sprawdz_wymagany handles, so no member is reported by both.
  const auto min = liczba_calkowita(c.min);
  // -1 stands for no upper limit: with "1" and "unbounded" three values fit, with "1" and "2" they
  // do not.
  const auto max = c.max == "unbounded" ? std::optional<long long>(-1) : liczba_calkowita(c.max);
  if (!min || !max) return {};
  const auto w_zakresie = [&](long long n) { return n >= *min && (*max < 0 || n <= *max); };
  if (c.link) {
    const auto cele = cele_powiazania(links, c.name);
    const bool zle = cele ? !w_zakresie(static_cast<long long>(cele->size())) : *min > 0;
    return zle ? "Liczba wprowadzonych powiązań dla " + w_cudzyslowie(c.name) + zakres(c) : std::string();
  }
  return w_zakresie(liczba_wartosci(c.name, attr)) ? std::string()
                                                   : "Liczba atrybutów " + w_cudzyslowie(c.name) + zakres(c);
}

/// The finding of a required member that is absent, or "".
std::string sprawdz_wymagany(const czlonek_klasy& c, std::optional<kit::json::doc>& links, const kit::json::doc* attr) {
  // Only members without a written minimum are tested here, because minOccurs defaults to 1 in XML
  // Schema.
  if (!c.min.empty() || c.name == "wiazka") return {};
  if (c.link) {
    const auto cele = cele_powiazania(links, c.name);
    return !cele || cele->empty() ? "Brak wymaganego powiązania " + w_cudzyslowie(c.name) : std::string();
  }
  return json_txt(c.name, attr).empty() && !jako_nil(c.name, attr) ? "Brak wymaganego atrybutu " + w_cudzyslowie(c.name)
                                                                     : std::string();
}

}  // namespace

// Needs the type with its prefix: "gml:CurvePropertyType" is an attribute, but the same name
// without "gml:" would pass for a link.
bool typ_powiazania(std::string_view typ_schematu) {
  return (contains(typ_schematu, "PropertyType") && !typ_schematu.starts_with("gml:")) ||
         typ_schematu == "gml:ReferenceType";
}

std::vector<czlonek_klasy> czlonki_klasy(const kit::mem::table& txsd, std::string_view klasa) {
  std::vector<czlonek_klasy> out;
  if (!txsd.active()) return out;
  std::set<std::string, std::less<>> odwiedzone;
  dodaj_czlonki(txsd, klasa, odwiedzone, out);
  return out;
}

bool sprawdz_obj_xsd(const kit::mem::table& txsd, const kit::db::record& obj, std::string& komunikaty,
                     kit::db::store* projekt, const std::function<void(const std::string&)>& pokaz) {
  // Reads the schema table anew for each object; the overload below takes a list made once.
  return sprawdz_obj_xsd(czlonki_klasy(txsd, tekst_pola(obj, "Typ")), obj, komunikaty, projekt, pokaz);
}

bool sprawdz_obj_xsd(const std::vector<czlonek_klasy>& czlonki, const kit::db::record& obj, std::string& komunikaty,
                     kit::db::store* projekt, const std::function<void(const std::string&)>& pokaz) {
  auto links = dokument_powiazan(obj);
  const auto attr_doc = kit::json::doc::parse(tekst_pola(obj, "Attr"));
  const kit::json::doc* attr = attr_doc ? &*attr_doc : nullptr;

  bool ok = true;
  // Returns true when the check has to stop here.
  const auto zglos = [&](const std::string& komunikat) {
    komunikaty += komunikat + "|";
    ok = false;
    if (!pokaz) return false;
    pokaz(komunikat + "!");
    return true;
  };
  // Runs before the counts, so with pokaz a missing member is shown ahead of a wrong count.
  for (const auto& c : czlonki) {
    if (const auto k = sprawdz_wymagany(c, links, attr); !k.empty() && zglos(k)) return false;
  }
  for (const auto& c : czlonki) {
    if (const auto k = sprawdz_krotnosc(c, links, attr); !k.empty() && zglos(k)) return false;
  }
  if (!projekt) return ok;
  for (const auto& c : czlonki) {
    if (!c.link) continue;
    const auto cele = cele_powiazania(links, c.name);
    if (!cele) continue;
    for (const auto& gml_id : *cele) {
      // One query for each non-empty target. A target that is not found leaves ok as it was and is
      // not passed to pokaz.
      if (gml_id.empty() || projekt->one_field_value("Obj", "id", "gml_id=?", {gml_id})) continue;
      komunikaty += "Brak obiektu " + c.name + ":" + gml_id + "|";
    }
  }
  return ok;
}

std::vector<pozycja_listy_kodow> combo_z_xsd(const kit::mem::table& txsd, std::string_view lista) {
  std::vector<pozycja_listy_kodow> out;
  if (!txsd.active()) return out;
  const int f_obiekt = txsd.find_field("obiekt"), f_name = txsd.find_field("name"), f_type = txsd.find_field("type");
  for (int i = 0, n = txsd.record_count(); i < n; ++i) {
    if (tekst_komorki(txsd, i, f_obiekt) != lista) continue;
    // In the rows of a code list the name column holds the code and the type column its
    // description.
    const std::string kod = tekst_komorki(txsd, i, f_name), opis = tekst_komorki(txsd, i, f_type);
    out.push_back({kod, opis.empty() ? kod : kod + " - " + opis});
  }
  return out;
}

std::optional<int> wiersze_listy_kodow(size_t n) {
  // 9 and 30 are returned as they are; 8 and 31 give nullopt.
  if (n > 8 && n <= 30) return static_cast<int>(n);
  return std::nullopt;
}

}  // namespace dira
