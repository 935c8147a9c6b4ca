// The workbook readers: the first byte picks XLSX (our reader of the package) or XLS (FreeXL),
// the rest is the file. Any bytes are refused or read within the limits, never crashing.
#include <cstdlib>

#include "fuzz/wejscie.h"
#include "kit/io/workbook.h"

int main() {
  std::string bajty = dira::fuzz::wejscie();
  if (bajty.empty()) return 0;
  const char* rozszerzenie = static_cast<unsigned char>(bajty[0]) % 2 ? ".xls" : ".xlsx";
  bajty.erase(0, 1);
  const dira::fuzz::plik_wejscia plik(bajty, rozszerzenie);
  // Limits that a case of 1 MB can reach in a few milliseconds, not the program's own.
  kit::io::workbook_limits limity;
  limity.max_cells = 200'000;
  limity.max_text_bytes = int64_t{16} << 20;
  const auto wb = kit::io::workbook::load(plik.sciezka(), limity);
  if (!wb) return 0;
  int64_t komorki = 0;
  for (int i = 0; i < wb->sheet_count(); ++i) {
    const auto& s = wb->at(i);
    for (int r = 1; r <= s.used_rows(); ++r) komorki += s.row_size(r);
  }
  if (komorki > limity.max_cells) std::abort();
  return 0;
}
