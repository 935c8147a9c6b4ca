/*
 * Turns address objects of the project into one line of text or into the columns of an owners
 * table. A given gml_id or the party's links yield the identifiers of the main and the
 * correspondence address, the two objects are read, and their parts then go to adres_txt or to the
 * table. The public functions combine these stages, and adres_do_wlasc_i_linia uses a single
 * reading for both outputs. adres_txt works on plain parts and can be called without any address
 * object.
 */
#include "model/adresy.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

#include <array>
#include <optional>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"

namespace dira {

namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The order is the precedence: for "adresPodmiotu" the first of these roles that yields an
// identifier wins.
constexpr std::array<std::string_view, 6> role_glowne = {"adresPodmiotu",    "adresOsobyFizycznej",
                                                         "adresZameldowania", "adresInstytucji",
                                                         "adresPodmiotuGrupowego", "adresSiedziby"};
// Also in order of precedence. These names pass through nazwa_gml2021 before the lookup, while
// those of role_glowne are used as written.
constexpr std::array<std::string_view, 4> role_koresp = {"adresDoKoresOsobyFiz", "adresStalegoPobytu",
                                                         "adresDoKoresInstytucji", "adresDoKoresGrupy"};

/// The first element of the role's array, when the links have the role with at least one.
std::string pierwszy_z_roli(std::string_view rola, const kit::json::doc* links) {
  if (!links) return {};
  auto root = const_cast<kit::json::doc*>(links)->root();
  if (root.type() != kit::json::kind::object) return {};
  auto m = root.find(rola);
  // A role that is missing, null, not an array or an empty array gives an empty text, which makes
  // the caller's loop go on to the next role.
  if (!m || m->is_null() || m->type() != kit::json::kind::array || m->size() == 0) return {};
  return kit::json::text_of(m->at(0));
}

struct znalezione {
  std::string glowny, koresp;
};

znalezione znajdz_adresy(const kontekst& k, std::string_view gml_id, std::string_view rola,
                         const kit::json::doc* links) {
  znalezione z;
  if (!gml_id.empty()) {
    z.glowny = std::string(gml_id);
    return z;
  }
  // Only this role stands for the whole list; any other is looked up under its own name, with no
  // fallback.
  if (rola == "adresPodmiotu") {
    for (auto r : role_glowne)
      if (z.glowny = pierwszy_z_roli(r, links); !z.glowny.empty()) break;
  } else {
    z.glowny = pierwszy_z_roli(rola, links);
  }
  for (auto r : role_koresp)
    if (z.koresp = pierwszy_z_roli(nazwa_gml2021(r, kodek(k).gml2021()), links); !z.koresp.empty()) break;
  return z;
}

/// An address object: its class and attribute document.
struct adres_obj {
  std::string typ;
  std::optional<kit::json::doc> attr;
};

// The identifier is empty when no role matched. An object whose Attr does not parse is still
// returned, with attr unset, and czesci_adresu then hands json_txt a null document.
std::optional<adres_obj> czytaj(const kontekst& k, const std::string& gml_id) {
  auto r = obj_po_gml_id(k, gml_id, "id,typ,attr");
  if (!r) return std::nullopt;
  adres_obj a;
  a.typ = var_txt((*r)["Typ"]);
  a.attr = kit::json::doc::parse(var_txt((*r)["Attr"]));
  return a;
}

struct czesci {
  std::string ulica, nr, nrl, kod, msc, nazwa, kraj;
};

/// The parts by the address class; flat_name overrides the party address's flat member.
czesci czesci_adresu(const kontekst& k, const adres_obj& a, std::string_view flat_name = {}) {
  const kit::json::doc* d = a.attr ? &*a.attr : nullptr;
  czesci c;
  // This class names its street and place members differently. Its own name and country stay empty
  // here, and flat_name has no effect.
  if (a.typ == "EGB_AdresNieruchomosci") {
    c.ulica = json_txt("nazwaUlicy", d);
    c.nr = json_txt("numerPorzadkowy", d);
    c.nrl = json_txt("numerLokalu", d);
    c.kod = json_txt("kodPocztowy", d);
    c.msc = json_txt("nazwaMiejscowosci", d);
    return c;
  }
  c.ulica = json_txt("ulica", d);
  c.nr = json_txt("numerPorzadkowy", d);
  c.nrl = json_txt(flat_name.empty() ? kodek(k).nazwa(czlon_rej::nr_lokalu) : std::string(flat_name), d);
  c.kod = json_txt("kodPocztowy", d);
  c.msc = json_txt("miejscowosc", d);
  c.nazwa = json_txt("nazwaWlasna", d);
  c.kraj = json_txt("kraj", d);
  return c;
}

std::string linia(const kontekst& k, const czesci& c) {
  // The post office is always empty here, so a line made from an address object never takes the
  // branch of adres_txt for a post office without a street.
  return adres_txt(k, c.ulica, c.nr, c.nrl, c.kod, c.msc, "", c.nazwa, c.kraj);
}

// Empty parts are written too, replacing what the row held. The own name is left to the caller,
// since only the main columns have one.
void pisz(kit::mem::table& t, const char* ulc, const char* nra, const char* nrl, const char* kod, const char* msc,
          const char* kraj, const czesci& c) {
  t.set(ulc, c.ulica);
  t.set(nra, c.nr);
  t.set(nrl, c.nrl);
  t.set(kod, c.kod);
  t.set(msc, c.msc);
  t.set(kraj, c.kraj);
}

}  // namespace

