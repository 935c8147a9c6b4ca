/*
 * Lets the user keep letter templates: a list with a preview, an editor of a template's content,
 * an editor of custom tables and a chooser of saved tables. The list opens the content editor for
 * its current template and a second list dialog for the shared templates; the content editor opens
 * the table editor and inserts the resulting definition as a field. Questions and nested dialogs
 * go through function members that the constructors fill, so they can be replaced. Changes go to
 * the server first, and a list is altered only after the server has accepted them. In the table
 * editor a row's id is separate from its position, and m_wypelnianie holds back reactions while
 * the grid is being rebuilt.
 */
#include "correspondence/ui/szablony_pism_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <set>

#include "common/ui/kontekst_panelu.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/pisma_wspolne.h"
#include "correspondence/szablony_pism.h"
#include "correspondence/ui/edit_pismo_dlg.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "kit/text/ui/rich_editor.h"
#include "model/opcje.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The action that addWidget returns is kept in the button's "akcja" property, where pokaz() and
// Twzory_dlg::widoczny() find it. A button put on a bar any other way would be ignored by the
// first and reported hidden by the second.
QToolButton* przycisk(QToolBar* bar, const QString& tekst, const QString& podpowiedz) {
  auto* b = new QToolButton(bar);
  b->setText(tekst);
  b->setToolTip(podpowiedz);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // A bar shows or hides its widgets through their actions.
  b->setProperty("akcja", QVariant::fromValue(static_cast<QObject*>(bar->addWidget(b))));
  return b;
}

void pokaz(QToolButton* b, bool widoczny) {
  if (auto* a = qobject_cast<QAction*>(b->property("akcja").value<QObject*>())) a->setVisible(widoczny);
}

}  // namespace

pytanie_o_nazwe pytanie_o_nazwe_programu(QWidget* okno) {
  // Cancelling gives nullopt, while OK on an empty field gives an empty string, so callers can
  // tell them apart. The returned function keeps `okno` and must not be used after that window is
  // gone.
  return [okno](const QString& tytul, const QString& etykieta, const QString& poczatek) -> std::optional<QString> {
    bool ok = false;
    const QString t = QInputDialog::getText(okno, tytul, etykieta, QLineEdit::Normal, poczatek, &ok);
    if (!ok) return std::nullopt;
    return t;
  };
}

// ---------------------------------------------------------------- the lists

Twzory_dlg::Twzory_dlg(kontekst_panelu& k, kit::db::rest_client* srv, std::string typ, int64_t user, QWidget* parent,
                       bool wspolne)
    : QDialog(parent), typ_sz(std::move(typ)), m_k(k), m_srv(srv), m_user(user), m_wspolne(wspolne) {
  setWindowTitle(wspolne ? QStringLiteral("Pobieranie szablonów pism") : QStringLiteral("Szablony pism"));
  resize(900, 560);
  // The shared list is kept by those the server lets keep it; the others preview and choose.
  m_zarzadza = !wspolne || szablony_wspolne_dozwolone(srv);
  auto* l = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  l->addWidget(bar);
  btn_dod = przycisk(bar, QStringLiteral("Dodaj"), QStringLiteral("Dodaj szablon"));
  btn_edit = przycisk(bar, QStringLiteral("Zmień nazwę"), QStringLiteral("Edytuj szablon"));
  btn_del = przycisk(bar, QStringLiteral("Usuń"), QStringLiteral("Usuń szablon"));
  btn_edit_txt = przycisk(bar, QStringLiteral("Edytuj treść"), QStringLiteral("Edytuj treść"));
  btn_pobierz = przycisk(bar, QStringLiteral("Pobierz szablon"), QStringLiteral("Pobierz szablon"));
  bar->addSeparator();
  BitBtn1 = przycisk(bar, wspolne ? QStringLiteral("Pobierz") : QStringLiteral("OK"), {});
  BitBtn2 = przycisk(bar, QStringLiteral("Zamknij"), {});
  // The user's own list shows the managing buttons and "Pobierz szablon"; the shared one shows
  // "Pobierz", with the managing buttons only for those allowed. "Zamknij" is visible in each
  // case.
  for (auto* b : {btn_dod, btn_edit, btn_del, btn_edit_txt}) pokaz(b, m_zarzadza);
  pokaz(btn_pobierz, !wspolne);
  pokaz(BitBtn1, wspolne);

  auto* split = new QSplitter(this);
  auto* g1 = new QGroupBox(QStringLiteral("Lista"), split);
  auto* l1 = new QVBoxLayout(g1);
  lista = new QTreeWidget(g1);
  lista->setHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("ID")});
  lista->setHeaderHidden(true);
  lista->setRootIsDecorated(false);
  lista->setColumnHidden(1, !(wspolne && m_zarzadza));
  lista->header()->setStretchLastSection(false);
  lista->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lista->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  l1->addWidget(lista);
  auto* g2 = new QGroupBox(QStringLiteral("Podgląd"), split);
  auto* l2 = new QVBoxLayout(g2);
  wp_1 = new kit::text::rich_editor(g2);
  wp_1->set_document(&m_podglad);
  wp_1->set_read_only(true);
  wp_1->tool_bar()->hide();
  wp_1->text_edit()->zoomOut(2);
  l2->addWidget(wp_1);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  l->addWidget(split, 1);

  nazwa = pytanie_o_nazwe_programu(this);
  lista_wspolnych = [this](const std::string& t) -> std::optional<std::pair<int64_t, QString>> {
    // The nested dialog is this same class in its shared form, whose "Pobierz szablon" is hidden,
    // so the nesting stops at one level. A choice needs both OK and a current row: an id of 0
    // counts as none.
    Twzory_dlg d(m_k, m_srv, t, m_user, this, true);
    m_k.wykonaj(d);
    if (!d.ok || d.id_biezacego() <= 0) return std::nullopt;
    return std::pair{d.id_biezacego(), d.nazwa_biezacego()};
  };
  edytor = [this](int64_t id) {
    // The type 0 keeps the menus about a party in the editor; for the survey documentation
    // dla_operatu() then hides and renames some of them, before the dialog is run.
    Tedit_wzor_dlg d(m_k, m_srv, id, 0, this);
    if (typ_sz == "operat_pismo") d.dla_operatu();
    m_k.wykonaj(d);
  };
  connect(btn_dod, &QToolButton::clicked, this, [this] { dodaj_szablon_(); });
  connect(btn_edit, &QToolButton::clicked, this, [this] { zmien_nazwe(); });
  connect(btn_del, &QToolButton::clicked, this, [this] { usun(); });
  connect(btn_edit_txt, &QToolButton::clicked, this, [this] { edytuj_tresc(); });
  connect(btn_pobierz, &QToolButton::clicked, this, [this] { pobierz(); });
  connect(BitBtn1, &QToolButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(BitBtn2, &QToolButton::clicked, this, &QDialog::reject);
  connect(lista, &QTreeWidget::currentItemChanged, this, [this] { podglad(); });
  connect(lista, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (m_zarzadza) edytuj_tresc();
  });
  // Loading comes last because it fills the list and ends in podglad(), which needs the preview
  // widget to exist.
  zaladuj_szablony();
}

