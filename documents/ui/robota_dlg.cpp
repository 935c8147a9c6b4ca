/*
 * Implements the editor of one survey work and the small dialog with the automatic numbering
 * settings. The work's dialog builds its fields, fills the lists from the user's dictionaries and,
 * when editing, fetches the server's record and shows it. OK gathers the fields into a praca,
 * writes that into a record and sends it; the dialog closes with ok set only after the server took
 * it. A new work then gets its identifier and perhaps its number from the server, and last its
 * folder on disk. Dates are day counts from 30 December 1899, with zero as empty, and a colour is
 * one integer with red in the lowest byte.
 */
#include "documents/ui/robota_dlg.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/magazyn_opcji.h"
#include "documents/opcje_wpisy.h"
#include "model/opcje_wpisy.h"
#include "model/slowniki_uzytkownika.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Day 0 of the stored day count; the editors show it as empty.
const QDate dzien_zero(1899, 12, 30);

// The calendar of an empty date opens at this month, not at the day count's first one (1899).
class kalendarz_dzis : public QObject {
 public:
  // The filter is a child of the date editor, so it is deleted with it.
  explicit kalendarz_dzis(QDateEdit* d) : QObject(d), m_d(d) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    // The minimum date stands for an empty field, so a date that is already set keeps its own
    // month when the calendar opens.
    if (e->type() == QEvent::Show && m_d->date() == m_d->minimumDate()) {
      const QDate dzis = QDate::currentDate();
      // Turns the page without choosing a day: closing the calendar without a click leaves the
      // field empty.
      m_d->calendarWidget()->setCurrentPage(dzis.year(), dzis.month());
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QDateEdit* m_d;
};

}  // namespace

// The editor must already have its calendar popup switched on, because Qt returns no calendar
// widget otherwise. edytor_daty therefore calls this last.
void kalendarz_od_dzis(QDateEdit* d) { d->calendarWidget()->installEventFilter(new kalendarz_dzis(d)); }

namespace {

// Makes a date field that can be empty: QDateEdit has no null date, so the minimum date takes that
// role.
QDateEdit* edytor_daty(QWidget* rodzic, const char* nazwa) {
  auto* d = new QDateEdit(rodzic);
  d->setObjectName(nazwa);
  d->setCalendarPopup(true);
  d->setDisplayFormat("dd.MM.yyyy");
  d->setMinimumDate(dzien_zero);
  // Qt shows this text in place of the minimum date. It has to be a space, as an empty string
  // would switch the feature off and show 30.12.1899.
  d->setSpecialValueText(" ");
  d->setDate(dzien_zero);
  kalendarz_od_dzis(d);
  return d;
}



// Zero and negative counts show as empty. The time of day is cut off: 45292.75 becomes 45292 days,
// shown as 01.01.2024.
void pokaz_date(QDateEdit* d, kit::date_time v) {
  d->setDate(v.days > 0 ? dzien_zero.addDays(static_cast<qint64>(std::floor(v.days))) : dzien_zero);
}

// The reverse of pokaz_date, in whole days: 01.01.2024 gives 45292, and the minimum date gives a
// default date_time, so an empty field stays empty through loading and saving.
kit::date_time data_edytora(const QDateEdit* d) {
  const qint64 dni = dzien_zero.daysTo(d->date());
  return dni > 0 ? kit::date_time{static_cast<double>(dni)} : kit::date_time{};
}

QComboBox* lista(QWidget* rodzic, const char* nazwa, int wiersze = 10) {
  auto* c = new QComboBox(rodzic);
  c->setObjectName(nazwa);
  c->setEditable(true);
  c->setMaxVisibleItems(wiersze);
  // Text typed by hand stays in the field as the value, but pressing Enter does not add it to the
  // list; the lists change through the dictionaries.
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QToolButton* przycisk(QWidget* rodzic, const char* nazwa, const QString& podpowiedz, const QString& tekst = "...") {
  auto* b = new QToolButton(rodzic);
  b->setObjectName(nazwa);
  b->setText(tekst);
  b->setToolTip(podpowiedz);
  return b;
}

// The new widget gets no parent here; it takes over the field and the button through its layout,
// and the form row it is put into then takes the widget itself.
QWidget* z_przyciskiem(QWidget* pole, QToolButton* b) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pole, 1);
  l->addWidget(b);
  return w;
}

