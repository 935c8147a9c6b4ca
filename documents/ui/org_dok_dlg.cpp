/*
 * Two dialogs that share one pair of buttons. Torg_dok_dlg edits a file's group, date and
 * description: for an existing record it fetches the JSON object in the constructor, keeps it in d
 * and sends it back on OK with three fields changed, while for a new one it just offers the values
 * through grupa(), opis() and data_dok(). Torg_folder_dlg loads the work-folder settings from an
 * ini file into its controls and writes them back on OK. In both, `ok` turns true only after the
 * work of the OK button has succeeded or been carried out.
 */
#include "documents/ui/org_dok_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/katalogi.h"
#include "kit/civil.h"
#include "model/slowniki_uzytkownika.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Day 0 of the day counts used here, so 1 January 1900 is day 2. It also serves as the date
// editor's minimum, which stands for "no date".
const QDate dzien_zero(1899, 12, 30);

// Cancel is wired to reject here, but OK is handed back unconnected because each dialog has its
// own work to do before accepting. The buttons belong to the dialog; the layout has no parent
// until the caller adds it to its own.
QHBoxLayout* przyciski_ok(QDialog* d, QPushButton** ok) {
  auto* l = new QHBoxLayout;
  l->addStretch(1);
  *ok = new QPushButton("OK", d);
  (*ok)->setObjectName("btn_ok");
  (*ok)->setDefault(true);
  auto* anuluj = new QPushButton("Anuluj", d);
  anuluj->setObjectName("btn_anuluj");
  QObject::connect(anuluj, &QPushButton::clicked, d, &QDialog::reject);
  l->addWidget(*ok);
  l->addWidget(anuluj);
  return l;
}

}  // namespace

Torg_dok_dlg::Torg_dok_dlg(uslugi_prac u, bool edycja, int64_t id_dok, QWidget* parent)
    : QDialog(parent), edit(edycja), id(id_dok), m_u(std::move(u)) {
  setObjectName("org_dok_dlg");
  setWindowTitle("Informacje o pliku");
  auto* gg = new QGroupBox("Grupa:", this);
  auto* lg = new QHBoxLayout(gg);
  ed_grupa = new QComboBox(gg);
  ed_grupa->setObjectName("ed_grupa");
  ed_grupa->setEditable(true);
  // A group typed by hand is used as text but does not join the list, which holds just the
  // dictionary's entries.
  ed_grupa->setInsertPolicy(QComboBox::NoInsert);
  auto* btn_status = new QToolButton(gg);
  btn_status->setObjectName("btn_status");
  btn_status->setText("...");
  btn_status->setToolTip("Edytuj słownik");
  lg->addWidget(ed_grupa, 1);
  lg->addWidget(btn_status);
  auto* gd = new QGroupBox("Data dokumentu:", this);
  auto* ld = new QHBoxLayout(gd);
  ed_data_dok = new QDateEdit(gd);
  ed_data_dok->setObjectName("ed_data_dok");
  ed_data_dok->setCalendarPopup(true);
  ed_data_dok->setDisplayFormat("dd.MM.yyyy");
  ed_data_dok->setMinimumDate(dzien_zero);
  // Qt shows this text in place of the minimum date, so day zero looks empty. It has to be a
  // space, because an empty string would switch the feature off and 30.12.1899 would appear.
  ed_data_dok->setSpecialValueText(" ");
  kalendarz_od_dzis(ed_data_dok);
  ld->addWidget(ed_data_dok);
  ld->addStretch(1);
  auto* go = new QGroupBox("Opis:", this);
  auto* lo = new QHBoxLayout(go);
  ed_opis = new QPlainTextEdit(go);
  ed_opis->setObjectName("ed_opis");
  auto* SpeedButton2 = new QToolButton(go);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setText("...");
  SpeedButton2->setToolTip("Wybierz ze słownika");
  lo->addWidget(ed_opis, 1);
  lo->addWidget(SpeedButton2, 0, Qt::AlignTop);
  auto* l = new QVBoxLayout(this);
  l->addWidget(gg);
  l->addWidget(gd);
  l->addWidget(go, 1);
  l->addLayout(przyciski_ok(this, &btn_ok));
  connect(btn_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(btn_status, &QToolButton::clicked, this, [this] {
    if (!m_u.slownik || !m_u.slownik(this, "Grupy plików", "org_grupa") || !m_u.opcje) return;
    // clear() also wipes the editable text, so what the user had typed or chosen is saved first
    // and put back after the refill, even if the dictionary no longer has it.
    const QString t = ed_grupa->currentText();
    ed_grupa->clear();
    for (const auto& s : slownik_lista(*m_u.opcje, "org_grupa")) ed_grupa->addItem(q(s));
    ed_grupa->setEditText(t);
  });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] {
    // The dictionary dialog picks an entry; its text becomes the description.
    if (!m_u.slownik_wybor) return;
    const std::string wybrany = m_u.slownik_wybor(this, "Opis pliku", "org_opis");
    // The chosen entry replaces the whole description; an empty answer leaves it alone.
    if (!wybrany.empty()) ed_opis->setPlainText(q(wybrany));
  });

  if (m_u.opcje) {
    for (const auto& s : slownik_lista(*m_u.opcje, "org_grupa")) ed_grupa->addItem(q(s));
    // The first group is the proposal for a new file; for an existing one the record's own group
    // overwrites it below.
    if (ed_grupa->count() > 0) ed_grupa->setCurrentIndex(0);
  }
  if (edit) {
    auto w = srv_rek_pobierz(m_u.srv, "org_dok", id);
    // Three things have to hold before the record is used: the request succeeded, it brought a
    // document, and that document has an ID above 0.
    const auto ma_id = w && *w ? (*w)->root().find("ID") : std::nullopt;
    if (ma_id && ma_id->as_int().value_or(0) > 0) {
      // Kept whole, not just the three edited fields, because BitBtn1Click sends the complete
      // object back.
      d = std::move(**w);
      ed_opis->setPlainText(q(kit::json::text_of(d->root().find("Opis"))));
      ed_grupa->setEditText(q(kit::json::text_of(d->root().find("Grupa"))));
      const auto s = d->root().find("Data_dok") ? d->root().find("Data_dok")->str() : std::nullopt;
      const auto c = s ? kit::parse_iso(*s) : std::nullopt;
      // The time of day is dropped by rounding down: 45000.75 becomes day 45000, which is
      // 15.03.2023. A missing or unreadable date becomes day zero and so shows as empty.
      ed_data_dok->setDate(c ? dzien_zero.addDays(static_cast<qint64>(std::floor(kit::to_date_time(*c).days))) : dzien_zero);
    } else {
      // Nothing fetched is nothing to change or send.
      if (m_u.toast) m_u.toast(q(komunikat(w ? blad_serwera{"org_dok-get"} : w.error())));
      // d stays empty in this case, and BitBtn1Click tests it as well, so a blank form cannot
      // overwrite a record that was not read.
      btn_ok->setEnabled(false);
    }
  } else {
    ed_data_dok->setDate(QDate::currentDate());
  }
  resize(420, 320);
}

