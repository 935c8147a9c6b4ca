#pragma once
// Reading an SWDE file as a stream: a first pass over its bytes decides the code page from all
// of them and checks that they are a whole text file; a second decodes it a line at a time and
// writes the records found by their header lines ("RD", "RC", "RO", "RP"), with their body
// lines, into a scratch file beside the few bytes per record the lookups need (the records of
// one kind, a record by record id and kind, by object id). The memory does not hold the file:
// a record is read back when the conversion comes to it. Lines outside records (the file's
// head and end) are skipped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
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
/// object id (idd), record id (idr) and its body text, as read back from the scratch file
/// (views that live as long as the step of the loop, or the copy, that gave the record).
struct rekord {
  std::string_view typ, idd, idr;
  std::string_view tresc;  ///< the body's lines as read, the closing "X" line included
  size_t linia = 0;        ///< the file's line number of the body's first line

  /// The number (from 1) of the file's line that holds a view into the body (one of its
  /// lines); 0 for any other text.
  size_t numer_linii(std::string_view w) const;
};

/// A record read back with a text of its own.
class rekord_wlasny {
 public:
  const rekord& operator*() const { return m_r; }
  const rekord* operator->() const { return &m_r; }

 private:
  friend class plik;
  std::vector<char> m_bufor;  // moves keep its bytes where the views point
  rekord m_r;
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
  struct dane;

 public:
  /// The records of a kind (or of the whole file) in file order, read back one at a time: the
  /// record a step of the loop sees lives until the next step.
  class zakres {
   public:
    class iterator {
     public:
      const rekord* operator*() const { return &m_z->m_biezacy; }
      iterator& operator++() {
        m_z->wczytaj(++m_i);
        return *this;
      }
      bool operator==(const iterator& o) const { return m_i == o.m_i; }

     private:
      friend class zakres;
      iterator(zakres* z, size_t i) : m_z(z), m_i(i) {}
      zakres* m_z;
      size_t m_i;
    };
    iterator begin() {
      wczytaj(0);
      return {this, 0};
    }
    iterator end() { return {this, m_ile}; }
    size_t size() const { return m_ile; }

    zakres(const zakres&) = delete;
    zakres& operator=(const zakres&) = delete;
    zakres(zakres&&) = default;

   private:
    friend class plik;
    zakres(const dane* d, const std::vector<uint32_t>* pozycje, size_t ile);
    void wczytaj(size_t i);
    const dane* m_d;
    const std::vector<uint32_t>* m_pozycje;  // places in 8-byte steps; nullptr: every record in turn
    size_t m_ile;
    uint64_t m_poz = 0, m_nastepny = 0;  // the current record's place, the next one's
    // A window of the scratch file: records of a kind lie in file order, mostly close together.
    std::vector<char> m_okno;
    uint64_t m_okno_od = 0;
    size_t m_okno_ile = 0;
    rekord m_biezacy;
  };

  /// Reads and decodes the file, its records into a scratch file in katalog_tmp (empty: the
  /// system's temporary folder), gone when the reader is; progress gets (lines read, 0). An
  /// error names the file, or says why its bytes are no SWDE file (odczytaj).
  static kit::result<plik> wczytaj(const std::filesystem::path& sciezka, const kit::progress& postep = {},
                                   const std::filesystem::path& katalog_tmp = {});
  /// The bytes of a whole file: refused, with the line where it shows, when they are not text
  /// (a zero or control byte, UTF-16), do not begin with the head line "NS", do not end with
  /// the end line "NE" (a file cut short) or hold no record.
  static kit::result<plik> odczytaj(std::string bajty, const kit::progress& postep = {});
  /// The records of text already in memory, as the grammar reads them, without the checks of
  /// a whole file.
  static plik z_bajtow(std::string bajty, const kit::progress& postep = {});

  kit::io::codepage strona_kodowa() const;
  size_t ile_rekordow() const;
  /// Every record in file order.
  zakres wszystkie() const;
  /// The records of one kind in file order.
  zakres rodzaju(std::string_view typ) const;
  /// The first record of that object id.
  std::optional<rekord_wlasny> po_idd(std::string_view idd) const;

  /// The object id a relation line names, as "kind + idd": the value itself for a line of any
  /// kind but "WL"; for "WL" the value is a record id, looked up among the records of the
  /// expected kind (prefiks), and the result is empty when the file has no such record.
  std::string id_powiazania(std::string_view rodzaj, std::string_view prefiks, std::string_view wartosc) const;

  /// The scratch file could not be written or read back: the records read are not all there.
  bool niepelny() const;

  plik(const plik&) = delete;
  plik& operator=(const plik&) = delete;
  plik(plik&&) noexcept;
  plik& operator=(plik&&) noexcept;
  ~plik();

 private:
  plik();
  static kit::result<plik> czytaj(std::istream& we, bool sprawdz, const kit::progress& postep,
                                  const std::filesystem::path& katalog_tmp);

  std::unique_ptr<dane> m_d;
};

/// Text keys to 32-bit values in little memory (a county file has hundreds of thousands of
/// them): the keys' bytes in one block, 12 bytes an entry, a table of entry numbers at most
/// half full.
class slownik {
 public:
  /// The value stored under the key; `nowa` is stored first when the key is new.
  uint32_t& wstaw(std::string_view klucz, uint32_t nowa);
  /// The value under the key; nullptr when there is none.
  const uint32_t* znajdz(std::string_view klucz) const;
  size_t size() const { return m_wpisy.size(); }

 private:
  struct wpis {
    uint32_t od, dl, wartosc;
  };
  size_t szczelina(std::string_view klucz, uint64_t h) const;
  std::string_view klucz(const wpis& w) const { return std::string_view(m_klucze).substr(w.od, w.dl); }
  std::string m_klucze;
  std::vector<wpis> m_wpisy;
  std::vector<uint32_t> m_tablica;  // entry number + 1; 0 empty
};

/// The leading number of a text (its digits, point and exponent; 0 when it starts with none,
/// or with one past the range of a double).
double liczba_wiodaca(std::string_view s);

/// A coordinate field: a whole decimal number (nothing else on the field but spaces) of at
/// most 1e8 in size; NaN, infinities and numbers past that are no coordinate.
std::optional<double> wspolrzedna(std::string_view s);

}  // namespace dira::swde
