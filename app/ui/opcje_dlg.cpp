/*
 * Builds the options dialog, fills its controls from the stored options and writes them back on
 * OK. The constructor reads opcje and keeps a copy in m_przed; the changes then live in the
 * controls until zatwierdz has do_opcji copy them into opcje and saves. The palette is the
 * exception: picking one applies it at once, so reject has to put the former one back. The TERYT
 * update runs on its own and touches neither opcje nor the controls.
 */
#include "app/ui/opcje_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "common/session.h"
#include "model/rekordy.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// The page gets its QVBoxLayout here, and dodaj and koniec cast layout() to that type without a
// check, so they may be given just pages made by this function.
QWidget* strona(QTabWidget* pg, const char* nazwa, const QString& tytul) {
  auto* w = new QWidget(pg);
  w->setObjectName(nazwa);
  new QVBoxLayout(w);
  pg->addTab(w, tytul);
  return w;
}
void dodaj(QWidget* strona, QWidget* w) { static_cast<QVBoxLayout*>(strona->layout())->addWidget(w); }
void dodaj(QWidget* strona, QLayout* l) { static_cast<QVBoxLayout*>(strona->layout())->addLayout(l); }
void koniec(QWidget* strona) { static_cast<QVBoxLayout*>(strona->layout())->addStretch(1); }
}  // namespace

// Ties a check box to one bool of opcje: the member pointer sets the starting state here, and the
// pair put into m_checki lets do_opcji write the state back through the same pointer. A new yes/no
// option on a page thus needs one call and no line in do_opcji.
QCheckBox* Topcje_dlg::check(QWidget* s, const char* nazwa, const QString& tekst, bool opcje_programu::*pole) {
  auto* c = new QCheckBox(tekst, s);
  c->setObjectName(nazwa);
  c->setChecked(opcje.*pole);
  m_checki.emplace_back(c, pole);
  dodaj(s, c);
  return c;
}

