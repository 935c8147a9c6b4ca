#pragma once
// The user's own project fields: Tdef_user_dlg ("Definicja pól użytkownika") lists the
// fields with their type and order, adds, edits and deletes them and stores them in the
// account's record "infodef" on "OK"; Tdef_user_edit_dlg ("Pole danych") edits one field:
// its name, type and, for list types, the items and the default item.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "app/informacje_projektu.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace kit::db {
class rest_client;
}

namespace dira {

class Tdef_user_edit_dlg : public QDialog {
 public:
  /// `pole`: the field as it is (a new one: "Tekst" and no name).
  explicit Tdef_user_edit_dlg(const pole_uzytkownika& pole, QWidget* parent = nullptr);
  bool ok = false;
  /// The field as the dialog holds it (the items string only for a list type).
  pole_uzytkownika pole() const;

  void dodaj_pozycje(const QString& tekst);
  void zmien_pozycje(int i, const QString& tekst);
  void usun_pozycje(int i);

  QLineEdit* ed_nazwa = nullptr;
  QComboBox* ed_typ = nullptr;
  QListWidget* lb = nullptr;
  QComboBox* cb = nullptr;  ///< the default item, "--brak--" first
  QGroupBox* gb_lista = nullptr;

 private:
  void zaladuj_dom();
};

class Tdef_user_dlg : public QDialog {
 public:
  Tdef_user_dlg(kit::db::rest_client& srv, int main_user_id, QWidget* parent = nullptr);

  bool ok = false;
  /// The fields in their order, and the old name of each field renamed here (old -> new),
  /// so that its values follow the new name.
  std::vector<pole_uzytkownika> pola() const;
  std::map<std::string, std::string> nowe_nazwy() const;

  // --- the buttons' work, the field dialog's answer given ---
  /// Adds or changes a field; false (a warning shown unless `cicho`) when the name is refused.
  bool dodaj(const pole_uzytkownika& p, bool cicho = false);
  bool edytuj(int wiersz, const pole_uzytkownika& p, bool cicho = false);
  void usun(int wiersz);
  void ustaw_kolejnosc(int wiersz, int i_sort);
  /// "OK": the record "infodef" stored; false when the server refused it, and without a
  /// store when the definitions could not be read (the list shown is not theirs: storing it
  /// would wipe them on the server).
  bool zatwierdz();
  /// The reason the definitions could not be read ("" when they were).
  const std::string& blad_odczytu() const { return m_blad_odczytu; }

  QTableWidget* grid = nullptr;

 private:
  struct wiersz {
    pole_uzytkownika pole;
    int i_sort = 0;
    std::string dawna_nazwa;  ///< the name it was loaded with ("" for a new field)
  };
  void odswiez();
  bool nazwa_dobra(const std::string& nazwa, int pomin, bool cicho);
  void edytuj_biezacy();
  kit::db::rest_client& m_srv;
  int m_main_user_id;
  std::vector<wiersz> m_wiersze;  ///< in i_sort order
  std::string m_blad_odczytu;
};

}  // namespace dira
