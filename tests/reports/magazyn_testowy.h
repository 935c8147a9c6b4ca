/*
 * Lets report code read and write options through the magazyn_opcji interface with nothing kept
 * outside memory. The setters go through one private function that overwrites the entry for a
 * store and key, and the readers look up the same pair, falling back to the caller's default when
 * it is absent. Tests can fill or inspect the map directly.
 */
#pragma once
// Option stores kept in memory for the report tests: by store and key, each batch counted.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/magazyn_opcji.h"
#include "kit/value.h"

namespace dira::test {

/// Options kept in memory, by store and key.
class magazyn_testowy final : public dira::magazyn_opcji {
 public:
  std::map<std::pair<miejsce_opcji, std::string>, kit::value> v;
  // Counts calls of razem only; a setter called on its own leaves it unchanged.
  int zapisy = 0;

  int czytaj_int(miejsce_opcji m, std::string_view k, int def) const override {
    const auto i = v.find({m, std::string(k)});
    // The value must be held as int64_t, the type ustaw_int stores; another type makes std::get
    // throw.
    return i == v.end() ? def : static_cast<int>(std::get<int64_t>(i->second));
  }
  std::string czytaj_str(miejsce_opcji m, std::string_view k, std::string_view def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? std::string(def) : std::get<std::string>(i->second);
  }
  bool czytaj_bool(miejsce_opcji m, std::string_view k, bool def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? def : std::get<int64_t>(i->second) != 0;
  }
  kit::date_time czytaj_date(miejsce_opcji m, std::string_view k, kit::date_time def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? def : std::get<kit::date_time>(i->second);
  }
  wynik_opcji ustaw_int(miejsce_opcji m, std::string_view k, int x) override { return ustaw(m, k, int64_t{x}); }
  wynik_opcji ustaw_str(miejsce_opcji m, std::string_view k, std::string_view x) override {
    return ustaw(m, k, std::string(x));
  }
  wynik_opcji ustaw_date(miejsce_opcji m, std::string_view k, kit::date_time x) override { return ustaw(m, k, x); }
  std::unique_ptr<magazyn_opcji> kopia() const override { return std::make_unique<magazyn_testowy>(*this); }
  // The changes apply at once and are not rolled back: if zmiany throws, earlier ones stay and the
  // batch is not counted.
  wynik_opcji razem(miejsce_opcji, const std::function<void()>& zmiany) override {
    zmiany();
    ++zapisy;
    return {.zapisane = true};
  }

 private:
  wynik_opcji ustaw(miejsce_opcji m, std::string_view k, kit::value x) {
    v[{m, std::string(k)}] = std::move(x);
    return {.zapisane = true};
  }
};

}  // namespace dira::test
