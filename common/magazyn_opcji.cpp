#include "common/magazyn_opcji.h"

namespace dira {
namespace {

class brak_opcji final : public magazyn_opcji {
 public:
  int czytaj_int(miejsce_opcji, std::string_view, int def) const override { return def; }
  std::string czytaj_str(miejsce_opcji, std::string_view, std::string_view def) const override {
    return std::string(def);
  }
  bool czytaj_bool(miejsce_opcji, std::string_view, bool def) const override { return def; }
  kit::date_time czytaj_date(miejsce_opcji, std::string_view, kit::date_time def) const override { return def; }
  wynik_opcji ustaw_int(miejsce_opcji, std::string_view, int) override { return {}; }
  wynik_opcji ustaw_str(miejsce_opcji, std::string_view, std::string_view) override { return {}; }
  wynik_opcji ustaw_date(miejsce_opcji, std::string_view, kit::date_time) override { return {}; }
  wynik_opcji razem(miejsce_opcji, const std::function<void()>& zmiany) override {
    zmiany();
    return {};
  }
  std::unique_ptr<magazyn_opcji> kopia() const override { return std::make_unique<brak_opcji>(); }
};

}  // namespace

magazyn_opcji& opcje_albo_brak(magazyn_opcji* m) {
  // Holds nothing, so one for the whole process is safe on any thread.
  static brak_opcji brak;
  return m ? *m : brak;
}

}  // namespace dira
