#pragma once
// "Pobieranie danych z serwera": the location, the date range and the kinds of the
// transactions to download, kept in opcje.ini (section "RCN") between uses. OK counts the
// chosen transactions on the server and closes only when there are at most 100,000. The
// location is picked from lists of the TERYT base by name, each level narrowed by the one
// above it.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/ui/rozmowa.h"
#include "kit/value.h"
#include "model/teryt_wybor.h"
#include "price_register/filtr_rcn.h"
#include "price_register/pobieranie_rcn.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;

namespace dira {

/// "Informacje o stanie danych w bazie programu Dira.k5": the server's counties, their
/// transactions and the dates of their last import and newest transaction.
class Trcw_new_stan_danych_dlg : public QDialog {
  Q_OBJECT

 public:
  Trcw_new_stan_danych_dlg(const std::vector<powiat_rcn>& powiaty, QWidget* parent = nullptr);
  QTableWidget* view_pow = nullptr;
};

class Trcw_new_serwer_dlg : public QDialog {
  Q_OBJECT

 public:
  /// `policz` asks the server how many transactions a filter chooses.
  using licznik = std::function<kit::result<int64_t>(const filtr_rcn&)>;
  /// `powiaty` gives the counties' state for "Stan danych w bazie Dira.k5".
  using stan = std::function<kit::result<std::vector<powiat_rcn>>()>;
  /// `teryt_dat`: the TERYT base the location lists come from; without it only the
  /// voivodeships can be chosen.
  Trcw_new_serwer_dlg(std::filesystem::path opcje_ini, licznik policz, rozmowa r, QWidget* parent = nullptr,
                      stan powiaty = {}, const std::filesystem::path& teryt_dat = {});
  ~Trcw_new_serwer_dlg() override;
  /// "Stan danych w bazie Dira.k5": the counties' state in its own window.
  void pokaz_stan_danych();

  /// The filter of the fields as they stand.
  filtr_rcn filtr() const;
  /// OK: the filter checked and counted; true (and the choice saved) when it may be downloaded.
  bool zatwierdz();
  bool ok = false;

  /// Location lists: an empty first item (no choice), then the names, the code as item data.
  QComboBox *cx_woj = nullptr, *cx_pow = nullptr, *cx_gmi = nullptr, *cx_obr = nullptr;
  QLineEdit* cx_ozn = nullptr;
  QCheckBox *cb_od = nullptr, *cb_do = nullptr;
  QDateEdit *cx_data_1 = nullptr, *cx_data_2 = nullptr;
  QComboBox *cx_rr = nullptr, *cx_rt = nullptr, *cx_sk = nullptr, *cx_ss = nullptr;

 private:
  void wczytaj();
  void zapisz() const;
  void lata_wstecz(int lata);
  /// Fills the level below `c` from the choice in `c`, the levels under it emptied.
  void zawez(QComboBox* c);

  std::optional<baza_teryt> m_teryt;
  std::filesystem::path m_ini;
  licznik m_policz;
  stan m_powiaty;
  rozmowa m_rozmowa;
};

}  // namespace dira
