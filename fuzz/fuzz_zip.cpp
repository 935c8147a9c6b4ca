// The ZIP reader: any bytes are listed, read and extracted or refused, within the caps and
// below the folder given.
#include <cstdlib>

#include "fuzz/wejscie.h"
#include "kit/io/zip.h"

int main() {
  const std::string bajty = dira::fuzz::wejscie();
  const dira::fuzz::plik_wejscia plik(bajty, ".zip");
  const dira::fuzz::plik_wejscia folder("", ".d");
  std::error_code ec;
  std::filesystem::remove(folder.sciezka(), ec);
  kit::io::zip_limits limity;
  limity.max_total = size_t{8} << 20;  // an input of 1 MB may claim anything; 8 MB is plenty here
  for (const auto& e : kit::io::zip_list(plik.sciezka())) (void)kit::io::zip_read(plik.sciezka(), e.name, 1 << 20, limity);
  if (auto pliki = kit::io::zip_extract_all(plik.sciezka(), folder.sciezka(), limity))
    for (const auto& p : *pliki) {
      // Nothing may land outside the folder.
      const auto wzgledna = std::filesystem::relative(p, folder.sciezka(), ec);
      if (ec || wzgledna.empty() || *wzgledna.begin() == "..") std::abort();
    }
  return 0;
}
