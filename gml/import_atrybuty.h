#pragma once
// The Attr and Links documents of one feature while the reader builds it: members in the
// order met, repeated names kept, the 2021 numbering at the end, compact JSON text out.
// Kept as plain vectors rather than a JSON tree because a county file holds millions of
// members and every one of them is appended, never looked up, until the feature ends. The
// members and links of one feature keep their storage for the next (wyczysc only counts them
// off), so that a reading pass does not allocate the same names over and over.

#include <cstdint>
#include <span>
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
  void dodaj(std::string_view nazwa, std::string_view wartosc);
  /// Appends an item to the array member of that name, created at the end on first use.
  void dodaj_do_tablicy(std::string_view nazwa, std::string_view wartosc);
  /// The first member of the name (ASCII case ignored); nullptr when there is none.
  const czlon_attr* znajdz(std::string_view nazwa) const;
  /// The member's text ("" when absent; an array as its JSON text).
  std::string txt(std::string_view nazwa) const;
  /// The text of a member found by znajdz (an array as its JSON text).
  static std::string tekst(const czlon_attr& c);
  std::span<const czlon_attr> czlony() const { return {m_czlony.data(), m_ile}; }
  /// Numbering of repeated names of a 2021 project, run once at the end of the feature.
  void numeruj_2021(std::string_view klasa);
  std::string attr_json() const;

  // --- Links ---
  void dodaj_link(std::string_view rola, std::string_view cel);
  bool ma_linki() const { return m_ile_linkow != 0; }
  /// Compact JSON of the link document; "" when it has no member.
  std::string links_json() const;

  void wyczysc();

 private:
  struct rola_linkow {
    std::string rola;
    std::vector<std::string> cele;
    size_t ile = 0;  ///< targets in use; those past it are kept for their storage
  };
  std::vector<czlon_attr> m_czlony;  // the first m_ile are the feature's
  size_t m_ile = 0;
  std::vector<rola_linkow> m_linki;  // the first m_ile_linkow are the feature's
  size_t m_ile_linkow = 0;
  // numeruj_2021's work space, kept between features
  std::vector<uint32_t> m_po_nazwie;
};

/// An xlink:href value reduced to the target's "przestrzenNazw_lokalnyId". Sets *urn when the
/// value was in URN form.
std::string normalizuj_link(std::string_view href, bool* urn = nullptr);
/// The same into out (its storage reused).
void normalizuj_link(std::string_view href, std::string& out, bool* urn = nullptr);
/// The same in price-register mode: only "#" or the URN prefix goes.
std::string normalizuj_link_rcw(std::string_view href, bool* urn = nullptr);

/// A JSON string literal of UTF-8 text, quotes included.
void json_tekst(std::string& out, std::string_view text);

}  // namespace dira
