// The JSON reader: any text is read or refused, and what is read writes back to text that
// reads again to the same text.
#include <cstdlib>

#include "fuzz/wejscie.h"
#include "kit/json/doc.h"
#include "kit/json/member.h"

int main() {
  const std::string tekst = dira::fuzz::wejscie();
  if (auto d = kit::json::doc::parse(tekst)) {
    const std::string zapis = d->write();
    auto znowu = kit::json::doc::parse(zapis);
    if (!znowu || znowu->write() != zapis) std::abort();
    (void)d->write(false);
    (void)d->clone();
  }
  // The SQL function's reader of one member takes the same texts.
  (void)kit::json::top_member(tekst, "a");
  return 0;
}
