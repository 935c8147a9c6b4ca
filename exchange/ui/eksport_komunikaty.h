#pragma once
// The Polish messages of the exports' outcomes.

#include <filesystem>
#include <string>

#include "exchange/eksport_dzialek_txt.h"
#include "exchange/eksport_rejestru.h"
#include "exchange/eksport_shp_wlascicieli.h"
#include "exchange/eksport_tiff.h"

namespace dira {

std::string msg_eksportu(const wynik_eksportu_rejestru& w);
std::string msg_eksportu_txt(const wynik_txt& w);
std::string msg_eksportu_shp(const wynik_shp_wlascicieli& w, bool budynki);
std::string msg_eksportu_tiff(const wynik_tiff& w);
/// "Brak dostępu do pliku "…"" with the advice to close the other program.
std::string msg_brak_dostepu(const std::filesystem::path& plik);

}  // namespace dira
