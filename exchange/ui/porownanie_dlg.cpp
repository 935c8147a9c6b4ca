/*
 * Compares the open project A with a second project B and shows the differences as a grouped list
 * beside a map of B. porownaj_dane opens B, fills tt and loads B's map; wypelnij_liste turns tt
 * into rows that carry their index in tt, and the other commands find their object through that
 * index. Objects can be copied from B to A, located on both maps, and the rows shown can be
 * printed or saved. B's map depends on db2, so m_mapa must be released before db2 is replaced or
 * closed. Opening another B or changing the scope in the options dialog starts the comparison
 * again.
 */
#include "exchange/ui/porownanie_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "common/filtry_plikow.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "exchange/kopia_obiektu.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/raport_porownania.h"
#include "kit/db/store.h"
#include "kit/gis/ui/viewer.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "map_service/usluga_mapy.h"
#include "model/drugi_projekt.h"
#include "model/nazwy_gml2021.h"
#include "model/opcje.h"
#include "model/rekordy.h"

namespace dira {

namespace fs = std::filesystem;
namespace gis = kit::gis;

namespace {

constexpr const char* msg_wskaz_plik = "Wskaż plik w polu \"Porównaj z\"";
// Set on the first column only, so readers go to column 0 first. A row without it yields 0 from
// toInt, which is also a valid index, so group rows have to be ruled out by other means.
constexpr int rola_wiersza = Qt::UserRole + 1;  // the row's index in tt (data rows only)
constexpr int rola_rodzaju = Qt::UserRole + 2;  // the group's kind (group rows only)

QString q(const std::string& s) { return QString::fromStdString(s); }

// The key under which the comparison options are kept apart for each user; readers and writers
// must use the same one.
std::string uzytkownik() { return std::to_string(session().akt_user_id); }

/// The file's name without its folder and its extension.
std::string nazwa_bez_rozszerzenia(const std::string& plik) {
  // Cuts the last four characters: "plan.abc" becomes "plan". A name of four characters or fewer
  // is returned whole, which also keeps the unsigned subtraction from wrapping round.
  std::string n = fs::path(plik).filename().string();
  return n.size() > 4 ? n.substr(0, n.size() - 4) : n;
}

/// The object's shape on the layer selected alone there, and its centroid in the map's
/// system; nothing when the layer lacks it.
std::optional<gis::point> zaznacz(gis::vector_layer* l, int64_t id) {
  // A negative id stands for no object on that side, and a null layer is accepted, so callers can
  // pass lookups straight in.
  if (!l || id < 0) return std::nullopt;
  auto* s = l->find_first({.where = "id_obj=" + std::to_string(id)});
  if (!s) return std::nullopt;
  // Done only after the object was found, so a failed search leaves the earlier selection as it
  // was.
  l->deselect_all();
  s->set_selected(true);
  // Prefers the geometry converted for the map and falls back on the stored shape when there is
  // none.
  const auto* w = l->map_geometry(*s);
  return (w ? w : s)->centroid();
}

}  // namespace

// Reads the options afresh at every call, so the settings dialog and the comparison work from the
// same stored values.
opcje_porownania czytaj_opcje_porownania() {
  const auto& m = opcje_sesji();
  const std::string u = uzytkownik();
  opcje_porownania o;
  o.tylko_udzialy = m.czytaj(opc::diffgml_wl, u);
  o.egib = m.czytaj(opc::diffgml_egib, u);
  o.gesut = m.czytaj(opc::diffgml_gesut, u);
  o.bdot = m.czytaj(opc::diffgml_bdot, u);
  o.schemat = &kodek(session());
  return o;
}

Tdiff_opc_dlg::Tdiff_opc_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Ustawienia");
  auto* v = new QVBoxLayout(this);
  auto* g = new QGroupBox("Zakres porówania:", this);
  auto* gv = new QVBoxLayout(g);
  cx_wlasnosc = new QCheckBox("porównaj tylko udziały we własności", g);
  cx_egib = new QCheckBox("EGiB", g);
  cx_GESUT = new QCheckBox("GESUT", g);
  cx_bdot = new QCheckBox("BDOT", g);
  for (auto* c : {cx_wlasnosc, cx_egib, cx_GESUT, cx_bdot}) gv->addWidget(c);
  v->addWidget(g);
  auto* przyciski = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  przyciski->button(QDialogButtonBox::Ok)->setText("OK");
  przyciski->button(QDialogButtonBox::Cancel)->setText("Anuluj");
  connect(przyciski, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(przyciski);
  // The boxes start from the stored values, the same ones accept compares them with.
  const auto o = czytaj_opcje_porownania();
  cx_wlasnosc->setChecked(o.tylko_udzialy);
  cx_egib->setChecked(o.egib);
  cx_GESUT->setChecked(o.gesut);
  cx_bdot->setChecked(o.bdot);
}

void Tdiff_opc_dlg::accept() {
  const auto o = czytaj_opcje_porownania();
  // Must be worked out before the values are written; afterwards the stored and the chosen ones
  // would agree and the change would go unnoticed. The caller uses it to decide whether to compare
  // again.
  zmiana = cx_wlasnosc->isChecked() != o.tylko_udzialy || cx_egib->isChecked() != o.egib ||
           cx_GESUT->isChecked() != o.gesut || cx_bdot->isChecked() != o.bdot;
  const std::string u = uzytkownik();
  auto& m = opcje_sesji();
  // The four values go to the server options as one batch with one result, so a failure is
  // reported once.
  const auto w = m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::diffgml_wl, cx_wlasnosc->isChecked(), u);
    m.ustaw(opc::diffgml_egib, cx_egib->isChecked(), u);
    m.ustaw(opc::diffgml_bdot, cx_bdot->isChecked(), u);
    m.ustaw(opc::diffgml_gesut, cx_GESUT->isChecked(), u);
  });
  if (!w) toast("Opcje nie zostały zapisane.");
  QDialog::accept();
}

