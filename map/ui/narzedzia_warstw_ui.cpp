/*
 * Builds the small dialogs and the commands that derive map layers from the project's data, and
 * adds these commands to the tools menu. A menu command first passes a wrapper that demands an
 * open project, a map frame and its database; the work is then done by functions given the frame
 * or its write context, and their result structure decides what follows. A refused or failed run
 * returns before the map is refreshed, while a successful one that changes layers refreshes them
 * with the viewer locked and repaints after the unlock. Dialogs report acceptance through a public
 * flag that starts as false, and message or question callbacks, where set, stand in for modal
 * boxes.
 */
#include "map/ui/narzedzia_warstw_ui.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <future>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/tgis_war_dlg.h"
#include "kit/gis/layer.h"
#include "kit/io/ini.h"
#include "map/opcje_wpisy.h"
#include "map/powiazania_punktow.h"
#include "map/transformacja_warstw.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/warstwy_pochodne.h"
#include "model/opcje.h"
#include "model/srv_rekordy.h"
#include "model/zaznaczenia.h"

namespace dira {

namespace gis = kit::gis;

namespace {

const char* const tytul = "DIRA.k5";
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string u8(const QString& s) { return s.toStdString(); }

// A set callback receives the text in place of the modal box, so a command can run without anyone
// closing a window. Callers write "return pokaz_komunikat(...)" to show a message and leave in one
// step.
void pokaz_komunikat(QWidget* w, const std::function<void(const QString&)>& f, const QString& t) {
  if (f) f(t);
  else QMessageBox::information(w, tytul, t);
}

// OK is wired to the button's own click, not to the box's accepted signal, so it runs only the
// handler given: the dialog stays open until that handler calls accept(). "Anuluj" goes straight
// to reject() and leaves the dialog's flag untouched. Qt's parent chain owns the box and its
// buttons.
QDialogButtonBox* ok_anuluj(QDialog* d, const std::function<void()>& ok) {
  auto* b = new QDialogButtonBox(d);
  auto* bok = b->addButton("OK", QDialogButtonBox::AcceptRole);
  bok->setObjectName("BitBtn1");
  QObject::connect(bok, &QPushButton::clicked, d, ok);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

/// The legend's vector layers, top first, a layer with sub-layers as one entry per sub-layer
/// ("layer|sub").
QStringList warstwy_do_wyboru(Tgis_frame& f) {
  QStringList out;
  for (const auto& n : f.nazwy_warstw({.wektorowe = true, .w_legendzie = true})) {
    auto* l = f.warstwa(n);
    // A name that resolves to no layer counts as one without sub-layers and is listed plainly. A
    // layer "A" with sub-layers "x" and "y" gives "A|x" and "A|y", but no "A" alone.
    const auto sub = l ? l->sub_layers() : std::vector<gis::layer*>{};
    if (sub.empty()) out << n;
    for (auto* s : sub) out << n + "|" + s->name;
  }
  return out;
}

/// The layer rebuilt from the project and styled, with the viewer locked.
void pokaz(Tgis_frame& f, const QString& nazwa) {
  // The style is read after the refresh and the repaint is asked for after the unlock, so the
  // viewer is told to draw only when the layer is both current and styled.
  f.zablokuj();
  f.refresh_layer(u8(nazwa), 0);
  f.wczytaj_styl("Dira", nazwa);
  f.odblokuj();
  f.przerysuj();
}

}  // namespace

// ---------------------------------------------------------------- Tklu_war_dlg

Tklu_war_dlg::Tklu_war_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Warstwa klasoużytków"));
  setObjectName("Tklu_war_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gb = new QGroupBox("Opcje:", this);
  cx_etykiety = new QCheckBox(QString::fromUtf8("wstaw etykiety klasoużytków"), gb);
  cx_etykiety->setObjectName("cx_etykiety");
  // Labels are on unless the user clears the box; the menu command reads this state after exec()
  // returns, while the dialog object still exists.
  cx_etykiety->setChecked(true);
  (new QVBoxLayout(gb))->addWidget(cx_etykiety);
  l->addWidget(gb);
  l->addWidget(ok_anuluj(this, [this] { BitBtn1Click(); }));
  resize(320, 0);
}

// The flag is set before accept() because the caller tests it, not the result of exec(), once the
// dialog closes.
void Tklu_war_dlg::BitBtn1Click() {
  ok = true;
  accept();
}

// ---------------------------------------------------------------- Tlog_view_dlg

Tlog_view_dlg::Tlog_view_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Log operacji");
  setObjectName("Tlog_view_dlg");
  auto* l = new QVBoxLayout(this);
  mem = new QPlainTextEdit(this);
  mem->setObjectName("mem");
  mem->setReadOnly(true);
  mem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without wrapping, each log line keeps one row and long ones are reached by scrolling sideways.
  mem->setLineWrapMode(QPlainTextEdit::NoWrap);
  l->addWidget(mem);
  auto* b = new QDialogButtonBox(this);
  // The hidden "OK" stays out of the button box, which would show it again.
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setVisible(false);
  BitBtn2 = b->addButton("Zamknij", QDialogButtonBox::RejectRole);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  // Escape rejects the dialog, as "Zamknij" does.
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  l->addWidget(b);
  resize(720, 480);
}

// ---------------------------------------------------------------- Tszablony_na_mape_dlg

Tszablony_na_mape_dlg::Tszablony_na_mape_dlg(kit::db::rest_client* srv,
                                             std::function<void(const std::string& typ)> menedzer, QWidget* parent)
    : QDialog(parent), m_srv(srv), m_menedzer(std::move(menedzer)) {
  setWindowTitle(QString::fromUtf8("Opisy do działek"));
  setObjectName("Tszablony_na_mape_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gb = new QGroupBox("Szablon:", this);
  auto* lg = new QHBoxLayout(gb);
  itm_list = new QComboBox(gb);
  itm_list->setObjectName("itm_list");
  itm_list->setEditable(false);
  itm_list->setMinimumWidth(260);
  btn_1 = new QPushButton("Dodaj/edytuj", gb);
  btn_1->setObjectName("btn_1");
  lg->addWidget(itm_list, 1);
  lg->addWidget(btn_1);
  l->addWidget(gb);
  l->addWidget(ok_anuluj(this, [this] {
    ok = true;
    accept();
  }));
  connect(btn_1, &QPushButton::clicked, this, &Tszablony_na_mape_dlg::btn_1Click);
  // The first read happens inside the constructor, before a caller can set the message callback,
  // so a failure here is reported by the toast; the callback serves later calls.
  wczytaj_sz();
}

void Tszablony_na_mape_dlg::wczytaj_sz() {
  // The name on show is saved before clear() drops it and is looked up again by exact text after
  // the refill. If it is gone, the combo box keeps the first entry: with "B" shown and a new list
  // of "A" and "C", "A" ends up chosen.
  const QString byla = itm_list->currentText();
  itm_list->clear();
  const auto w = dok_srv_lista(m_srv, tsz, "sz_na_map", "3", "", "nazwa", "", "id#i,nazwa");
  if (!w) {
    // Never the list of an earlier call: a failed one leaves nothing to choose.
    if (tsz.active()) tsz.empty();
    const QString t = q(komunikat(w.error()));
    if (informacja) informacja(t);
    else toast(u8(t));
    return;
  }
  for (bool jest = tsz.first(); jest; jest = tsz.next()) itm_list->addItem(q(tsz.as_text("nazwa")));
  if (!byla.isEmpty())
    if (const int i = itm_list->findText(byla, Qt::MatchExactly); i >= 0) itm_list->setCurrentIndex(i);
}

// The manager is optional: calling an empty std::function would throw, so without one the button
// does nothing.
void Tszablony_na_mape_dlg::btn_1Click() {
  // The list is read when the dialog opens; a template added here shows at the next opening.
  if (m_menedzer) m_menedzer("sz_na_map");
}

// ---------------------------------------------------------------- Ttrans_dlg

Ttrans_dlg::Ttrans_dlg(Tgis_frame& f, std::filesystem::path dir_user, QWidget* parent)
    : QDialog(parent), m_f(f), m_dir_user(std::move(dir_user)) {
  setWindowTitle(QString::fromUtf8("Transformacja współrzędnych"));
  setObjectName("Ttrans_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gw = new QGroupBox("Warstwy do transformacji", this);
  auto* lw = new QVBoxLayout(gw);
  btn_all = new QPushButton("Zaznacz wszystkie", gw);
  btn_all->setObjectName("btn_all");
  cx_w = new QListWidget(gw);
  cx_w->setObjectName("cx_w");
  for (const auto& n : warstwy_do_wyboru(f)) {
    auto* it = new QListWidgetItem(n, cx_w);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    // The check state has to be set explicitly: the flag alone lets the user toggle an item, but
    // Qt draws no check box until a state exists.
    it->setCheckState(Qt::Unchecked);
  }
  lw->addWidget(btn_all);
  lw->addWidget(cx_w);
  l->addWidget(gw, 1);
  auto* gu = new QGroupBox(QString::fromUtf8("Transformacja na układ"), this);
  cx_u = new QComboBox(gu);
  cx_u->setObjectName("cx_u");
  for (const auto& u : uklady_docelowe()) cx_u->addItem(q(u));
  // The target is remembered as a position in the list, not as a name, so reordering the entries
  // of uklady_docelowe() changes what a saved choice means.
  const int u = kit::io::ini_file::load(m_dir_user / "opcje.ini").read_int("Trans", "u", 0);
  // A position outside the list falls back to the first entry: with five systems, 4 is kept, while
  // 5 or -1 becomes 0.
  cx_u->setCurrentIndex(u >= 0 && u < cx_u->count() ? u : 0);
  (new QVBoxLayout(gu))->addWidget(cx_u);
  l->addWidget(gu);
  l->addWidget(ok_anuluj(this, [this] { BitBtn1Click(); }));
  connect(btn_all, &QPushButton::clicked, this, &Ttrans_dlg::btn_allClick);
  resize(440, 520);
}

void Ttrans_dlg::done(int r) {
  // The target is kept however the dialog closes.
  auto ini = kit::io::ini_file::load(m_dir_user / "opcje.ini");
  // The file is loaded again just before this write, so values stored in it while the dialog was
  // open are carried over rather than replaced by the state read in the constructor.
  ini.write("Trans", "u", std::to_string(cx_u->currentIndex()));
  ini.save(m_dir_user / "opcje.ini");
  QDialog::done(r);
}

void Ttrans_dlg::btn_allClick() {
  for (int i = 0; i < cx_w->count(); ++i) cx_w->item(i)->setCheckState(Qt::Checked);
}

// Each refusal returns with the dialog still open and the check marks kept, so the user can
// correct the choice and try again. Only a completed transformation sets the flag and closes the
// dialog.
void Ttrans_dlg::BitBtn1Click() {
  int n = 0;
  // The comparison adds 1 for a checked item and 0 otherwise, so three items with two checked give
  // 2, the number quoted in the question.
  for (int i = 0; i < cx_w->count(); ++i) n += cx_w->item(i)->checkState() == Qt::Checked;
  if (n == 0) return pokaz_komunikat(this, informacja, "Brak warstw do transformacji!");
  const QString pyt = QString::fromUtf8("Wykonać transformację na układ \"") + cx_u->currentText() +
                      QString::fromUtf8("\" (liczba warstw: ") + QString::number(n) + ")?";
  const bool tak = pytanie ? pytanie(pyt)
                           : QMessageBox::question(this, tytul, pyt, QMessageBox::Yes | QMessageBox::No) ==
                                 QMessageBox::Yes;
  if (!tak) return;
  if (!transformacja()) return;
  ok = true;
  accept();
}

bool Ttrans_dlg::transformacja() {
  auto* db = m_f.db();
  if (!db) return false;
  const std::string cel = epsg_pozycji(u8(cx_u->currentText()));
  std::vector<warstwa_do_transformacji> warstwy;
  std::vector<QString> nazwy;
  for (int i = 0; i < cx_w->count(); ++i) {
    if (cx_w->item(i)->checkState() != Qt::Checked) continue;
    const QString n = cx_w->item(i)->text();
    auto* l = m_f.warstwa(n);
    // The layer's own code wins when it is positive, then the map's; if neither is, the source is
    // passed as empty text. For example, a layer with 2178 on a map with 2180 gives "2178", a
    // layer with 0 gives "2180", and 0 for both gives "".
    const int epsg = l && l->cs.epsg() > 0 ? l->cs.epsg() : m_f.uklad_epsg();
    warstwy.push_back({u8(n), epsg > 0 ? std::to_string(epsg) : std::string()});
    nazwy.push_back(n);
  }
  wynik_transformacji w;
  {
    // The block ends the life of the klepsydra before any message box below can open. Drawing is
    // stopped before the stored coordinates are worked on.
    klepsydra kl;
    m_f.zatrzymaj_rysowanie();
    w = transformuj_warstwy(*db, warstwy, cel, m_f.kontekst_zapisu().lokalnie);
  }
  // The three failures are told apart from the most specific to the general one. All of them
  // return before the lock and the refresh below, so the layers on the map stay as they were.
  if (!w.bez_ukladu.empty()) {
    QString t = QString::fromUtf8("Układ współrzędnych warstwy nie jest żadnym z układów państwowych - transformacja "
                                  "nie została wykonana:");
    for (const auto& b : w.bez_ukladu) t += "\n" + q(b);
    pokaz_komunikat(this, informacja, t);
    return false;
  }
  if (w.poza_ukladem > 0) {
    pokaz_komunikat(this, informacja,
              QString::fromUtf8("Obiekty leżące poza zasięgiem układu źródłowego (liczba: %1, pierwszy id: %2) - "
                                "transformacja nie została wykonana.")
                  .arg(w.poza_ukladem)
                  .arg(w.pierwszy_poza));
    return false;
  }
  if (!w.ok) {
    pokaz_komunikat(this, informacja,
              QString::fromUtf8("Nie udało się zapisać przeliczonych współrzędnych - projekt pozostał bez zmian."));
    return false;
  }
  // The target code travels as text and becomes a number here; atoi gives 0 for text that does not
  // start with digits, and the checks for a positive code then skip both the stored option and the
  // layer's system.
  const int kod = std::atoi(cel.c_str());
  m_f.zablokuj();
  for (const auto& n : nazwy) {
    // The layer's system is kept with the project, so that it is read in it when opened again.
    if (kod > 0) opcje_sesji().ustaw(opc::warstwa_epsg, kod, u8(n));
    m_f.refresh_layer(u8(n), 0);
    // The layer is looked up again after the refresh, so the system is set on the object the map
    // holds now; a name that no longer resolves is skipped.
    if (auto* l = m_f.warstwa(n); l && kod > 0)
      if (const auto cs = gis::coord_system::by_epsg(kod)) l->cs = *cs;
  }
  m_f.odblokuj();
  m_f.przerysuj();
  return true;
}

// ---------------------------------------------------------------- the operations

void mnu_war_wspolneClick(Tgis_frame& f, QWidget* okno, const std::function<QString(const QStringList&)>& wybierz) {
  const QStringList lista = warstwy_do_wyboru(f);
  QString nazwa;
  if (wybierz) {
    nazwa = wybierz(lista);
  } else {
    Tgis_war_dlg d(QString::fromUtf8("Wskaż lub dodaj warstwę na wspólne odcinki granic"), lista, 0, true, okno);
    d.setWindowTitle(QString::fromUtf8("Wskaż lub dodaj warstwę na wspólne odcinki granic"));
    d.exec();
    if (d.ok) nazwa = d.wybrana();
  }
  // An empty name means cancel for both ways of choosing, so nothing has been read or written at
  // this point.
  if (nazwa.isEmpty()) return;
  wynik_wspolnych_granic w;
  {
    klepsydra kl;
    f.zatrzymaj_rysowanie();
    w = wspolne_granice(f.kontekst_zapisu(), f, zaznaczone_dz(session()), u8(nazwa));
  }
  // This case is tested first and ends without a word; the toast below is kept for a run that had
  // its parcel layer and still failed.
  if (!w.warstwa_dzialek) return;
  if (!w.ok) {
    toast("Nie udało się zapisać wspólnych odcinków granic - projekt pozostał bez zmian.");
    return;
  }
  pokaz(f, nazwa);
}

// Runs in three stages: the shapes and areas are gathered on this thread, the pieces are computed
// by a worker, and the result is stored and shown on this thread again. Without a database it
// returns silently.
void klasouzytki(Tgis_frame& f, bool etykiety, const std::function<void(const QString&)>& informacja) {
  const kontekst k = f.kontekst_zapisu();
  if (!k.Database) return;
  QWidget* okno = f.window();
  // A layer already on the map is refused before the gathering starts. One that is in the project
  // but not on the map is found only by the gathering itself and refused in the switch below.
  if (f.warstwa(QString::fromUtf8(warstwa_klasouzytkow)))
    return pokaz_komunikat(okno, informacja,
                     QString::fromUtf8("Warstwa \"Klasouzytki\" jest już na mapie. Jeśli chcesz ją utworzyć od nowa - "
                                       "usuń istniejącą."));
  klepsydra kl;
  f.zatrzymaj_rysowanie();
  auto dane = dane_klasouzytkow_z_mapy(k, f);
  switch (dane.stan) {
    case stan_klasouzytkow::jest_warstwa:
      return pokaz_komunikat(okno, informacja,
                       QString::fromUtf8("Warstwa \"Klasouzytki\" jest już w projekcie. Jeśli chcesz ją utworzyć od nowa "
                                         "- usuń istniejącą."));
    case stan_klasouzytkow::brak_uzytkow:
      return pokaz_komunikat(okno, informacja, QString::fromUtf8("Brak warstwy \"EGB_KonturUzytkuGruntowego\"!"));
    case stan_klasouzytkow::brak_dzialek:
      return pokaz_komunikat(okno, informacja, QString::fromUtf8("Brak warstwy \"EGB_DzialkaEwidencyjna\"!"));
    default: break;
  }
  // The worker owns its copies of the shapes and the register's areas: it touches neither the
  // map the viewer paints nor the project's connection. The window keeps repainting meanwhile.
  std::atomic<bool> przerwij{false};
  // The lambda holds references to locals, which is sound because get() waits for the worker
  // before the function goes on. On an early exit the future, declared after them, is destroyed
  // first, and a future from std::async blocks until its task ends.
  auto zadanie = std::async(std::launch::async, [&dane, &przerwij] {
    return klasouzytki_licz(dane.dzialki, dane.uzytki, dane.klasyfikacja, &przerwij);
  });
  // Events are handled about once a second, so a calculation of 2.5 s lets the window repaint
  // after 1 s and 2 s. Mouse and key events are held back, not lost; handling them here could
  // start another command in the middle of this one.
  while (zadanie.wait_for(std::chrono::milliseconds(1000)) != std::future_status::ready)
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // An exception thrown in the worker comes out of get() on this thread, before anything is
  // stored.
  const auto kawalki = zadanie.get();
  const auto w = zapisz_klasouzytki(k, kawalki, etykiety);
  if (w.stan != stan_klasouzytkow::gotowe)
    return pokaz_komunikat(okno, informacja,
                     QString::fromUtf8("Nie udało się zapisać warstwy klasoużytków - projekt pozostał bez zmian."));
  f.zablokuj();
  f.refresh_layer(warstwa_klasouzytkow, 0);
  if (auto* l = f.wektorowa(std::string_view(warstwa_klasouzytkow))) {
    // The land-use contours' colour, clear fill, drawn at their level.
    auto* uz = f.wektorowa(std::string_view("EGB_KonturUzytkuGruntowego"));
    auto& s = l->params().last();
    s.area.pattern.set_text("STOCK:CLEAR");
    s.area.color.set_text("ARGB:FFC0C0C0");
    s.labels.color.set_text("ARGB:FFFFFFFF");
    s.labels.font_color.set_text("ARGB:FFFFFFFF");
    // The grey and white above are the fallback for a map without the contour layer. With it, the
    // new layer takes that layer's area colour for its outlines and label text, and its drawing
    // order.
    if (uz) {
      s.area.color = uz->params().last().area.color;
      s.labels.font_color = uz->params().last().area.color;
      l->z_order = uz->z_order;
    }
  }
  f.wczytaj_styl("Dira", QString::fromUtf8(warstwa_klasouzytkow));
  // The labels live in a layer of their own, so it is refreshed and styled only when they were
  // asked for.
  if (etykiety) {
    f.refresh_layer("Etykieta", 0);
    f.wczytaj_styl("Dira", "Etykieta");
  }
  f.odblokuj();
  f.przerysuj();
}

void mnu_topo_uzupelnij_uzytkiClick(Tgis_frame& f) {
  wynik_uzupelnienia w;
  {
    klepsydra kl;
    f.zatrzymaj_rysowanie();
    w = uzupelnij_uzytki(f.kontekst_zapisu(), f);
  }
  // As with the common boundaries, missing layers end the command silently, while a failed write
  // is reported by the toast.
  if (!w.warstwy) return;
  if (!w.ok) {
    toast("Nie udało się uzupełnić konturów użytków - projekt pozostał bez zmian.");
    return;
  }
  pokaz(f, "EGB_KonturUzytkuGruntowego");
}

void mnu_dane_liniki_do_pkt_grClick(Tgis_frame& f, QWidget* okno, const std::function<void(const QString&)>& log) {
  wynik_powiazan_punktow w;
  {
    klepsydra kl;
    w = powiaz_punkty_graniczne(f.kontekst_zapisu(), zaznaczone_dz(session()));
  }
  if (!w.ok) {
    toast("Nie udało się zapisać powiązań z punktami granicznymi - projekt pozostał bez zmian.");
    return;
  }
  // An empty log leaves nothing to show, so no window opens. This command refreshes no map layer.
  if (w.log.empty()) return;
  if (log) return log(q(w.log));
  Tlog_view_dlg d(okno);
  d.mem->setPlainText(q(w.log));
  d.exec();
}

// ---------------------------------------------------------------- menu

void dodaj_narzedzia_warstw(rejestr_ramek& ramki, uslugi_narzedzi_warstw u) {
  // A command of the map: with no project (or no map) the shell's message.
  const auto z_mapa = [&ramki, u](std::function<void(Tgis_frame&)> co) {
    // The registry is held by reference and must outlive the menu actions; the services and the
    // command are copied. The frame is looked up at each click, so a map closed or opened after
    // the menu was built is handled. The null test has to precede the db() call, and jest_projekt
    // and brak_projektu must be set, as they are called unchecked.
    return [&ramki, u, co] {
      auto* f = ramki.znajdz<Tgis_frame>("fgis");
      if (!u.jest_projekt() || !f || !f->db()) return u.brak_projektu();
      co(*f);
    };
  };
  // Availability depends on the project alone: with a project but no map the entry can be enabled,
  // and the click then ends in brak_projektu.
  const auto projekt = [u] { return u.jest_projekt(); };
  QWidget* okno = u.okno;
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = QString::fromUtf8("Utwórz warstwę klasoużytków w działkach"),
               .nazwa = "mnu_add_war_klasouz",
               .wykonaj = z_mapa([okno](Tgis_frame& f) {
                 Tklu_war_dlg d(okno);
                 d.exec();
                 if (d.ok) klasouzytki(f, d.cx_etykiety->isChecked());
               }),
               .dostepne = projekt,
               .po = "mnu_tools_add_war_pkt_gra"});
  // This entry names the previous one in .po and is itself named by the next, so changing a nazwa
  // means changing the entry that refers to it.
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = QString::fromUtf8("Utwórz warstwę z siatką krzyży"),
               .nazwa = "mnu_siatka",
               .wykonaj = z_mapa([](Tgis_frame& f) { siatka_krzyzy(f); }),
               .dostepne = projekt,
               .po = "mnu_add_war_klasouz"});
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = QString::fromUtf8("Utwórz warstwę zawierającą wspólne odcinki granic zaznaczonych działek"),
               .nazwa = "mnu_war_wspolne",
               .wykonaj = z_mapa([okno](Tgis_frame& f) { mnu_war_wspolneClick(f, okno); }),
               .dostepne = projekt,
               .po = "mnu_siatka"});
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = QString::fromUtf8("Transformacja współrzędnych"),
               .nazwa = "mnu_trans_war",
               .wykonaj = z_mapa([okno, dir = u.dir_user](Tgis_frame& f) {
                 Ttrans_dlg d(f, dir, okno);
                 d.exec();
               }),
               .dostepne = projekt,
               .po = "mnu_uldk"});
  ramki.dodaj({.menu = "Narzędzia/Operacje topologiczne",
               .tytul = QString::fromUtf8("Uzupełnij warstwę konturów użytków o brakujące obiekty (do OFU wstaw OZU)"),
               .nazwa = "mnu_topo_uzupelnij_uzytki",
               .wykonaj = z_mapa([](Tgis_frame& f) { mnu_topo_uzupelnij_uzytkiClick(f); }),
               .dostepne = projekt,
               .po = "mnu_topo_polacz_graf_dz"});
  ramki.dodaj({.menu = "Narzędzia/Operacje na danych",
               .tytul = QString::fromUtf8("Wstaw (dla zaznaczonych działek) powiązania z punktami granicznymi"),
               .nazwa = "mnu_dane_liniki_do_pkt_gr",
               .wykonaj = z_mapa([okno](Tgis_frame& f) { mnu_dane_liniki_do_pkt_grClick(f, okno); }),
               .dostepne = projekt});
  // The labels' submenu has a "/" in its caption: it is found by its name.
  auto* narzedzia = ramki.menu("Narzędzia");
  auto* etykiety = narzedzia ? narzedzia->findChild<QMenu*>("mnu_tools_etyk") : nullptr;
  // Without the submenu only the description command is left out; the entries above are already
  // registered, which is why this lookup comes last.
  if (!etykiety) return;
  auto* opisy = etykiety->addAction(QString::fromUtf8("Utwórz warstwę z własnymi opisami działek (na bazie szablonu)"));
  opisy->setObjectName("mnu_war_opisy_szablon");
  // The submenu is the context object, so the connection ends with it.
  QObject::connect(opisy, &QAction::triggered, etykiety, z_mapa([okno, m = u.menedzer_szablonow](Tgis_frame&) {
                     // The chooser only: what a layer would make of the chosen template is not
                     // settled, so the choice is not used and no layer is made.
                     Tszablony_na_mape_dlg d(session().db_srv, m, okno);
                     d.exec();
                   }));
}

}  // namespace dira