std::string adres_txt(const kontekst& k, std::string_view ulica_in, std::string_view nr, std::string_view nrl, std::string_view kod,
                      std::string_view msc, std::string_view poczta, std::string_view nazwa_wlasna,
                      std::string_view kraj) {
  std::string ulica(ulica_in);
  // The phrase may stand anywhere in the street text and in any ASCII case, so "Brak ulicy" also
  // clears it.
  if (kit::ascii_lower(std::string(ulica)).find("brak ulicy") != std::string::npos) ulica.clear();
  const std::string wlasna = obetnij_spacje(nazwa_wlasna);
  // The own name is added only if neither text contains the other: "Dwór" and "Kwiatowa" give
  // "Dwór Kwiatowa", but "ul. Kwiatowa" and "Kwiatowa" leave just "Kwiatowa". The test for an
  // empty street comes first because find of an empty text succeeds at 0, which would keep the own
  // name from standing in for a missing street.
  if (k.opcje_usera.nazwa_wlasna && !wlasna.empty() &&
      (ulica.empty() || std::string(nazwa_wlasna).find(ulica) == std::string::npos) &&
      ulica.find(nazwa_wlasna) == std::string::npos)
    ulica = ulica.empty() ? std::string(nazwa_wlasna) : std::string(nazwa_wlasna) + " " + ulica;

  const std::string lokal = nrl.empty() ? std::string() : " m." + std::string(nrl);
  std::string pierwsza = obetnij_spacje(ulica + " " + std::string(nr) + lokal);
  if (!pierwsza.empty()) pierwsza += "; ";
  // The post office is named only when it differs from the place.
  const std::string post =
      (poczta.empty() || poczta == msc) ? std::string() : " poczta " + std::string(poczta);

  std::string wynik;
  // Without a street the number belongs to the place, and the code to the post office: place
  // "Lipowo", number 7, code 00-002 and post office "Nowe" give "Lipowo 7; 00-002 Nowe". The text
  // in pierwsza is not used here.
  if (ulica.empty() && !poczta.empty()) {
    wynik = std::string(msc) + " " + std::string(nr) + lokal + "; " + std::string(kod) + " " + std::string(poczta);
  } else if (!msc.empty()) {
    // With neither street nor post office the place is written twice, as in "Lipowo 7; 00-002
    // Lipowo", so that the number doesn't stand alone.
    if (ulica.empty() && !nr.empty()) pierwsza = std::string(msc) + " " + pierwsza;
    wynik = pierwsza + obetnij_spacje(std::string(kod) + " " + std::string(msc) + post);
  } else {
    wynik = pierwsza + obetnij_spacje(std::string(kod) + " " + std::string(poczta));
  }
  // Polska is recognised in any ASCII case.
  if (!kraj.empty() && upper_ascii(kraj) != "POLSKA") wynik += " " + std::string(kraj);
  if (wynik.empty()) wynik = std::string(nazwa_wlasna);
  return wynik;
}

