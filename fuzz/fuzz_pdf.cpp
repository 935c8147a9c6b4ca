// The operat's PDF operations: any bytes as a PDF are refused (unreadable, past a limit) or
// checked, measured, normalised, joined with themselves and cut, never crashing; what an
// operation writes is a PDF the others read, with the pages it was given.
#include <cstdlib>
#include <filesystem>

#include "fuzz/wejscie.h"
#include "kit/pdf/pdf.h"

int main() {
  const std::string bajty = dira::fuzz::wejscie();
  const dira::fuzz::plik_wejscia plik(bajty, ".pdf");
  const std::filesystem::path f = plik.sciezka();
  const auto wynik = [&](const char* nazwa) {
    auto p = f;
    p += nazwa;
    return p;
  };
  struct sprzatanie {
    std::vector<std::filesystem::path> pliki;
    ~sprzatanie() {
      std::error_code ec;
      for (const auto& p : pliki) std::filesystem::remove(p, ec);
    }
  } const po_sobie{{wynik(".n.pdf"), wynik(".m.pdf"), wynik(".e.pdf")}};
  (void)kit::pdf::inspect(f);
  (void)kit::pdf::check(f);
  (void)kit::pdf::get_info(f);
  (void)kit::pdf::page_sizes_mm(f);
  const auto strony = kit::pdf::page_count(f);
  if (!strony) return 0;
  if (kit::pdf::normalise(f, wynik(".n.pdf")) && kit::pdf::page_count(wynik(".n.pdf")) != strony) std::abort();
  const std::filesystem::path dwa[] = {f, f};
  if (kit::pdf::merge(dwa, wynik(".m.pdf")) && kit::pdf::page_count(wynik(".m.pdf")) != 2 * *strony) std::abort();
  const int pierwsza[] = {1};
  if (*strony > 0 && kit::pdf::extract_pages(f, wynik(".e.pdf"), pierwsza) && kit::pdf::page_count(wynik(".e.pdf")) != 1)
    std::abort();
  return 0;
}
