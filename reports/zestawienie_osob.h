#pragma once
// The list of persons: every party of the project's land register (natural persons, group
// subjects, institutions) in name order, with its address and its correspondence address.

#include "common/kontekst.h"
#include "reports/dane_raportu.h"

namespace dira {

/// Fills s.trap (id, nazwa, adres, adres_kor), ordered by name; parties of one name keep the
/// project's order. A party linked to several addresses of one kind gets them all, joined by
/// "; ". False when the project cannot be read.
bool zestawienie_osob(const kontekst& k, stan_raportu& s);

}  // namespace dira
