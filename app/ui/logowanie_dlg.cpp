/*
 * Signs the user in to the account server and, in a second dialog opened from the first, sets
 * where the project database lies. The sign-in dialog only collects: its constructor fills the
 * fields from the settings remembered in the user folder, and BitBtn1Click stores the remember
 * choice and leaves the outcome in akt_login, akt_haslo and ok for whoever opened it. A remembered
 * token hides behind a masked password field, and m_z_tokenem together with m_login_tokenu decides
 * whether the token or the field's text is handed over. Timer1 can run the same confirmation
 * without a click. Both dialogs show their messages through replaceable function members.
 */
#include "app/ui/logowanie_dlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/adres_email.h"
#include "app/projekt.h"
#include "app/start.h"
#include "app/ustawienia.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "server/przypomnienie_hasla.h"

namespace dira {
namespace {

/// Plain text always: the server's answer is shown as it came, never as markup.
int okno_komunikatu(QWidget* rodzic, QMessageBox::Icon ikona, const std::string& tekst,
                    QMessageBox::StandardButtons przyciski) {
  QMessageBox m(ikona, "Logowanie", QString::fromStdString(tekst), przyciski, rodzic);
  // QMessageBox starts with Qt::AutoText, which would render any text that looks like HTML, so the
  // format is set before exec shows the box.
  m.setTextFormat(Qt::PlainText);
  return m.exec();
}

/// The text of the reminder's answer: its "tekst", the reminder's own refusal (400, 503), else "".
std::string tekst_odpowiedzi(const kit::db::call_result& r) {
  // The status picks the field: 200 reads "tekst", 400 and 503 read "errorText". Any other status,
  // say 404, leaves nazwa null, so the body is not even parsed and the result is "".
  const char* nazwa = r.status == 200 ? "tekst" : (r.status == 400 || r.status == 503) ? "errorText" : nullptr;
  auto d = nazwa ? kit::json::doc::parse(r.body) : std::nullopt;
  // The root's type is tested before find, so valid JSON that is no object, such as a bare list,
  // gives "" just like a body that does not parse.
  if (!d || d->root().type() != kit::json::kind::object) return {};
  auto n = d->root().find(nazwa);
  return n && n->str() ? *n->str() : std::string();
}

}  // namespace

std::string pytanie_nowe_haslo(const std::string& adres) {
  return "Zostanie wygenerowane nowe hasło i wysłane na adres \"" + adres + "\". Kontynuować?";
}

// Both paths are moved into the members, so the body must read m_dir_user and never the emptied
// parameter. The remembered values are put in before the signals are connected.
Tlogowanie_dlg::Tlogowanie_dlg(std::filesystem::path dir_user, QWidget* parent, std::filesystem::path dir_prog)
    : QDialog(parent), m_dir_user(std::move(dir_user)), m_dir_prog(std::move(dir_prog)) {
  setWindowTitle("Logowanie");
  auto* form = new QFormLayout;
  cx_user = new QLineEdit(this);
  cx_user->setObjectName("cx_user");
  cx_pass = new QLineEdit(this);
  cx_pass->setObjectName("cx_pass");
  cx_pass->setEchoMode(QLineEdit::Password);
  form->addRow("E-mail/login:", cx_user);
  form->addRow("Hasło:", cx_pass);
  save = new QCheckBox("zapamiętaj mnie", this);
  save->setToolTip("Zapamiętaj login i hasło na tym stanowisku komputerowym");
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setDefault(true);
  btn_anuluj = new QPushButton("Anuluj", this);
  // Where the projects lie (this computer or the office's server) is set before signing in.
  btn_conf = new QPushButton("Konfiguracja...", this);
  btn_conf->setObjectName("btn_conf");
  btn_conf->setFlat(true);
  // Push buttons in a QDialog are auto-default and would take over Enter while focused. Switched
  // off here and on btn_remind, Enter stays with OK.
  btn_conf->setAutoDefault(false);
  btn_remind = new QPushButton("Odzyskiwanie hasła", this);
  btn_remind->setObjectName("btn_remind");
  btn_remind->setFlat(true);
  btn_remind->setCursor(Qt::PointingHandCursor);
  btn_remind->setAutoDefault(false);
  btn_remind->setStyleSheet("QPushButton { color: palette(link); text-decoration: underline; border: none; }");
  // Taken once, at construction, and possibly null. A caller that wants another server sets the
  // member before the reminder is used.
  db_srv = session().db_srv;
  informuj = [this](const std::string& t) { okno_komunikatu(this, QMessageBox::Information, t, QMessageBox::Ok); };
  pytaj = [this](const std::string& t) {
    return okno_komunikatu(this, QMessageBox::Question, t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  auto* przyciski = new QHBoxLayout;
  przyciski->addWidget(save);
  przyciski->addStretch();
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(btn_anuluj);
  auto* uklad = new QVBoxLayout(this);
  uklad->addLayout(form);
  uklad->addLayout(przyciski);
  auto* linki = new QHBoxLayout;
  linki->addWidget(btn_remind);
  linki->addStretch();
  linki->addWidget(btn_conf);
  uklad->addLayout(linki);

  const auto z = czytaj_zapamietane(m_dir_user);
  save->setChecked(z.zapamietaj);
  if (z.zapamietaj) cx_user->setText(QString::fromStdString(z.login));
  // The token is taken over only with the remember choice set. Its login is kept beside it,
  // because BitBtn1Click must see whether the login field still names the same account.
  if (z.zapamietaj && !z.token.empty()) {
    // Only a mask is shown: the token is not a password the user could read or retype.
    m_login_tokenu = z.login;
    m_token = z.token;
    m_z_tokenem = true;
    cx_pass->setText(QString(8, QChar('*')));
  }
  // textEdited reports only the user's typing, not setText, so the mask put in by the program
  // leaves the flag set. With textChanged, the mask written by Timer1Timer could drop the token
  // too.
  connect(cx_pass, &QLineEdit::textEdited, this, [this] { m_z_tokenem = false; });
  // Fires once, 100 ms after showEvent starts it, so the automatic login closes the dialog from
  // the event loop and not from inside its own show event.
  Timer1.setSingleShot(true);
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, &Tlogowanie_dlg::Timer1Timer);

  connect(BitBtn1, &QPushButton::clicked, this, &Tlogowanie_dlg::BitBtn1Click);
  connect(btn_anuluj, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_remind, &QPushButton::clicked, this, &Tlogowanie_dlg::BitBtn2Click);
  // The location dialog writes its settings itself on its OK, so the result of exec is not needed
  // and the sign-in fields stay as they are.
  connect(btn_conf, &QPushButton::clicked, this, [this] {
    Tlogowanie_konf_dlg dlg(m_dir_user, this);
    dlg.exec();
  });
}

void Tlogowanie_dlg::BitBtn1Click() {
  const std::string login = popraw_login(cx_user->text().toStdString());
  cx_user->setText(QString::fromStdString(login));
  auto z = czytaj_zapamietane(m_dir_user);
  // The stored entry survives only with the box ticked and the same login. With "a" stored and "b"
  // confirmed, it becomes {true, "b", ""}: the token of "a" must not stay beside another login. An
  // unticked box stores {false, "", ""}.
  if (!save->isChecked() || z.login != login) z = {save->isChecked(), save->isChecked() ? login : "", ""};
  zapisz_zapamietane(m_dir_user, z);
  akt_login = login;
  // The token goes out only while the password field is unedited and the corrected login equals
  // the token's own. Otherwise the field's text is used.
  akt_haslo = m_z_tokenem && login == m_login_tokenu ? m_token : cx_pass->text().toStdString();
  // The blank test comes after the store, so unticking the box erases the remembered login even
  // with an empty field. The dialog then stays open with ok still false.
  if (QString::fromStdString(login).trimmed().isEmpty()) return;
  ok = true;
  accept();
}

// clear() does not emit textEdited, so the flag has to be reset by hand. The emptied field also
// makes the next showEvent put the focus there when a login is present.
void Tlogowanie_dlg::bez_zapamietanego_hasla() {
  m_z_tokenem = false;
  cx_pass->clear();
}

void Tlogowanie_dlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QWidget* fokus = cx_user->text().isEmpty() ? static_cast<QWidget*>(cx_user)
                   : cx_pass->text().isEmpty() ? static_cast<QWidget*>(cx_pass)
                                               : static_cast<QWidget*>(BitBtn1);
  fokus->setFocus();
  // The error_code overload keeps a failed file check from throwing out of an event handler; it
  // counts as no file. The empty-path test comes first, since "" / "alog.ini" would be looked up
  // in the current directory.
  std::error_code ec;
  if (!m_dir_prog.empty() && std::filesystem::exists(m_dir_prog / "alog.ini", ec)) Timer1.start();
}

// Stops the timer first, so a direct call cannot be followed by a pending shot. True means that a
// confirmation was run: a user of blanks only still ends with true, although BitBtn1Click leaves
// the dialog open.
bool Tlogowanie_dlg::Timer1Timer() {
  Timer1.stop();
  const auto ini = kit::io::ini_file::load(m_dir_prog / "alog.ini");
  const std::string user = ini.read("log", "user"), token = ini.read("log", "token");
  // A clear password under "pass" is not taken: no file keeps one.
  if (user.empty() || token.empty()) return false;
  cx_user->setText(QString::fromStdString(user));
  // Corrected in the same way as BitBtn1Click corrects the field, or the comparison there would
  // fail: "firma\1" in the file is compared as "firma/1".
  m_login_tokenu = popraw_login(user);
  m_token = token;
  m_z_tokenem = true;
  cx_pass->setText(QString(8, QChar('*')));
  BitBtn1Click();
  return true;
}

void Tlogowanie_dlg::BitBtn2Click() {
  const std::string adres = cx_user->text().toStdString();
  // Tested before the e-mail check, so that a sub-account gets its own message. The text is raw
  // here, not passed through popraw_login, hence both separators.
  if (adres.find_first_of("\\/") != std::string::npos) {
    informuj(msg_haslo_subkonta);
    return;
  }
  if (!poprawny_email(adres)) {
    informuj(msg_zly_email);
    return;
  }
  if (!pytaj(pytanie_nowe_haslo(adres))) return;
  // Without a server the answer stays default-constructed and takes the same path, so a message
  // box is shown in either case.
  kit::db::call_result odpowiedz;
  if (db_srv) odpowiedz = db_srv->get("haslo", {{"L", adres}, {"T", "Dira.k5"}});
  informuj(tekst_odpowiedzi(odpowiedz));
  // The user starts again with the new password: the dialog ends unconfirmed.
  ok = false;
  reject();
}

Tlogowanie_konf_dlg::Tlogowanie_konf_dlg(std::filesystem::path dir_user, QWidget* parent)
    : QDialog(parent), m_dir_user(std::move(dir_user)) {
  setWindowTitle("Konfiguracja");
  auto* grupa = new QGroupBox("Położenie bazy danych", this);
  auto* g = new QVBoxLayout(grupa);
  rb1 = new QRadioButton("lokalnie (wersja jednostanowiskowa - pliki bazy w katalogu programu)", grupa);
  rb2 = new QRadioButton("na serwerze", grupa);
  e_ip = new QLineEdit(grupa);
  e_port = new QLineEdit(grupa);
  e_baza = new QLineEdit(grupa);
  e_projekt = new QLineEdit(grupa);
  e_login = new QLineEdit(grupa);
  e_login->setPlaceholderText("nazwa użytkownika systemu");
  auto* form = new QFormLayout;
  form->addRow("Adres:", e_ip);
  form->addRow("Port:", e_port);
  form->addRow("Baza danych:", e_baza);
  form->addRow("Projekt:", e_projekt);
  form->addRow("Użytkownik:", e_login);
  g->addWidget(rb1);
  g->addWidget(rb2);
  g->addLayout(form);
  cxButton1 = new QPushButton("Odzyskaj hasło", grupa);
  cxButton1->setAutoDefault(false);
  g->addWidget(cxButton1, 0, Qt::AlignLeft);
  podaj_login = [this]() -> std::optional<std::string> {
    bool ok = false;
    const QString login = QInputDialog::getText(this, "Podaj login", "Login", QLineEdit::Normal, e_login->text(), &ok);
    if (!ok) return std::nullopt;
    return login.toStdString();
  };
  informuj = [this](const std::string& t) { okno_komunikatu(this, QMessageBox::Information, t, QMessageBox::Ok); };
  connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
  auto* okb = new QPushButton("OK", this);
  auto* anuluj = new QPushButton("Anuluj", this);
  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  przyciski->addWidget(okb);
  przyciski->addWidget(anuluj);
  auto* uklad = new QVBoxLayout(this);
  uklad->addWidget(grupa);
  uklad->addLayout(przyciski);

  const auto p = czytaj_polozenie_bazy(m_dir_user);
  rb1->setChecked(p.lokalnie);
  // Set explicitly, because unchecking rb1 alone would leave neither button chosen. On saving only
  // rb1 is read.
  rb2->setChecked(!p.lokalnie);
  e_ip->setText(QString::fromStdString(p.adres));
  e_port->setText(QString::fromStdString(p.port));
  e_baza->setText(QString::fromStdString(p.baza));
  e_projekt->setText(QString::fromStdString(p.projekt));
  e_login->setText(QString::fromStdString(p.login));
  // Connected after the fields are filled, so a stored port is not marked on opening, only once it
  // changes or OK refuses it.
  connect(e_port, &QLineEdit::textChanged, this, [this](const QString& t) {
    e_port->setStyleSheet(port_poprawny(t.toStdString()) ? QString() : "border: 1px solid red;");
  });
  connect(okb, &QPushButton::clicked, this, &Tlogowanie_konf_dlg::BitBtn1Click);
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tlogowanie_konf_dlg::BitBtn1Click() {
  if (!port_poprawny(e_port->text().toStdString())) {
    e_port->setStyleSheet("border: 1px solid red;");
    return false;
  }
  // The values are matched by position, and five of the six are strings: a swapped pair would
  // compile and be stored under the wrong keys.
  zapisz_polozenie_bazy(m_dir_user, {rb1->isChecked(), e_ip->text().toStdString(), e_port->text().toStdString(),
                                     e_baza->text().toStdString(), e_projekt->text().toStdString(),
                                     e_login->text().toStdString()});
  ok = true;
  accept();
  return true;
}

// A cancelled login box and a blank login both end with "" and no message. The check uses the
// address fields as they stand in the dialog, whether saved or not, with the login just given in
// place of e_login.
std::string Tlogowanie_konf_dlg::cxButton1Click() {
  const auto login = podaj_login();
  if (!login || QString::fromStdString(*login).trimmed().isEmpty()) return {};
  const std::string ip = e_ip->text().trimmed().toStdString();
  std::string tekst;
  if (ip.empty()) {
    tekst = "Podaj adres serwera.";
  } else {
    adres_serwera s;
    s.adres = ip;
    s.port = e_port->text().trimmed().toStdString();
    s.baza = e_baza->text().trimmed().toStdString();
    s.projekt = e_projekt->text().trimmed().toStdString();
    s.login = *login;
    // msg_odzyskaj ends with an opening quotation mark, which is closed here: the login "abc" ends
    // the text with "abc" in quotes and a full stop.
    tekst = serwer_odpowiada(s) ? msg_odzyskaj + *login + "\"." : "Nie mogę połączyć się z serwerem (IP: " + ip + ")!";
  }
  informuj(tekst);
  return tekst;
}

}  // namespace dira