namespace {

/// A party's main and correspondence addresses, each read once.
struct przeczytane {
  std::optional<adres_obj> glowny, koresp;
};

przeczytane przeczytaj(const kontekst& k, std::string_view gml_id, std::string_view rola, const kit::json::doc* links) {
  const auto z = znajdz_adresy(k, gml_id, rola, links);
  return {czytaj(k, z.glowny), czytaj(k, z.koresp)};
}

std::string linia_podmiotu(const kontekst& k, const przeczytane& p, adres_czesci* czesci_glownego) {
  // Cleared before anything else, so that a party without a main address doesn't leave the caller
  // with the parts of an earlier one.
  if (czesci_glownego) *czesci_glownego = {};
  std::string wynik;
  if (p.glowny) {
    const auto c = czesci_adresu(k, *p.glowny);
    if (czesci_glownego) *czesci_glownego = {c.ulica, c.nr, c.nrl, c.kod, c.msc};
    wynik = linia(k, c);
  }
  if (p.koresp) {
    // A party with only a correspondence address gets a line that starts with "koresp.: ", without
    // a separator.
    if (!wynik.empty()) wynik += "; ";
    wynik += "koresp.: " + linia(k, czesci_adresu(k, *p.koresp));
  }
  return wynik;
}

// Columns of an address that was not found are not touched, so they keep what the row held before.
// The correspondence columns are filled whether or not that address also serves as the main one.
void kolumny_wlasc(const kontekst& k, const przeczytane& p, std::string_view rola, kit::mem::table& table,
                   bool koresp_jako_glowny) {
  std::optional<czesci> koresp;
  if (p.koresp) {
    koresp = czesci_adresu(k, *p.koresp);
    pisz(table, "ulck", "nrak", "nrlk", "kodk", "msck", "krajk", *koresp);
  }
  if (koresp_jako_glowny && koresp) {
    pisz(table, "ulc", "nra", "nrl", "kod", "msc", "kraj", *koresp);
    table.set("nzwlasna", koresp->nazwa);
  } else if (p.glowny) {
    // For "adresPodmiotu" the flat number comes from "numerLokalu" in every schema; for other
    // roles the name comes from the codec, as it does in linia_podmiotu.
    const auto c = czesci_adresu(k, *p.glowny, rola == "adresPodmiotu" ? "numerLokalu" : std::string_view{});
    pisz(table, "ulc", "nra", "nrl", "kod", "msc", "kraj", c);
    table.set("nzwlasna", c.nazwa);
  }
}

}  // namespace

std::string adres_podmiotu(const kontekst& k, std::string_view gml_id, std::string_view rola,
                           const kit::json::doc* links, adres_czesci* czesci_glownego) {
  if (czesci_glownego) *czesci_glownego = {};
  return linia_podmiotu(k, przeczytaj(k, gml_id, rola, links), czesci_glownego);
}

std::string adres_do_wlasc(const kontekst& k, std::string_view gml_id, std::string_view rola,
                           const kit::json::doc* links, kit::mem::table& table, bool koresp_jako_glowny) {
  kolumny_wlasc(k, przeczytaj(k, gml_id, rola, links), rola, table, koresp_jako_glowny);
  return {};
}

std::string adres_do_wlasc_i_linia(const kontekst& k, std::string_view rola, const kit::json::doc* links,
                                   kit::mem::table& table, bool koresp_jako_glowny) {
  // The empty gml_id makes the search go through the links, the only way a correspondence address
  // is found.
  const auto p = przeczytaj(k, "", rola, links);
  kolumny_wlasc(k, p, rola, table, koresp_jako_glowny);
  return linia_podmiotu(k, p, nullptr);
}

}  // namespace dira
