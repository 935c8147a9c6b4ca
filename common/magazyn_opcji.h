#pragma once
// The options as logic sees them: an option is an entry (wpis_opcji) naming its key, where it is
// kept, its type and its default, declared once beside its owner (the opcje_wpisy.h of the
// folder whose code it configures: model/ the project's own and what subsystems share, each
// subsystem its own, app/ the shell's; docs/architecture.md lists them); the stores that keep
// them are behind the interface magazyn_opcji, which the caller hands in (kontekst::opcje, or a
// parameter). Logic never reaches the shell's stores itself: the shell's own (model/opcje,
// opcje_sesji) is for the main thread, a worker gets a copy made there (migawka_opcji).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/blad_serwera.h"
#include "kit/value.h"

namespace dira {

/// Where an option is kept.
enum class miejsce_opcji {
  projekt,  ///< the project's options (the Opcje row "opc" of the open project)
  serwer,   ///< the signed-in account's options on the account server
  ini,      ///< section [Opc] of opcje.ini in the per-user folder (read only)
};

/// One option: its key, where it is kept, its default; the type is T (bool, int, text as
/// std::string_view, kit::date_time). A key holding "{}" names a family of options, one per
/// value of its variable part (a layer's name, a user id, a template id); a key with two has
/// two parts (an atlas sheet's prefix and a layer's name).
template <class T>
struct wpis_opcji {
  std::string_view nazwa;
  miejsce_opcji miejsce;
  T domyslna{};

  /// The stored key, the first "{}" replaced by `zmienna`, a second one by `druga`.
  std::string klucz(std::string_view zmienna = {}, std::string_view druga = {}) const {
    std::string k(nazwa);
    if (auto p = k.find("{}"); p != std::string::npos) {
      k.replace(p, 2, zmienna);
      if (p = k.find("{}", p + zmienna.size()); p != std::string::npos) k.replace(p, 2, druga);
    }
    return k;
  }
};

/// The two variable parts of a key with two "{}", in order.
struct dwie_zmienne {
  std::string_view pierwsza, druga;
};

/// The value an option of type T reads as (text reads as std::string).
template <class T>
using wartosc_opcji = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;

/// What a change or a save of a store came to: false when nothing was stored (the store's
/// client is missing, the reload failed or gave no usable options, or the save failed).
/// `blad` names the account server's call that failed ("opc_srv-r" the reload, "opc_srv-w" the
/// save), for the user to be told.
struct wynik_opcji {
  bool zapisane = false;
  std::optional<blad_serwera> blad;
  explicit operator bool() const { return zapisane; }
};

/// What the surveyor is told when a save of options was refused.
inline std::string blad_zapisu_opcji(const wynik_opcji& w) {
  return "Opcje nie zostały zapisane" +
         (w.blad ? " (" + komunikat(*w.blad) + ")." : std::string(" - brak otwartego projektu."));
}

/// The stores of options. Getters give the default whenever the store or the member is not
/// there; the forms of reading (a whole number, 1 for true, ISO dates) are those of model/opcje.h.
class magazyn_opcji {
 public:
  virtual ~magazyn_opcji() = default;

  virtual int czytaj_int(miejsce_opcji m, std::string_view klucz, int def) const = 0;
  virtual std::string czytaj_str(miejsce_opcji m, std::string_view klucz, std::string_view def) const = 0;
  virtual bool czytaj_bool(miejsce_opcji m, std::string_view klucz, bool def) const = 0;
  virtual kit::date_time czytaj_date(miejsce_opcji m, std::string_view klucz, kit::date_time def) const = 0;

  virtual wynik_opcji ustaw_int(miejsce_opcji m, std::string_view klucz, int v) = 0;
  virtual wynik_opcji ustaw_str(miejsce_opcji m, std::string_view klucz, std::string_view v) = 0;
  virtual wynik_opcji ustaw_date(miejsce_opcji m, std::string_view klucz, kit::date_time v) = 0;
  /// The changes `zmiany` makes to store `m` written in one save, over the store reloaded
  /// first; after a failed save the store is reloaded again.
  virtual wynik_opcji razem(miejsce_opcji m, const std::function<void()>& zmiany) = 0;
  /// A copy of what the store holds now, which a worker thread may read and change while this
  /// store goes on changing on its own thread; made on the thread that owns this store.
  virtual std::unique_ptr<magazyn_opcji> kopia() const = 0;