Topcje_dlg::Topcje_dlg(kontekst_opcji k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setWindowTitle("Opcje");
  setObjectName("Topcje_dlg");
  // Read before the controls are built, as they take their starting values from opcje; the copy in
  // m_przed is not assigned again.
  opcje = czytaj_opcje_programu(m_k.dir_user, m_k.user_id);
  m_przed = opcje;
  auto* v = new QVBoxLayout(this);
  pg = new QTabWidget(this);
  pg->setObjectName("pg");
  v->addWidget(pg);

  // --- printing ---
  auto* s1 = strona(pg, "tab_druk", "Drukowanie danych");
  check(s1, "cb_nazwa_wlasna", "drukuj zawartość pola \"nazwa własna\" w adresach", &opcje_programu::nazwa_wlasna);
  auto* f1 = new QFormLayout;
  cx_jedp = new QComboBox(s1);
  cx_jedp->setObjectName("cx_jedp");
  cx_jedp->addItems({"metry", "hektary"});
  // A stored unit outside 0 and 1 selects nothing: 5 gives index -1, an empty box, and do_opcji
  // reads that -1 back unless the user picks a unit.
  cx_jedp->setCurrentIndex(opcje.jednostki >= 0 && opcje.jednostki < 2 ? opcje.jednostki : -1);
  f1->addRow("Jednostki powierzchni:", cx_jedp);
  dodaj(s1, f1);
  check(s1, "cx_imiona", "drukuj imiona rodziców", &opcje_programu::imiona_r);
  check(s1, "cx_drugieimie", "drukuj drugie imię", &opcje_programu::dr_drugie_imie);
  check(s1, "cx_nip", "drukuj NIP", &opcje_programu::dr_nip);
  check(s1, "cx_pesel", "drukuj PESEL", &opcje_programu::dr_pesel);
  check(s1, "cx_do", "drukuj oznaczenie dokumentu tożsamości", &opcje_programu::dr_do);
  check(s1, "cx_naz_skr", "drukuj nazwę skróconą dla instytucji i podmiotów grupowych", &opcje_programu::naz_skr);
  auto* f2 = new QFormLayout;
  cx_gmlver = new QComboBox(s1);
  cx_gmlver->setObjectName("cx_gmlver");
  // The rows follow the order of schematy(), and do_opcji turns the row back into a schema by that
  // position, so no other row may be put in between. The stored schema is matched by pointer; with
  // no match the first row stays selected, as Qt selects the first one inserted.
  for (const kodek_obj* s : kodek_obj::schematy()) {
    cx_gmlver->addItem(QString::fromUtf8(s->cechy().nazwa.data(), static_cast<qsizetype>(s->cechy().nazwa.size())));
    if (s == opcje.schemat) cx_gmlver->setCurrentIndex(cx_gmlver->count() - 1);
  }
  f2->addRow("Aktualnie wczytane dane interpretuj zgodnie z rozporządzeniem:", cx_gmlver);
  cx_wsp_etykieta = new QDoubleSpinBox(s1);
  cx_wsp_etykieta->setObjectName("cx_wsp_etykieta");
  // Decimals and range come before setValue, which rounds and clamps by them: 1.237 is shown, and
  // read back, as 1.24.
  cx_wsp_etykieta->setDecimals(2);
  cx_wsp_etykieta->setRange(0, 99);
  cx_wsp_etykieta->setSingleStep(0.05);
  cx_wsp_etykieta->setValue(opcje.wsp_etykiet);
  f2->addRow("Współczynnik korekcji wysokości czcionki używanej na mapie:", cx_wsp_etykieta);
  cb_naz_imi = new QComboBox(s1);
  cb_naz_imi->setObjectName("cb_naz_imi");
  cb_naz_imi->addItems({"nazwisko na początku", "imię na początku"});
  cb_naz_imi->setCurrentIndex(opcje.naz_imi ? 0 : 1);
  f2->addRow("Kolejność nazwisko/imię:", cb_naz_imi);
  dodaj(s1, f2);
  check(s1, "cx_ios", "drukuj zawartość pola \"informacja o śmierci\"", &opcje_programu::rap_prot_ust_ios);
  check(s1, "cx_ar_map", "drukuj arkusz mapy w numerach działek", &opcje_programu::ar_map);
  check(s1, "cx_sort_os", "sortuj osoby w działce po nazwie/nazwisku", &opcje_programu::sort_os);
  koniec(s1);

  // --- GML ---
  auto* s2 = strona(pg, "tab_gml", "Import/eksport GML");
  // Hidden but still registered in m_checki, so its stored value passes through OK unchanged.
  check(s2, "cx_imp_gml_kontrola", "nie importuj obiektu jeśli obiekt o tym samym ID jest już w bazie",
        &opcje_programu::imp_gml_kontrola)
      ->setVisible(false);
  check(s2, "cx_imp_gml_zamien_xy", "zamień współrzędne (X z Y)", &opcje_programu::imp_gml_zamien_xy);
  check(s2, "cx_imp_gml_arch", "wczytuj obiekty archiwalne na mapę", &opcje_programu::imp_gml_arch);
  check(s2, "cx_zaok", "zaokrąglaj współrzędne X, Y do dwóch miejsc po przecinku", &opcje_programu::imp_gml_zaok_xy);
  check(s2, "cx_imp_xml", "nie importuj zawartości pola \"opisDokumentu\" jeśli zawiera XML",
        &opcje_programu::imp_gml_xml);
  check(s2, "cx_redakcja", "nie wykonuj redakcji mapy (wstawianie symboli, skarp itp)",
        &opcje_programu::imp_gml_redakcja);
  auto* f3 = new QFormLayout;
  cx_xsd = new QComboBox(s2);
  cx_xsd->setObjectName("cx_xsd");
  // The row shows the text and carries the schema value as item data. do_opcji reads the data, so
  // a text can change without affecting what is stored.
  for (const auto& [tekst, wartosc] : schematy_gml) {
    cx_xsd->addItem(tekst, QString(wartosc));
    if (opcje.xsd == wartosc) cx_xsd->setCurrentIndex(cx_xsd->count() - 1);
  }
  f3->addRow("Wersja schematu GML używana do edycji i eksportu:", cx_xsd);
  dodaj(s2, f3);
  check(s2, "cx_gml_etyk", "treści etykiet pobieraj z GML (jeśli istnieją w reprezentacji graficznej)",
        &opcje_programu::gml_etyk);
  koniec(s2);

  // --- the map ---
  auto* s3 = strona(pg, "tab_dira", "Dira");
  check(s3, "cx_dodi_obr_pob", "rysuj granicę obrębu symbolem pobocznym (odsunięcie 0.5 mm)",
        &opcje_programu::dodi_obr_pob);
  check(s3, "cx_dodi_jew_pob", "rysuj granicę jednostki ew. symbolem pobocznym (odsunięcie 1.0 mm)",
        &opcje_programu::dodi_jew_pob);
  koniec(s3);

  // --- look ---
  auto* s4 = strona(pg, "tab_wyglad", "Wygląd");
  auto* gz = new QGroupBox("Zakładki", s4);
  auto* hz = new QHBoxLayout(gz);
  const char* rb_nazwy[] = {"rbzl", "rbzg", "rbzd", "rbzp"};
  const char* rb_teksty[] = {"lewo", "góra", "dół", "prawo"};
  // The index is the numeric value of polozenie_zakladek, here and in do_opcji, so the names and
  // texts must keep the enum's order. With zakladki unset no button is checked, and OK leaves it
  // unset unless one is clicked.
  for (int i = 0; i < 4; ++i) {
    rb_zakladki[i] = new QRadioButton(rb_teksty[i], gz);
    rb_zakladki[i]->setObjectName(rb_nazwy[i]);
    rb_zakladki[i]->setChecked(opcje.zakladki && static_cast<int>(*opcje.zakladki) == i);
    hz->addWidget(rb_zakladki[i]);
  }
  dodaj(s4, gz);
  auto* gs = new QGroupBox("Skórka", s4);
  auto* hs = new QHBoxLayout(gs);
  cb_skin = new QComboBox(gs);
  cb_skin->setObjectName("cb_skin");
  cb_skin->addItem("-- brak --");
  for (const char* s : skorki) cb_skin->addItem(s);
  // Row 0 stands for no skin. A stored name that is not in the list gives -1 from findText and
  // also falls to row 0, which do_opcji reads as an empty name.
  const int i_skin = opcje.skin.empty() ? 0 : cb_skin->findText(q(opcje.skin), Qt::MatchExactly);
  cb_skin->setCurrentIndex(i_skin < 0 ? 0 : i_skin);
  hs->addWidget(cb_skin);
  // One skin only: its choice is kept as it is and not offered.
  gs->setVisible(false);
  dodaj(s4, gs);
  auto* gk = new QGroupBox("Kolory", s4);
  auto* hk = new QHBoxLayout(gk);
  cx_skin_col = new QComboBox(gk);
  cx_skin_col->setObjectName("cx_skin_col");
  for (const char* p : palety_skorki) cx_skin_col->addItem(p);
  const int i_pal = cx_skin_col->findText(q(opcje.paleta), Qt::MatchExactly);
  cx_skin_col->setCurrentIndex(i_pal < 0 ? 0 : i_pal);
  // textActivated comes from the user's choice and not from setCurrentIndex, so filling the list
  // above applies no palette.
  connect(cx_skin_col, &QComboBox::textActivated, this, &Topcje_dlg::wybierz_palete);
  hk->addWidget(cx_skin_col);
  gk->setEnabled(!opcje.skin.empty());
  dodaj(s4, gk);
  auto* go = new QGroupBox("Opcje", s4);
  auto* vo = new QVBoxLayout(go);
  auto* prace = new QCheckBox("ustaw zakładkę \"Prace\" jako pierwszą (aktywną po uruchomieniu programu)", go);
  prace->setObjectName("cx_prace_start");
  prace->setChecked(opcje.prace_start);
  // Registered by hand because check() would put the box straight into the page's layout, while
  // this one belongs in the group box.
  m_checki.emplace_back(prace, &opcje_programu::prace_start);
  vo->addWidget(prace);
  dodaj(s4, go);
  koniec(s4);

  // --- other ---
  auto* s5 = strona(pg, "tab_inne", "Inne");
  check(s5, "cx_zap_zaz_dz", "zapamiętaj stan zaznaczenia działek przy zamykaniu programu/zmianie projektu",
        &opcje_programu::zap_zaz_dz);
  check(s5, "cx_hint_wer_gml",
        "pokazuj \"dymek\" z informacją o wersji (2015/2021) pliku GML (w oknie otwierania pliku do importu)",
        &opcje_programu::hint_wer_gml);
  check(s5, "cx_dxf", "przy eksporcie do DXF twórz dodatkowe warstwy z redakcją mapy", &opcje_programu::dxf_red);
  check(s5, "cx_open_last", "otwórz ostatnio używany projekt (po uruchomieniu programu)", &opcje_programu::open_last);
  koniec(s5);
  pg->setCurrentIndex(0);

  auto* dol = new QHBoxLayout;
  btn_teryt = new QPushButton("Aktualizuj bazę TERYT", this);
  btn_teryt->setObjectName("btn_teryt");
  connect(btn_teryt, &QPushButton::clicked, this, &Topcje_dlg::btn_terytClick);
  dol->addWidget(btn_teryt);
  dol->addStretch(1);
  auto* b_ok = new QPushButton("OK", this);
  b_ok->setDefault(true);
  connect(b_ok, &QPushButton::clicked, this, &Topcje_dlg::zatwierdz);
  auto* b_anuluj = new QPushButton("Anuluj", this);
  connect(b_anuluj, &QPushButton::clicked, this, &Topcje_dlg::anuluj);
  dol->addWidget(b_ok);
  dol->addWidget(b_anuluj);
  v->addLayout(dol);
}

