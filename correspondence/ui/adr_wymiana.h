#pragma once
// The address list's menu entries for its file exchange: the meeting data read from a text
// file, and the shown rows written as CSV, DBF or XLS.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "correspondence/wymiana_adr.h"

namespace dira {

struct kontekst_panelu;
class Tadr_osoby_frame;

/// What the import asks before it reads; unset: the file read as it is, without the summary
/// remark (nothing asked). Returning nothing cancels.
using opcje_importu_fn = std::function<std::optional<opcje_importu_terminow>(QWidget*)>;

/// Adds the four entries to the list's menu "Menu".
void dodaj_wymiane_adr(Tadr_osoby_frame& fa, std::shared_ptr<kontekst_panelu> k, opcje_importu_fn opcje = {});

/// The grid's columns in its order: their captions and their fields.
struct kolumny_siatki {
  std::vector<std::string> naglowki, pola;
};
kolumny_siatki kolumny_listy(Tadr_osoby_frame& fa);
/// The displayed texts of the rows the grid shows, in the order shown, by the columns.
std::vector<std::vector<std::string>> wiersze_listy(Tadr_osoby_frame& fa, const kolumny_siatki& k);

void importuj_terminy_z_pliku(Tadr_osoby_frame& fa, kontekst_panelu& k, const opcje_importu_fn& opcje);
void eksportuj_csv(Tadr_osoby_frame& fa, kontekst_panelu& k);
void eksportuj_dbf(Tadr_osoby_frame& fa, kontekst_panelu& k);
void eksportuj_xls(Tadr_osoby_frame& fa, kontekst_panelu& k);

}  // namespace dira
