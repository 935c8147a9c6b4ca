/*
 * Turns land-use classes into numbered name and text pairs and swaps them into a JSON attribute
 * document. Writing first strips the members recognised by their prefix, then appends the newly
 * built ones. One prefix table serves both building and recognising names, so the two stay in
 * step.
 */
#include "model/klasouzytki.h"

#include <array>

#include "common/konwersje.h"
#include "kit/utf8.h"
#include "model/geometria_dzialek.h"

namespace dira {

namespace {

// In the order of czesc_klasy.
constexpr std::array<std::string_view, 6> prefiksy = {"EGB_Klasouzytek_", "OFU_", "OZU_", "OZK_", "powierzchnia#uom_",
                                                     "powierzchnia_"};

}  // namespace

std::string_view prefiks_klasy(czesc_klasy c) { return prefiksy[static_cast<size_t>(c)]; }

std::string nazwa_klasy(czesc_klasy c, int n) { return std::string(prefiks_klasy(c)) + std::to_string(n); }

std::string pole_klasy_txt(const klasa_uzytku& k, const zapis_klasouzytkow& z) {
  switch (z.pole) {
    case zapis_pola_klasy::jak_podano:
      return k.pole_txt;
    case zapis_pola_klasy::wg_dokladnosci:
      return liczba_txt(k.pole, z.dokladnosc_2 ? 2 : 4);
    case zapis_pola_klasy::po_podziale: {
      const std::string s = liczba_txt(k.pole, 4);
      // Rounding the 4-decimal text, not the number, can change the result: 0.13496 becomes
      // "0.1350" and then 0.14, where rounding once would give 0.13.
      return z.dokladnosc_2 ? zaokraglij_txt(s) : s;
    }
    case zapis_pola_klasy::ha4:
      break;
  }
  return liczba_txt(k.pole, 4);
}

std::vector<czlon_klu> czlony_klasouzytkow(std::span<const klasa_uzytku> klasy, const zapis_klasouzytkow& z) {
  std::vector<czlon_klu> out;
  out.reserve(klasy.size() * 6);
  // Starts one below the first number because the loop increments before use. The count advances
  // per class, so a code left out as empty leaves no shift in later groups.
  int n = z.pierwszy - 1;
  for (const auto& k : klasy) {
    ++n;
    out.push_back({nazwa_klasy(czesc_klasy::znacznik, n), z.znacznik_null ? std::nullopt : std::optional<std::string>("")});
    for (const auto& [c, kod] : {std::pair{czesc_klasy::ofu, &k.ofu}, {czesc_klasy::ozu, &k.ozu}, {czesc_klasy::ozk, &k.ozk}})
      if (z.puste_kody || !kod->empty()) out.push_back({nazwa_klasy(c, n), *kod});
    out.push_back({nazwa_klasy(czesc_klasy::jednostka, n), k.jednostka.empty() ? std::string("ha") : k.jednostka});
    out.push_back({nazwa_klasy(czesc_klasy::pole, n), pole_klasy_txt(k, z)});
  }
  return out;
}

bool czlon_klasouzytku(std::string_view nazwa) {
  // Case-blind, as the document's own look-ups are.
  for (auto p : prefiksy)
    if (nazwa.size() >= p.size() && kit::same_name(nazwa.substr(0, p.size()), p)) return true;
  return false;
}

void zapisz_klasouzytki(kit::json::doc& attr, std::span<const klasa_uzytku> klasy, const zapis_klasouzytkow& z) {
  auto root = attr.root();
  if (root.type() != kit::json::kind::object) {
    // The old value is dropped whole, and the root has to be fetched again because the document it
    // came from was replaced.
    attr = kit::json::doc::object();
    root = attr.root();
  }
  // The index moves on only when nothing was removed, since a removal shifts the following member
  // into its place. With no classes given, this stripping is all that happens.
  for (size_t i = 0; i < root.size();) {
    const std::string nazwa(root.name(i));
    // remove() takes the first member of the name, which is this one or an earlier one of the
    // same name: either way one land-use member less.
    if (czlon_klasouzytku(nazwa)) root.remove(nazwa);
    else ++i;
  }
  for (const auto& c : czlony_klasouzytkow(klasy, z)) {
    if (c.wartosc) root.set_text(c.nazwa, *c.wartosc);
    else root.set_null(c.nazwa);
  }
}

}  // namespace dira