bool Twzory_dlg::widoczny(const QToolButton* b) {
  const auto* a = qobject_cast<QAction*>(b->property("akcja").value<QObject*>());
  return a && a->isVisible();
}

// Gives 0 when no row is current; the callers take an id of 0 or less as no template.
int64_t Twzory_dlg::id_biezacego() const {
  auto* it = lista->currentItem();
  return it ? it->data(0, Qt::UserRole).toLongLong() : 0;
}
QString Twzory_dlg::nazwa_biezacego() const {
  auto* it = lista->currentItem();
  return it ? it->text(0) : QString();
}
std::vector<QString> Twzory_dlg::nazwy() const {
  std::vector<QString> out;
  for (int i = 0; i < lista->topLevelItemCount(); ++i) out.push_back(lista->topLevelItem(i)->text(0));
  return out;
}

// Making the new row current fires currentItemChanged, so the preview of the added template is
// read without a separate call.
void Twzory_dlg::dopisz(int64_t id, const QString& n) {
  auto* it = new QTreeWidgetItem(lista, {n, QString::number(id)});
  it->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(id));
  lista->setCurrentItem(it);
}

void Twzory_dlg::zaladuj_szablony() {
  kit::mem::table tsz;
  if (const auto w = lista_szablonow_pism(m_srv, tsz, typ_sz, m_wspolne); !w) {
    // The list stays as it was.
    m_k.toast(q(komunikat(w.error())));
    return;
  }
  // With the list's signals blocked, clearing it and choosing the first row do not each read a
  // preview from the server; the call at the end does it once.
  QSignalBlocker b(lista);
  lista->clear();
  // `r` starts false for an inactive or empty table, so the loop body is not entered and the list
  // stays empty.
  for (bool r = tsz.active() && tsz.first(); r && !tsz.eof(); r = tsz.next()) {
    auto* it = new QTreeWidgetItem(lista, {q(tsz.as_text("nazwa")), QString::number(tsz.as_int("id"))});
    it->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(tsz.as_int("id")));
  }
  if (lista->topLevelItemCount() > 0) lista->setCurrentItem(lista->topLevelItem(0));
  podglad();
}

// There are three outcomes: no current template blanks the preview, content that cannot be read
// leaves it alone, and empty content blanks it. After the document changes it is handed to the
// editor again, and in the last case read-only is set anew.
void Twzory_dlg::podglad() {
  const int64_t id = id_biezacego();
  if (id <= 0) {
    m_podglad.clear();
    wp_1->set_document(&m_podglad);
    return;
  }
  const auto t = tresc_szablonu(m_srv, id);
  if (!t) return;  // the view keeps what it showed
  if (t->isEmpty()) m_podglad.clear();
  else m_podglad.load(*t);
  wp_1->set_document(&m_podglad);
  wp_1->set_read_only(true);
}

