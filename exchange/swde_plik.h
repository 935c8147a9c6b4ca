#pragma once
// Reading an SWDE file: its code page decided once from all its bytes, the whole text decoded
// once, the records found by their header lines ("RD", "RC", "RO", "RP") with their body lines,
// and the lookups the conversion needs (the records of one kind, a record by record id and
// kind, by object id). Lines outside records (the file's head and end) are skipped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/io/codepage.h"
#include "kit/value.h"

namespace dira::swde {

/// One record: kind ("RP" for points, else the last three characters of the object code),
/// object id (idd), record id (idr) and its body text (views into the file's decoded text).
struct rekord {
  std::string_view typ, idd, idr;
  std::string_view tresc;  ///< the body's lines as read, the closing "X" line included
};

/// One body line cut into its fields: the line kind ("WL", "P", ...), the code ("G5PEW"), the
/// third field (present only when the kind is not "WL") and the value (the rest, trimmed; it
/// may hold commas).
struct linia {
  std::string_view rodzaj, kod, trzecie, wartosc;
};
linia podziel_linie(std::string_view l);

/// The format's field cut: the text before the first comma; what follows it, trimmed of
/// spaces, stays in `reszta` for the next field.
std::string_view wytnij_pole(std::string_view& reszta);
/// Without the spaces at both ends.
std::string_view przytnij(std::string_view s);

/// The body lines of a record one at a time, as the format keeps them: a final ";" and the
/// spaces at both ends cut, empty lines and lines beginning with "C" skipped.
class linie_rekordu {
 public:
  explicit linie_rekordu(const rekord& r) : m_reszta(r.tresc) {}
  /// false when the record is used up.
  bool nastepna(std::string_view& l);

 private:
  std::string_view m_reszta;
};

class plik {
 public:
  /// Reads and decodes the file; progress gets (lines read, 0). An error names the file, or
  /// says why its bytes are no SWDE file (odczytaj).
  static kit::result<plik> wczytaj(const std::filesystem::path& sciezka, const kit::progress& postep = {});
  /// The bytes of a whole file: refused, with the line where it shows, when they are not text
  /// (a zero or control byte, UTF-16), do not begin with the head line "NS", do not end with
  /// the end line "NE" (a file cut short) or hold no record.
  static kit::result<plik> odczytaj(std::string bajty, const kit::progress& postep = {});
  /// The records of text already in memory, as the grammar reads them, without the checks of
  /// a whole file.
  static plik z_bajtow(std::string bajty, const kit::progress& postep = {});

  kit::io::codepage strona_kodowa() const { return m_strona; }
  const std::vector<rekord>& rekordy() const { return m_rekordy; }
  /// The records of one kind in file order.
  std::vector<const rekord*> rodzaju(std::string_view typ) const;
  /// The record of that record id and kind; nullptr when there is none.
  const rekord* po_idr(std::string_view idr, std::string_view typ) const;
  /// The first record of that object id; nullptr when there is none.
  const rekord* po_idd(std::string_view idd) const;

  /// The object id a relation line names, as "kind + idd": the value itself for a line of any
  /// kind but "WL"; for "WL" the value is a record id, looked up among the records of the
  /// expected kind (prefiks), and the result is empty when the file has no such record.
  std::string id_powiazania(std::string_view rodzaj, std::string_view prefiks, std::string_view wartosc) const;

  /// The number (from 1) of the file's line that holds a view into the decoded text (a
  /// record's body or one of its lines); 0 for any other text.
  size_t numer_linii(std::string_view w) const;

  plik(const plik&) = delete;
  plik& operator=(const plik&) = delete;
  plik(plik&&) = default;
  plik& operator=(plik&&) = default;

 private:
  plik() = default;
  void czytaj(const kit::progress& postep);

  kit::io::codepage m_strona = kit::io::codepage::utf8;
  // The whole file decoded to UTF-8; on the heap, so that the views stay when the reader moves.
  std::unique_ptr<std::string> m_tekst;
  std::vector<rekord> m_rekordy;
  std::unordered_map<std::string_view, std::vector<size_t>> m_po_typie;
  std::unordered_map<std::string, size_t> m_po_idr;  // idr + '\n' + typ
  std::unordered_map<std::string_view, size_t> m_po_idd;
};

/// The leading number of a text (its digits, point and exponent; 0 when it starts with none,
/// or with one past the range of a double).
double liczba_wiodaca(std::string_view s);

/// A coordinate field: a whole decimal number (nothing else on the field but spaces) of at
/// most 1e8 in size; NaN, infinities and numbers past that are no coordinate.
std::optional<double> wspolrzedna(std::string_view s);

}  // namespace dira::swde
