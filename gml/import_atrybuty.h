#pragma once
// The Attr and Links documents of one feature while the reader builds it: members in the
// order met, repeated names kept, the 2021 numbering at the end, compact JSON text out.
// Kept as plain vectors rather than a JSON tree because a county file holds millions of
// members and every one of them is appended, never looked up, until the feature ends.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dira {

struct czlon_attr {
  std::string nazwa;
  std::string wartosc;
  bool tablica = false;               ///< "idMaterialu": a JSON array of texts
  std::vector<std::string> elementy;  ///< the array's texts
};

class atrybuty_obiektu {
 public:
  // --- Attr ---
  void dodaj(std::string nazwa, std::string wartosc);
  /// Appends an item to the array member of that name, created at the end on first use.
  void dodaj_do_tablicy(std::string_view nazwa, std::string wartosc);
  /// The first member of the name (ASCII case ignored); nullptr when there is none.
  const czlon_attr* znajdz(std::string_view nazwa) const;
  /// The member's text ("" when absent; an array as its JSON text).
  std::string txt(std::string_view nazwa) const;
  const std::vector<czlon_attr>& czlony() const { return m_czlony; }
  /// Numbering of repeated names of a 2021 project, run once at the end of the feature.
  void numeruj_2021(std::string_view klasa);
  std::string attr_json() const;

  // --- Links ---
  void dodaj_link(std::string_view rola, std::string cel);
  bool ma_linki() const { return !m_linki.empty(); }
  /// Compact JSON of the link document; "" when it has no member.
  std::string links_json() const;

  void wyczysc();

 private:
  std::vector<czlon_attr> m_czlony;
  std::vector<std::pair<std::string, std::vector<std::string>>> m_linki;
};

/// An xlink:href value reduced to the target's "przestrzenNazw_lokalnyId". Sets *urn when the
/// value was in URN form.
std::string normalizuj_link(std::string_view href, bool* urn = nullptr);
/// The same in price-register mode: only "#" or the URN prefix goes.
std::string normalizuj_link_rcw(std::string_view href, bool* urn = nullptr);

/// A JSON string literal of UTF-8 text, quotes included.
void json_tekst(std::string& out, std::string_view text);

}  // namespace dira