void Twzory_dlg::dodaj_szablon_() {
  const auto n = nazwa(QStringLiteral("Nazwa szablonu"), QStringLiteral("Nazwa"), {});
  if (!n) return;
  // The cleaned name is both sent and shown, so the list agrees with what was stored even when it
  // differs from what was typed.
  const std::string czysta = nazwa_szablonu(n->toStdString());
  const auto id = dodaj_szablon_pisma(m_srv, typ_sz, czysta, m_user);
  if (!id) {
    m_k.informacja(q(komunikat(id.error())));
    return;
  }
  dopisz(*id, q(czysta));
}

void Twzory_dlg::zmien_nazwe() {
  auto* it = lista->currentItem();
  if (!it) return;
  const auto n = nazwa(QStringLiteral("Nazwa szablonu"), QStringLiteral("Nazwa"), it->text(0));
  if (!n) return;
  const std::string czysta = nazwa_szablonu(n->toStdString());
  if (const auto w = zmien_nazwe_szablonu(m_srv, id_biezacego(), czysta); !w) {
    // The list keeps the name the server keeps.
    m_k.informacja(q(komunikat(w.error())));
    return;
  }
  it->setText(0, q(czysta));
}

void Twzory_dlg::usun() {
  auto* it = lista->currentItem();
  if (!it) return;
  if (!m_k.pytanie(QStringLiteral("Na pewno usunąć szablon \"") + it->text(0) + QStringLiteral("\"?"))) return;
  if (const auto w = usun_szablon_pisma(m_srv, id_biezacego()); !w) {
    m_k.informacja(q(komunikat(w.error())));
    return;
  }
  // The row goes only once the server has deleted the template. The preview is then refreshed for
  // the row that became current, or blanked if that was the last one.
  delete it;
  podglad();
}

void Twzory_dlg::edytuj_tresc() {
  if (id_biezacego() <= 0) return;
  edytor(id_biezacego());
  // The same row stays current after editing, so no signal would refresh the preview; it is read
  // again here.
  podglad();
}

void Twzory_dlg::pobierz() {
  // The shared templates are listed under the type with "_pob" added: for "operat_pismo" that is
  // "operat_pismo_pob". The copy is stored under the plain type, so it belongs to the list shown
  // here.
  const auto wybor = lista_wspolnych(typ_sz + "_pob");
  if (!wybor) return;
  const auto id = pobierz_szablon_wspolny(m_srv, wybor->first, wybor->second.toStdString(), typ_sz, m_user);
  if (!id) {
    // Nothing was copied when its content could not be read; a copy that could not be
    // stored is gone again: neither is listed.
    if (id.error().kod != "blob-get") m_k.informacja(QStringLiteral("Błąd przy próbie zapisu szablonu!"));
    return;
  }
  m_k.toast(QStringLiteral("Szablon został zapisany."));
  dopisz(*id, wybor->second);
}

// ---------------------------------------------------------------- the template editor