// Replaces the items but keeps the text. Clearing an editable combo box also clears its text, and
// the first item added becomes the current one, so the text is saved before and restored after. A
// value that is not in the dictionary survives too.
void wstaw_liste(QComboBox* c, const std::vector<std::string>& pozycje) {
  const QString tekst = c->currentText();
  c->clear();
  for (const auto& p : pozycje) c->addItem(q(p));
  c->setEditText(tekst);
}

}  // namespace

// The order at the end matters: the widgets are made and connected first, then the colour and the
// lists get their starting state, and only then is the work loaded over them. In edit mode the
// constructor itself waits for the server's answer.
Trobota_dlg::Trobota_dlg(uslugi_prac u, bool edycja, int64_t id_pracy, QWidget* parent)
    : QDialog(parent), edit(edycja), id(id_pracy), m_u(std::move(u)) {
  setObjectName("robota_dlg");
  setWindowTitle("Praca geodezyjna");
  pc = new QTabWidget(this);
  auto* dane = new QWidget;
  auto* g = new QGridLayout(dane);

  auto* gd = new QGroupBox("Dane pracy:", dane);
  auto* fd = new QFormLayout(gd);
  ed_numerroboty = new QLineEdit(gd);
  ed_numerroboty->setObjectName("ed_numerroboty");
  btn__autonum = przycisk(gd, "btn__autonum", "Ustawienia autonumeracji");
  fd->addRow("Numer:", z_przyciskiem(ed_numerroboty, btn__autonum));
  ed_NrZgloszenia = new QPlainTextEdit(gd);
  ed_NrZgloszenia->setObjectName("ed_NrZgloszenia");
  ed_NrZgloszenia->setFixedHeight(48);
  fd->addRow("Identyfikator(y):", ed_NrZgloszenia);
  ed_DataRozpoczecia = edytor_daty(gd, "ed_DataRozpoczecia");
  fd->addRow("Data rozpoczęcia prac:", ed_DataRozpoczecia);
  ed_DataPlanZakonczenia = edytor_daty(gd, "ed_DataPlanZakonczenia");
  fd->addRow("Plan. termin zakończenia:", ed_DataPlanZakonczenia);
  ed_DataZakonczenia = edytor_daty(gd, "ed_DataZakonczenia");
  fd->addRow("Data zakónczenia prac:", ed_DataZakonczenia);
  ed_rodzaj = lista(gd, "ed_rodzaj", 16);
  auto* btn_cel = przycisk(gd, "btn_cel", "Edytuj słownik");
  fd->addRow("Cel pracy:", z_przyciskiem(ed_rodzaj, btn_cel));
  ed_status = lista(gd, "ed_status");
  auto* btn_status = przycisk(gd, "btn_status", "Edytuj słownik");
  fd->addRow("Status:", z_przyciskiem(ed_status, btn_status));
  ed_kolor = new QToolButton(gd);
  ed_kolor->setObjectName("ed_kolor");
  ed_kolor->setToolTip("Kolor pracy (Delete usuwa kolor)");
  ed_kolor->setMinimumWidth(80);
  fd->addRow("Kolor:", ed_kolor);
  ed_OpisRoboty = new QPlainTextEdit(gd);
  ed_OpisRoboty->setObjectName("ed_OpisRoboty");
  ed_OpisRoboty->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fd->addRow("Opis:", ed_OpisRoboty);
  g->addWidget(gd, 0, 0, 2, 1);

  auto* go = new QGroupBox("Osoby:", dane);
  auto* fo = new QFormLayout(go);
  ed_wykonawca = lista(go, "ed_wykonawca");
  auto* btn_wykonawca = przycisk(go, "btn_wykonawca", "Edytuj słownik");
  fo->addRow("Wykonawca:", z_przyciskiem(ed_wykonawca, btn_wykonawca));
  ed_kierownik = lista(go, "ed_kierownik");
  auto* btn_kierownik = przycisk(go, "btn_kierownik", "Edytuj słownik");
  fo->addRow("Kierownik:", z_przyciskiem(ed_kierownik, btn_kierownik));
  g->addWidget(go, 0, 1);

  auto* gp = new QGroupBox("Położenie:", dane);
  auto* fp = new QFormLayout(gp);
  ed_woj = new QLineEdit(gp);
  ed_woj->setObjectName("ed_woj");
  btn_polozenie = przycisk(gp, "btn_polozenie", "Wybierz położenie ze słownika");
  fp->addRow("Woj.:", z_przyciskiem(ed_woj, btn_polozenie));
  ed_pow = new QLineEdit(gp);
  ed_pow->setObjectName("ed_pow");
  fp->addRow("Powiat:", ed_pow);
  ed_gmi = new QLineEdit(gp);
  ed_gmi->setObjectName("ed_gmi");
  fp->addRow("Gmina:", ed_gmi);
  ed_obr = new QLineEdit(gp);
  ed_obr->setObjectName("ed_obr");
  fp->addRow("Obręb:", ed_obr);
  ed_teryt = new QLineEdit(gp);
  ed_teryt->setObjectName("ed_teryt");
  fp->addRow("TERYT:", ed_teryt);
  ed_dzialki = new QPlainTextEdit(gp);
  ed_dzialki->setObjectName("ed_dzialki");
  ed_dzialki->setFixedHeight(60);
  fp->addRow("Działki:", ed_dzialki);
  ed_miej = new QLineEdit(gp);
  ed_miej->setObjectName("ed_miej");
  fp->addRow("Miejsc.:", ed_miej);
  ed_ulica = new QLineEdit(gp);
  ed_ulica->setObjectName("ed_ulica");
  fp->addRow("Ulica:", ed_ulica);
  g->addWidget(gp, 1, 1);

  auto* gz = new QGroupBox("Zleceniodawca:", dane);
  auto* lz = new QVBoxLayout(gz);
  ed_zleceniodawca = new QLineEdit(gz);
  ed_zleceniodawca->setObjectName("ed_zleceniodawca");
  lz->addWidget(ed_zleceniodawca);
  g->addWidget(gz, 2, 0, 1, 2);
  pc->addTab(dane, "Dane");

  auto* notatki = new QWidget;
  auto* ln = new QVBoxLayout(notatki);
  ed_uwagi = new QPlainTextEdit(notatki);
  ed_uwagi->setObjectName("ed_uwagi");
  ed_uwagi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ln->addWidget(ed_uwagi);
  pc->addTab(notatki, "Notatki");

  auto* dol = new QHBoxLayout;
  btn_info = new QPushButton("Wczytaj dane z bieżącego projektu", this);
  btn_info->setObjectName("btn_info");
  dol->addWidget(btn_info);
  dol->addStretch(1);
  btn_ok = new QPushButton("OK", this);
  btn_ok->setObjectName("btn_ok");
  btn_ok->setDefault(true);
  auto* btn_anuluj = new QPushButton("Anuluj", this);
  btn_anuluj->setObjectName("btn_anuluj");
  dol->addWidget(btn_ok);
  dol->addWidget(btn_anuluj);
  auto* l = new QVBoxLayout(this);
  l->addWidget(pc);
  l->addLayout(dol);

  connect(btn_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(btn_anuluj, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_info, &QPushButton::clicked, this, [this] { btn_infoClick(); });
  connect(btn__autonum, &QToolButton::clicked, this, [this] { btn_autonumClick(); });
  connect(btn_polozenie, &QToolButton::clicked, this, [this] { btn_polozenieClick(); });
  connect(ed_kolor, &QToolButton::clicked, this, [this] {
    // The picker starts from the present colour, or from white when there is none.
    const QColor c = QColorDialog::getColor(m_kolor > 0 ? QColor(m_kolor & 0xff, (m_kolor >> 8) & 0xff, (m_kolor >> 16) & 0xff)
                                                        : QColor(Qt::white),
                                            this, "Kolor");
    // Cancelling gives an invalid colour and changes nothing. The channels are packed with red
    // lowest: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    if (c.isValid()) ustaw_kolor(c.red() | (c.green() << 8) | (c.blue() << 16));
  });
  connect(btn_cel, &QToolButton::clicked, this, [this] { edycja_slownika("Cel pracy", "s_celpracy", ed_rodzaj); });
  connect(btn_status, &QToolButton::clicked, this,
          [this] { edycja_slownika("Status pracy", "s_org_status", ed_status); });
  connect(btn_wykonawca, &QToolButton::clicked, this,
          [this] { edycja_slownika("Wykonawca", "s_wykonawca", ed_wykonawca); });
  connect(btn_kierownik, &QToolButton::clicked, this,
          [this] { edycja_slownika("Kierownik", "s_kierownik", ed_kierownik); });

  // Taking over the project's data is offered for a new work only, where it cannot overwrite what
  // the server already holds.
  btn_info->setVisible(!edit && m_u.projekt_otwarty);
  ustaw_kolor(0);
  wypelnij_slowniki();
  if (edit) {
    auto w = pobierz_prace(m_u.srv, id);
    if (w) {
      // The fetched record is kept whole, because saving writes the fields back into this same
      // record before sending it.
      r = std::move(*w);
      zaladuj_dane(praca_z_rekordu(r->root()));
    } else {
      // Nothing to show and nothing to send back: the work can only be closed.
      if (m_u.toast) m_u.toast(q(komunikat(w.error())));
      // r stays empty in this case, and BitBtn1Click also refuses to save an edited work without
      // it.
      btn_ok->setEnabled(false);
      pc->setEnabled(false);
    }
  } else if (m_u.opcje && m_u.opcje->czytaj(opc::org_wl)) {
    ed_numerroboty->setEnabled(false);  // the server gives the number
  }
  resize(820, 600);
}

// Without an options store the lists stay empty, but the fields still take typed text.
void Trobota_dlg::wypelnij_slowniki() {
  if (!m_u.opcje) return;
  for (const auto& [c, s] : {std::pair{ed_rodzaj, "s_celpracy"}, {ed_status, "s_org_status"},
                             {ed_wykonawca, "s_wykonawca"}, {ed_kierownik, "s_kierownik"}})
    wstaw_liste(c, slownik_lista(*m_u.opcje, s));
}

void Trobota_dlg::edycja_slownika(const QString& tytul, const std::string& slownik, QComboBox* c) {
  // The list is read again only if the dictionary dialog reports true. The conditions are tested
  // from left to right, so the dialog opens before the options store is checked.
  if (!m_u.slownik || !m_u.slownik(this, tytul, slownik) || !m_u.opcje) return;
  wstaw_liste(c, slownik_lista(*m_u.opcje, slownik));
}

// Keeps the stored number and the look of the button in step, so a colour should be changed
// through here. Zero or less shows "brak"; 33023 is unpacked to rgb(255,128,0).
void Trobota_dlg::ustaw_kolor(int k) {
  m_kolor = k;
  if (k <= 0) {
    ed_kolor->setText("brak");
    ed_kolor->setStyleSheet({});
    return;
  }
  ed_kolor->setText(" ");
  ed_kolor->setStyleSheet(QString("background-color: rgb(%1,%2,%3);").arg(k & 0xff).arg((k >> 8) & 0xff).arg((k >> 16) & 0xff));
}

// Delete clears the colour only while the colour button has the focus. Other keys go on to
// QDialog, which handles Escape and Enter.
void Trobota_dlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && ed_kolor->hasFocus()) {
    ustaw_kolor(0);
    return;
  }
  QDialog::keyPressEvent(e);
}