Tdiffgml_dlg::Tdiffgml_dlg(uslugi_porownania u, QWidget* parent)
    : QWidget(parent, Qt::Window), m_u(std::move(u)) {
  // The window frees itself when closed, so it has to be created with new. Qt::Window makes it a
  // separate window although it has a parent.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("diffgml_dlg");
  setWindowTitle("Porównanie danych");
  plik_akt = nazwa_bez_rozszerzenia(m_u.plik_projektu);
  auto* v = new QVBoxLayout(this);

  auto* pasek = new QHBoxLayout;
  pasek->addWidget(new QLabel("Projekt (A):", this));
  lbl_a = new QLabel(q(fs::path(m_u.plik_projektu).filename().string()), this);
  lbl_a->setStyleSheet("font-weight: bold");
  pasek->addWidget(lbl_a);
  pasek->addSpacing(16);
  pasek->addWidget(new QLabel("Porównaj z (B):", this));
  plik = new QLineEdit(this);
  plik->setObjectName("plik");
  // The field shows just the file name, while file2 keeps the full path; typing is blocked so the
  // two cannot drift apart.
  plik->setReadOnly(true);
  plik->setMinimumWidth(220);
  auto* wybierz = plik->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  connect(wybierz, &QAction::triggered, this, &Tdiffgml_dlg::wybierz_plik);
  pasek->addWidget(plik, 1);
  v->addLayout(pasek);

  auto* przyciski = new QHBoxLayout;
  // Makes a tool button, adds it to the row and returns it for callers that attach a menu; a null
  // podpowiedz means no tooltip.
  auto przycisk = [&](const char* tekst, const char* nazwa, const char* podpowiedz, auto co) {
    auto* b = new QToolButton(this);
    b->setText(tekst);
    b->setObjectName(nazwa);
    if (podpowiedz) b->setToolTip(podpowiedz);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(b, &QToolButton::clicked, this, co);
    przyciski->addWidget(b);
    return b;
  };
  przycisk("Zamknij", "btn_zamknij", nullptr, [this] { close(); });
  przycisk("Drukuj", "btn_drukuj", nullptr, [this] { drukuj(); });
  btn_zapisz = przycisk("Zapisz", "btn_zapisz", nullptr, [this] { drukuj(); });
  auto* formaty = new QMenu(btn_zapisz);
  // The lambda may keep the pointer f after the loop because it points to a string literal, which
  // lives as long as the program.
  for (const char* f : {"PDF", "RTF", "DOCX", "XLSX"})
    formaty->addAction(f, this, [this, f] { zapisz(QString::fromLatin1(f)); });
  btn_zapisz->setMenu(formaty);
  btn_zapisz->setPopupMode(QToolButton::MenuButtonPopup);
  przycisk("Dira", "btn_dira", "Ustaw mapę na wybranym obiekcie", [this] { pokaz_na_mapach(); });
  przycisk("Opcje", "btn_opcje", "Ustaw mapę na wybranym obiekcie", [this] { opcje(); });
  btn_zmiana = przycisk("Zmiana", "btn_zmiana", "Dodaj/zamień obiekt w aktualnym projekcie",
                        [this] { pokaz_na_mapach(); });
  m_zmiana = new QMenu(btn_zmiana);
  mnu_dodaj = m_zmiana->addAction("Dodaj obiekt z projektu B do projektu A");
  mnu_zastap = m_zmiana->addAction("Zastąp obiekt w projekcie A obiektem z projektu B");
  connect(mnu_dodaj, &QAction::triggered, this, [this] { zmien_obiekt(false); });
  connect(mnu_zastap, &QAction::triggered, this, [this] { zmien_obiekt(true); });
  // One menu serves both the button and the list's context menu, so its entries are enabled anew
  // each time it opens, for the row current then.
  connect(m_zmiana, &QMenu::aboutToShow, this, &Tdiffgml_dlg::menu_zmiany);
  // Sets the first state while the tree does not exist yet, which is why menu_zmiany tests lista
  // before asking for the current row.
  menu_zmiany();
  btn_zmiana->setMenu(m_zmiana);
  btn_zmiana->setPopupMode(QToolButton::MenuButtonPopup);
  przyciski->addStretch(1);
  v->addLayout(przyciski);

  auto* dzielnik = new QSplitter(Qt::Horizontal, this);
  auto* lewy = new QWidget(dzielnik);
  auto* lv = new QVBoxLayout(lewy);
  lv->setContentsMargins(0, 0, 0, 0);
  szukaj = new QLineEdit(lewy);
  szukaj->setObjectName("szukaj");
  szukaj->setPlaceholderText("Szukaj ...");
  szukaj->setClearButtonEnabled(true);
  lv->addWidget(szukaj);
  // Each keystroke restarts the 300 ms wait, so the list is rebuilt once after typing pauses: keys
  // at 0, 100 and 200 ms cause a single rebuild at about 500 ms.
  m_szukaj.setSingleShot(true);
  m_szukaj.setInterval(300);
  connect(szukaj, &QLineEdit::textChanged, this, [this] { m_szukaj.start(); });
  connect(&m_szukaj, &QTimer::timeout, this, &Tdiffgml_dlg::wypelnij_liste);
  lista = new QTreeView(lewy);
  lista->setObjectName("view_tt");
  m_model = new QStandardItemModel(0, 4, lista);
  m_model->setHorizontalHeaderLabels({"Id. gml", "Obręb", "Obiekt", "Opis"});
  lista->setModel(m_model);
  lista->setSelectionBehavior(QAbstractItemView::SelectRows);
  lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lista->setAlternatingRowColors(true);
  lista->setSortingEnabled(true);
  // Column -1 means no sorting, so rows keep the order they were added in until the user clicks a
  // header.
  lista->sortByColumn(-1, Qt::AscendingOrder);
  lista->setContextMenuPolicy(Qt::CustomContextMenu);
  lista->header()->setStretchLastSection(true);
  lista->setColumnWidth(1, 110);
  lista->setColumnWidth(2, 190);
  connect(lista, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& p) { m_zmiana->popup(lista->viewport()->mapToGlobal(p)); });
  connect(lista, &QTreeView::doubleClicked, this, [this] { pokaz_na_mapach(); });
  // Remembered by kind and not by row, because every refill destroys the group rows and may leave
  // some groups out.
  connect(lista, &QTreeView::expanded, this,
          [this](const QModelIndex& i) { m_rozwiniete.insert(i.data(rola_rodzaju).toInt()); });
  connect(lista, &QTreeView::collapsed, this,
          [this](const QModelIndex& i) { m_rozwiniete.erase(i.data(rola_rodzaju).toInt()); });
  // The selection model belongs to the model set above; setModel would replace it and lose this
  // connection, so the order matters.
  connect(lista->selectionModel(), &QItemSelectionModel::currentChanged, this, &Tdiffgml_dlg::po_zmianie_wiersza);
  lv->addWidget(lista, 1);
  nawigator = new QLabel(lewy);
  lv->addWidget(nawigator);

  auto* prawy = new QWidget(dzielnik);
  auto* pv = new QVBoxLayout(prawy);
  pv->setContentsMargins(0, 0, 0, 0);
  pnl_b = new QLabel(prawy);
  pnl_b->setAlignment(Qt::AlignCenter);
  pnl_b->setStyleSheet("font-weight: bold");
  pv->addWidget(pnl_b);
  gis = new gis::viewer(prawy);
  gis->setObjectName("frm_gis");
  gis->setMinimumSize(320, 240);
  pv->addWidget(gis, 1);
  gis::zoom_with_wheel(*gis);
  connect(gis, &gis::viewer::mouse_up, this, [this](QMouseEvent* e, gis::point) {
    if (e->button() != Qt::LeftButton) return;
    gis->stop_render();
    // Hits on layers without an id_obj field are ignored, since they cannot be matched to a row of
    // the list.
    if (const auto h = gis->locate(e->position()); h && h->item && h->layer->find_field("id_obj") >= 0)
      gis_click(var_int(h->item->get_field("id_obj")));
  });
  dzielnik->addWidget(lewy);
  dzielnik->addWidget(prawy);
  dzielnik->setStretchFactor(0, 3);
  dzielnik->setStretchFactor(1, 2);
  v->addWidget(dzielnik, 1);
  // Brings the list and the counter to their empty state before a file is chosen.
  wypelnij_liste();
  lista->setColumnWidth(0, 290);
  resize(1500, 860);
  // Follows resize, because centring needs the final size of rect().
  if (const auto* ekran = screen()) move(ekran->availableGeometry().center() - rect().center());
}