// Templates are written with their marks shown unless the user turned them off (the option's
// default).
Tedit_wzor_dlg::Tedit_wzor_dlg(kontekst_panelu& k, kit::db::rest_client* srv, int64_t id, int typ, QWidget* parent)
    : Tedytor_dokumentu_dlg(k, opc::wzor_znaki, QStringLiteral("Edytor szablonu"), parent), m_srv(srv), m_id(id) {
  resize(1000, 720);
  auto* menu = m_menu;
  menu->addAction(QStringLiteral("Zapisz"), this, [this] { zapisz(); });
  menu->addAction(QStringLiteral("Drukuj"), this, [this] { edytor->print_dialog(); });
  auto* dok = menu->addMenu(QStringLiteral("&Dokument"));
  dok->addAction(QStringLiteral("Zapisz wzór do pliku"), this, [this] {
    // Saving to a file is separate from storing the template: nothing goes to the server and the
    // editor's modified mark is left as it is.
    const QString f = m_k.plik_zapisu(QStringLiteral("Wzory pism|*.wpt"), QStringLiteral("wpt"));
    QFile out(f);
    if (f.isEmpty()) return;
    if (!out.open(QIODevice::WriteOnly) || out.write(dokument.save()) < 0)
      m_k.informacja(QStringLiteral("Nie mogę zapisać pliku ") + f);
  });
  dok->addAction(QStringLiteral("Wczytaj wzór z pliku"), this, [this] {
    const QString f = m_k.plik_odczytu(QStringLiteral("Wzory pism|*.wpt"), QStringLiteral("wpt"));
    QFile in(f);
    if (f.isEmpty() || !in.open(QIODevice::ReadOnly)) return;
    dokument.load(in.readAll());
    edytor->set_document(&dokument);
  });
  dok->addAction(QStringLiteral("&Wczytaj rtf"), this, [this] {
    const QString f = m_k.plik_odczytu(QStringLiteral("Pliki RTF|*.rtf;*.wpt"), QStringLiteral("rtf"));
    QFile in(f);
    if (f.isEmpty() || !in.open(QIODevice::ReadOnly)) return;
    const QByteArray b = in.readAll();
    // The content decides the format, not the extension: a file starting with the RTF signature is
    // read as RTF and others as the native format, so a .wpt file holding RTF loads here too.
    if (!dokument.load(b, b.startsWith("{\\rtf") ? kit::text::text_format::rtf : kit::text::text_format::native))
      m_k.informacja(QStringLiteral("Nie mogę wczytać pliku ") + f);
    edytor->set_document(&dokument);
  });
  dok->addAction(QStringLiteral("&Układ strony ..."), this, [this] { edytor->page_setup_dialog(); });
  dodaj_znaki_sterujace(dok);

  wstaw = menu->addMenu(QStringLiteral("&Wstaw"));
  // A template of no party (typ 1) has none of the party's menus.
  static const std::set<std::string> osobowe = {
      "Działka(i) osoby", "Działka oznaczona na liście osób jako \"główna\"",
      "Działki oznaczone na liście osób jako \"sąsiednia\"", "Działki sąsiednie (wyznaczane z mapy)",
      "Działki zaznaczone na liście działek", "Otrzymują"};
  // The submenus come from menu_pol_pism() and are recognised by caption. The texts compared here,
  // in `osobowe` and in dla_operatu() must therefore match the captions there to the letter, or a
  // menu silently stops being skipped, extended or hidden.
  for (const auto& pm : menu_pol_pism()) {
    if (typ == 1 && osobowe.contains(pm.podpis)) continue;
    auto* sub = wstaw->addMenu(q(pm.podpis));
    for (const auto& p : pm.pola)
      sub->addAction(q(p.podpis), this, [this, n = q(p.pole), d = q(p.podpis)] { wstaw_pole(n, d); });
    if (pm.podpis == "Działka(i) osoby")
      sub->addAction(QStringLiteral("tabelka własna ..."), this, [this] { wstaw_tabelke(false); });
    if (pm.podpis == "Otrzymują")
      sub->addAction(QStringLiteral("tabelka własna ..."), this, [this] { wstaw_tabelke(true); });
  }
  wstaw->addAction(QStringLiteral("Rysunek mapy (dla pierwszej działki)"), this,
                   [this] { wstaw_pole(q(pole_rysunku_mapy(15, 10, true)), QStringLiteral("Dira")); });
  mnu_akt_data2 = wstaw->addAction(QStringLiteral("Aktualna data"), this,
                                   [this] { wstaw_pole(QStringLiteral("akt_data"), QStringLiteral("aktualna data")); });
  // Hidden for ordinary letters; only dla_operatu() shows it.
  mnu_akt_data2->setVisible(false);
  wstaw->addSeparator();
  wstaw->addAction(QStringLiteral("Znak końca strony"), this, [this] {
    QTextCursor c = edytor->text_edit()->textCursor();
    kit::text::rich_document::insert_page_break(c);
  });

  dodaj_pisownie();

  edytor_tabelki = [this](bool osoby) -> std::optional<std::string> {
    // The kind passed here selects the tokens offered, the remembered definition and the saved
    // tables. Cancelling, or a definition that came out empty, inserts nothing.
    Tadr_pisma_tabelki_dlg d(m_k, m_srv, osoby ? "otrzymuja" : "dzialki", this);
    m_k.wykonaj(d);
    if (!d.ok || d.pole.empty()) return std::nullopt;
    return d.pole;
  };
  zaladuj();
}

void Tedit_wzor_dlg::dla_operatu() {
  // The survey documentation's letters speak of the list of persons of the tab "Poczta" only
  // through its main and neighbouring parcels.
  static const std::set<QString> ukryte = {QStringLiteral("Działka(i) osoby"),
                                           QStringLiteral("Działki sąsiednie (wyznaczane z mapy)"),
                                           QStringLiteral("Działki innych osób z listy"), QStringLiteral("Otrzymują"),
                                           QStringLiteral("Rysunek mapy (dla pierwszej działki)")};
  // Only the menu's top level is walked, where a submenu stands as an action with its caption.
  // Hiding needs the whole caption, while renaming goes by its beginning. Call this once per
  // dialog, as a second call would append the suffix again.
  for (QAction* a : wstaw->actions()) {
    if (ukryte.contains(a->text())) a->setVisible(false);
    if (a->text().startsWith(QStringLiteral("Działka oznaczona")) || a->text().startsWith(QStringLiteral("Działki oznaczone")))
      a->setText(a->text() + QStringLiteral(" (zakładka \"Poczta\")"));
  }
  mnu_akt_data2->setVisible(true);
}