// Overwrites each field of the dialog, also with empty values. It must cover the same fields as
// zapisz_dane: one that is saved but not loaded here would be sent back blank after an edit.
void Trobota_dlg::zaladuj_dane(const praca& p) {
  ed_numerroboty->setText(q(p.numer));
  ed_NrZgloszenia->setPlainText(q(p.nr_zgloszenia));
  pokaz_date(ed_DataRozpoczecia, p.data_rozpoczecia);
  pokaz_date(ed_DataPlanZakonczenia, p.data_plan);
  pokaz_date(ed_DataZakonczenia, p.data_zakonczenia);
  ed_rodzaj->setEditText(q(p.rodzaj));
  ed_status->setEditText(q(p.status));
  ustaw_kolor(p.kolor);
  ed_OpisRoboty->setPlainText(q(p.opis));
  ed_wykonawca->setEditText(q(p.wykonawca));
  ed_kierownik->setEditText(q(p.kierownik));
  ed_woj->setText(q(p.wojewodztwo));
  ed_pow->setText(q(p.powiat));
  ed_gmi->setText(q(p.gmina));
  ed_obr->setText(q(p.obreb));
  ed_teryt->setText(q(p.teryt));
  ed_dzialki->setPlainText(q(p.dzialki));
  ed_miej->setText(q(p.miejsc));
  ed_ulica->setText(q(p.ulica));
  ed_zleceniodawca->setText(q(p.zleceniodawca));
  ed_uwagi->setPlainText(q(p.uwagi));
}