  /// The entry's value (its own default, or `def`).
  template <class T>
  wartosc_opcji<T> czytaj(const wpis_opcji<T>& o, std::string_view zmienna = {}) const {
    return czytaj(o, zmienna, o.domyslna);
  }
  template <class T>
  wartosc_opcji<T> czytaj(const wpis_opcji<T>& o, std::string_view zmienna, std::type_identity_t<T> def) const {
    return czytaj_klucz(o, o.klucz(zmienna), def);
  }
  template <class T>
  wartosc_opcji<T> czytaj(const wpis_opcji<T>& o, dwie_zmienne z) const {
    return czytaj_klucz(o, o.klucz(z.pierwsza, z.druga), o.domyslna);
  }
  /// A text entry holding a whole number, read as one (the text "2180" or the number 2180);
  /// `def` when it is empty, absent or no whole number.
  int czytaj_liczbe(const wpis_opcji<std::string_view>& o, int def = 0, std::string_view zmienna = {}) const {
    return czytaj_int(o.miejsce, o.klucz(zmienna), def);
  }
  /// Stores the entry's value (true and false as 1 and 0).
  template <class T>
  wynik_opcji ustaw(const wpis_opcji<T>& o, const std::type_identity_t<T>& v, std::string_view zmienna = {}) {
    return ustaw_klucz(o, o.klucz(zmienna), v);
  }
  template <class T>
  wynik_opcji ustaw(const wpis_opcji<T>& o, const std::type_identity_t<T>& v, dwie_zmienne z) {
    return ustaw_klucz(o, o.klucz(z.pierwsza, z.druga), v);
  }

 private:
  template <class T>
  wartosc_opcji<T> czytaj_klucz(const wpis_opcji<T>& o, const std::string& k, std::type_identity_t<T> def) const {
    if constexpr (std::is_same_v<T, bool>) return czytaj_bool(o.miejsce, k, def);
    else if constexpr (std::is_same_v<T, int>) return czytaj_int(o.miejsce, k, def);
    else if constexpr (std::is_same_v<T, std::string_view>) return czytaj_str(o.miejsce, k, def);
    else return czytaj_date(o.miejsce, k, def);
  }
  template <class T>
  wynik_opcji ustaw_klucz(const wpis_opcji<T>& o, const std::string& k, const T& v) {
    if constexpr (std::is_same_v<T, bool>) return ustaw_int(o.miejsce, k, v ? 1 : 0);
    else if constexpr (std::is_same_v<T, int>) return ustaw_int(o.miejsce, k, v);
    else if constexpr (std::is_same_v<T, std::string_view>) return ustaw_str(o.miejsce, k, v);
    else return ustaw_date(o.miejsce, k, v);
  }
};

/// The section of opcje.ini that keeps the options of the place `ini`.
inline constexpr std::string_view sekcja_opcji_ini = "Opc";

/// The options of section [Opc] of one ini file (opcje.ini of the per-user folder): only the
/// place `ini` (every other place reads as its default and stores nothing). A whole number
/// reads as a number, as a Boolean "0" or another whole number or "true"/"false" (the forms
/// the file has held); numbers and Booleans are written as decimal text ("1", "0"). Each change
/// is saved at once, or once at the end of `razem`. Dates are not kept there. Its copy (`kopia`)
/// reads the section as the file held it then and keeps its changes to itself (stored nowhere).
class opcje_z_ini final : public magazyn_opcji {
 public:
  explicit opcje_z_ini(std::filesystem::path plik);
  int czytaj_int(miejsce_opcji m, std::string_view klucz, int def) const override;
  std::string czytaj_str(miejsce_opcji m, std::string_view klucz, std::string_view def) const override;
  bool czytaj_bool(miejsce_opcji m, std::string_view klucz, bool def) const override;
  kit::date_time czytaj_date(miejsce_opcji m, std::string_view klucz, kit::date_time def) const override;
  wynik_opcji ustaw_int(miejsce_opcji m, std::string_view klucz, int v) override;
  wynik_opcji ustaw_str(miejsce_opcji m, std::string_view klucz, std::string_view v) override;
  wynik_opcji ustaw_date(miejsce_opcji m, std::string_view klucz, kit::date_time v) override;
  wynik_opcji razem(miejsce_opcji m, const std::function<void()>& zmiany) override;
  std::unique_ptr<magazyn_opcji> kopia() const override;

 private:
  std::optional<std::string> wartosc(miejsce_opcji m, std::string_view klucz) const;
  std::filesystem::path m_plik;
  bool m_bledy = false;
  /// The file's text when this store is a copy (read from it, changed in it, never saved).
  std::optional<std::string> m_kopia;
};

/// `m`, or for nullptr a store that holds nothing: every option reads as its default and
/// nothing is stored (a context without options).
magazyn_opcji& opcje_albo_brak(magazyn_opcji* m);

}  // namespace dira