// The title is optional: if the record or its "Nazwa" cannot be read, the earlier title stays. The
// result speaks only of the content, and an empty template counts as read.
bool Tedit_wzor_dlg::zaladuj() {
  dokument.clear();
  if (auto r = srv_rek_pobierz(m_srv, "dokument1", m_id); r && *r)
    if (const auto n = (*r)->root().find("Nazwa"); n && n->str()) setWindowTitle(q(*n->str()));
  const auto t = tresc_szablonu(m_srv, m_id);
  if (t && !t->isEmpty()) dokument.load(*t);
  edytor->set_document(&dokument);
  // Filling the editor is not a change made by the user, so the mark is cleared after the document
  // is set.
  edytor->set_modified(false);
  return t.has_value();
}

bool Tedit_wzor_dlg::zapisz() {
  edytor->set_target(kit::text::edit_target::body);
  // On failure the function leaves before the modified mark is cleared, so the document still
  // counts as changed.
  if (const auto w = zapisz_tresc_szablonu(m_srv, m_id, dokument.save()); !w) {
    m_k.informacja(QStringLiteral("Błąd przy próbie zapisu szablonu!"));
    return false;
  }
  m_k.toast(QStringLiteral("Szablon został zapisany."));
  edytor->set_modified(false);
  return true;
}

void Tedit_wzor_dlg::wstaw_pole(const QString& n, const QString& podpis) {
  edytor->insert_field(n, podpis);
}

void Tedit_wzor_dlg::wstaw_tabelke(bool osoby) {
  const auto pole = edytor_tabelki(osoby);
  if (!pole) return;
  // The whole table definition travels inside the field's name; the prefix tells the kinds apart,
  // "two_" for the recipients and "tw_" for the parcels.
  wstaw_pole(q((osoby ? "two_" : "tw_") + *pole),
             osoby ? QStringLiteral("otrzymują - tabelka własna") : QStringLiteral("tabelka własna"));
}

// ---------------------------------------------------------------- the table editor

namespace {

// The numbers are the grid's column indices, so their order must agree with the six header labels
// set in the constructor.
enum kolumna { k_nazwa, k_tekst, k_szer, k_nazwa_b, k_tekst_b, k_poz };

// Any kind other than "otrzymuja" gets the parcel tokens. They are only suggestions in an editable
// box, so a cell may hold other text as well.
QStringList znaczniki(const std::string& rodzaj) {
  if (rodzaj == "otrzymuja")
    return {QStringLiteral("[lp]"), QStringLiteral("[nazwisko]"), QStringLiteral("[adres]"), QStringLiteral("[dzialka]"),
            QStringLiteral("[obreb]")};
  return {QStringLiteral("[lp]"),    QStringLiteral("[nr_dzialki]"), QStringLiteral("[obreb]"),
          QStringLiteral("[jedn. ew.]"), QStringLiteral("[gmina]"),  QStringLiteral("[powiat]"),
          QStringLiteral("[wojewodztwo]"), QStringLiteral("[KW]")};
}

}  // namespace

Tadr_pisma_tabelki_dlg::Tadr_pisma_tabelki_dlg(kontekst_panelu& k, kit::db::rest_client* srv, std::string r,
                                               QWidget* parent)
    : QDialog(parent), rodzaj(std::move(r)), m_k(k), m_srv(srv) {
  setWindowTitle(QStringLiteral("Edytor tabelki"));
  resize(1100, 560);
  auto* l = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  l->addWidget(bar);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addAction(QStringLiteral("Wczytaj"), this, [this] { wczytaj_nazwana(); })
      ->setToolTip(QStringLiteral("Wczytaj zapisaną tabelkę"));
  bar->addAction(QStringLiteral("Zapisz"), this, [this] { zapisz_nazwana(); })
      ->setToolTip(QStringLiteral("Zapisz tabelkę pod nazwą"));
  bar->addSeparator();
  bar->addAction(QStringLiteral("Dodaj kolumnę"), this, [this] { dodaj_kolumne(); });
  bar->addAction(QStringLiteral("Usuń kolumnę"), this, [this] { usun_kolumne(); });
  bar->addSeparator();
  bar->addAction(QStringLiteral("OK"), this, [this] {
    // `pole` is set before the dialog closes, because the caller reads it after OK. The options
    // file is loaded, changed in one key and saved, which keeps its other entries; the key depends
    // on the kind, so recipients and parcels are remembered apart.
    pole = definicja_tabelki(kolumny());
    // The next table of the kind starts from this one.
    const auto plik = m_k.dir_user / "opcje.ini";
    auto ini = kit::io::ini_file::load(plik);
    ini.write("Opcje", klucz_tabelek(rodzaj), pole);
    ini.save(plik);
    ok = true;
    accept();
  });
  bar->addAction(QStringLiteral("Anuluj"), this, &QDialog::reject);
  tabela = new QTableWidget(0, 6, this);
  tabela->setHorizontalHeaderLabels({QStringLiteral("Nazwa kolumny (wyświetlana w nagłówku)"),
                                     QStringLiteral("Zawartość"), QStringLiteral("Szerokość w %"),
                                     QStringLiteral("Pogrubienie nazwy"), QStringLiteral("Pogrubienie zawartości"),
                                     QStringLiteral("Pozycja")});
  tabela->horizontalHeader()->setSectionResizeMode(k_nazwa, QHeaderView::Stretch);
  tabela->horizontalHeader()->setSectionResizeMode(k_tekst, QHeaderView::Stretch);
  for (const int k : {k_szer, k_nazwa_b, k_tekst_b, k_poz})
    tabela->horizontalHeader()->setSectionResizeMode(k, QHeaderView::ResizeToContents);
  l->addWidget(tabela, 1);
  podglad = new kit::text::rich_editor(this);
  podglad->tool_bar()->hide();
  podglad->set_document(&m_podglad);
  podglad->set_read_only(true);
  podglad->setMinimumHeight(160);
  l->addWidget(podglad);
  // This reports changes of the column names, the only cells that are plain items. The boxes in
  // the other cells connect their own signals to przerysuj() in dopisz_wiersz().
  connect(tabela, &QTableWidget::cellChanged, this, [this] { przerysuj(); });
  nazwa = pytanie_o_nazwe_programu(this);
  wybor = [this](const std::vector<QString>& nazwy) -> std::optional<QString> {
    Tadr_pisma_tabelki_open_dlg d(nazwy, this);
    m_k.wykonaj(d);
    if (!d.ok) return std::nullopt;
    return d.nazwa_;
  };
  const std::string ostatnia =
      kit::io::ini_file::load(m_k.dir_user / "opcje.ini").read("Opcje", klucz_tabelek(rodzaj));
  // With nothing remembered the table starts with a single column. Rows may be added only now,
  // since adding one sets off przerysuj(), which draws into `podglad`.
  if (ostatnia.empty()) dodaj_kolumne();
  else ustaw_kolumny(kolumny_tabelki(ostatnia));
}

