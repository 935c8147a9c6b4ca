/*
 * Edits one report template: its record through the controls and its content through the template
 * editor. `edit` separates two modes. A new template is kept locally, its content in `m_tresc`,
 * until btn_okClick() sends both to the server; an existing one has its content sent straight
 * after a design run, a file load or a version restore, while "OK" writes the record. `m_rekord`
 * holds the record as loaded, and dane_z_kontrolek() lays over it what the user may change.
 * `admin` decides which controls count and how the modification date is handled.
 */
#include "reports/ui/traport_man_edit_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QFileInfo>
#include <cstring>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/io/files.h"
#include "kit/json/iso8601.h"
#include "kit/report/template.h"
#include "kit/report/ui/template_editor.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

/// The hour-glass for the length of a server call.
struct klepsydra {
  // Qt stacks override cursors, so each set needs its own restore. Doing that in the destructor
  // covers every exit, and the short blocks around the objects end before a message box opens.
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

Traport_man_edit_dlg::Traport_man_edit_dlg(QWidget* parent, int64_t id_, int64_t id_base_, std::string typ_)
    : QDialog(parent), id(id_), id_base(id_base_), typ(std::move(typ_)) {
  katalog_tmp = fs::path(dir_user) / "tmp";
  katalog_kopii = fs::path(dir_docs) / "szablony_bkp";
  plik_a_ini = fs::path(dir_user) / "a.ini";
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, windowTitle(), t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  setWindowTitle("Edycja raportu");
  setObjectName("Traport_man_edit_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* dane = new QGroupBox("Dane", this);
  auto* f = new QFormLayout(dane);
  ed_nazwa = new QLineEdit(dane);
  ed_nazwa->setObjectName("ed_nazwa");
  cx_grupa = new QComboBox(dane);
  cx_grupa->setEditable(true);
  cx_grupa->setObjectName("cx_grupa");
  cx_vis = new QCheckBox("widoczny w menu", dane);
  cx_vis->setChecked(true);
  f->addRow("Nazwa:", ed_nazwa);
  f->addRow("Grupa:", cx_grupa);
  f->addRow(cx_vis);
  lay->addWidget(dane);

  pnl1 = new QGroupBox("Administrator", this);
  auto* fa = new QFormLayout(pnl1);
  cx_minver = new QSpinBox(pnl1);
  // A spin box clamps what it is given: a stored version of 1200 would show as 999. For an
  // existing template an ordinary user's "OK" is not affected, as dane_z_kontrolek() then takes
  // the version from `m_rekord`.
  cx_minver->setRange(-1, 999);
  cx_typ = new QComboBox(pnl1);
  cx_typ->setEditable(true);
  btn_1 = new QPushButton("Zaladuj form.", pnl1);
  ed_nazwapliku = new QLineEdit(pnl1);
  cx_visible = new QCheckBox("widoczny", pnl1);
  cx_visible->setChecked(true);
  fa->addRow("minVer:", cx_minver);
  fa->addRow("Typ:", cx_typ);
  auto* plik = new QHBoxLayout;
  plik->addWidget(btn_1);
  plik->addWidget(ed_nazwapliku, 1);
  fa->addRow(plik);
  fa->addRow(cx_visible);
  lay->addWidget(pnl1);
  // Hidden, but still in use: the controls of this panel carry the values taken from the base or
  // the record, and dane_z_kontrolek() reads them for ordinary users as well.
  pnl1->hide();

  lb_info = new QLabel(
      "To jest szablon domyślny - nie jest on dostępny do edycji. Jeśli chcesz stworzyć własną wersję tego szablonu "
      "kliknij przycisk \"Dodaj\" na liście szablonów.",
      this);
  lb_info->setWordWrap(true);
  lb_info->setStyleSheet("color: #b04000;");
  lb_info->hide();
  lay->addWidget(lb_info);

  auto* dol = new QHBoxLayout;
  btn_edit = new QPushButton("Edytuj szablon raportu", this);
  btn_edit->setObjectName("btn_edit");
  btn_wersje = new QPushButton("Wersje...", this);
  btn_wersje->setObjectName("btn_wersje");
  btn_wersje->setToolTip("Przywróć wcześniejszą treść szablonu zachowaną na serwerze");
  btn_ok = new QPushButton("OK", this);
  btn_ok->setDefault(true);
  auto* anuluj = new QPushButton("Anuluj", this);
  dol->addWidget(btn_edit);
  dol->addWidget(btn_wersje);
  dol->addStretch();
  dol->addWidget(btn_ok);
  dol->addWidget(anuluj);
  lay->addLayout(dol);
  connect(btn_edit, &QPushButton::clicked, this, [this] { btn_editClick(); });
  connect(btn_wersje, &QPushButton::clicked, this, [this] { btn_wersjeClick(); });
  connect(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(anuluj, &QPushButton::clicked, this, &Traport_man_edit_dlg::reject);

  auto* srv = session().db_srv;
  // Without a server the dialog opens with its actions disabled and `admin` and `edit` still
  // false, so reject() writes nothing to a.ini either.
  if (!srv) {
    btn_ok->setEnabled(false);
    btn_edit->setEnabled(false);
    btn_wersje->setEnabled(false);
    return;
  }
  admin = administrator(srv);
  for (const auto& g : wartosci_w_uzyciu(srv, typ, false)) cx_grupa->addItem(q(g));
  for (const auto& t : wartosci_w_uzyciu(srv, typ, true)) cx_typ->addItem(q(t));
  // Adding the first item to an empty combo box selects it. Clearing the text keeps a new template
  // from landing in that group unnoticed.
  cx_grupa->setCurrentText({});
  // Both 0 and -1 mean a new template, since only a positive id names a record on the server.
  edit = id > 0;
  if (edit) {
    zaladuj_rekord();
    return;
  }
  // A new template: nothing is stored until "OK".
  btn_wersje->hide();
  btn_1->hide();
  // An ordinary user's new template inherits group, version, type and file name from its base, and
  // an empty type falls back to the dialog's `typ`. The name is left blank, so it has to be typed
  // before "OK". An administrator gets the type derived from a.ini and the current main version
  // instead.
  if (!admin) {
    if (id_base > 0) {
      const auto b = pobierz_rekord(srv, id_base);
      if (b) {
        cx_grupa->setCurrentText(q(b->grupa));
        cx_minver->setValue(b->min_ver);
        cx_typ->setCurrentText(q(b->typ.empty() ? typ : b->typ));
        ed_nazwapliku->setText(q(b->nazwa_pliku));
      } else {
        // Queued, so the warning appears once the event loop runs the dialog and not in the middle
        // of its constructor.
        QMetaObject::invokeMethod(this, [this, t = b.error().tekst()] { ostrzezenie(q(t)); }, Qt::QueuedConnection);
      }
    } else {
      cx_typ->setCurrentText(q(typ));
    }
  } else {
    pnl1->show();
    btn_1->show();
    cx_typ->setCurrentText(q(typ_nowego(plik_a_ini)));
    cx_minver->setValue(wersja_glowna());
  }
  cx_vis->setChecked(true);
  cx_visible->setChecked(true);
}

// Fills the controls from the server's record. An answer with a non-positive id counts as a
// failure just like an error: the buttons are disabled and `m_rekord_ok` also stops btn_okClick().
bool Traport_man_edit_dlg::zaladuj_rekord() {
  const auto r = pobierz_rekord(session().db_srv, id);
  if (!r || r->id <= 0) {
    // A record that cannot be read is not written back.
    m_rekord_ok = false;
    btn_ok->setEnabled(false);
    btn_edit->setEnabled(false);
    btn_wersje->setEnabled(false);
    const QString t = r ? "Nie mogę pobrać dokumentu!\n\n(serwer nie ma tego szablonu)" : q(r.error().tekst());
    QMetaObject::invokeMethod(this, [this, t] { ostrzezenie(t); }, Qt::QueuedConnection);
    return false;
  }
  // Kept as the base for later writes, so the fields that have no control, or that an ordinary
  // user may not change, go back with their loaded values.
  m_rekord = *r;
  ed_nazwa->setText(q(r->nazwa));
  cx_grupa->setCurrentText(q(r->grupa));
  cx_minver->setValue(r->min_ver);
  cx_visible->setChecked(r->visible);
  cx_typ->setCurrentText(q(r->typ));
  ed_nazwapliku->setText(q(r->nazwa_pliku));
  // This flag is not part of the record: it is an option stored under the template's id, while
  // `cx_visible` is the flag in the record itself.
  cx_vis->setChecked(opcje_sesji().czytaj(opc::rap_vis, std::to_string(id)));
  if (admin) pnl1->show();
  // "OK" stays enabled for a default template, because the user may still change its menu
  // visibility. The disabled name field is what btn_okClick() tests to skip writing the record.
  if (!admin && r->domyslny()) {
    ed_nazwa->setEnabled(false);
    cx_grupa->setEnabled(false);
    btn_edit->setEnabled(false);
    btn_wersje->setEnabled(false);
    setWindowTitle("Szablon domyślny - brak możliwości edycji danych");
    lb_info->show();
  }
  return true;
}

// Starts from `m_rekord` and overwrites only what the mode and the role allow. Version, type and
// file name are read from the controls for a new template or for an administrator; otherwise the
// values in `m_rekord` stay.
dane_szablonu Traport_man_edit_dlg::dane_z_kontrolek() const {
  dane_szablonu d = m_rekord;
  d.id = edit ? id : 0;
  if (!edit) {
    // Owner 1 makes the template a default one, so what an administrator adds is a default
    // template, while others become owners of their own.
    d.user = admin ? 1 : session().main_user_id;
    d.min_ver = cx_minver->value();
    d.typ = s(cx_typ->currentText());
    d.nazwa_pliku = s(ed_nazwapliku->text());
  }
  d.nazwa = s(ed_nazwa->text());
  d.grupa = s(cx_grupa->currentText());
  d.visible = cx_visible->isChecked();
  if (admin) {
    d.min_ver = cx_minver->value();
    d.typ = s(cx_typ->currentText());
    d.nazwa_pliku = s(ed_nazwapliku->text());
  }
  if (d.typ.empty()) d.typ = typ;
  return d;
}

// Puts the content into a working file, lets the editor change that file and compares the outcome
// with `przed`. For an existing template the content is fetched from the server each time; for a
// new one the order is `m_tresc`, then the base, then an empty start.
void Traport_man_edit_dlg::btn_editClick() {
  auto* srv = session().db_srv;
  if (!srv) return;
  const fs::path plik = kopia_robocza(katalog_tmp, edit ? id : 0);
  std::string przed;
  if (edit) {
    // Optional, so that the result can be declared outside the block and outlive the hour-glass,
    // which has to be gone before the warning below.
    std::optional<wynik_szablonu<std::string>> t;
    {
      klepsydra k;
      t = pobierz_do_kopii(srv, id, plik);
    }
    if (!*t) {
      ostrzezenie(q(t->error().tekst()));
      return;
    }
    przed = **t;
  } else {
    // A new template is designed locally: from what was designed or loaded already, else from
    // its base; the server gets it at "OK".
    if (m_tresc) {
      przed = *m_tresc;
    } else if (id_base > 0) {
      auto b = pobierz_tresc(srv, id_base);
      if (!b) {
        // The message is replaced by the one about the base template, while the reason given by
        // the failed call is kept.
        ostrzezenie(q(blad_szablonu{msg_nie_pobrano_bazowego, b.error().powod}.tekst()));
        return;
      }
      przed = *b;
    }
    std::error_code ec;
    // The error code only keeps this call from throwing. The result of the write that follows
    // decides whether the editor is opened.
    fs::create_directories(katalog_tmp, ec);
    if (!kit::io::write_file_atomic(plik, przed)) {
      ostrzezenie("Nie mogę zapisać pliku " + q(plik.string()));
      return;
    }
  }
  kit::report::template_editor ed(this);
  ed.design(plik);
  if (!edit) {
    const auto po = kit::io::read_file_bytes(plik);
    // An unchanged file leaves `m_tresc` as it was. If it was empty it stays empty, and "OK" then
    // creates the template from `id_base` without content of its own.
    if (po && *po != przed) m_tresc = *po;
    return;
  }
  wynik_projektu w;
  {
    klepsydra k;
    // An ordinary user's run passes the backup folder and the current time. An administrator's
    // passes an empty path and no time, and the date is changed below only after a changed content
    // and a "yes".
    w = po_projektowaniu(srv, id, s(ed_nazwa->text()), przed, plik, admin ? fs::path() : katalog_kopii,
                         admin ? std::nullopt : std::optional(kit::json::now_local()));
  }
  if (w.blad) {
    ostrzezenie(q(w.blad->tekst()));
    return;
  }
  if (admin && w.zmieniony && pytanie("Zmienić datę modyfikacji?")) {
    if (auto z = zmien_date(srv, id, kit::json::now_local()); !z) ostrzezenie(q(z.error().tekst()));
  }
}

// Loads a template from a disk file in place of designing it. The content is parsed before any
// control is touched, so a wrong file changes nothing.
void Traport_man_edit_dlg::btn_1Click() {
  auto* srv = session().db_srv;
  const QString f = QFileDialog::getOpenFileName(this, "Zaladuj form.", {},
                                                 "Szablony raportów (*.rpt.xml *.fr3 *.xml);;Wszystkie pliki (*)");
  if (f.isEmpty() || !srv) return;
  const auto bajty = kit::io::read_file_bytes(f.toStdString());
  if (!bajty || !kit::report::report_template::parse(*bajty)) {
    ostrzezenie("Plik " + f + " nie jest szablonem raportu.");
    return;
  }
  QString nazwa = QFileInfo(f).fileName();
  ed_nazwapliku->setText(nazwa);
  // The longest ending has to be tried before ".xml". "mapa.rpt.xml" loses 8 characters and gives
  // "mapa"; with ".xml" first it would give "mapa.rpt". At most one ending is removed.
  for (const char* ext : {".rpt.xml", ".fr3", ".xml"})
    if (nazwa.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
      nazwa.chop(static_cast<int>(std::strlen(ext)));
      break;
    }
  ed_nazwa->setText(nazwa);
  if (!edit) {
    m_tresc = *bajty;
    return;
  }
  // Built from `m_rekord` and not from dane_z_kontrolek(), so only the name and the file name are
  // stored now; other edits in the controls still wait for "OK".
  auto d = m_rekord;
  d.nazwa = s(nazwa);
  d.nazwa_pliku = s(ed_nazwapliku->text());
  if (auto r = zapisz_rekord(srv, d); !r) {
    ostrzezenie(q(r.error().tekst()));
    return;
  }
  m_rekord = d;
  // The record is already saved at this point. If sending the content fails, the new name stays on
  // the server with the old content.
  if (auto w = wyslij_tresc(srv, id, *bajty); !w) {
    ostrzezenie(q(w.error().tekst()));
    return;
  }
  if (pytanie("Zmienić datę modyfikacji?")) {
    if (auto z = zmien_date(srv, id, kit::json::now_local()); !z) ostrzezenie(q(z.error().tekst()));
  }
}

void Traport_man_edit_dlg::btn_wersjeClick() {
  auto* srv = session().db_srv;
  if (!srv || !edit) return;
  const auto w = wersje_szablonu(srv, id);
  if (!w) {
    ostrzezenie(q(w.error().tekst()));
    return;
  }
  if (w->empty()) {
    QMessageBox::information(this, windowTitle(), "Serwer nie ma wcześniejszych wersji tego szablonu.");
    return;
  }
  QStringList lista;
  // The labels have to keep the order of `*w`, because the chosen text is turned back into a
  // version by its position in `lista`.
  for (const auto& v : *w)
    lista << QString("%1 (%2 B)").arg(q(v.data).replace('T', ' '), QString::number(v.rozmiar));
  bool wybrano = false;
  const QString wybor = QInputDialog::getItem(this, "Wersje szablonu",
                                              "Treść zastąpiona (najnowsze pierwsze) - przywrócić:", lista, 0, false,
                                              &wybrano);
  if (!wybrano) return;
  const auto i = lista.indexOf(wybor);
  if (i < 0) return;
  if (auto r = przywroc_wersje(srv, id, (*w)[static_cast<size_t>(i)].id); !r) {
    ostrzezenie(q(r.error().tekst()));
    return;
  }
  // A restored content counts as a modification, so the date is set without asking, for an
  // administrator too.
  if (auto z = zmien_date(srv, id, kit::json::now_local()); !z) ostrzezenie(q(z.error().tekst()));
}

// A new template is created with its content in one call; an existing one has its record
// rewritten. The dialog closes only after the server part has succeeded, and each failure returns
// with the controls as they were.
void Traport_man_edit_dlg::btn_okClick() {
  auto* srv = session().db_srv;
  if (!srv || !m_rekord_ok) return;
  if (!edit) {
    if (ed_nazwa->text().trimmed().isEmpty()) {
      ostrzezenie("Podaj nazwę szablonu.");
      return;
    }
    wynik_nowego w;
    {
      klepsydra k;
      w = dodaj_szablon(srv, dane_z_kontrolek(), id_base, m_tresc,
                        m_tresc || id_base > 0 ? std::optional(kit::json::now_local()) : std::nullopt);
    }
    // No id means no record was made, so the dialog stays in new-template mode and the next "OK"
    // tries to create it again.
    if (w.id <= 0) {
      ostrzezenie(q(w.blad ? w.blad->tekst() : std::string("Nie mogę zapisać szablonu!")));
      return;
    }
    // From here the record exists on the server. Switching to `edit` makes another "OK" update it
    // and send the remaining `m_tresc` instead of creating a second template.
    id = w.id;
    edit = true;
    // What did not reach the server goes with the next "OK".
    m_tresc = w.niewyslana;
    m_rekord = dane_z_kontrolek();
    m_rekord.id = id;
    if (w.blad) {
      // The record is there without its content: the dialog stays for another try.
      ostrzezenie(q(w.blad->tekst()));
      btn_1->hide();
      return;
    }
  } else if (ed_nazwa->isEnabled()) {
    // A default template opened by an ordinary user is never rewritten.
    std::optional<blad_szablonu> b;
    {
      klepsydra k;
      if (auto r = zapisz_rekord(srv, dane_z_kontrolek()); !r) b = r.error();
      // The content of a new template that did not reach the server before.
      if (!b && m_tresc) {
        if (auto w = wyslij_tresc(srv, id, *m_tresc); !w) {
          b = w.error();
        } else {
          m_tresc.reset();
          zmien_date(srv, id, kit::json::now_local());
        }
      }
    }
    // The error is carried out of the block in `b`, so the hour-glass is released before the
    // warning is shown.
    if (b) {
      ostrzezenie(q(b->tekst()));
      return;
    }
  }
  // Stored last because the option is keyed by the id, which a new template has only after it was
  // created. A failure here is reported but does not keep the dialog open, as the template itself
  // is already saved.
  const auto v = opcje_sesji().ustaw(opc::rap_vis, cx_vis->isChecked(), std::to_string(id));
  if (!v && v.blad) ostrzezenie(q(komunikat(*v.blad)));
  ok = true;
  accept();
}

// Qt calls this for Esc and for closing the window too, not just for "Anuluj". It writes the type
// to the same a.ini from which the constructor takes the type of an administrator's next new
// template.
void Traport_man_edit_dlg::reject() {
  if (admin) zapamietaj_typ_nowego(plik_a_ini, s(cx_typ->currentText()));
  QDialog::reject();
}

}  // namespace dira
