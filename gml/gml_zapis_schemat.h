#pragma once
// What the GML writer needs of the schema table txsd, copied once on the thread that owns the
// table: the members of every class in schema order (base classes first) and the values of the
// code lists. The copy is immutable and may be read on the export's worker thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kit::mem {
class table;
}

namespace dira {

/// One member of a class as the schema declares it.
struct element_schematu {
  std::string nazwa;
  std::string typ;  ///< as written in the schema: "string", "gml:SurfacePropertyType", "egb:EGB_OFUType", "" (inline)
  int min = 1;      ///< minOccurs (1 when the schema gives none)
  int max = 1;      ///< maxOccurs; -1 for "unbounded"

  /// A reference to another object (a property type other than a geometry).
  bool referencja() const;
  /// A geometry property of GML ("gml:...PropertyType").
  bool geometria() const;
};

class schemat_zapisu {
 public:
  schemat_zapisu() = default;
  /// Reads the table from its first row to its last (its filter and position are left as they were).
  static schemat_zapisu z_txsd(const kit::mem::table& txsd);

  /// The table had no rows: the writer then writes no features.
  bool pusty() const { return m_pusty; }
  /// The members of the class after those of its base classes. The chain stops at a class
  /// without members, at an empty base and at a class met before. Empty for an unknown class.
  std::vector<element_schematu> elementy(std::string_view klasa) const;
  /// The class has members of its own.
  bool ma_klase(std::string_view klasa) const { return m_klasy.contains(std::string(klasa)); }

  /// The codes of a code list named as a member's type ("egb:EGB_OFUType" or "EGB_OFUType");
  /// nullptr when the type is no code list.
  struct kod {
    std::string wartosc, opis;
  };
  const std::vector<kod>* lista_kodow(std::string_view typ) const;

 private:
  struct klasa {
    std::string baza;
    std::vector<element_schematu> elementy;
  };
  bool m_pusty = true;
  std::map<std::string, klasa, std::less<>> m_klasy;
  std::map<std::string, std::vector<kod>, std::less<>> m_listy;
};

}  // namespace dira
