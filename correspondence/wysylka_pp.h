#pragma once
// The address list prepared for the postal operator's sending systems: the label file of
// Envelo (Neoznaczek), the e-Nadawca sheet, the Pocztex courier sheet and the Neolist
// hybrid-mail batch (its sheet and the ZIP of the sheet and the letters as PDF files).
// The parties are those marked "Do wysyłki"; sheets are filled from the operator's templates.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/workbook.h"
#include "kit/memtable/table.h"

namespace dira {

/// One party as the sending systems read it.
struct adresat_pp {
  int64_t id = 0;
  int lp = 0;
  std::string nazwa, ulica, nra, nrl, kod, miasto, kraj, zpo, uwagi;
  bool osfiz = false;
  int typ_osoby = 0;
};
/// The parties marked "Do wysyłki" in the list's order (`ids`: those, in that order, instead).
std::vector<adresat_pp> adresaci_pp(kit::mem::table& tadr, const std::vector<int64_t>* ids = nullptr);

/// The country code of a Polish country name from the operator's list (a JSON array of
/// {"name_pl", "code"}); "PL" when the file is missing or names no such country.
std::string kod_kraju(const std::filesystem::path& country_json, std::string_view kraj);

/// The Envelo lines: twelve fields, each followed by a TAB ("I"/"B", -, first names, surname,
/// firm, -, street, house, flat, postcode, town, country code).
std::vector<std::string> linie_envelo(const std::vector<adresat_pp>& a, const std::filesystem::path& country_json);
/// The lines in Windows-1250, CR LF; false when the file cannot be written.
bool zapisz_envelo(const std::filesystem::path& plik, const std::vector<std::string>& linie);

/// A name of at most 30 characters whole; a longer one split after the last space, comma or
/// hyphen of its first 30 (at 30 without one): the first part trimmed, the next 30 after it.
std::pair<std::string, std::string> podziel_nazwe(std::string_view nazwa);
/// The e-Nadawca sheet: the template's heading row, then one row per party.
kit::io::sheet arkusz_enadawca(const kit::io::sheet& szablon, const std::vector<adresat_pp>& a);

/// The courier sheet: the template's heading row, a row per party from the second (the
/// template's default row gives the cells marked default); with no party the default row goes.
kit::io::sheet arkusz_pocztex(const kit::io::sheet& szablon, const std::vector<adresat_pp>& a);

// ---------------------------------------------------------------- Neolist

struct nazwa_neolist {
  std::string imie, nazwisko, firma;
  friend bool operator==(const nazwa_neolist&, const nazwa_neolist&) = default;
};
/// The name rule: the whole name as the firm (cut to 150) when asked or for an institution
/// (typ_osoby 2), else the part before the first comma split at its first space.
nazwa_neolist nazwa_neolistu(std::string_view nazwa, int typ_osoby, bool firma);

struct opcje_neolist {
  bool firma = false;   ///< "imię i nazwisko w polu "Firma""
  bool polacz = false;  ///< one letter file for parties of the same name and address
  std::string przedrostek;  ///< of the PDF names, "_" already added when not empty
};
/// One addressee of the batch: its party, the parties joined to it, the PDF name.
struct pozycja_neolist {
  adresat_pp adresat;
  std::vector<adresat_pp> dolaczeni;
  std::string pdf;  ///< the file name in the ZIP and in column R
};
/// The batch in order; PDF names are made unique (a second party of one Lp gets "_2" ...).
std::vector<pozycja_neolist> partia_neolist(const std::vector<adresat_pp>& a, const opcje_neolist& o);
/// The sheet: the template's two heading rows, then a row per addressee (26 columns) with the
/// template's default row giving the cells marked default.
kit::io::sheet arkusz_neolist(const kit::io::sheet& szablon, const std::vector<pozycja_neolist>& p,
                              const opcje_neolist& o);

struct wynik_zip_neolist {
  bool zapisany = false;
  std::vector<std::string> brakujace;  ///< addressees whose letter could not be made (their PDF names)
};
/// The workbook of one sheet as a file (.xls through LibreOffice).
bool zapisz_arkusz(const kit::io::sheet& s, const std::filesystem::path& plik);

/// Writes the ZIP: the sheet "neolist.xlsx" first, then each addressee's PDF in batch order
/// (its own letter last after those joined to it). `pismo` writes one party's letter to a
/// file, false when it has none or fails. An addressee without its letter is named and its
/// row stays; files go through `tmp`.
wynik_zip_neolist zapisz_zip_neolist(const std::filesystem::path& zip, kit::io::sheet& s,
                                     const std::vector<pozycja_neolist>& p, const std::filesystem::path& tmp,
                                     const std::function<bool(const adresat_pp&, const std::filesystem::path&)>& pismo);

}  // namespace dira