// Reads the widgets into a fresh praca and leaves the record r alone. The number is read even when
// its field is disabled, and texts are taken as typed, without trimming.
praca Trobota_dlg::zapisz_dane() const {
  praca p;
  p.numer = ed_numerroboty->text().toStdString();
  p.nr_zgloszenia = ed_NrZgloszenia->toPlainText().toStdString();
  p.data_rozpoczecia = data_edytora(ed_DataRozpoczecia);
  p.data_plan = data_edytora(ed_DataPlanZakonczenia);
  p.data_zakonczenia = data_edytora(ed_DataZakonczenia);
  p.rodzaj = ed_rodzaj->currentText().toStdString();
  p.status = ed_status->currentText().toStdString();
  p.kolor = m_kolor;
  p.opis = ed_OpisRoboty->toPlainText().toStdString();
  p.wykonawca = ed_wykonawca->currentText().toStdString();
  p.kierownik = ed_kierownik->currentText().toStdString();
  p.wojewodztwo = ed_woj->text().toStdString();
  p.powiat = ed_pow->text().toStdString();
  p.gmina = ed_gmi->text().toStdString();
  p.obreb = ed_obr->text().toStdString();
  p.teryt = ed_teryt->text().toStdString();
  p.dzialki = ed_dzialki->toPlainText().toStdString();
  p.miejsc = ed_miej->text().toStdString();
  p.ulica = ed_ulica->text().toStdString();
  p.zleceniodawca = ed_zleceniodawca->text().toStdString();
  p.uwagi = ed_uwagi->toPlainText().toStdString();
  return p;
}