// Gives row numbers ordered by position: positions 3, 1, 2 yield 1, 2, 0. The stable sort keeps
// rows of equal position in their grid order.
std::vector<int> Tadr_pisma_tabelki_dlg::wiersze_wg_pozycji() const {
  std::vector<int> w(static_cast<size_t>(tabela->rowCount()));
  std::iota(w.begin(), w.end(), 0);
  std::stable_sort(w.begin(), w.end(), [this](int a, int b) { return pozycja(a) < pozycja(b); });
  return w;
}

// Gives 0 for a row whose spin box is not there yet, which happens while dopisz_wiersz() is still
// building it.
int Tadr_pisma_tabelki_dlg::pozycja(int r) const {
  auto* s = qobject_cast<QSpinBox*>(tabela->cellWidget(r, k_poz));
  return s ? s->value() : 0;
}

std::vector<kolumna_tabelki> Tadr_pisma_tabelki_dlg::kolumny() const {
  // The definition follows the positions, whatever the order the rows were typed in.
  std::vector<kolumna_tabelki> out;
  for (const int r : wiersze_wg_pozycji()) out.push_back(kolumna_wiersza(r));
  return out;
}

// Each cell is tested before use, because the preview may ask for a row only partly built: setting
// the name item fires cellChanged before the boxes are in place. A missing box leaves that member
// of the column at its default.
kolumna_tabelki Tadr_pisma_tabelki_dlg::kolumna_wiersza(int r) const {
  kolumna_tabelki c;
  c.nazwa = tabela->item(r, k_nazwa) ? tabela->item(r, k_nazwa)->text().toStdString() : std::string();
  if (auto* cb = qobject_cast<QComboBox*>(tabela->cellWidget(r, k_tekst))) c.tekst = cb->currentText().toStdString();
  if (auto* s = qobject_cast<QSpinBox*>(tabela->cellWidget(r, k_szer))) c.szer = s->value();
  if (auto* b = qobject_cast<QCheckBox*>(tabela->cellWidget(r, k_nazwa_b))) c.nazwa_bold = b->isChecked();
  if (auto* b = qobject_cast<QCheckBox*>(tabela->cellWidget(r, k_tekst_b))) c.tekst_bold = b->isChecked();
  return c;
}

std::vector<int> Tadr_pisma_tabelki_dlg::pozycje() const {
  std::vector<int> out;
  for (int r = 0; r < tabela->rowCount(); ++r) out.push_back(pozycja(r));
  return out;
}