Tdiffgml_dlg::~Tdiffgml_dlg() {
  // The map lets go of B before B closes.
  gis->stop_render();
  m_mapa.reset();
  db2.reset();
}

void Tdiffgml_dlg::wybierz_plik() {
  // Starts at the last chosen file. Cancelling returns before file2 changes, so the present
  // comparison stays.
  const QString f = QFileDialog::getOpenFileName(this, {}, plik->text().isEmpty() ? QString() : q(file2),
                                                 filtr_projektu);
  if (f.isEmpty()) return;
  file2 = f.toStdString();
  plik->setText(q(fs::path(file2).filename().string()));
  porownaj_dane(true);
}

// kom tells whether a missing choice of file is reported: true after the user picks one, false
// when only the options changed. Before anything can fail B is closed, so an early return leaves
// the window without a B.
void Tdiffgml_dlg::porownaj_dane(bool kom) {
  // The map shows no object of the B that closes now.
  gis->stop_render();
  m_mapa.reset();
  gis->invalidate_whole_map();
  db2.reset();
  // An empty plik_dod marks that no comparison is ready; drukuj relies on it.
  plik_dod.clear();
  const auto o = czytaj_opcje_porownania();
  if (file2.empty()) {
    if (kom) QMessageBox::information(this, "DIRA.k5", msg_wskaz_plik);
    return;
  }
  // With the error_code overload an unreadable path counts as missing instead of throwing.
  std::error_code ec;
  if (!fs::exists(file2, ec)) return;
  kit::db::store* a = m_u.projekt ? m_u.projekt() : nullptr;
  if (!a) return;
  auto b = otworz_drugi_projekt(file2);
  if (!b) {
    QMessageBox::warning(this, "DIRA.k5", q(b.error()));
    return;
  }
  db2 = std::move(*b);
  plik_dod = nazwa_bez_rozszerzenia(plik->text().toStdString());
  pnl_b->setText(q(plik_dod));
  {
    klepsydra k;
    // A copy of the session with A's store put in, so the session itself stays unchanged.
    kontekst ka = session();
    ka.Database = a;
    tt = porownaj_projekty(ka, *db2, o, plik_akt, plik_dod);
    // A new comparison starts with its groups closed; a filter change does not come through here
    // and keeps them open.
    m_rozwiniete.clear();
    wypelnij_liste();
    // B's map in the style set "Dira", on the main map's view. Its options are B's defaults:
    // nothing of it is stored, in B or in A.
    kontekst kb = session();
    kb.Database = db2.get();
    // kb began as a copy of the session, so these pointers still belong to A and must be cleared
    // before B's map is loaded.
    kb.opcje = nullptr;
    kb.mapa = nullptr;
    kb.linki = nullptr;
    auto* glowna = m_u.mapa ? m_u.mapa() : nullptr;
    std::string blad_stylu;
    // Without a main map nothing is loaded, m_mapa stays empty and the viewer has no layers of B;
    // the list works all the same.
    if (glowna) m_mapa = glowna->wczytaj_inny_projekt(gis->scene(), kb, file2, &blad_stylu);
    if (!blad_stylu.empty()) toast(blad_stylu);
    const auto widok = glowna ? glowna->widok() : gis::extent{};
    // Shows B at the main map's zoom and extent, so both cover the same ground; with no main map
    // or an empty view the whole of B is shown.
    if (glowna && !widok.empty()) {
      gis->set_zoom(glowna->powiekszenie());
      gis->set_visible_extent(widok);
    } else {
      gis->zoom_to_full();
    }
    gis->invalidate_whole_map();
  }
  if (tt.empty())
    QMessageBox::information(
        this, "DIRA.k5", "Porównanie zakończone. Nie znaleziono różnic w ilości obiektów i zawartości atrybutów.");
}

