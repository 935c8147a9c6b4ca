/*
 * Keeps one letter per party in the address list's table and lets the user edit, generate, print,
 * save and file those letters. init hooks the panel to the list: when the table or its focused row
 * changes, zapisz_edycje first stores the edited text and pokaz_pismo then loads the row's letter.
 * m_id ties the editor to its row by id, and m_zajety silences the table observer while the panel
 * itself moves or changes the list. make_pisma fills the rows from a template of the server, and
 * the printing and saving commands store the open edit first, so they work on the text the user
 * sees.
 */
#include "correspondence/ui/adr_pisma_frame.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <set>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/rozmowa.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "correspondence/ui/szablony_pism_dlg.h"
#include "kit/db/rest.h"
#include "kit/text/spell_checker.h"
#include "kit/text/ui/rich_editor.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/tool_bar.h"
#include "model/opcje.h"
#include "model/operat_linki.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

namespace fs = std::filesystem;

/// The letter templates' kind on the server.
constexpr std::string_view rodzaj_szablonu = "adr_pismo";

// Shows the wait cursor for as long as the object lives, so an early return restores it too. Qt
// stacks override cursors, which lets these objects nest. Copying is forbidden because each copy
// would restore once more than was set.
class kursor_zajety {
 public:
  kursor_zajety() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~kursor_zajety() { QApplication::restoreOverrideCursor(); }
  kursor_zajety(const kursor_zajety&) = delete;
  kursor_zajety& operator=(const kursor_zajety&) = delete;
};

/// A letter's text with the folder and file the user chose; the program's working files
/// otherwise.
fs::path plik_roboczy(const kontekst_panelu& k, std::string_view nazwa) { return k.dir_user / nazwa; }

}  // namespace

// ---------------------------------------------------------------- the template dialog

Tadr_pisma_make_dlg::Tadr_pisma_make_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tworzenie pism - wskaż szablon"));
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox(QStringLiteral("Szablony"), this);
  auto* gl = new QVBoxLayout(g);
  grid = new QTreeWidget(g);
  grid->setHeaderLabels({QStringLiteral("Nazwa")});
  grid->setRootIsDecorated(false);
  gl->addWidget(grid);
  l->addWidget(g, 1);
  auto* bb = new QDialogButtonBox(this);
  bb->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  bb->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  l->addWidget(bb);
  // With an empty grid `ok` becomes true but `id` stays -1, so a caller has to test both, as
  // wybierz_szablon does.
  connect(bb, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    if (auto* it = grid->currentItem()) {
      id = it->data(0, Qt::UserRole).toLongLong();
      nazwa = it->text(0);
    }
    accept();
  });
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A double click raises the button box's own signal, so it runs the same handler as OK and fills
  // `id` and `nazwa` before the dialog closes.
  connect(grid, &QTreeWidget::itemDoubleClicked, bb, &QDialogButtonBox::accepted);
  resize(420, 360);

  // A failed read leaves its code in `blad`. The loop below starts only when the table is active,
  // so the dialog then still opens, with whatever rows there are.
  const auto w = dok_srv_lista(session().db_srv, tsz, rodzaj_szablonu, "3", "", "nazwa", "", "id#i,nazwa");
  if (!w) blad = QString::fromStdString(w.error().kod);
  const std::string ostatni = opcje_sesji().czytaj(opc::adr_pismo);
  for (bool r = tsz.active() && tsz.first(); r && !tsz.eof(); r = tsz.next()) {
    auto* it = new QTreeWidgetItem(grid, {QString::fromStdString(tsz.as_text("nazwa"))});
    it->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(tsz.as_int("id")));
    // The first row becomes current for want of another, and the remembered name takes over when
    // it turns up. With rows A, B, C and "B" remembered, A is chosen first, then B, and C changes
    // nothing. If no name matches, the first row stays.
    if (tsz.as_text("nazwa") == ostatni || !grid->currentItem()) grid->setCurrentItem(it);
  }
}