void Trobota_dlg::BitBtn1Click() {
  const praca p = zapisz_dane();
  if (edit) {
    // No record means that loading failed, so there is nothing the values could be written into.
    if (!r) return;
    // The record is changed before the server has agreed. If the write fails the dialog stays
    // open, and the next OK writes the fields over it again.
    praca_do_rekordu(p, r->root());
    // Closing on a failed write would show the surveyor values the server never took.
    if (const auto w = zapisz_prace(m_u.srv, *r, id); !w) {
      if (m_u.toast) m_u.toast(q(komunikat(w.error())));
      return;
    }
    // Set before accept(), so whoever ran the dialog finds it true once the dialog has closed.
    ok = true;
    accept();
    return;
  }
  // A new record is made at each attempt; after a refusal the dialog stays open with the typed
  // values and neither id nor r has changed.
  auto nowy = nowy_rekord_pracy();
  praca_do_rekordu(p, nowy.root());
  const auto w = dodaj_prace(m_u.srv, nowy);
  if (!w) {
    if (m_u.toast) m_u.toast(q(komunikat(w.error())));
    return;
  }
  id = w->id;
  // A copy of the typed data that takes the server's number, so the folder below is named from
  // what was really stored.
  praca zapisana = p;
  // A number given by the server replaces the typed one in the copy, the field and the record
  // alike; an empty one means that the typed number stands.
  if (!w->numer.empty()) {
    zapisana.numer = w->numer;
    ed_numerroboty->setText(q(w->numer));
    nowy.root().set_text("NumerRoboty", w->numer);
  }
  // With the identifier and number filled in, the record kept in r describes the work as added,
  // and the caller can use it after closing.
  nowy.root().set_int("ID", id);
  r = std::move(nowy);
  // The folder once the work and its number exist, so that a level named by the number is made.
  const auto u = ustawienia_folderu_pracy_z(m_u.opcje_ini);
  // The folder is made only when it is switched on and a base folder is set; the settings are read
  // from the ini file at each save.
  if (u.dir_tak && !u.dir_baza.empty()) {
    const auto f = folder_pracy(dane_folderu(zapisana), u);
    // A missing base folder brings just a message: the work is already on the server, so the
    // dialog still closes as successful.
    if (f.brak_bazy && m_u.toast) m_u.toast(msg_brak_bazy_folderu);
  }
  ok = true;
  accept();
}