void Topcje_dlg::do_opcji() {
  for (const auto& [c, pole] : m_checki) opcje.*pole = c->isChecked();
  opcje.jednostki = cx_jedp->currentIndex();
  // at() throws when no row is selected, since -1 cast to size_t lies far beyond the end.
  opcje.schemat = kodek_obj::schematy().at(static_cast<size_t>(cx_gmlver->currentIndex()));
  opcje.wsp_etykiet = cx_wsp_etykieta->value();
  opcje.naz_imi = cb_naz_imi->currentIndex() == 0;
  opcje.xsd = cx_xsd->currentData().toString().toStdString();
  opcje.zakladki.reset();
  for (int i = 0; i < 4; ++i)
    if (rb_zakladki[i]->isChecked()) opcje.zakladki = static_cast<polozenie_zakladek>(i);
  opcje.skin = cb_skin->currentIndex() <= 0 ? std::string() : cb_skin->currentText().toStdString();
  opcje.paleta = cx_skin_col->currentText().toStdString();
}

// The label factor goes through wsp_etykiet_dozwolony before the save and the result stays in
// opcje, so the caller sees the value that was passed on for storing. A failed write of the user's
// part shows a toast; the dialog still closes with ok set.
void Topcje_dlg::zatwierdz() {
  do_opcji();
  opcje.wsp_etykiet = wsp_etykiet_dozwolony(opcje.wsp_etykiet);
  const auto w = zapisz_opcje_programu(opcje, m_k.dir_user, m_k.user_id);
  if (w.uzytkownik.blad) toast(komunikat(*w.uzytkownik.blad));
  ok = true;
  accept();
}