// `id` is stored with the name item and stays the row's identity when the grid is rebuilt. A `poz`
// of 0 means no position was given, and the row takes id + 1: the row with id 0 gets 1, the one
// with id 4 gets 5.
void Tadr_pisma_tabelki_dlg::dopisz_wiersz(const kolumna_tabelki& c, int id, int poz) {
  const int r = tabela->rowCount();
  tabela->insertRow(r);
  auto* n = new QTableWidgetItem(q(c.nazwa));
  n->setData(Qt::UserRole, id);
  tabela->setItem(r, k_nazwa, n);
  auto* cb = new QComboBox(tabela);
  cb->setEditable(true);
  cb->addItems(znaczniki(rodzaj));
  cb->setCurrentText(q(c.tekst));
  connect(cb, &QComboBox::currentTextChanged, this, [this] { przerysuj(); });
  tabela->setCellWidget(r, k_tekst, cb);
  auto* s = new QSpinBox(tabela);
  // The spin box clamps what it is given, so a stored width of 0 appears, and is later saved, as
  // 1.
  s->setRange(1, 100);
  s->setValue(c.szer);
  connect(s, &QSpinBox::valueChanged, this, [this] { przerysuj(); });
  tabela->setCellWidget(r, k_szer, s);
  for (const auto& [kol, wl] : {std::pair{k_nazwa_b, c.nazwa_bold}, std::pair{k_tekst_b, c.tekst_bold}}) {
    auto* b = new QCheckBox(tabela);
    b->setChecked(wl);
    connect(b, &QCheckBox::toggled, this, [this] { przerysuj(); });
    tabela->setCellWidget(r, kol, b);
  }
  auto* p = new QSpinBox(tabela);
  p->setRange(0, 100);
  // A row of no position follows the rows made before it.
  p->setValue(poz == 0 ? id + 1 : poz);
  connect(p, &QSpinBox::valueChanged, this, [this] { przerysuj(); });
  // The grid follows the positions once one is typed; later, not while its spin box reports.
  connect(p, &QSpinBox::editingFinished, this, [this] {
    // Not for a spin box that loses its focus as the grid is rebuilt: that would rebuild it again.
    if (m_wypelnianie) return;
    // Rebuilding deletes this very spin box, so it waits until control is back in the event loop
    // and the box has finished its signal.
    QTimer::singleShot(0, this, [this] { uporzadkuj(); });
  });
  tabela->setCellWidget(r, k_poz, p);
}

void Tadr_pisma_tabelki_dlg::ustaw_kolumny(const std::vector<kolumna_tabelki>& k) {
  // While the flag is set przerysuj() returns at once, so the preview is drawn a single time,
  // after the last row.
  m_wypelnianie = true;
  tabela->setRowCount(0);
  // The ids go on counting after a load. If three rows had ids 0 to 2, two loaded columns get 3
  // and 4 and so the positions 4 and 5; only the order matters, not the first number.
  for (const auto& c : k) dopisz_wiersz(c, m_nastepny_id++, 0);
  m_wypelnianie = false;
  przerysuj();
}

// Puts the rows in the order of their positions by copying them out and building the grid anew.
// With positions 1, 2, 3, typing 1 in the third row gives 1, 2, 1, and the stable sort yields
// first, third, second: a row given a position already taken follows the one above it.
void Tadr_pisma_tabelki_dlg::uporzadkuj() {
  struct wiersz {
    kolumna_tabelki c;
    int id, poz;
  };
  std::vector<wiersz> w;
  bool zera = false;
  for (int r = 0; r < tabela->rowCount(); ++r) {
    const int id = tabela->item(r, k_nazwa)->data(Qt::UserRole).toInt();
    // A position cleared to 0 is the row's own again before the rows are ordered.
    zera = zera || pozycja(r) == 0;
    // A row with id 3 whose position was cleared is sorted as 4. The cleared box still shows 0,
    // which is why `zera` forces a rebuild even when the order is already right.
    w.push_back({kolumna_wiersza(r), id, pozycja(r) == 0 ? id + 1 : pozycja(r)});
  }
  // Rows already in order are left as they are, with the spin box being typed in.
  if (!zera && std::is_sorted(w.begin(), w.end(), [](const wiersz& a, const wiersz& b) { return a.poz < b.poz; }))
    return;
  std::stable_sort(w.begin(), w.end(), [](const wiersz& a, const wiersz& b) { return a.poz < b.poz; });
  // The current row is remembered by id, since its number may change in the sorting; -1 stands for
  // no current row.
  const int biezacy = tabela->currentRow() >= 0 ? tabela->item(tabela->currentRow(), k_nazwa)->data(Qt::UserRole).toInt() : -1;
  m_wypelnianie = true;
  tabela->setRowCount(0);
  for (const auto& x : w) {
    dopisz_wiersz(x.c, x.id, x.poz);
    // The cursor returns to the same row's position cell, so typing can go on there after the
    // move.
    if (x.id == biezacy) tabela->setCurrentCell(tabela->rowCount() - 1, k_poz);
  }
  m_wypelnianie = false;
  przerysuj();
}

void Tadr_pisma_tabelki_dlg::dodaj_kolumne() {
  const bool pierwsza = tabela->rowCount() == 0;
  // Only the first column of an empty grid gets the running number; later ones start blank at the
  // same width.
  dopisz_wiersz({.nazwa = pierwsza ? "Lp." : "", .tekst = pierwsza ? "[lp]" : "", .szer = 10}, m_nastepny_id++, 0);
  // The new row is appended at the bottom but its position comes from its id. After ids 0 and 1
  // placed at 1 and 9, a new row with id 2 gets 3 and has to move between them.
  uporzadkuj();
}

