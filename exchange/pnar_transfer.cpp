/*
 * Sends a project file over an open TCP connection as a header, the content in blocks and a
 * footer, and reports a failure as a kind plus a reason, which komunikat turns into the dialog's
 * text. polacz_pnar has to succeed on the same client before wyslij_pnar is called. A failed step
 * ends the send at once, with no retry.
 */
#include "exchange/pnar_transfer.h"

#include <array>
#include <fstream>

#include "kit/io/adler32.h"

namespace dira {

std::vector<std::byte> naglowek_transferu(std::string_view nazwa, uint64_t rozmiar) {
  std::vector<std::byte> out;
  // The length counts bytes, not letters. For "a.pnar", 6 bytes long, the whole header takes 4 + 6
  // + 4 + 8 = 22 bytes.
  kit::net::put_be32(out, static_cast<uint32_t>(nazwa.size()));
  for (char c : nazwa) out.push_back(static_cast<std::byte>(c));
  kit::net::put_be32(out, static_cast<uint32_t>(-2));
  kit::net::put_be64(out, rozmiar);
  return out;
}

std::vector<std::byte> stopka_transferu(uint32_t adler) {
  std::vector<std::byte> out;
  kit::net::put_be64(out, adler);
  return out;
}

QString komunikat(const wynik_transferu& w) {
  const QString powod = QString::fromStdString(w.tekst);
  switch (w.blad) {
    case blad_transferu::brak: return {};
    case blad_transferu::plik: return QStringLiteral("Nie mogę odczytać pliku projektu: ") + powod;
    case blad_transferu::polaczenie: return QStringLiteral("Connection Error: ") + powod;
    case blad_transferu::zapis: return QStringLiteral("Błąd w czasie wysyłania projektu: ") + powod;
    case blad_transferu::zamkniecie:
      return QStringLiteral("Urządzenie nie potwierdziło odbioru projektu: ") + powod;
  }
  return powod;
}

wynik_transferu polacz_pnar(kit::net::tcp_client& c, const std::string& adres, std::chrono::milliseconds czas,
                            uint16_t port) {
  if (c.connect(adres, port, czas)) return {};
  return {blad_transferu::polaczenie, c.error()};
}

wynik_transferu wyslij_pnar(kit::net::tcp_client& c, const std::filesystem::path& plik,
                            const std::function<void(uint64_t, uint64_t)>& postep) {
  // The file is read through once beforehand because its size goes out ahead of the content; the
  // checksum from that pass is sent last.
  const auto suma = kit::io::adler32_file(plik);
  std::ifstream in(plik, std::ios::binary);
  if (!suma || !in) return {blad_transferu::plik, plik.string()};
  auto zapis = [&](std::span<const std::byte> b) { return c.write(b); };
  if (!zapis(naglowek_transferu(plik.filename().string(), suma->size))) return {blad_transferu::zapis, c.error()};
  std::array<std::byte, 8192> blok;
  uint64_t wyslane = 0;
  while (wyslane < suma->size) {
    in.read(reinterpret_cast<char*>(blok.data()), blok.size());
    // A last read shorter than the block sets the stream's fail state, so the count decides
    // instead: 20000 bytes go as 8192, 8192 and 3616.
    const auto n = static_cast<size_t>(in.gcount());
    if (n == 0) return {blad_transferu::plik, plik.string()};  // shorter than it was a moment ago
    if (!zapis(std::span(blok.data(), n))) return {blad_transferu::zapis, c.error()};
    wyslane += n;
    if (postep) postep(wyslane, suma->size);
  }
  if (!zapis(stopka_transferu(suma->adler))) return {blad_transferu::zapis, c.error()};
  if (!c.finish()) return {blad_transferu::zamkniecie, c.error()};
  return {};
}

}  // namespace dira
