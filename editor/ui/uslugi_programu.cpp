// The program's dialogs behind the editor's hooks (uslugi_edytora.h).
#include <QApplication>
#include <QLabel>

#include "common/katalogi.h"
#include "common/ui/import_tabeli_dlg.h"
#include "editor/nowy_obiekt.h"
#include "editor/ui/dwa_punkty_dlg.h"
#include "editor/ui/otworz_edytor.h"
#include "editor/ui/ted_ob_gml_klu_dlg.h"
#include "editor/ui/ted_ob_gml_link_dlg.h"
#include "editor/ui/ted_obiekt_gml_new_dlg.h"
#include "editor/ui/uslugi_edytora.h"

namespace dira {

namespace {

/// The vertex list of the table importer (mode 1); nothing when cancelled.
std::optional<std::vector<std::pair<std::optional<double>, std::optional<double>>>> importuj_wierzcholki(
    QWidget* rodzic, const std::string& plik) {
  // The dialog gets the user's directory and the path from the hook, where an empty path stands
  // for the clipboard.
  Twyr_txt_importer_frm d(1, plik, dir_user, rodzic);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::pair<std::optional<double>, std::optional<double>>> out;
  // A null cell becomes nothing rather than 0, so a missing coordinate stays distinguishable from
  // a real zero.
  const auto liczba = [&](const char* pole) -> std::optional<double> {
    if (d.tt.is_null(pole)) return std::nullopt;
    return d.tt.as_float(pole);
  };
  // Each row of the table gives one pair, even with both cells null; the receiver of the rows has
  // to deal with incomplete ones.
  for (d.tt.first(); !d.tt.eof(); d.tt.next()) out.emplace_back(liczba("x"), liczba("y"));
  return out;
}

std::optional<std::string> cel_linku(QWidget* rodzic, const kontekst_edycji& k, const std::string& typ,
                                     const std::string& obecny) {
  Ted_ob_gml_link_dlg d(k, typ, obecny, rodzic);
  // Lets the dialog create a target that does not exist yet: the editor opens for the class, and
  // the new row's id comes back only if that editor finished with ok.
  d.nowy_obiekt = [](QWidget* r, const std::string& klasa) -> std::optional<int64_t> {
    const auto w = otworz_nowy_obiekt(klasa, -1, r);
    if (!w.ok) return std::nullopt;
    return w.id_nowy_ob;
  };
  d.exec();
  // The result of exec is ignored; the dialog's own ok flag tells a choice from a cancel, as in
  // the dialogs below.
  if (!d.ok) return std::nullopt;
  return d.wybrany();
}

std::optional<std::string> klasouzytek(QWidget* rodzic, const kontekst_edycji& k, const std::string& wartosc) {
  Ted_ob_gml_klu_dlg d(k.txsd, wartosc, rodzic);
  d.exec();
  if (!d.ok) return std::nullopt;
  return d.klu;
}

// One body for both two-point dialogs: Okno must be constructible from the object, the value and
// the parent, and offer exec, ok and dane.
template <class Okno>
std::optional<std::string> dwa_punkty(QWidget* rodzic, const kit::db::record& obiekt, const std::string& wartosc) {
  Okno d(obiekt, wartosc, rodzic);
  d.exec();
  if (!d.ok) return std::nullopt;
  return d.dane;
}

/// The class choice; nothing when cancelled.
std::optional<std::string> wybierz_klase(QWidget* rodzic, const std::vector<std::string>& klasy, bool zmiana) {
  Ted_obiekt_gml_new_dlg d(0, rodzic);
  // Adding and changing share one dialog; only the title and the prompt differ.
  if (zmiana) {
    d.setWindowTitle(QStringLiteral("Zmiana typu obiektu"));
    d.lb_1->setText(QStringLiteral("Wskaż nowy typ obiektu"));
  }
  d.dodaj_klasy(klasy);
  d.dodaj_opis();
  d.exec();
  if (!d.ok) return std::nullopt;
  return d.nazwa();
}

// Fills the hooks with the functions above. The wersje hook is not set here and starts empty.
uslugi_edytora nowe_uslugi() {
  uslugi_edytora u;
  u.importer_tabeli = importuj_wierzcholki;
  u.wybierz_cel_linku = cel_linku;
  u.edytuj_klasouzytek = klasouzytek;
  u.polilinia_kierunkowa = dwa_punkty<Ted_ob_gml_polikier_dlg>;
  u.skarpa = dwa_punkty<Ted_ob_gml_skarpa_dlg>;
  u.nowy_obiekt = [](QWidget* rodzic, const kontekst_edycji& k) {
    return wybierz_klase(rodzic, klasy_do_wyboru(k.txsd, true), false);
  };
  u.zmien_typ = [](QWidget* rodzic, const kontekst_edycji& k, const stan_edytora&) {
    return wybierz_klase(rodzic, klasy_do_wyboru(k.txsd, false), true);
  };
  return u;
}

}  // namespace

// Built on the first call and then shared: a hook replaced through the returned reference is
// replaced for every later caller.
uslugi_edytora& uslugi_edytora_programu() {
  static uslugi_edytora u = nowe_uslugi();
  return u;
}

}  // namespace dira