// QDialog ends both accept() and reject() here, which makes this the one place that sees every
// ordinary closing with a result.
void Tadr_pisma_make_dlg::done(int r) {
  // The row the grid stands on is remembered however the dialog closes.
  if (auto* it = grid->currentItem()) opcje_sesji().ustaw(opc::adr_pismo, it->text(0).toStdString());
  QDialog::done(r);
}

// ---------------------------------------------------------------- the panel

Tadr_pisma_frame::Tadr_pisma_frame(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* adresy, uslugi_pism u,
                                   QWidget* parent)
    : QWidget(parent), m_k(std::move(k)), m_u(std::move(u)), m_adresy(adresy) {
  setObjectName(QStringLiteral("fadr_pis"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  l->addWidget(bar);
  WPRichText1 = new kit::text::rich_editor(this);
  l->addWidget(WPRichText1, 1);
  if (m_u.pisownia) {
    // Underlining stays as the program's settings switched it.
    WPRichText1->set_spell_checker(m_u.pisownia);
    WPRichText1->set_spell_checking(m_u.pisownia->enabled());
  }

  bar->addAction(QStringLiteral("Nowe"), this, [this] { mnu_newClick(); })
      ->setToolTip(QStringLiteral("Nowe dane (wyczyść wszystkie wygenerowane pisma)"));
  auto* gen = new QMenu(this);
  gen->addAction(QStringLiteral("Dla wszystkich osób"), this, [this] { make_pisma(adresaci_pism::wszystkie); });
  gen->addAction(QStringLiteral("Dla osób z działek oznaczonych jako \"główna\""), this,
                 [this] { make_pisma(adresaci_pism::glowne); });
  gen->addAction(QStringLiteral("Dla osób z działek oznaczonych jako \"sąsiednia\""), this,
                 [this] { make_pisma(adresaci_pism::sasiednie); });
  gen->addAction(QStringLiteral("Tylko dla zaznaczonych osób"), this, [this] { make_pisma(adresaci_pism::zaznaczone); });
  kit::ui::add_menu_button(bar, QStringLiteral("Wygeneruj pisma"), gen);
  bar->addAction(QStringLiteral("Edytuj szablon"), this, [this] {
    Twzory_dlg d(*m_k, session().db_srv, std::string(rodzaj_szablonu), session().main_user_id, this);
    m_k->wykonaj(d);
  })->setToolTip(QStringLiteral("Szablony pism"));
  auto* zap = new QMenu(this);
  zap->addAction(QStringLiteral("Zapisz do PDF (bieżące pismo)"), this, [this] { zapisz_biezace(false, false); });
  zap->addAction(QStringLiteral("Zapisz do PDF (pisma do zaznaczonych osób)"), this,
                 [this] { zapisz_all(false, false, true, false); });
  zap->addAction(QStringLiteral("Zapisz do PDF (wszystkie pisma)"), this, [this] { zapisz_all(false, false, false, false); });
  zap->addAction(QStringLiteral("Zapisz do RTF (bieżące pismo)"), this, [this] { zapisz_biezace(true, false); });
  zap->addAction(QStringLiteral("Zapisz do RTF (pisma do zaznaczonych osób)"), this,
                 [this] { zapisz_all(false, true, true, false); });
  zap->addAction(QStringLiteral("Zapisz do RTF (wszystkie pisma)"), this, [this] { zapisz_all(false, true, false, false); });
  zap->addSeparator();
  zap->addAction(QStringLiteral("Zapisz do operatu (bieżące pismo)"), this, [this] { zapisz_biezace(false, true); });
  zap->addAction(QStringLiteral("Zapisz do operatu (pisma do zaznaczonych osób)"), this,
                 [this] { zapisz_all(false, false, true, true); });
  zap->addAction(QStringLiteral("Zapisz do operatu (wszystkie pisma)"), this,
                 [this] { zapisz_all(false, false, false, true); });
  kit::ui::add_menu_button(bar, QStringLiteral("Zapisz"), zap);
  auto* druk = new QMenu(this);
  druk->addAction(QStringLiteral("Bieżące pismo"), this, [this] {
    zapisz_edycje();
    WPRichText1->print_dialog();
  });
  druk->addAction(QStringLiteral("Pisma do zaznaczonych osób"), this, [this] { zapisz_all(true, false, true, false); });
  druk->addAction(QStringLiteral("Wszystkie pisma"), this, [this] { zapisz_all(true, false, false, false); });
  kit::ui::add_menu_button(bar, QStringLiteral("Drukuj"), druk);
  lbl_adr = new QLabel(this);
  lbl_adr->setContentsMargins(8, 0, 8, 0);
  bar->addWidget(lbl_adr);

  // An edited letter goes into its row when the editor loses the focus.
  WPRichText1->text_edit()->installEventFilter(this);
  // The editor works directly on the member `pismo`, so saving a row or exporting reads that
  // object and needs no copy out of the editor.
  WPRichText1->set_document(&pismo);
  // Both steps are replaceable functions, so make_pisma can run without a dialog or a server. An
  // empty result means that the user gave up or left no usable row.
  wybierz_szablon = [this]() -> std::optional<std::pair<int64_t, QString>> {
    Tadr_pisma_make_dlg dlg(this);
    m_k->wykonaj(dlg);
    if (!dlg.ok || dlg.id <= 0) return std::nullopt;
    return std::pair{dlg.id, dlg.nazwa};
  };
  pobierz_szablon = [this](int64_t id) -> std::optional<QByteArray> {
    auto* srv = session().db_srv;
    if (!srv) {
      m_k->informacja(QStringLiteral("Nie mogę pobrać szablonu dokumentu!"));
      return std::nullopt;
    }
    const auto r = srv->get("blob", {}, "Dokument", id);
    // A missing document can come as status 404 or as an error text in the body under another
    // status, so both are tested, and before the general status test, which would give the vaguer
    // message. Only the first 50 characters are searched, so the same words deeper in a real
    // document do not count.
    if (r.status == 404 || r.body.substr(0, 50).find("\"errorCode\":404,") != std::string::npos) {
      m_k->informacja(QStringLiteral("Brak treści dokumentu w wybranym szablonie!"));
      return std::nullopt;
    }
    if (r.status != 200) {
      m_k->informacja(QStringLiteral("Nie mogę pobrać szablonu dokumentu!"));
      return std::nullopt;
    }
    return QByteArray::fromStdString(r.body);
  };
}

// The observer holds `this`, so it must leave the table before the panel goes. If the address list
// was destroyed first, tadr() gives null and there is nothing left to remove.
Tadr_pisma_frame::~Tadr_pisma_frame() {
  if (auto* t = tadr(); t && m_obserwator >= 0) t->remove_observer(m_obserwator);
}

// m_adresy is a QPointer that turns null when the list's frame is destroyed, so every caller has
// to check the result.
kit::mem::table* Tadr_pisma_frame::tadr() const { return m_adresy ? &m_adresy->tadr : nullptr; }


// Recalls the last template name, subscribes to the list and shows the current letter. The
// observer and the focus signal are connected only while m_obserwator is negative, so calling this
// again does not make the handlers run twice.
void Tadr_pisma_frame::init() {
  nazwa_sz = QString::fromStdString(opcje_sesji().czytaj(opc::adr_last_sz));
  if (auto* t = tadr(); t && m_obserwator < 0) {
    // The edit is stored before the new letter is shown, because pokaz_pismo overwrites `pismo`
    // and m_id. Changes made by the panel itself are skipped through m_zajety; otherwise storing a
    // letter would call back into this handler.
    m_obserwator = t->add_observer([this](kit::mem::table&, kit::mem::change) {
      if (m_zajety) return;
      zapisz_edycje();
      pokaz_pismo();
    });
    // The party focused in the grid becomes the list's current row, so its letter is shown.
    connect(m_adresy->cx_view_adr, &kit::ui::grid_view::focused_row_changed, this, [this](int) {
      kit::mem::table* t = tadr();
      const int64_t id = m_adresy->cx_view_adr->focused_key();
      if (!t || !t->active() || id <= 0 || id == m_id) return;
      // Order matters here: zapisz_edycje ends by clearing m_zajety, so the flag is raised only
      // after it. The move to the row is then silent, and the letter is loaded once, by the direct
      // call below.
      zapisz_edycje();
      m_zajety = true;
      t->locate("id", {id});
      m_zajety = false;
      pokaz_pismo();
    });
  }
  pokaz_pismo();
}

// Loads the current row's letter into `pismo` and the editor. Whatever was in `pismo` is
// discarded, so a caller that wants to keep an edit calls zapisz_edycje first. Without a project,
// an active table or any row, m_id becomes 0, the editor gets no document and the label is
// emptied.
void Tadr_pisma_frame::pokaz_pismo() {
  kit::mem::table* t = tadr();
  const bool jest = t && t->active() && t->record_count() > 0 && m_k->db;
  m_id = jest ? t->as_int("id") : 0;
  pismo.clear();
  if (jest) pismo.load(QByteArray::fromStdString(t->as_text("pismo")));
  WPRichText1->set_document(jest ? &pismo : nullptr);
  lbl_adr->setText(jest ? QStringLiteral("Pismo dla osoby: ") + QString::fromStdString(t->as_text("nazwa")) : QString());
}

// Writes `pismo` to the row with id m_id, which need not be the list's current row any more. It
// does nothing when no letter is shown or the editor reports no change, so it is cheap to call
// before each command.
void Tadr_pisma_frame::zapisz_edycje() {
  kit::mem::table* t = tadr();
  if (!t || !t->active() || m_id <= 0 || !WPRichText1->modified()) return;
  m_zajety = true;
  // locate moves the table's current row, so the bookmark brings the list back to where the user
  // was.
  const auto bm = t->get_bookmark();
  if (t->locate("id", {m_id})) {
    t->edit();
    // An emptied letter is stored as an empty string, not as the saved form of a document without
    // text, so the field itself is blank again.
    t->set("pismo", pismo.empty() ? std::string() : pismo.save().toStdString());
    // The list's before_post stores the row in the project.
    t->post();
  }
  t->go_to(bm);
  WPRichText1->set_modified(false);
  m_zajety = false;
}

// Only watches the event: it goes on to the base class, so the editor still handles its loss of
// focus.
bool Tadr_pisma_frame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WPRichText1->text_edit() && event->type() == QEvent::FocusOut) zapisz_edycje();
  return QWidget::eventFilter(watched, event);
}