// Rebuilds the tree from tt in a fixed order of kinds. A group row is made at its first matching
// difference, so kinds without matches do not appear.
void Tdiffgml_dlg::wypelnij_liste() {
  const QString filtr = szukaj->text().trimmed();
  // Taken before the rows are removed, because biezacy reads the current row. The pointer's
  // distance from tt.data() is the index: the third entry gives 2.
  const int wybrany = biezacy() ? static_cast<int>(biezacy() - tt.data()) : -1;
  m_model->removeRows(0, m_model->rowCount());
  QModelIndex do_wybrania;
  for (const auto rodzaj : {rodzaj_roznicy::tylko_w_a, rodzaj_roznicy::tylko_w_b, rodzaj_roznicy::inna_wersja}) {
    QStandardItem* grupa = nullptr;
    for (size_t i = 0; i < tt.size(); ++i) {
      const auto& r = tt[i];
      if (r.rodzaj != rodzaj) continue;
      QList<QStandardItem*> kolumny;
      // The class stands in when the object has no name; line ends are reduced to a plain newline
      // for display. The filter below searches these displayed texts in all four columns.
      for (const auto& t : {r.gml_id, r.obreb, r.nazwa.empty() ? r.klasa : r.nazwa, r.opis})
        kolumny.push_back(new QStandardItem(q(t).replace("\r\n", "\n")));
      if (!filtr.isEmpty() &&
          std::none_of(kolumny.begin(), kolumny.end(),
                       [&](QStandardItem* k) { return k->text().contains(filtr, Qt::CaseInsensitive); })) {
        // These items were not handed to the model, so nobody else would free them.
        qDeleteAll(kolumny);
        continue;
      }
      if (!grupa) {
        grupa = new QStandardItem(q(podpis_rodzaju(rodzaj)));
        grupa->setData(static_cast<int>(rodzaj), rola_rodzaju);
        auto f = grupa->font();
        f.setBold(true);
        grupa->setFont(f);
        m_model->appendRow(grupa);
      }
      // The link back to tt, which survives sorting and filtering of the rows. Whoever reorders or
      // replaces tt must refill the list.
      kolumny.front()->setData(static_cast<int>(i), rola_wiersza);
      grupa->appendRow(kolumny);
      if (static_cast<int>(i) == wybrany) do_wybrania = kolumny.front()->index();
    }
    if (grupa) {
      // Added last, when the number of rows that passed the filter is known: 12 matches give "
      // (12)".
      grupa->setText(grupa->text() + QString(" (%1)").arg(grupa->rowCount()));
      // The span is a property of the view's row, so the group must already be in the model.
      lista->setFirstColumnSpanned(grupa->row(), {}, true);
      if (m_rozwiniete.contains(static_cast<int>(rodzaj))) lista->expand(grupa->index());
    }
  }
  // Returns to the row chosen before if it passed the filter, otherwise goes to the first group.
  if (do_wybrania.isValid())
    lista->setCurrentIndex(do_wybrania);
  else if (m_model->rowCount() > 0)
    lista->setCurrentIndex(m_model->index(0, 0));
  // Called directly because the current row need not change, for instance when the filter matches
  // nothing; the counter must still be brought up to date.
  po_zmianie_wiersza();
}