void Trobota_dlg::btn_polozenieClick() {
  if (!m_u.wybierz_polozenie) return;
  const auto p = m_u.wybierz_polozenie(this);
  if (!p) return;
  // Levels the picker left empty do not clear their fields: a choice without a precinct fills the
  // others and leaves "Obręb" as it was. The pairs point into p, which outlives the loop.
  for (const auto& [pole, v] : {std::pair{ed_teryt, &p->teryt}, {ed_woj, &p->woj}, {ed_pow, &p->pow},
                                {ed_gmi, &p->gmi}, {ed_obr, &p->obr}})
    if (!v->empty()) pole->setText(q(*v));
}

// Copies the open project's data over the fields, but an empty option leaves what was typed.
// Status, colour, planned date, town, street and notes are not touched. Nothing is sent until OK.
void Trobota_dlg::btn_infoClick() {
  if (!m_u.opcje || !m_u.projekt_otwarty) return;
  auto& o = *m_u.opcje;
  // The option is read as a view and copied at once, so the text does not depend on the store's
  // memory during later calls.
  const auto tekst = [&o](const wpis_opcji<std::string_view>& w) { return std::string(o.czytaj(w)); };
  // Three versions of one rule, skip when empty, because a line edit, a plain text edit and a
  // combo box each set their text by a different method.
  const auto ustaw = [](QLineEdit* pole, const std::string& v) {
    if (!v.empty()) pole->setText(q(v));
  };
  const auto ustaw_m = [](QPlainTextEdit* pole, const std::string& v) {
    if (!v.empty()) pole->setPlainText(q(v));
  };
  const auto ustaw_l = [](QComboBox* pole, const std::string& v) {
    if (!v.empty()) pole->setEditText(q(v));
  };
  ustaw(ed_numerroboty, tekst(opc::nr_pracy));
  ustaw_m(ed_NrZgloszenia, tekst(opc::id_pracy));
  ustaw(ed_teryt, tekst(opc::teryt));
  ustaw(ed_woj, tekst(opc::wojewodztwo));
  ustaw(ed_pow, tekst(opc::powiat));
  ustaw(ed_gmi, tekst(opc::gmina));
  ustaw(ed_obr, tekst(opc::obreb));
  ustaw_l(ed_rodzaj, tekst(opc::cel_pracy));
  ustaw_l(ed_kierownik, tekst(opc::kierownik));
  ustaw_l(ed_wykonawca, tekst(opc::wykonawca));
  ustaw(ed_zleceniodawca, tekst(opc::zleceniodawca));
  ustaw_m(ed_dzialki, tekst(opc::dzialka));
  ustaw_m(ed_OpisRoboty, tekst(opc::opis_prac));
  // Dates of 100 days or less, that is up to 9 April 1900, are passed over and the field keeps its
  // value; the end date follows the same rule.
  if (const kit::date_time d = o.czytaj(opc::data_roz); d.days > 100) pokaz_date(ed_DataRozpoczecia, d);
  if (const kit::date_time d = o.czytaj(opc::data_zak); d.days > 100) pokaz_date(ed_DataZakonczenia, d);
}

