#pragma once
// The converter's picture of one feature: every element, attribute text and text value in
// document order as named members ("s_" start with its attribute text, "p_" prefix, "v_" text,
// "e_" end, each followed by the element's local name). Names repeat; lookups take the first
// match without regard to ASCII letter case, as the work table's jsonget does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

struct czlon {
  std::string nazwa;
  std::string wartosc;
};

class lista_czlonow {
 public:
  // --- reading ---
  const std::vector<czlon>& czlony() const { return m_czlony; }
  size_t size() const { return m_czlony.size(); }
  bool empty() const { return m_czlony.empty(); }
  /// Index of the first member of that name, or -1.
  int znajdz(std::string_view nazwa) const;
  /// Value of the first member of that name; "" when there is none.
  std::string wartosc(std::string_view nazwa) const;

  // --- editing ---
  void dodaj(std::string_view nazwa, std::string_view wartosc);
  /// Element E := V with attribute text T. Replacing and a "v_"+E present: the first gets V;
  /// else "s_"+E, "p_"+E (empty: the writer gives it the feature's namespace), "v_"+E (only
  /// when V is not empty) and "e_"+E are appended.
  void ustaw_element(std::string_view element, std::string_view v, std::string_view atrybuty, bool zastap);
  /// Value member M := V: the first M gets it; otherwise a "v…" member is appended with its
  /// "s…" and "e…" companions (unless present), an "s…" member alone.
  void ustaw_wartosc(std::string_view nazwa, std::string_view v);
  /// Removes the first member of that name; false when there is none.
  bool usun_pierwszy(std::string_view nazwa);
  /// Removes the member at index i.
  void usun(size_t i);

  // --- JSON form of the work table ---
  /// A JSON object with the members in order, repeated names kept.
  std::string json() const;
  /// nullopt when the text is not a JSON object; values that are no strings become their text.
  static std::optional<lista_czlonow> z_json(std::string_view json);

 private:
  std::vector<czlon> m_czlony;
};

}  // namespace dira