void Tadr_pisma_frame::mnu_newClick() {
  kit::mem::table* t = tadr();
  if (!t || !t->active() || !m_k->pytanie(QStringLiteral("Na pewno usunąć treści wszystkich pism?"))) return;
  // Created after the question, so the user answers it with the normal cursor. The letter is
  // reloaded at the end because the one in the editor has just been removed from its row.
  kursor_zajety kz;
  m_zajety = true;
  usun_wszystkie_pisma(*t);
  m_zajety = false;
  pokaz_pismo();
}

// Generates letters for the chosen group of parties: the open edit is stored, a template is chosen
// and fetched, old letters are removed if the user agrees, and generuj_pisma fills the rows.
// Cancelling the template choice skips the generating, while a failed fetch returns before any row
// is touched.
void Tadr_pisma_frame::make_pisma(adresaci_pism typ) {
  if (!m_k->db) {
    m_k->informacja(QString::fromUtf8(msg_brak_projektu));
    return;
  }
  kit::mem::table* t = tadr();
  if (!t || !t->active() || t->record_count() == 0) return;
  zapisz_edycje();
  const auto wybor = wybierz_szablon();
  if (wybor) {
    nazwa_sz = wybor->second;
    const auto szablon = pobierz_szablon(wybor->first);
    if (!szablon) return;
    // The marked ids are copied into a set once, before the rows start to change, and the
    // predicate below then answers from this copy for the question, the removal and the generating
    // alike.
    const std::set<int64_t> zaz = [&] {
      const auto v = m_adresy->sort_order(1, false);
      return std::set<int64_t>(v.begin(), v.end());
    }();
    const zaznaczenie_adr zaznaczona = [&zaz](int64_t id) { return zaz.contains(id); };
    m_zajety = true;
    // The question is asked only when sa_pisma finds letters for this group. Answering no does not
    // stop the work; it only skips the removal.
    if (sa_pisma(*t, typ, zaznaczona) &&
        m_k->pytanie(QStringLiteral("W bazie są już wygenerowane pisma. Czy chcesz je usunąć przed generowaniem nowych?"))) {
      kursor_zajety kz;
      usun_pisma(*m_k->db, *t, typ, zaznaczona);
    }
    kursor_zajety kz;
    WPRichText1->hide();
    kontekst k = session();
    k.Database = m_k->db;
    zrodla_pisma z;
    z.tuser_info = m_u.tuser_info;
    z.rysunek_mapy = m_u.rysunek_mapy;
    // The selections the fields name: the marked rows of the list, the parcel list's parcels.
    {
      const int f_iddg = t->find_field("iddg"), f_typ = t->find_field("typ_adr"), f_nr = t->find_field("nr_dz"),
                f_id = t->find_field("id");
      auto txt = [t](int r, int f) { return f < 0 ? std::string() : kit::to_text(t->cell(r, f)); };
      // Maps each id to its row number so that the marked rows can be read by cell, without moving
      // the table's current row. emplace keeps the first row if an id repeats.
      std::map<int64_t, int> wiersze;
      for (int r = 0; f_id >= 0 && r < t->record_count(); ++r) {
        const kit::value v = t->cell(r, f_id);
        if (const auto* i = std::get_if<int64_t>(&v)) wiersze.emplace(*i, r);
      }
      // Follows sort_order, so the marked rows reach the fields in the order the list shows them.
      // A column that is missing from the table has a negative index and gives an empty text.
      for (const int64_t id : m_adresy->sort_order(1, false))
        if (const auto it = wiersze.find(id); it != wiersze.end())
          z.zaznaczone_adr.push_back({txt(it->second, f_iddg), txt(it->second, f_typ), txt(it->second, f_nr)});
      if (m_u.zaznaczone_dzialki) z.zaznaczone_dz = m_u.zaznaczone_dzialki();
    }
    const auto w = generuj_pisma(k, *t, *szablon, typ, zaznaczona, m_adresy->get_uklad_os() == 1, z,
                                 [this](int64_t n, int64_t) {
                                   // The label changes once per hundred: a count that runs to 250
                                   // refreshes it at 100 and 200. Pending events are processed so
                                   // that it is repainted, but user input is held back, so no
                                   // click can start another command halfway.
                                   if (n % 100 == 0) {
                                     lbl_adr->setText(QStringLiteral("Generuję pisma: ") + QString::number(n));
                                     QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                   }
                                   return true;
                                 });
    WPRichText1->show();
    m_zajety = false;
    if (!w.pominiete_obrazy.empty()) m_k->informacja(QString::fromStdString(msg_pominiete_obrazy(w.pominiete_obrazy)));
  }
  // Reached after a cancelled choice as well, when it writes back the name already held.
  opcje_sesji().ustaw(opc::adr_last_sz, nazwa_sz.toStdString());
  pokaz_pismo();
}