// Returns a pointer into tt, valid until tt is replaced, or null when no row or a group row is
// current.
const roznica_obiektu* Tdiffgml_dlg::biezacy() const {
  const QModelIndex i = lista->currentIndex().siblingAtColumn(0);
  // A group row has no parent. Without this test its missing index would read as 0 and select the
  // first difference.
  if (!i.isValid() || !i.parent().isValid()) return nullptr;
  const int n = i.data(rola_wiersza).toInt();
  return n >= 0 && n < static_cast<int>(tt.size()) ? &tt[static_cast<size_t>(n)] : nullptr;
}

// Counts through the groups in displayed order. With groups of 3 and 4 rows, the second row of the
// second group reads "5 z 7"; on a group row the first number is 0. Closed groups are counted too.
void Tdiffgml_dlg::po_zmianie_wiersza() {
  int wszystkie = 0, ktory = 0;
  const QModelIndex biez = lista->currentIndex().siblingAtColumn(0);
  for (int g = 0; g < m_model->rowCount(); ++g) {
    const QModelIndex grupa = m_model->index(g, 0);
    for (int r = 0; r < m_model->rowCount(grupa); ++r) {
      ++wszystkie;
      if (m_model->index(r, 0, grupa) == biez) ktory = wszystkie;
    }
  }
  nawigator->setText(QString("%1 z %2").arg(ktory).arg(wszystkie));
}