void Topcje_dlg::wybierz_palete(const QString& paleta) {
  if (m_k.zastosuj_palete) m_k.zastosuj_palete(paleta.toStdString());
}

void Topcje_dlg::anuluj() { reject(); }

// QDialog sends Esc and the window's close button here as well, so the palette is put back on
// those ways out too. Accepting does not pass through here, and the chosen palette stays.
void Topcje_dlg::reject() {
  // A palette only tried in the list goes back with the dialog.
  if (cx_skin_col->currentText().toStdString() != m_przed.paleta && m_k.zastosuj_palete)
    m_k.zastosuj_palete(m_przed.paleta);
  QDialog::reject();
}

wynik_teryt Topcje_dlg::aktualizuj_teryt_z_pliku(const std::filesystem::path& plik) {
  return teryt_z_pliku(plik, m_k.teryt_dat);
}

// With no server address the source stays a file and no question is asked. Leaving the question by
// "Anuluj" or Esc matches neither button and ends the update before a file is asked for.
void Topcje_dlg::btn_terytClick() {
  enum { pobierz, z_pliku } zrodlo = z_pliku;
  if (!m_k.adres_teryt.empty()) {
    QMessageBox m(QMessageBox::Question, windowTitle(),
                  "Skąd wziąć listę obrębów do zbudowania bazy TERYT?", QMessageBox::NoButton, this);
    auto* b_pobierz = m.addButton("Pobierz z serwera", QMessageBox::AcceptRole);
    auto* b_plik = m.addButton("Wybierz plik...", QMessageBox::ActionRole);
    m.addButton("Anuluj", QMessageBox::RejectRole);
    m.exec();
    if (m.clickedButton() == b_pobierz) zrodlo = pobierz;
    else if (m.clickedButton() != b_plik) return;
  }
  std::filesystem::path plik;
  if (zrodlo == z_pliku) {
    const QString p = QFileDialog::getOpenFileName(this, "Lista obrębów", {},
                                                   "Lista obrębów (*.zip *.csv *.txt);;Wszystkie pliki (*)");
    if (p.isEmpty()) return;
    plik = p.toStdString();
  }
  // A range of 0 to 0 makes Qt show a busy bar, which suits the time before a total is known.
  QProgressDialog postep("Aktualizacja bazy TERYT...", "Przerwij", 0, 0, this);
  postep.setWindowModality(Qt::WindowModal);
  postep.setMinimumDuration(0);
  // Counts arrive as 64-bit numbers while the bar takes int, so both are capped: a total of
  // 3000000000 becomes 2147483647. A total of 0 or less brings the busy bar back. The result turns
  // false once "Przerwij" has been pressed.
  const postep_teryt krok = [&](etap_teryt etap, int64_t zrobione, int64_t razem) {
    postep.setLabelText(etap == etap_teryt::pobieranie ? "Pobieranie listy obrębów..." : "Konwersja");
    postep.setMaximum(razem > 0 ? static_cast<int>(std::min<int64_t>(razem, INT32_MAX)) : 0);
    if (razem > 0) postep.setValue(static_cast<int>(std::min<int64_t>(zrobione, INT32_MAX)));
    // The update holds the GUI thread, so without this the dialog would not repaint and a press of
    // "Przerwij" could go unnoticed.
    QApplication::processEvents();
    return !postep.wasCanceled();
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = zrodlo == pobierz ? pobierz_teryt(m_k.adres_teryt, m_k.teryt_dat, krok)
                                   : teryt_z_pliku(plik, m_k.teryt_dat, krok);
  // Taken off before the result is shown, or the message box would appear under the wait cursor.
  QApplication::restoreOverrideCursor();
  postep.close();
  if (w.ok())
    QMessageBox::information(this, windowTitle(), q(komunikat(w)));
  else
    QMessageBox::warning(this, windowTitle(), q(komunikat(w)));
}

}  // namespace dira
