#pragma once
// The data of a stored land-register page: a plain text scanner over the body HTML of the
// public land-register viewer, keyed to the label texts of its section pages, that gives one
// flat JSON object of texts (the Dane of the stored page). Sections I-O (parcels and the area),
// II (shares, owners, documents) and III (entries, documents) are read; any other page gives
// "{}". No widgets, no browser: the HTML comes in as text.
//
// Members, numbered from 1 per parcel n, share or entry k and document d, in this order:
//   I-O:  nr n, id n, obr n, pol n_m (location lines), sk n (use), prz n (the row
//         "Przyłączenie"), pow n (hectares of the row "Pole powierzchni"), then obszar;
//   II:   ud k, rw k, ros k, naz k, then dok_nr d, dok_a d, dok_b d;
//   III:  rod k, tre k, then the documents as in II.
// A label missing from a parcel's, share's or entry's block leaves it and the members after it
// in that block empty; the numbering goes on.

#include <string>
#include <string_view>

namespace dira {

/// The section titles the viewer shows above a section's page.
inline constexpr std::string_view tytul_dzialu_1o = "DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI";
inline constexpr std::string_view tytul_dzialu_1sp = "DZIAŁ I-SP - SPIS PRAW ZWIĄZANYCH Z WŁASNOŚCIĄ";
inline constexpr std::string_view tytul_dzialu_2 = "DZIAŁ II - WŁASNOŚĆ";
inline constexpr std::string_view tytul_dzialu_3 = "DZIAŁ III - PRAWA, ROSZCZENIA I OGRANICZENIA";
inline constexpr std::string_view tytul_dzialu_4 = "DZIAŁ IV - HIPOTEKA";

/// The page's data as compact JSON text ("{}" for a section that is not read). `html` is the
/// page's body with "\u003C" and "\u003e" already turned back into "<" and ">"; `tytul` the
/// section title read from the page. Each group is read when the title names its section; a
/// title naming several fills several groups.
std::string dane_dzialu(std::string_view html, std::string_view tytul);

/// The hectares written before the first " HA" of the text: the digits and commas that end
/// what precedes it ("Obszar 0,1234 HA" -> "0,1234"); "" without " HA".
std::string tekst_obszaru(std::string_view tekst);

}  // namespace dira
