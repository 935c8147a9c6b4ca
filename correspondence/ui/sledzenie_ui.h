#pragma once
// The address list's reading of shipment statuses from the operator's tracking service, on a
// worker with "Przerwij", the service's settings (endpoint, its host, account, protected
// password), and "Pokaż działkę", the current party's parcels on the map.

#include <QDialog>
#include <filesystem>
#include <memory>

#include "correspondence/sledzenie.h"

class QLineEdit;

namespace dira {

struct kontekst_panelu;
class Tadr_osoby_frame;
class magazyn_opcji;
class mapa_listy;

/// The settings as stored (the password unprotected with the user's key); nothing is stored here.
ustawienia_sledzenia czytaj_ustawienia_sledzenia(const magazyn_opcji& m, const std::filesystem::path& klucz);

class Tsledzenie_ust_dlg : public QDialog {
 public:
  Tsledzenie_ust_dlg(magazyn_opcji& m, std::filesystem::path klucz, QWidget* parent = nullptr);
  /// Stores the endpoint, the account and the password protected; false when it failed.
  bool zapisz();
  QLineEdit *ed_adres, *ed_serwer, *ed_konto, *ed_haslo;
  bool ok = false;

 private:
  magazyn_opcji& m_m;
  std::filesystem::path m_klucz;
};

/// Adds "Odczytaj statusy przesyłek ..." and the settings to the list's "Menu".
void dodaj_sledzenie(Tadr_osoby_frame& fa, std::shared_ptr<kontekst_panelu> k, mapa_listy mapa);

/// "Pokaż działkę": the first parcel of the current party shown in the data panels, the parcel
/// list and on the map, all its parcels selected together there; nothing for a party without
/// a parcel of the project.
void pokaz_dzialki_osoby(Tadr_osoby_frame& a, kontekst_panelu& k, mapa_listy& mapa);

}  // namespace dira
