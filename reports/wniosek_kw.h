#pragma once
// The application for an entry in the land register ("Wniosek o wpis w księdze wieczystej"), as
// logic: the parcels chosen on the parcel list with their land-register number, recorded area
// and registration unit (trap), one application per number in ascending order, and the owners
// of a number's unit as its applicants (t_wl). The forms themselves are the templates
// raporty/kw_wpis.rpt.xml (four pages, the first two applicants) and raporty/kw_wu.rpt.xml
// (one page per further applicant). No widgets.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/kontekst.h"

namespace dira {

struct stan_raportu;

inline constexpr const char* msg_brak_dzialek_wniosku =
    "Brak zaznaczonych działek (na liście działek, zakładka \"Dira, dane\")!";

/// The applications the chosen parcels make: one per land register, since an application
/// concerns one register.
struct dzialki_wniosku {
  std::vector<std::string> numery;  ///< the distinct KW numbers, ascending
  std::vector<std::string> bez_kw;  ///< the numbers of the chosen parcels without one (no form)
};
/// s.trap (id, idd, pow, kw, jrg, idd_sort) from the chosen parcels (object ids) in their
/// order: a row per parcel and each of its registers (the electronic numbers, else the older
/// ones), none for a parcel without a number.
dzialki_wniosku dzialki_wniosku_kw(const kontekst& k, stan_raportu& s, const std::vector<int64_t>& wybrane);
/// What the surveyor is told of the chosen parcels without a KW number.
std::string msg_dzialki_bez_kw(const std::vector<std::string>& numery);

/// s.trap filtered to the parcels of number `kw`, and the owners of the first one's unit in
/// s.t_wl (standing on its first row); their number.
int wniosek_kw(const kontekst& k, stan_raportu& s, const std::string& kw);

/// The pages of one application: the four of the form and one per applicant after the second.
inline int stron_wniosku_kw(int wlascicieli) { return 4 + (wlascicieli > 2 ? wlascicieli - 2 : 0); }

}  // namespace dira