void Trobota_dlg::btn_autonumClick() {
  if (!m_u.opcje) return;
  Torg_autonum_dlg d(*m_u.opcje, this);
  // The caller's way of running dialogs is used when there is one; a plain exec() is the fallback.
  if (m_u.wykonaj) m_u.wykonaj(d);
  else d.exec();
}

// The store is kept by reference, so it must outlive the dialog. The fields are filled from it at
// the end of the constructor, and nothing is written back before OK.
Torg_autonum_dlg::Torg_autonum_dlg(magazyn_opcji& opcje, QWidget* parent) : QDialog(parent), m_opcje(opcje) {
  setObjectName("org_autonum_dlg");
  setWindowTitle("Autonumeracja prac");
  auto* g = new QGroupBox("Ustawienia:", this);
  auto* lg = new QVBoxLayout(g);
  cb_wl = new QCheckBox("włącz autonumerację prac", g);
  cb_wl->setObjectName("cb_wl");
  lg->addWidget(cb_wl);
  auto* f = new QFormLayout;
  // This starting text is replaced below by the stored template before the dialog is shown.
  ed_szablon = new QLineEdit("PG/#/2016", g);
  ed_szablon->setObjectName("ed_szablon");
  f->addRow("Szablon:", ed_szablon);
  lg->addLayout(f);
  cb_zero = new QCheckBox("uzupełniaj numer zerami wiądącymi\n(001, 002 itd.)", g);
  cb_zero->setObjectName("cb_zero");
  lg->addWidget(cb_zero);
  auto* pomoc = new QLabel(
      "w polu \"szablon\" należy wprowadzić wzór wg którego numerowane będą prace. W miejscu w którym ma się znaleźć "
      "kolejny numer należy wstawić znak # (np. PG/#/2026)",
      g);
  pomoc->setWordWrap(true);
  lg->addWidget(pomoc);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  auto* b_ok = new QPushButton("OK", this);
  b_ok->setObjectName("btn_ok");
  b_ok->setDefault(true);
  auto* b_anuluj = new QPushButton("Anuluj", this);
  b_anuluj->setObjectName("btn_anuluj");
  dol->addWidget(b_ok);
  dol->addWidget(b_anuluj);
  auto* l = new QVBoxLayout(this);
  l->addWidget(g);
  l->addLayout(dol);
  connect(b_ok, &QPushButton::clicked, this, [this] {
    // If the settings could not be saved the dialog stays open with the entered values, so the
    // user can try again or cancel.
    if (zapisz()) accept();
  });
  connect(b_anuluj, &QPushButton::clicked, this, &QDialog::reject);

  cb_wl->setChecked(m_opcje.czytaj(opc::org_wl));
  ed_szablon->setText(q(std::string(m_opcje.czytaj(opc::org_szablon))));
  cb_zero->setChecked(m_opcje.czytaj(opc::org_zero));
  resize(380, 260);
}

bool Torg_autonum_dlg::zapisz() {
  // The three settings go through one razem call for the options kept on the server, so a single
  // result decides about them together.
  const auto w = m_opcje.razem(miejsce_opcji::serwer, [this] {
    m_opcje.ustaw(opc::org_wl, cb_wl->isChecked());
    // Spaces around the template are dropped; those inside it stay, as they would be part of the
    // number.
    m_opcje.ustaw(opc::org_szablon, ed_szablon->text().trimmed().toStdString());
    m_opcje.ustaw(opc::org_zero, cb_zero->isChecked());
  });
  // ok stays false after a failed save, so the caller does not take the settings for changed.
  if (!w.zapisane) return false;
  ok = true;
  return true;
}

}  // namespace dira