bool Tadr_pisma_frame::dooperatu(const fs::path& pdf) {
  return plik_do_operatu(session(), pdf.string(), plik_nazwa_popraw(nazwa_sz.toStdString())) > 0;
}

// Writes the letter in `pismo` to a file the user picks or, with `operat`, to a working PDF that
// is then filed. The RTF branch returns before the filing step, so `operat` goes with `rtf` false.
void Tadr_pisma_frame::zapisz_biezace(bool rtf, bool operat) {
  zapisz_edycje();
  if (!m_id) return;
  fs::path plik;
  if (operat) {
    // The previous working file is deleted first. The error code overload is used so that a file
    // that does not exist yet raises no exception.
    plik = plik_roboczy(*m_k, "rap.pdf");
    std::error_code ec;
    fs::remove(plik, ec);
  } else {
    const QString f = rtf ? m_k->plik_zapisu(QStringLiteral("Pismo (rtf)|*.rtf"), QStringLiteral("rtf"))
                          : m_k->plik_zapisu(QStringLiteral("Pliki PDF|*.pdf"), QStringLiteral("pdf"));
    if (f.isEmpty()) return;
    plik = plik_z_rozszerzeniem(f.toStdString(), rtf ? ".rtf" : ".pdf");
  }
  if (!plik_dostepny(plik)) return;
  if (rtf) {
    QFile out(QString::fromStdString(plik.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(pismo.save(kit::text::text_format::rtf)) < 0)
      m_k->informacja(QStringLiteral("Nie mogę zapisać pliku ") + QString::fromStdString(plik.string()));
    return;
  }
  if (!pismo.export_pdf(plik, QStringLiteral("DIRA.k5"))) {
    m_k->informacja(QStringLiteral("Nie mogę zapisać pliku ") + QString::fromStdString(plik.string()));
    return;
  }
  if (const auto p = pominiete_obrazy(pismo); !p.empty()) m_k->informacja(QString::fromStdString(msg_pominiete_obrazy(p)));
  if (operat) dooperatu(plik);
}

void Tadr_pisma_frame::zapisz_all(bool druk, bool rtf, bool zaz, bool operat) {
  kit::mem::table* t = tadr();
  if (!t || !t->active() || t->record_count() == 0) return;
  zapisz_edycje();
  // The order the list shows, its filter and sorting included.
  const auto ids = m_adresy->sort_order(zaz ? 1 : 0, false);
  // Nobody to write to: said, and no file of an empty page is made.
  if (ids.empty()) {
    m_k->informacja(zaz ? QStringLiteral("Nie zaznaczono żadnej osoby na liście adresowej - zaznacz osoby, do "
                                         "których mają być pisma.")
                        : QStringLiteral("Lista adresowa nie zawiera osób, do których mają być pisma."));
    return;
  }
  fs::path plik;
  if (!druk && !operat) {
    const QString f = rtf ? m_k->plik_zapisu(QStringLiteral("Plik RTF|*.rtf"), QStringLiteral("rtf"))
                          : m_k->plik_zapisu(QStringLiteral("Plik PDF|*.pdf"), QStringLiteral("pdf"));
    if (f.isEmpty()) return;
    plik = plik_z_rozszerzeniem(f.toStdString(), rtf ? ".rtf" : ".pdf");
  }
  kursor_zajety kz;
  // All the letters are joined into one document in the order of `ids`, so printing, RTF and PDF
  // share the same content.
  kit::text::rich_document razem;
  polacz_pisma(*t, ids, razem);
  if (druk) {
    // A temporary editor that is never shown lends its print dialog to the joined document. It is
    // declared after `razem`, so it is destroyed before the document it points to.
    kit::text::rich_editor podglad;
    podglad.set_document(&razem);
    podglad.print_dialog();
    return;
  }
  if (operat) {
    plik = plik_roboczy(*m_k, "rap.pdf");
    std::error_code ec;
    fs::remove(plik, ec);
  }
  if (!plik_dostepny(plik)) return;
  bool ok = true;
  if (rtf) {
    QFile out(QString::fromStdString(plik.string()));
    ok = out.open(QIODevice::WriteOnly) && out.write(razem.save(kit::text::text_format::rtf)) >= 0;
  } else {
    ok = razem.export_pdf(plik, QStringLiteral("DIRA.k5"));
  }
  if (!ok) {
    m_k->informacja(QStringLiteral("Nie mogę zapisać pliku ") + QString::fromStdString(plik.string()));
    return;
  }
  if (const auto p = pominiete_obrazy(razem); !p.empty()) m_k->informacja(QString::fromStdString(msg_pominiete_obrazy(p)));
  if (operat) dooperatu(plik);
}

}  // namespace dira