std::string Torg_dok_dlg::grupa() const { return ed_grupa->currentText().toStdString(); }
std::string Torg_dok_dlg::opis() const { return ed_opis->toPlainText().toStdString(); }
kit::date_time Torg_dok_dlg::data_dok() const {
  // The reverse of the count used when loading: an empty editor stands at day zero, gives 0 days
  // and returns a default date_time, which BitBtn1Click recognises by days > 0 being false.
  const qint64 dni = dzien_zero.daysTo(ed_data_dok->date());
  return dni > 0 ? kit::date_time{static_cast<double>(dni)} : kit::date_time{};
}

void Torg_dok_dlg::BitBtn1Click() {
  if (edit) {
    if (!d) return;
    // The setters work on the object inside d, so the d->write() below carries these changes along
    // with the fields that were fetched and not edited.
    auto r = d->root();
    r.set_text("Opis", opis());
    r.set_text("Grupa", grupa());
    const auto dd = data_dok();
    // An empty date is sent as null instead of as the text of day zero, which would otherwise be
    // stored as a real date in 1899.
    if (dd.days > 0) r.set_text("Data_dok", kit::format_iso(kit::to_civil(dd)));
    else r.set_null("Data_dok");
    // When the server refuses, the message is shown and the dialog stays open with everything
    // typed, so OK can be tried again.
    if (const auto w = srv_rek_dodaj(m_u.srv, "org_dok", d->write(), id); !w) {
      if (m_u.toast) m_u.toast(q(komunikat(w.error())));
      return;
    }
  }
  // Reached after a successful send, or directly for a new file, for which nothing is sent from
  // here.
  ok = true;
  accept();
}