void Tdiffgml_dlg::menu_zmiany() {
  // Adding is for objects A lacks: an object of another version is replaced, or A would hold
  // two rows of one GML_Id.
  const auto* r = lista ? biezacy() : nullptr;
  // Both entries also need an open B, because the rows of the last comparison can outlast it when
  // a new one could not be opened.
  mnu_dodaj->setEnabled(r && db2 && r->rodzaj == rodzaj_roznicy::tylko_w_b);
  mnu_zastap->setEnabled(r && db2 && r->rodzaj == rodzaj_roznicy::inna_wersja);
}

void Tdiffgml_dlg::zmien_obiekt(bool zastap) {
  const auto* r = biezacy();
  kit::db::store* a = m_u.projekt ? m_u.projekt() : nullptr;
  if (!r || !db2 || !a) return;
  kontekst k = session();
  k.Database = a;
  // The value -1 means add without replacing; the later steps test id1 >= 0 to tell the two cases
  // apart.
  const int64_t id1 = zastap ? r->id_a : -1;
  wynik_kopii w;
  {
    klepsydra kl;
    // The dira:: prefix is required: the member function of the same name hides the free one.
    w = dira::zmien_obiekt(k, *db2, id1, r->id_b);
  }
  // Only a finished copy continues; the other results report and return, so neither the callback
  // nor the map refresh runs.
  switch (w.stan) {
    case stan_kopii::skopiowany: break;
    case stan_kopii::jest_w_a: QMessageBox::information(this, "DIRA.k5", msg_obiekt_jest_w_a); return;
    case stan_kopii::brak_w_b: QMessageBox::information(this, "DIRA.k5", msg_brak_w_b); return;
    case stan_kopii::nieudana: QMessageBox::warning(this, "DIRA.k5", msg_kopia_nieudana); return;
  }
  // The replaced row is gone: what pointed at it takes the copy (by the copy's own class - a
  // share's row replaces its parcel or building).
  if (id1 >= 0 && m_u.po_zastapieniu)
    if (const auto kopia = a->retrieve("Obj", w.kopia, "id,Typ"))
      m_u.po_zastapieniu(var_txt((*kopia)["Typ"]), id1, w.kopia);
  // Drawing is stopped before objects are refreshed one by one, then a single redraw shows them
  // together. w.dodane can hold several ids, so the loop covers whatever the copy brought along.
  if (auto* glowna = m_u.mapa ? m_u.mapa() : nullptr) {
    glowna->zatrzymaj_rysowanie();
    if (id1 >= 0) glowna->refresh_one_obj(id1);  // the replaced object's shape goes
    for (const int64_t id : w.dodane) glowna->refresh_one_obj(id);
    glowna->przerysuj();
  }
}