void Tadr_pisma_tabelki_dlg::usun_kolumne() {
  const int r = tabela->currentRow();
  if (r < 0) return;
  // The remaining rows keep their ids and positions; a gap in the numbers does no harm, because
  // only their order is used.
  tabela->removeRow(r);
  przerysuj();
}

void Tadr_pisma_tabelki_dlg::przerysuj() {
  if (m_wypelnianie) return;
  // The header and one row of the contents as they stand, tokens unreplaced.
  using pisma_detal::html_txt;
  const auto k = kolumny();
  std::string h = std::string(pisma_detal::html_glowa) + "<table border=1 cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">";
  // The first pass writes the column names and the second the contents, each with its own bold
  // setting. The starting column thus shows "Lp." above "[lp]" in a cell 10% wide.
  for (const bool naglowek : {true, false}) {
    h += "<tr align=\"center\">";
    for (const auto& c : k) {
      const bool b = naglowek ? c.nazwa_bold : c.tekst_bold;
      h += "<td width=\"" + std::to_string(c.szer) + "%\" align=\"center\">" + (b ? "<b>" : "") +
           html_txt(naglowek ? c.nazwa : c.tekst) + (b ? "</b>" : "") + "</td>";
    }
    h += "</tr>";
  }
  // The document is emptied first, since insertHtml adds at the cursor and would otherwise put the
  // new table beside the old one.
  m_podglad.clear();
  QTextCursor c(&m_podglad.body());
  c.insertHtml(q(h + "</table></body></html>"));
  podglad->set_document(&m_podglad);
  podglad->set_read_only(true);
}

void Tadr_pisma_tabelki_dlg::zapisz_nazwana() {
  const std::string d = definicja_tabelki(kolumny());
  // Without a server or any definition the user is not even asked for a name.
  if (d.empty() || !m_srv) return;
  const auto n = nazwa(QStringLiteral("Podaj nazwę"), QStringLiteral("Nazwa"), {});
  if (!n || n->isEmpty()) return;
  auto w = zapisz_tabelke(*m_srv, rodzaj, n->toStdString(), d, false);
  // The first attempt does not overwrite. A result that succeeded but holds false means that the
  // name is taken; only after a yes is the table sent again with overwriting on. Declining leaves
  // the saved one as it is.
  if (w && !*w) {
    if (!m_k.pytanie(QStringLiteral("Tabelka o nazwie \"") + *n + QStringLiteral("\" istnieje. Nadpisać?"))) return;
    w = zapisz_tabelke(*m_srv, rodzaj, n->toStdString(), d, true);
  }
  // Reached from both attempts, so an error of either the first or the overwriting one is reported
  // here.
  if (!w) m_k.informacja(q(komunikat(w.error())));
}

void Tadr_pisma_tabelki_dlg::wczytaj_nazwana() {
  if (!m_srv) return;
  const auto zapisane = tabelki_zapisane(*m_srv, rodzaj);
  if (!zapisane) m_k.toast(q(komunikat(zapisane.error())));
  std::vector<QString> nazwy;
  if (zapisane)
    for (const auto& t : *zapisane) nazwy.push_back(q(t.nazwa));
  const auto n = wybor(nazwy);
  // OK on an empty list chooses nothing: the columns stay as they are.
  if (!n || n->isEmpty() || !zapisane) return;
  for (const auto& t : *zapisane)
    if (q(t.nazwa) == *n) {
      // The first saved table of the chosen name replaces all the rows in the grid. It is not
      // remembered in the options file until OK is pressed.
      ustaw_kolumny(kolumny_tabelki(t.definicja));
      tabela->setCurrentCell(0, 0);
      return;
    }
}

Tadr_pisma_tabelki_open_dlg::Tadr_pisma_tabelki_open_dlg(const std::vector<QString>& nazwy, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Wczytaj"));
  resize(360, 320);
  auto* l = new QVBoxLayout(this);
  lista = new QTreeWidget(this);
  lista->setHeaderHidden(true);
  lista->setRootIsDecorated(false);
  for (const auto& n : nazwy) new QTreeWidgetItem(lista, {n});
  // Having the first name current lets OK work at once without a click in the list.
  if (lista->topLevelItemCount() > 0) lista->setCurrentItem(lista->topLevelItem(0));
  l->addWidget(lista, 1);
  auto* bar = new QHBoxLayout;
  auto* okb = new QToolButton(this);
  okb->setText(QStringLiteral("OK"));
  auto* an = new QToolButton(this);
  an->setText(QStringLiteral("Anuluj"));
  bar->addStretch();
  bar->addWidget(okb);
  bar->addWidget(an);
  l->addLayout(bar);
  auto wybierz = [this] {
    ok = true;
    // With an empty list the name stays empty although `ok` is set, so the caller has to test
    // both.
    if (auto* it = lista->currentItem()) nazwa_ = it->text(0);
    accept();
  };
  connect(okb, &QToolButton::clicked, this, wybierz);
  connect(lista, &QTreeWidget::itemDoubleClicked, this, wybierz);
  connect(an, &QToolButton::clicked, this, &QDialog::reject);
}

}  // namespace dira