Torg_folder_dlg::Torg_folder_dlg(std::filesystem::path opcje_ini, QWidget* parent)
    : QDialog(parent), m_ini(std::move(opcje_ini)) {
  setObjectName("org_folder_dlg");
  setWindowTitle("Opcje");
  auto* gk = new QGroupBox("Katalog do zapisu dokumentów:", this);
  auto* lk = new QVBoxLayout(gk);
  cx_dir_tak = new QCheckBox("zakładaj folder przy dodawaniu nowej pracy", gk);
  cx_dir_tak->setObjectName("cx_dir_tak");
  cx_dir_copy_doc = new QCheckBox("zapisuj kopię dodawanych dokumentów do założonego folderu", gk);
  cx_dir_copy_doc->setObjectName("cx_dir_copy_doc");
  lk->addWidget(cx_dir_tak);
  lk->addWidget(cx_dir_copy_doc);
  lk->addWidget(new QLabel("Ścieżka:", gk));
  auto* lb = new QHBoxLayout;
  lb->addWidget(new QLabel("katalog bazowy:", gk));
  ed_kat = new QLineEdit(gk);
  ed_kat->setObjectName("ed_kat");
  lb->addWidget(ed_kat, 1);
  lb->addWidget(new QLabel("\\", gk));
  lk->addLayout(lb);
  lk->addWidget(new QLabel("podkatalogi:", gk));
  auto* lp = new QHBoxLayout;
  // The settings store positions in these two lists, not their texts, so reordering or inserting
  // entries would change the meaning of folders already configured. Position 0 of the first list
  // means no level.
  const QStringList poziomy = {"",          "województwo", "powiat",    "gmina",         "obręb", "id. pracy",
                               "teryt",     "działki",     "cel pracy", "działki+cel pracy", "numer", "ulica"};
  const QStringList separatory = {"\\", "spacja", "_", "-"};
  // A separator box follows its level box for as long as cb_z has one, so the row reads level,
  // separator, level. Object names count from 1, so index 0 is cb_p1.
  for (size_t i = 0; i < cb_p.size(); ++i) {
    cb_p[i] = new QComboBox(gk);
    cb_p[i]->setObjectName(QString("cb_p%1").arg(i + 1));
    cb_p[i]->addItems(poziomy);
    cb_p[i]->setMaxVisibleItems(16);
    lp->addWidget(cb_p[i], 3);
    if (i < cb_z.size()) {
      cb_z[i] = new QComboBox(gk);
      cb_z[i]->setObjectName(QString("cb_z%1").arg(i + 1));
      cb_z[i]->addItems(separatory);
      cb_z[i]->setMaxVisibleItems(16);
      lp->addWidget(cb_z[i], 1);
    }
  }
  lk->addLayout(lp);
  auto* gu = new QGroupBox("Ustawienia:", this);
  auto* lu = new QVBoxLayout(gu);
  cx_gml = new QCheckBox("pliki o rozszerzeniu .gml otwieraj w programie Dira.k5", gu);
  cx_gml->setObjectName("cx_gml");
  lu->addWidget(cx_gml);
  QPushButton* b_ok = nullptr;
  auto* l = new QVBoxLayout(this);
  l->addWidget(gk);
  l->addWidget(gu);
  l->addLayout(przyciski_ok(this, &b_ok));
  // Saved before accept(), so the file is already up to date when the caller gets control back.
  connect(b_ok, &QPushButton::clicked, this, [this] {
    zapisz();
    accept();
  });

  const auto u = ustawienia_folderu_pracy_z(m_ini);
  ed_kat->setText(q(u.dir_baza));
  // A stored position outside the list falls back to 0: 11 selects the last level, "ulica", while
  // 12 or -1 selects the empty one. Otherwise the box would have no selection and zapisz would
  // store -1. The limits 12 and 4 have to follow the lengths of the lists above.
  for (size_t i = 0; i < cb_p.size(); ++i) cb_p[i]->setCurrentIndex(u.dir_p[i] >= 0 && u.dir_p[i] < 12 ? u.dir_p[i] : 0);
  for (size_t i = 0; i < cb_z.size(); ++i) cb_z[i]->setCurrentIndex(u.dir_z[i] >= 0 && u.dir_z[i] < 4 ? u.dir_z[i] : 0);
  cx_dir_tak->setChecked(u.dir_tak);
  cx_dir_copy_doc->setChecked(u.dir_copy_doc);
  cx_gml->setChecked(u.dir_gml);
  resize(760, 300);
}

void Torg_folder_dlg::zapisz() {
  // Built afresh from the controls and written as a whole, so a new setting has to be both loaded
  // in the constructor and copied here, or it goes back to its default on the next OK.
  ustawienia_folderu_pracy u;
  // Spaces around the typed path are cut off, since they would become part of the folder's name.
  u.dir_baza = ed_kat->text().trimmed().toStdString();
  for (size_t i = 0; i < cb_p.size(); ++i) u.dir_p[i] = cb_p[i]->currentIndex();
  for (size_t i = 0; i < cb_z.size(); ++i) u.dir_z[i] = cb_z[i]->currentIndex();
  u.dir_tak = cx_dir_tak->isChecked();
  u.dir_copy_doc = cx_dir_copy_doc->isChecked();
  u.dir_gml = cx_gml->isChecked();
  zapisz_ustawienia_folderu_pracy(m_ini, u);
  ok = true;
}

}  // namespace dira