// Gives the report the rows as seen, in displayed order and after the filter. With a group of 10
// open and one of 200 closed the result has 10 entries. The pointers lead into tt and must be used
// before it changes.
std::vector<const roznica_obiektu*> Tdiffgml_dlg::sort_order() const {
  std::vector<const roznica_obiektu*> w;
  for (int g = 0; g < m_model->rowCount(); ++g) {
    const QModelIndex grupa = m_model->index(g, 0);
    if (!lista->isExpanded(grupa)) continue;  // a closed group's rows are not shown
    for (int r = 0; r < m_model->rowCount(grupa); ++r) {
      const int n = m_model->index(r, 0, grupa).data(rola_wiersza).toInt();
      if (n >= 0 && n < static_cast<int>(tt.size())) w.push_back(&tt[static_cast<size_t>(n)]);
    }
  }
  return w;
}

// Takes an id from B's map and therefore matches id_b. It stops at the first match; an object
// without a difference, or one hidden by the filter, changes nothing.
void Tdiffgml_dlg::gis_click(int64_t id) {
  for (int g = 0; g < m_model->rowCount(); ++g) {
    const QModelIndex grupa = m_model->index(g, 0);
    for (int r = 0; r < m_model->rowCount(grupa); ++r) {
      const QModelIndex i = m_model->index(r, 0, grupa);
      const int n = i.data(rola_wiersza).toInt();
      if (n >= 0 && n < static_cast<int>(tt.size()) && tt[static_cast<size_t>(n)].id_b == id) {
        // Opens the group first so that the row can be scrolled into view; the expanded signal
        // also records it for later refills.
        lista->expand(grupa);
        lista->setCurrentIndex(i);
        lista->scrollTo(i);
        return;
      }
    }
  }
}

