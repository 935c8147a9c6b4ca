// The land-register page reader: the first byte picks the section title the viewer showed, the
// rest is the page's HTML. Any page gives the stored page's data as one JSON object, whatever
// its bytes, never crashing.
#include <cstdlib>
#include <string_view>

#include "app/dzialy_kw.h"
#include "fuzz/wejscie.h"
#include "kit/json/doc.h"

int main() {
  std::string bajty = dira::fuzz::wejscie();
  if (bajty.empty()) return 0;
  static constexpr std::string_view tytuly[] = {dira::tytul_dzialu_1o, dira::tytul_dzialu_1sp, dira::tytul_dzialu_2,
                                                dira::tytul_dzialu_3, dira::tytul_dzialu_4};
  const std::string_view tytul = tytuly[static_cast<unsigned char>(bajty[0]) % std::size(tytuly)];
  bajty.erase(0, 1);
  const std::string dane = dira::dane_dzialu(bajty, tytul);
  // The page is stored as this text: it must read back as an object.
  auto d = kit::json::doc::parse(dane);
  if (!d || d->root().type() != kit::json::kind::object) std::abort();
  (void)dira::tekst_obszaru(bajty);
  return 0;
}
