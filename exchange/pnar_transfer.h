#pragma once
// Sending a finished project file of the mobile application to the device over Wi-Fi: one
// framed message to the device's TCP port (the name, the marker -2, the size, the bytes and
// their Adler-32, all big-endian). The send counts as done only when the device has closed the
// connection after reading it all.

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/net/tcp.h"

namespace dira {

inline constexpr uint16_t port_pnar = 21341;
/// How long a connection, each write and the device's closing may take.
inline constexpr std::chrono::milliseconds czas_transferu{10'000};

/// Fields 1-4 of the message: the name's length, the name (UTF-8), the marker, the size.
std::vector<std::byte> naglowek_transferu(std::string_view nazwa, uint64_t rozmiar);
/// Field 6: the checksum in a 64-bit field.
std::vector<std::byte> stopka_transferu(uint32_t adler);

enum class blad_transferu {
  brak,
  plik,         ///< the file cannot be read
  polaczenie,   ///< no connection to the device
  zapis,        ///< the connection failed while the file went
  zamkniecie,   ///< everything went but the device did not close the connection in time
};
struct wynik_transferu {
  blad_transferu blad = blad_transferu::brak;
  std::string tekst;  ///< the system's reason
  bool ok() const { return blad == blad_transferu::brak; }
};
/// The message the dialog shows for a failure.
QString komunikat(const wynik_transferu& w);

/// Connects to the device's address on port_pnar.
wynik_transferu polacz_pnar(kit::net::tcp_client& c, const std::string& adres,
                            std::chrono::milliseconds czas = czas_transferu, uint16_t port = port_pnar);
/// Writes the message of the file to the connected client, then waits for the device to close.
/// `postep` hears the bytes of the content handed over so far.
wynik_transferu wyslij_pnar(kit::net::tcp_client& c, const std::filesystem::path& plik,
                            const std::function<void(uint64_t, uint64_t)>& postep = {});

}  // namespace dira