void Tdiffgml_dlg::pokaz_na_mapach() {
  const auto* r = biezacy();
  if (!r) return;
  // A difference in an ownership share is looked for on the parcel layer; other classes are looked
  // for on the layer bearing their own name.
  const std::string nazwa =
      r->klasa == kodek(session()).klasa(klasa_rej::udzial_wlasnosci) ? "EGB_DzialkaEwidencyjna" : r->klasa;
  auto* glowna = m_u.mapa ? m_u.mapa() : nullptr;
  // An object found only in B has nothing to show in A, so the main map's layer is not searched.
  if (glowna && r->rodzaj != rodzaj_roznicy::tylko_w_b) {
    glowna->zatrzymaj_rysowanie();
    if (const auto p = zaznacz(glowna->wektorowa(nazwa), r->id_a)) {
      glowna->wysrodkuj(*p);
      gis->center_on(*p);
      glowna->przerysuj_zaznaczenie();
      gis->invalidate_whole_map();
    }
  }
  // For a changed object both blocks run. This one comes last, so if the object is found in both,
  // both maps end centred on B's position.
  if (r->rodzaj != rodzaj_roznicy::tylko_w_a) {
    gis->stop_render();
    // The cast gives null for a missing layer or one that is not a vector layer, and zaznacz
    // accepts null.
    if (const auto p = zaznacz(dynamic_cast<gis::vector_layer*>(gis->scene().get(q(nazwa))), r->id_b)) {
      if (glowna) glowna->wysrodkuj(*p);
      gis->center_on(*p);
    }
    gis->invalidate_whole_map();
  }
}

void Tdiffgml_dlg::opcje() {
  Tdiff_opc_dlg d(this);
  // Compares again only if a setting really differs; false keeps it silent when no B has been
  // chosen yet.
  if (d.exec() == QDialog::Accepted && d.zmiana) porownaj_dane(false);
}

void Tdiffgml_dlg::drukuj() {
  if (plik_dod.empty()) {
    QMessageBox::information(this, "DIRA.k5", msg_wskaz_plik);
    return;
  }
  const auto doc = raport_porownania(sort_order(), plik_akt, plik_dod);
  kit::report::print(doc, this, true);
}

// f is both the format's name and, in lower case, the file extension: "XLSX" gives the filter
// "XLSX (*.xlsx)".
void Tdiffgml_dlg::zapisz(const QString& f) {
  if (tt.empty()) return;
  // The document is built from the rows of open groups before the file dialog appears, so it
  // matches what was on screen at the click.
  const auto doc = raport_porownania(sort_order(), plik_akt, plik_dod);
  const QString rozszerzenie = f.toLower();
  const QString plik_wy = QFileDialog::getSaveFileName(this, {}, "Porównanie_plików." + rozszerzenie,
                                                       f + " (*." + rozszerzenie + ")");
  if (plik_wy.isEmpty()) return;
  const fs::path p = plik_wy.toStdString();
  klepsydra k;
  // Stays false unless the branch for f succeeds, so an unknown format is reported like a failed
  // write.
  bool ok = false;
  if (f == "PDF") ok = kit::report::export_pdf(doc, p);
  if (f == "XLSX") ok = kit::report::export_xlsx(doc, p);
  if (f == "RTF") ok = kit::report::export_office(doc, p, kit::report::office_format::rtf);
  if (f == "DOCX") ok = kit::report::export_office(doc, p, kit::report::office_format::docx);
  if (!ok) QMessageBox::warning(this, "DIRA.k5", "Nie udało się zapisać pliku " + plik_wy);
}

}  // namespace dira
