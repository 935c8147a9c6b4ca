/*
 * Drives the point list of the open project: a register panel whose grid shows an in-memory table
 * of points, with menus to edit, import, number, mark, export and report them. Most commands share
 * one path: stop without a database, run a dialog through the callbacks in m_k, pass a project
 * context to a free function that does the database work, toast if nothing was saved, then reload
 * the table. A single edited row travels the other way: it is posted to the table first, then a
 * queued call writes it to the database and copies the stored id and dates back. Marks are kept in
 * the grid by point id and feed the bulk edits, the "only marked" view, the reports and the
 * selection published to the session. init brings the panel in line with whatever database m_k
 * currently holds.
 */
#include "points/ui/punkty_frame.h"

#include "common/ui/tgis_war_dlg.h"
#include "common/ui/tgis_war_move_pkt_dlg.h"
#include "common/ui/zarzadzanie_szablonami.h"
#include "common/uslugi_programu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <map>

#include "common/identyfikatory.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/pliki_zaznaczen.h"
#include "common/session.h"
#include "common/ui/import_tabeli_dlg.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/db/connection.h"
#include "kit/gis/shape.h"
#include "kit/io/files.h"
#include "kit/ui/grid_view.h"
#include "map_service/usluga_mapy.h"
#include "model/archiwum.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/slowniki_uzytkownika.h"
#include "model/zaznaczenia.h"
#include "points/opcje_wpisy.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "kit/report/ui/preview.h"
#include "model/operat_linki.h"
#include "model/srv_rekordy.h"
#include "points/punkty_import.h"
#include "points/punkty_raporty.h"
#include "points/ui/punkty_rap_dlg.h"
#include "points/punkty_import_txt.h"
#include "points/punkty_operacje.h"
#include "points/punkty_tvex.h"
#include "points/punkty_zapis.h"
#include "points/punkty_zaznaczenia.h"
#include "points/ui/eksport_pkt_dlg.h"
#include "points/ui/punkty_gra_dlg.h"
#include "points/ui/punkty_mapa.h"

namespace dira {

namespace {

// The length is passed explicitly, so the view need not end in a zero byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Commands that need parcels look this layer up in the legend and stop with a message when it is
// absent.
constexpr const char* warstwa_dz = "EGB_DzialkaEwidencyjna";
// Label and pattern alternate between the bars; several patterns of one entry are separated by
// spaces, as in filtr_listy.
constexpr const char* filtr_zazpkt = "Pliki z zaznaczeniem punktów|*.zazpkt|Wszystkie pliki|*.*";
constexpr const char* filtr_txt = "Pliki tekstowe|*.txt|Wszystkie pliki|*.*";
constexpr const char* filtr_listy = "Pliki tekstowe i arkusze|*.txt *.csv *.xls *.xlsx|Wszystkie pliki|*.*";

/// "Punkt o numerze … jest już w bazie. Nadpisać czy dołączyć?"; closing the box overwrites all.
odpowiedz_numeru zapytaj_o_numer(QWidget* rodzic, const std::string& numer) {
  QMessageBox m(QMessageBox::Question, "Import punktów",
                "Punkt o numerze \"" + QString::fromStdString(numer) + "\" jest już w bazie. Nadpisać czy dołączyć?",
                QMessageBox::NoButton, rodzic);
  // The four buttons share one role, so the answer can be told only by comparing the clicked
  // button's pointer.
  auto* nadpisz = m.addButton("Nadpisz", QMessageBox::AcceptRole);
  auto* dolacz = m.addButton("Dołącz", QMessageBox::AcceptRole);
  m.addButton("Nadpisz wszystkie", QMessageBox::AcceptRole);
  auto* dolacz_wszystkie = m.addButton("Dołącz wszystkie", QMessageBox::AcceptRole);
  m.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
  m.exec();
  // Three buttons are compared by pointer. The fourth one, and a null clickedButton, fall through
  // to nadpisz_wszystkie, so that button's pointer is not kept.
  const auto* b = m.clickedButton();
  if (b == nadpisz) return odpowiedz_numeru::nadpisz;
  if (b == dolacz) return odpowiedz_numeru::dolacz;
  if (b == dolacz_wszystkie) return odpowiedz_numeru::dolacz_wszystkie;
  return odpowiedz_numeru::nadpisz_wszystkie;
}

/// Hour-glass cursor for a scope.
struct klepsydra {
  // Qt stacks override cursors, so each set needs exactly one restore; tying them to a scope keeps
  // the pair whole on early returns too. Where a toast or message follows the work, callers end
  // the scope first so the user does not meet it under a wait cursor.
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

/// The grid's repainting paused for a scope.
struct wstrzymana {
  // The view is borrowed and must outlive the scope. The destructor balances begin_update on every
  // way out of the block.
  explicit wstrzymana(kit::ui::grid_view* v) : m_v(v) { m_v->begin_update(); }
  ~wstrzymana() { m_v->end_update(); }
  kit::ui::grid_view* m_v;
};

/// How a column shows its values: numbers with their decimals, codes with their descriptions,
/// colours as a swatch.
class format_kolumny : public QStyledItemDelegate {
 public:
  // An empty tekst means the default text. kolor switches paint to the swatch, in which case the
  // cell's own text is not drawn.
  format_kolumny(std::function<QString(const QVariant&)> tekst, bool kolor, QObject* parent)
      : QStyledItemDelegate(parent), m_tekst(std::move(tekst)), m_kolor(kolor) {}
  QString displayText(const QVariant& v, const QLocale& l) const override {
    return m_tekst ? m_tekst(v) : QStyledItemDelegate::displayText(v, l);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (!m_kolor) return QStyledItemDelegate::paint(p, o, i);
    QStyledItemDelegate::paint(p, o, QModelIndex());
    // A cell without a value gets no swatch. Otherwise the fill is inset by 3 pixels on each side,
    // which leaves the row's background or selection visible around it.
    const QVariant v = i.data(Qt::EditRole);
    if (!v.isValid()) return;
    p->fillRect(o.rect.adjusted(3, 3, -3, -3), QColor::fromRgba(kit::gis::color_from_bgr(v.toInt())));
  }

 private:
  std::function<QString(const QVariant&)> m_tekst;
  bool m_kolor;
};

// Each description starts with its code and a dash, and the part before the first dash is compared
// with the cell. A cell "3" therefore shows the whole entry of the form "3-text"; a code with no
// entry is shown as it is.
template <size_t N>
std::function<QString(const QVariant&)> opisy_kodow(const std::array<std::string_view, N>& opisy) {
  // The array is copied into the lambda because the delegate keeps using it after this function
  // returns. The string views inside still point at the original characters, which must stay
  // alive.
  return [opisy](const QVariant& v) {
    const QString kod = v.toString();
    for (const auto o : opisy)
      if (q(o).section('-', 0, 0) == kod) return q(o);
    return kod;
  };
}

// Describes the panel for the base class: which fields become columns, how wide they are, and how
// the list is sorted and searched.
uklad_panelu uklad_punktow() {
  const struct {
    const char* pole;
    const char* tytul;
    int szerokosc;
  } kolumny[] = {{"id", "id", 0},
                 {"nr", "Numer", 170},
                 {"kod", "Kod", 85},
                 {"x", "X", 90},
                 {"y", "Y", 90},
                 {"z", "H", 65},
                 {"spd", "SPD", 100},
                 {"isd", "ISD", 100},
                 {"stb", "STB", 200},
                 {"operat", "Operat", 150},
                 {"ozr", "Ozn. w operacie (OZR)", 140},
                 {"kat", "Kategoria", 220},
                 {"uwagi", "Uwagi", 200},
                 {"dod", "Dodatkowe informacje", 160},
                 {"data", "Data wprowadzenia", 140},
                 {"data_mod", "Data modyfikacji", 140},
                 {"kolor", "Kolor", 50},
                 {"sort", "sort", 0}};
  // The "nr" column is ordered through the hidden "sort" field, which zapisz_w_tabeli fills with
  // klucz_sort_pkt. A row whose "sort" is not refreshed along with its number would land in the
  // wrong place. Filtering is just the starting search mode; init replaces it with the user's
  // stored choice.
  uklad_panelu u{.nazwa = "fpkt",
                 .nazwa_siatki = "view",
                 .nazwa_paska = "barm",
                 .definicja = [](kit::mem::table& t) { make_tab_pkt(t, tabela_listy); },
                 .klucze_sortu = {{"nr", "sort"}},
                 .sortuj = "nr",
                 .szukanie = szukanie_panelu{.zwloka_ms = 300, .tryb = kit::ui::find_mode::filter},
                 .nawigator = "[RecordIndex] z [RecordCount]"};
  for (const auto& k : kolumny) {
    // "id" and "sort" are working fields: they stay in the table, but are neither shown nor
    // offered in the column chooser.
    const bool ukryta = std::string_view(k.pole) == "id" || std::string_view(k.pole) == "sort";
    u.kolumny.push_back({.pole = k.pole,
                         .tytul = QString::fromUtf8(k.tytul),
                         .widoczna = !ukryta,
                         .do_wyboru = !ukryta,
                         .szerokosc = k.szerokosc});
  }
  return u;
}

}  // namespace

// view has to be assigned first, because the hooks below and ustaw_kolumny use it at once. No
// points are loaded here; that waits for init.
Tpunkty_frame::Tpunkty_frame(std::shared_ptr<kontekst_punktow> k, uslugi_punktow u, QWidget* parent)
    : panel_rejestru(uklad_punktow(), parent), tt(tabela()), m_k(std::move(k)), m_u(std::move(u)) {
  view = siatka();
  // With filtr at 0 every row passes, otherwise just the marked ones. Changing filtr has no effect
  // on its own: refresh_filter must follow, as in mnu_zaz_view1Click.
  view->record_filter = [this](int row) { return filtr == 0 || view->is_marked(view->key_of(row)); };
  // Qt reports the main Enter key and the keypad one as different keys, so both are tested. They
  // and F2 open the editor, as a double click does.
  view->key_hook = [this](QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter && e->key() != Qt::Key_F2) return false;
    edytuj_wiersz();
    return true;
  };
  connect(view, &kit::ui::grid_view::row_double_clicked, this, [this] { edytuj_wiersz(); });
  // The first change of marks switches the navigator to the text with the marked count, and it
  // keeps that form afterwards, even when no row is marked.
  connect(view, &kit::ui::grid_view::marks_changed, this,
          [this] { view->set_navigator_text("[RecordIndex] z [RecordCount] (zaz. [MarkedCount])"); });
  ustaw_kolumny();

  zbuduj_polecenia();

  // Reports and bulk edits elsewhere read the points chosen here.
  publikuj_zaznaczenia(uslugi_sesji().zaznaczenia.punkty, kit::ui::selection_order::display);
}

Tpunkty_frame::~Tpunkty_frame() = default;

// Picks a delegate by field name rather than column position, so the columns in uklad_punktow can
// be reordered without touching this code.
void Tpunkty_frame::ustaw_kolumny() {
  auto* tv = view->view();
  for (int c = 0; c < model()->columnCount(); ++c) {
    const std::string pole = tt.field(model()->field_of(c)).name;
    std::function<QString(const QVariant&)> tekst;
    if (pole == "x" || pole == "y" || pole == "z") {
      // Heights are shown with three decimals, x and y with two. A missing coordinate shows as an
      // empty cell, not as zero.
      const int miejsca = pole == "z" ? 3 : 2;
      tekst = [miejsca](const QVariant& v) {
        return v.isValid() ? liczba_tekst(v.toDouble(), miejsca) : QString();
      };
    } else if (pole == "spd") {
      tekst = opisy_kodow(opisy_spd);
    } else if (pole == "isd") {
      tekst = opisy_kodow(opisy_isd);
    } else if (pole == "stb") {
      tekst = opisy_kodow(opisy_stb);
    } else if (pole != "kolor") {
      // The remaining columns keep the view's default delegate. "kolor" does get one, but with an
      // empty tekst, since its paint draws the swatch instead.
      continue;
    }
    // The view does not take ownership of a column delegate; passing tv as the parent is what gets
    // it deleted.
    tv->setItemDelegateForColumn(c, new format_kolumny(tekst, pole == "kolor", tv));
  }
}

// --- menus and bar ---

void Tpunkty_frame::zbuduj_polecenia() {
  // The target menu is passed on by its title, the same key the direct dodaj calls below spell out
  // as "Menu" and "Zaznaczanie". Renaming a menu means changing those calls too.
  auto dodaj_w = [this](QMenu* m, const char* nazwa, const char* tekst, auto f) {
    return dodaj({.menu = m->title(), .tytul = QString::fromUtf8(tekst), .nazwa = nazwa, .wykonaj = f});
  };
  pop_menu = menu("Menu", "pop_menu");
  auto* przycisk = akcja_menu(pop_menu);
  przycisk->setObjectName("btn_menu");
  przycisk->setToolTip("Menu");
  mnu_import_tvex_admin = dodaj_w(pop_menu, "mnu_import_tvex_admin", "import tvex admin",
                                  [this] { mnu_import_tvex_adminClick(); });
  dodaj_w(pop_menu, "mnu_pkt_gran", "Wczytaj punkty z warstwy \"EGB_PunktGraniczny\"",
          [this] { importuj_punkty("EGB_PunktGraniczny", ""); });
  dodaj_w(pop_menu, "mnu_mnu_wczytaj_pkt_zaz", "Wczytaj punkty zaznaczone na mapie (z warstwy \"EGB_PunktGraniczny\")",
          [this] { mnu_mnu_wczytaj_pkt_zazClick(); });
  // The empty layer name makes importuj_punkty ask for a layer.
  dodaj_w(pop_menu, "mnu_import_layer", "Wczytaj punkty z wybranej warstwy", [this] { importuj_punkty("", ""); });
  // The flag picks the source of the parcels: false takes those marked on the parcel list, true,
  // in the next entry, the objects selected on the map.
  dodaj_w(pop_menu, "mnu_imp_pkt_z_zaz_dz", "Wczytaj punkty z zaznaczonych działek (na liście działek)",
          [this] { imp_pkt_z_zaz_dz(false); });
  dodaj_w(pop_menu, "mnu_imp_pkt_dz_dodi", "Wczytaj punkty z zaznaczonych na mapie działek, obrębów, jednostek ewidencyjnych",
          [this] { imp_pkt_z_zaz_dz(true); });
  dodaj_w(pop_menu, "mnu_imp_pkt_zal", "Wczytaj punkty załamań zaznaczonych na mapie obiektów",
          [this] { mnu_imp_pkt_zalClick(); });
  dodaj_w(pop_menu, "mnu_imp_txt", "Importuj z pliku tekstowego lub XLS", [this] { mnu_imp_txtClick(); });
  pop_menu->addSeparator();
  dodaj_w(pop_menu, "mnu_exp_txt", "Eksportuj punkty do pliku tekstowego", [this] { mnu_exp_txtClick(); });
  pop_menu->addSeparator();
  // The pointers of this action and the one after it are kept so that init can show or hide them
  // by the kind of account.
  mnu_nowe_pkt_gra =
      dodaj_w(pop_menu, "mnu_nowe_pkt_gra", "Aktualizacja punktów granicznych", [this] { mnu_nowe_pkt_graClick(); });
  mnu_wstaw_pkt_zalamanuzytkow = dodaj_w(pop_menu, "mnu_wstaw_pkt_zalamanuzytkow", "Wstaw pkt zalaman uzytkow",
                                         [this] { mnu_wstaw_pkt_zalamanuzytkowClick(); });
  // The shortcut works wherever the focus is inside the tab.
  dodaj({.menu = "Menu",
         .tytul = "Zmień atrybuty/kategorię dla zaznaczonych punktów",
         .nazwa = "mnu_zaz_atr",
         .skrot = QKeySequence("Ctrl+Z"),
         .wykonaj = [this] { mnu_zaz_atrClick(); },
         .skrot_w_panelu = true});
  dodaj_w(pop_menu, "mnu_ustaw_kolor", "Zmień kolor dla zaznaczonych punktów", [this] { mnu_ustaw_kolorClick(); });
  dodaj_w(pop_menu, "mnu_przypisz_do_dzialki", "Wstaw do kolumny \"Uwagi\" numer działki na której znajduje się punkt",
          [this] { mnu_przypisz_do_dzialkiClick(); });
  dodaj_w(pop_menu, "mnu_num_ozr", "Zanumeruj punkty w kolumnie \"Ozn. w operacie\" (OZR)", [this] { mnu_num_ozrClick(); });
  pop_menu->addSeparator();
  {
    auto* w = new QWidget(pop_menu);
    auto* wl = new QHBoxLayout(w);
    wl->setContentsMargins(24, 2, 8, 2);
    wl->addWidget(new QLabel("Rozmiar znacznika punktu na mapie: ", w));
    cx_size_na_mapie = new QSpinBox(w);
    cx_size_na_mapie->setObjectName("cx_size_na_mapie");
    cx_size_na_mapie->setRange(1, 200);
    cx_size_na_mapie->setMaximumWidth(70);
    // Set before the signal is connected; the other way round, this default would run
    // cx_size_na_mapieChange and could overwrite the stored size.
    cx_size_na_mapie->setValue(12);
    connect(cx_size_na_mapie, &QSpinBox::valueChanged, this, [this] { cx_size_na_mapieChange(); });
    wl->addWidget(cx_size_na_mapie);
    // A QWidgetAction places the spin box inside the menu and takes ownership of the widget given
    // to it.
    auto* a = new QWidgetAction(pop_menu);
    a->setDefaultWidget(w);
    pop_menu->addAction(a);
  }
  dodaj_w(pop_menu, "mnu_kat", "Słownik kategorii punktu", [this] { mnu_katClick(); });
  mnu_find = dodaj_w(pop_menu, "mnu_find", "Działanie pola wyszukiwania punktów: filtrowanie", [this] { mnu_findClick(); });
  dodaj_w(pop_menu, "mnu_rap_man", "Zarządzanie szablonami raportów", [this] {
    if (zarzadzaj_szablonami) zarzadzaj_szablonami(this, "rap_pkt");
  });
  // State is worked out each time the menu opens, so a project opened or closed in the meantime
  // needs no notification here.
  connect(pop_menu, &QMenu::aboutToShow, this, [this] {
    const bool projekt = m_k->db != nullptr;
    mnu_import_tvex_admin->setVisible(m_u.administrator && m_u.administrator());
    // Actions carrying the "niedostepne" property keep the state they have; without this test,
    // opening the menu with a project would enable them.
    for (auto* a : pop_menu->actions())
      if (!a->property("niedostepne").toBool()) a->setEnabled(projekt);
    mnu_find->setText(view->current_find_mode() == kit::ui::find_mode::filter
                          ? "Działanie pola wyszukiwania punktów: filtrowanie"
                          : "Działanie pola wyszukiwania punktów: wyszukiwanie");
  });

  auto* dod = dodaj({.tytul = "+", .nazwa = "mnu_dod_pkt", .wykonaj = [this] { mnu_dod_pktClick(); }});
  dod->setToolTip("Dodaj punkt");
  auto* del = dodaj({.tytul = "−", .nazwa = "mnu_pkt_del", .wykonaj = [this] { mnu_pkt_delClick(); }});
  del->setToolTip("Usuń zaznaczone punkty");

  mnu_za = menu("Zaznaczanie", "mnu_za");
  dodaj_w(mnu_za, "mnu_zaz_all", "Zaznacz wszystkie", [this] { view->mark_all_shown(); });
  dodaj_w(mnu_za, "mnu_zaz_nie", "Odznacz wszystkie", [this] { view->clear_marks(); });
  dodaj_w(mnu_za, "mnu_zaz_odwr", "Zaznacz odwrotnie", [this] {
    // Inverting may change every shown row, so repainting waits until it is done.
    wstrzymana w(view);
    view->invert_shown();
  });
  mnu_za->addSeparator();
  dodaj_w(mnu_za, "mnu_zaz_dz", "Zaznacz punkty graniczne z zaznaczonych działek", [this] { mnu_zaz_dzClick(); });
  dodaj_w(mnu_za, "mnu_zaz_ob", "Zaznacz punkty położone wewnątrz obiektu zaznaczonego na mapie", [this] { mnu_zaz_obClick(); });
  dodaj_w(mnu_za, "mnu_zaz_ob_dodi_odcinki",
          "Zaznacz punkty leżące na odcinkach granic położonych wewnątrz lub przecinających się z obiektem zaznaczonym na mapie",
          [this] { mnu_zaz_ob_dodi_odcinkiClick(); });
  dodaj_w(mnu_za, "mnu_zaz_dz_z_pkt", "Zaznacz działki przecinające się z zaznaczonymi punktami", [this] { mnu_zaz_dz_z_pktClick(); });
  dodaj_w(mnu_za, "mnu_zaz_txt", "Zaznacz punkty na podstawie identyfikatorów z pliku tekstowego",
          [this] { mnu_zaz_txtClick(false); });
  dodaj_w(mnu_za, "mnu_zaz_txt_nr", "Zaznacz punkty na podstawie numerów (sam numer bez terytu) z pliku tekstowego",
          [this] { mnu_zaz_txt_nrClick(); });
  mnu_zaz_view1 = dodaj({.menu = "Zaznaczanie",
                         .tytul = "Pokaż tylko zaznaczone punkty",
                         .nazwa = "mnu_zaz_view1",
                         .skrot = QKeySequence("Ctrl+Q"),
                         .zaznaczalne = true,
                         .skrot_w_panelu = true});
  // This entry has no wykonaj; it acts through toggled, so a click and the shortcut both end in
  // mnu_zaz_view1Click. A setChecked call emits the signal too, which is why init blocks it.
  connect(mnu_zaz_view1, &QAction::toggled, this, [this](bool on) { mnu_zaz_view1Click(on); });
  mnu_za->addSeparator();
  dodaj_w(mnu_za, "mnu_save_zaz", "Zapisz stan zaznaczenia punktów", [this] { mnu_save_zazClick(); });
  dodaj_w(mnu_za, "mnu_open_zaz", "Wczytaj stan zaznaczenia punktów", [this] { mnu_zaz_txtClick(true); });
  dodaj({.tytul = "Pokaż na mapie", .nazwa = "mnu_pokaz", .wykonaj = [this] { mnu_pokazClick(); }});
  // The templates of the account server's kind "rap_pkt", read anew each time it opens.
  mnu_pkt_rap = menu("Raporty", "mnu_pkt_rap");
  connect(mnu_pkt_rap, &QMenu::aboutToShow, this, [this] { mnu_pkt_rapPopup(); });
  auto* odswiez = dodaj({.tytul = "Odśwież", .nazwa = "mnu_zaladuj", .wykonaj = [this] { zaladuj(); }});
  odswiez->setToolTip("Odśwież");
}

// --- life ---

kontekst Tpunkty_frame::projekt() const {
  // Works on a copy: the session's own context keeps its Database, while the functions called from
  // here get the database of this panel.
  kontekst k = session();
  k.Database = m_k->db;
  return k;
}

bool Tpunkty_frame::gotowa() const { return m_k->db != nullptr; }

void Tpunkty_frame::init() {
  // A fresh start shows all points, so the filter and its menu mark are reset together and cannot
  // disagree.
  filtr = 0;
  if (mnu_zaz_view1) {
    // Without the blocker setChecked would refresh the filter on the old rows, just before they
    // are replaced.
    const QSignalBlocker b(mnu_zaz_view1);
    mnu_zaz_view1->setChecked(false);
  }
  // A host that supplies no callback counts as an ordinary account, so the two actions stay
  // hidden.
  const bool rozszerzone = m_u.konto_rozszerzone && m_u.konto_rozszerzone();
  mnu_nowe_pkt_gra->setVisible(rozszerzone);
  mnu_wstaw_pkt_zalamanuzytkow->setVisible(rozszerzone);
  if (m_k->db) {
    zaladuj();
    {
      // Restoring the size must not look like a user's change, or cx_size_na_mapieChange would
      // write the option back and resize the markers on the map.
      const QSignalBlocker b(cx_size_na_mapie);
      cx_size_na_mapie->setValue(opcje_sesji().czytaj(opc::punkty_size));
    }
    // Stored per user: 0 filters, 1 searches. Another value leaves the current mode alone.
    const int find = opcje_sesji().czytaj(opc::pkt_find, std::to_string(session().akt_user_id));
    if (find == 0) view->set_find_mode(kit::ui::find_mode::filter);
    else if (find == 1) view->set_find_mode(kit::ui::find_mode::search);
  } else {
    // With no project the marks are cleared too, so ids of the previous project's points are not
    // offered to other panels.
    view->clear_marks();
    make_tab_pkt(tt, tabela_listy);
  }
  // Categories come from the session options rather than the project, so they are read in both
  // cases.
  m_kategorie.clear();
  for (const auto& s : slownik_lista(opcje_sesji(), "s_kat_pkt")) m_kategorie << q(s);
}

void Tpunkty_frame::zaladuj() {
  if (!m_k->db) return;
  klepsydra k;
  // Reloading replaces the rows, so the focused point is remembered by its id rather than by its
  // row number.
  const int64_t byl = view->focused_key();
  {
    wstrzymana w(view);
    // While this is false, ttAfterPost ignores posts; rows coming from the database must not be
    // queued for writing back to it.
    m_po_zapisie = false;
    zaladuj_punkty(*m_k->db, tt, tabela_listy, nullptr, session().lokalnie);
    m_po_zapisie = true;
  }
  // Stored points have positive ids, so 0 or less means there was no row to return to. The focus
  // moves after the block above, when repainting is on again.
  if (byl > 0) view->locate_key(byl);
}

// --- editing ---

slownik_kategorii Tpunkty_frame::kategorie() {
  // Gives the dialogs callbacks instead of a fixed list: wpisy reads m_kategorie at the moment of
  // the call, so entries changed through edytuj appear in a dialog that is already open. Both
  // capture this, so the result must not outlive the panel.
  slownik_kategorii s;
  s.wpisy = [this] { return m_kategorie; };
  // edytuj stays unset when the host offers no dictionary editor, so callers have to test it
  // before calling.
  if (m_u.slownik)
    s.edytuj = [this](QWidget* parent) {
      // False means the dictionary was not changed, and the list in memory is then left as it is.
      if (!m_u.slownik(parent, "Kategoria punktu", "s_kat_pkt")) return false;
      m_kategorie.clear();
      for (const auto& w : slownik_lista(opcje_sesji(), "s_kat_pkt")) m_kategorie << q(w);
      return true;
    };
  return s;
}

punkt_wiersz Tpunkty_frame::wiersz(int64_t id) {
  // Finding the row also moves the table to it. edytuj_wiersz relies on that, because
  // zapisz_w_tabeli edits the current record and is not told which one. An unknown id gives an
  // empty row.
  if (id > 0 && tt.locate("id", {id})) return punkt_z_tabeli(tt);
  return {};
}

// Copies the dialog's result into the table as a new or the current record, and returns a bookmark
// to it. This touches memory alone; the database write starts from ttAfterPost.
kit::mem::bookmark Tpunkty_frame::zapisz_w_tabeli(const punkt_wiersz& w, bool nowy) {
  if (nowy) tt.append();
  else tt.edit();
  // A new point has no id yet; the field is filled by wykonaj_after_post once the database has
  // assigned one.
  if (w.id > 0) tt.set("id", w.id);
  tt.set("nr", w.nr);
  tt.set("kod", w.kod);
  // An absent coordinate is stored as null. Writing 0 would turn "unknown" into a real position.
  tt.set("x", w.x ? kit::value(*w.x) : kit::value{});
  tt.set("y", w.y ? kit::value(*w.y) : kit::value{});
  tt.set("z", w.z ? kit::value(*w.z) : kit::value{});
  // The pairs hold pointers into w, so the texts are not copied an extra time; w outlives the
  // loop.
  for (const auto& [pole, v] : {std::pair{"uwagi", &w.uwagi}, {"isd", &w.isd}, {"spd", &w.spd}, {"stb", &w.stb},
                                {"operat", &w.operat}, {"ozr", &w.ozr}, {"kat", &w.kat}, {"dod", &w.dod}})
    tt.set(pole, *v);
  tt.set("kolor", w.kolor ? kit::value(*w.kolor) : kit::value{});
  // Every edited or new row sorts as a loaded one.
  tt.set("sort", klucz_sort_pkt(w.nr));
  if (!tt.post()) {
    // Cancelling takes the table out of edit mode; mnu_pkt_delClick, for one, refuses to run while
    // a record is being edited. The empty bookmark tells the caller not to go on to the database.
    tt.cancel();
    return {};
  }
  return tt.get_bookmark();
}

void Tpunkty_frame::edytuj_wiersz() {
  if (!gotowa()) return;
  const int64_t id = view->focused_key();
  // Covers both no focused row and a row that has not received its database id yet.
  if (id <= 0) return;
  Tpunkt_edycja_dlg d(wiersz(id), kategorie(), this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  const auto b = zapisz_w_tabeli(d.wynik(), false);
  if (b.valid()) ttAfterPost(id, b);
}

void Tpunkty_frame::mnu_dod_pktClick() {
  if (!gotowa()) return;
  punkt_wiersz w;
  // New points start with the default colour, so the dialog opens with one already set.
  w.kolor = kolor_punktu;
  Tpunkt_edycja_dlg d(w, kategorie(), this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  const auto b = zapisz_w_tabeli(d.wynik(), true);
  // The bookmark is what identifies the row from here on; the id passed beside it is 0 because
  // none exists yet.
  if (b.valid()) ttAfterPost(0, b);
}

void Tpunkty_frame::ttAfterPost(int64_t, kit::mem::bookmark b) {
  // Keeps the write-back in wykonaj_after_post, and rows being loaded, from queueing another save.
  // The timer below is bound to this, so a pending save is dropped if the panel is destroyed
  // first.
  if (!m_po_zapisie) return;
  // Queued: the post completes first, and the write-back may post the row again.
  QTimer::singleShot(0, this, [this, b] { wykonaj_after_post(b); });
}

// Gives zapisz_punkt what it needs to work with map layers without knowing the user interface: the
// map, the legend's layer names, and a way to ask which of the offered layers to use.
wybor_warstw Tpunkty_frame::wybor() {
  wybor_warstw w;
  // Null when there is no map frame or when the frame does not offer this interface.
  w.mapa = dynamic_cast<mapa_warstwy*>(m_k->mapa.frame());
  w.warstwy = m_k->mapa.warstwy_legendy();
  w.wybierz = [this](const std::vector<std::string>& oferowane) {
    Tgis_war_move_pkt_dlg d(this);
    QStringList nazwy;
    for (const auto& n : oferowane) nazwy << q(n);
    d.ustaw(nazwy);
    if (m_k->wykonaj) m_k->wykonaj(d);
    // Stays empty when the dialog is cancelled, so a refusal reads as "no layers".
    std::vector<std::string> out;
    if (d.ok)
      for (const auto& n : d.zaznaczone()) out.push_back(n.toStdString());
    return out;
  };
  return w;
}

void Tpunkty_frame::wykonaj_after_post(kit::mem::bookmark b) {
  // The call was queued, so by now the project may be closed or the row gone; in either case there
  // is nothing to save.
  if (!m_k->db || !tt.go_to(b)) return;
  m_po_zapisie = false;
  const auto w = punkt_z_tabeli(tt);
  const auto z = zapisz_punkt(projekt(), w, znacznik_czasu(), wybor());
  // The record is looked up again because saving can open the layer dialog, and the table may have
  // moved to another row in the meantime.
  if (z.zapisano && tt.go_to(b)) {
    tt.edit();
    tt.set("id", z.id);
    tt.set("kod", z.kod);
    // Empty dates mean there is nothing to copy, so the values already in the row are kept.
    if (!z.data.empty()) tt.set("data", z.data);
    if (!z.data_mod.empty()) tt.set("data_mod", z.data_mod);
    tt.post();
  }
  m_po_zapisie = true;
  // The row was posted to the table before the save failed, so the list is reloaded to drop it and
  // show what the database holds. The flag is already back to true here, so this return does not
  // leave later edits unsaved.
  if (!z.zapisano) {
    if (m_k->toast) m_k->toast("Nie udało się zapisać punktu " + q(w.nr) + " - zmiany wycofano.");
    zaladuj();
    return;
  }
  if (z.tozsamosc.brak_teryt && m_k->toast) m_k->toast(msg_brak_teryt);
  // Besides the point itself, its linked object, if there is one, and the objects in przesuniete
  // are refreshed. The redraw comes once, after the last of them.
  if (auto* f = m_k->mapa.frame()) {
    f->refresh_one_obj(z.id);
    if (z.id_gran > 0) f->refresh_one_obj(z.id_gran);
    for (const int64_t id : z.przesuniete) f->refresh_one_obj(id);
    f->przerysuj();
  }
  // A changed number changes the sort key too, so the row may have moved; this puts the focus back
  // on it.
  view->locate_key(z.id);
}

// --- commands ---

std::vector<int64_t> Tpunkty_frame::zaznaczone() const { return view->selected_keys(kit::ui::selection_order::display); }

// Pass true when points were added or removed or look different on the map. With false the list
// alone is reloaded.
void Tpunkty_frame::po_zmianie_punktow(bool styl) {
  if (styl) m_k->mapa.odswiez_warstwe(warstwa_punktow);
  zaladuj();
}

void Tpunkty_frame::mnu_pkt_delClick() {
  // Deleting ends in a reload of the table, which must not happen under a record that is still
  // being edited.
  if (!gotowa() || tt.editing()) return;
  // Taken before the question, so the number the user confirms is the number that gets deleted.
  const auto ids = zaznaczone();
  // With no way to ask, nothing is deleted: a missing callback counts as a refusal.
  if (!m_k->pytanie || !m_k->pytanie("Usunąć punkty (" + QString::number(ids.size()) + " szt.)")) return;
  // The lambda lets the result stay const and limits the wait cursor to the database work. The
  // same pattern is used by the other commands.
  const auto w = [&] {
    klepsydra k;
    return usun_punkty(projekt(), ids);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się usunąć punktów - nic nie zmieniono.");
  po_zmianie_punktow(true);
  view->clear_marks();
}

void Tpunkty_frame::mnu_pokazClick() {
  if (!gotowa() || tt.record_count() == 0) return;
  const int64_t id = view->focused_key();
  if (id <= 0) return;
  // False when the object could not be shown; it is then not recorded as the last one either, but
  // the host is still told about the attempt.
  const bool na_mapie = m_k->mapa.pokaz_obiekt(*m_k->db, id);
  if (na_mapie) m_k->mapa.ustaw_ostatni(id);
  m_k->pokazany_na_mapie(id, na_mapie);
}

void Tpunkty_frame::mnu_przypisz_do_dzialkiClick() {
  if (!gotowa()) return;
  auto* mapa = dynamic_cast<mapa_warstwy*>(m_k->mapa.frame());
  // Both conditions are needed: the legend may list the layer while the frame lacks the interface,
  // and mapa is dereferenced below.
  if (!mapa || !m_k->mapa.ma_warstwe(warstwa_dz)) {
    if (m_k->informacja) m_k->informacja("Brak warstwy działek \"EGB_DzialkaEwidencyjna\"");
    return;
  }
  const auto w = [&] {
    klepsydra k;
    // No ids are passed, so this does not limit the work to the marked points.
    return dzialki_do_uwag(projekt(), *mapa);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać uwag punktów - nic nie zmieniono.");
  zaladuj();
}

void Tpunkty_frame::mnu_ustaw_kolorClick() {
  if (!gotowa()) return;
  Tpunkty_kolor_dlg d(this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  // Accepting the dialog without picking a colour changes nothing.
  if (!d.ok || !d.kolor()) return;
  const auto w = ustaw_kolor_punktow(projekt(), zaznaczone(), static_cast<int>(*d.kolor()));
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać koloru punktów - nic nie zmieniono.");
  po_zmianie_punktow(true);
}

void Tpunkty_frame::mnu_zaz_atrClick() {
  if (!gotowa()) return;
  Tpunkty_zaz_dlg d(kategorie(), this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  const auto ids = zaznaczone();
  if (!m_k->pytanie || !m_k->pytanie("Zmienić wartości dla zaznaczonych punktów (" + QString::number(ids.size()) + " szt.)?"))
    return;
  zmiana_atrybutow z;
  // These three lists pass the position of the chosen entry, not its text, so the order of entries
  // in the dialog is part of the contract with zmien_atrybuty.
  z.spd = d.cx_spd->currentIndex();
  z.isd = d.cx_isd->currentIndex();
  z.stb = d.cx_stb->currentIndex();
  z.operat = d.ed_operat->text().toStdString();
  z.uwagi = d.ed_uwagi->text().toStdString();
  z.kat = d.ed_kat->currentText().toStdString();
  const auto w = [&] {
    klepsydra k;
    return zmien_atrybuty(projekt(), ids, z, znacznik_czasu());
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zmienić atrybutów punktów - nic nie zmieniono.");
  // The map layer is refreshed just when an STB entry above position 0 was chosen; the other
  // attributes lead to a reload of the list alone.
  po_zmianie_punktow(z.stb > 0);
}

void Tpunkty_frame::mnu_num_ozrClick() {
  if (!gotowa()) return;
  Tpunkt_num_ozr_dlg d(this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  std::vector<punkt_ozr> lista;
  // The order of lista matters to consecutive numbering. Marked points come in the order shown on
  // screen, so sorting the grid first changes the sequence; ids no longer in the table are
  // skipped.
  if (d.rb_o2->isChecked()) {
    for (const int64_t id : zaznaczone())
      if (tt.locate("id", {id})) lista.push_back({id, tt.as_text("nr"), tt.as_text("ozr")});
  } else {
    // The table's own order: the order the list was loaded in.
    for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next())
      lista.push_back({tt.as_int("id"), tt.as_text("nr"), tt.as_text("ozr")});
  }
  numeracja_ozr n;
  n.metoda = d.rb_1->isChecked() ? metoda_ozr::kolejne : metoda_ozr::z_numeru;
  n.od = d.cx_nr->value();
  n.usun_teryt = d.cx_1->isChecked();
  n.tylko_puste = d.cx_brak->isChecked();
  const auto w = [&] {
    klepsydra k;
    // plan_ozr works out the new values from the list and the settings; zapisz_ozr then writes the
    // plan.
    return zapisz_ozr(projekt(), plan_ozr(lista, n), znacznik_czasu());
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zanumerować punktów - nic nie zmieniono.");
  zaladuj();
}

void Tpunkty_frame::mnu_exp_txtClick() {
  if (!gotowa()) return;
  // The dialog gets a function rather than a list, so it can ask for the marked points at the
  // moment it needs them.
  Texport_pkt_txt_dlg d(*m_k->db, [this] { return zaznaczone(); }, m_u.plik_zapisu,
                        [this](const QString& t) {
                          if (m_k->informacja) m_k->informacja(t);
                        },
                        this);
  if (m_k->wykonaj) m_k->wykonaj(d);
}

void Tpunkty_frame::mnu_findClick() {
  const bool filtruje = view->current_find_mode() == kit::ui::find_mode::filter;
  view->set_find_mode(filtruje ? kit::ui::find_mode::search : kit::ui::find_mode::filter);
  // Uses the codes init reads. Say the list is filtering: filtruje is true, the mode becomes
  // search and 1 is stored, and the next init turns 1 back into search.
  opcje_sesji().ustaw(opc::pkt_find, filtruje ? 1 : 0, std::to_string(session().akt_user_id));
}

void Tpunkty_frame::mnu_katClick() {
  // Without a dictionary editor from the host the command does nothing.
  if (kategorie().edytuj) kategorie().edytuj(this);
}

void Tpunkty_frame::cx_size_na_mapieChange() {
  if (!gotowa()) return;
  opcje_sesji().ustaw(opc::punkty_size, cx_size_na_mapie->value());
  // The size is read back from the options rather than from the spin box, so the map shows what
  // later sessions will get.
  rozmiar_znacznika(m_k->mapa.frame(), opcje_sesji().czytaj(opc::punkty_size));
}

void Tpunkty_frame::mnu_wstaw_pkt_zalamanuzytkowClick() {
  if (!warstwa_pkt_uz(m_k->mapa.frame()) && m_k->informacja)
    m_k->informacja("Brak warstwy konturów użytków \"EGB_KonturUzytkuGruntowego\"");
}

// --- imports ---

void Tpunkty_frame::importuj_punkty(const std::string& war_, const std::string& idpkt) {
  if (!gotowa()) return;
  std::string war = war_;
  // An empty name means the user chooses the layer. The first selected name is used, and closing
  // the dialog or selecting nothing ends the import.
  if (war.empty()) {
    Tgis_war_dlg d(this);
    QStringList nazwy;
    for (const auto& n : m_k->mapa.warstwy_legendy()) nazwy << q(n);
    d.ustaw_warstwy(nazwy, false);
    if (m_k->wykonaj) m_k->wykonaj(d);
    if (!d.ok || d.wybrane().isEmpty()) return;
    war = d.wybrane().front().toStdString();
  }
  // Imports from map layers let the data_imp option influence the date; the text and vertex
  // imports use the current time stamp alone.
  data_imp = data_importu(opcje_sesji().czytaj(opc::data_imp), znacznik_czasu());
  const auto w = [&] {
    klepsydra k;
    // The qualifier is required: inside the class the plain name finds this method, not the free
    // function of the same name.
    return dira::importuj_punkty(projekt(), war, idpkt, data_imp);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać punktów - nic nie dodano.");
  po_zmianie_punktow(true);
}

void Tpunkty_frame::mnu_imp_txtClick() {
  if (!gotowa()) return;
  // A host without a file chooser is treated like a cancelled choice.
  const QString plik = m_k->plik_odczytu ? m_k->plik_odczytu(filtr_listy, ".txt") : QString();
  if (plik.isEmpty()) return;
  Tpkt_txt_import_dlg d(1, plik.toStdString(), m_k->dir_user, this);
  d.setObjectName("Tpkt_txt_import_dlg");
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (d.result() != QDialog::Accepted) return;
  data_imp = znacznik_czasu();
  // Lets the import ask about a number that already exists. pytanie_numeru, when set, answers in
  // place of the message box.
  const auto pytaj = [this](const std::string& nr) {
    return pytanie_numeru ? pytanie_numeru(nr) : zapytaj_o_numer(this, nr);
  };
  const auto w = [&] {
    klepsydra k;
    return importuj_punkty_txt(projekt(), d.tt, d.pkt_gr(), data_imp, pytaj);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać punktów - nic nie dodano.");
  // Boundary points were written as well, so the layers that draw them need refreshing in addition
  // to the point layer.
  if (w.graniczne > 0)
    for (const char* war : {"EGB_PunktGraniczny", "RED_EGPGS", "RED_EGPGN"}) m_k->mapa.odswiez_warstwe(war);
  po_zmianie_punktow(true);
}

void Tpunkty_frame::imp_pkt_z_zaz_dz(bool dodi) {
  if (!gotowa()) return;
  const kontekst k = projekt();
  {
    klepsydra kl;
    // Two steps that must stay in this order: the first tags the points belonging to the chosen
    // parcels, the second, importuj_oznaczone, imports what is tagged. Both work on the same
    // context k.
    if (dodi) taguj_pkt_zaz_dodi(k, false);
    else taguj_pkt_zaz_dz(k, false);
  }
  data_imp = data_importu(opcje_sesji().czytaj(opc::data_imp), znacznik_czasu());
  const auto w = [&] {
    klepsydra kl;
    return importuj_oznaczone(k, data_imp);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać punktów - nic nie dodano.");
  po_zmianie_punktow(true);
}

void Tpunkty_frame::mnu_mnu_wczytaj_pkt_zazClick() {
  if (!gotowa()) return;
  // The same two steps as imp_pkt_z_zaz_dz, but the tags come straight from the boundary points
  // selected on the map.
  oznacz_punkty(*m_k->db, m_k->mapa.zaznaczone(klasa_pkt_gr), session().lokalnie);
  data_imp = data_importu(opcje_sesji().czytaj(opc::data_imp), znacznik_czasu());
  const auto w = [&] {
    klepsydra k;
    return importuj_oznaczone(projekt(), data_imp);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać punktów - nic nie dodano.");
  po_zmianie_punktow(true);
}

void Tpunkty_frame::mnu_nowe_pkt_graClick() {
  if (!gotowa()) return;
  Tpunkty_gra_dlg d(projekt(), *m_k, m_k->dir_user, m_k->mapa.frame(), this);
  // The dialog calls this after an update, so list and map follow without waiting for a result
  // read here.
  d.po_aktualizacji = [this] { po_zmianie_punktow(true); };
  if (m_k->wykonaj) m_k->wykonaj(d);
  else d.exec();
}

void Tpunkty_frame::mnu_import_tvex_adminClick() {
  // import_tvex takes its sections from this global, so it has to be set before the call. The
  // value stays there afterwards.
  global_par_pkt_tvex = std::string(parametry_tvex_admin);
  import_tvex();
}

void Tpunkty_frame::import_tvex() {
  if (!gotowa()) return;
  // The exchange file's path is derived from the project's own file, so a project that is not a
  // regular file on disk cannot use this import. The error_code form makes a failed check return
  // false instead of throwing.
  const std::filesystem::path projekt_plik = m_k->db->db().file();
  std::error_code ec;
  if (projekt_plik.empty() || !std::filesystem::is_regular_file(projekt_plik, ec)) {
    if (m_k->informacja) m_k->informacja("Import z pliku pkt.ini wymaga projektu zapisanego w pliku.");
    return;
  }
  const std::filesystem::path plik = plik_tvex(projekt_plik);
  // The three field options are stored per user, hence the id in each read.
  const std::string u = std::to_string(session().akt_user_id);
  const opcje_tvex o{.ozr1 = opcje_sesji().czytaj(opc::tvimp_pkt_ozr1, u),
                     .ozr2 = opcje_sesji().czytaj(opc::tvimp_pkt_ozr2, u),
                     .nr = opcje_sesji().czytaj(opc::tvimp_pkt_nr, u)};
  const auto w = [&] {
    klepsydra k;
    return importuj_tvex(projekt(), plik, sekcje_z_parametrow(global_par_pkt_tvex), o);
  }();
  // A missing file is checked first, since in that case nothing was attempted and the message
  // about a failed save would mislead.
  if (!w.plik) {
    if (m_k->informacja)
      m_k->informacja("Brak pliku wymiany punktów programu T-Vex:\n" + QString::fromStdString(plik.string()));
    return;
  }
  if (!w.zapisano) {
    if (m_k->toast) m_k->toast("Nie udało się zapisać punktów - nic nie dodano.");
    return;
  }
  po_zmianie_punktow(true);
  auto lista = [](const std::vector<std::string>& v) {
    QStringList l;
    for (const auto& s : v) l << q(s);
    return l.join(", ");
  };
  // Points can be left out although the import succeeded. The two reasons are gathered into one
  // message, and with nothing left out no message appears.
  QString tekst;
  if (!w.bez_punktu.empty())
    tekst += "Pominięto punkty, których nie ma na warstwie \"EGB_PunktGraniczny\": " + lista(w.bez_punktu) + "\n";
  if (!w.bledne_wsp.empty()) tekst += "Pominięto punkty o błędnych współrzędnych: " + lista(w.bledne_wsp) + "\n";
  if (!tekst.isEmpty() && m_k->informacja) m_k->informacja(tekst.trimmed());
}

void Tpunkty_frame::mnu_imp_pkt_zalClick() {
  if (!gotowa()) return;
  Tpyt_nr_przed_przyr_dlg d(this);
  d.setObjectName("Tpyt_nr_przed_przyr_dlg");
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  data_imp = znacznik_czasu();
  const auto w = [&] {
    klepsydra k;
    // The shapes are read from the map after the dialog has closed, so a cancelled dialog costs no
    // work.
    return importuj_wierzcholki(projekt(), ksztalty_zaznaczone(m_k->mapa.frame()), d.schemat(), data_imp);
  }();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie udało się zapisać punktów - nic nie dodano.");
  po_zmianie_punktow(true);
}

// --- selections ---

std::vector<wiersz_punktu> Tpunkty_frame::wiersze() const {
  std::vector<wiersz_punktu> out;
  // Field positions are looked up once, not for each row.
  const int fx = tt.find_field("x"), fy = tt.find_field("y"), fnr = tt.find_field("nr");
  for (const int row : view->display_order_rows()) {
    const auto x = tt.cell(row, fx), y = tt.cell(row, fy);
    wiersz_punktu w{view->key_of(row), var_txt(tt.cell(row, fnr)), {}, {}};
    // A null coordinate leaves the member unset, so the geometry tests can tell it from a point at
    // 0.
    if (!kit::is_null(x)) w.x = var_float(x);
    if (!kit::is_null(y)) w.y = var_float(y);
    out.push_back(std::move(w));
  }
  return out;
}

void Tpunkty_frame::zaznacz(const std::vector<int64_t>& ids) {
  // Adds to the present marks and clears none, so several marking commands can be run one after
  // another to build up a selection.
  wstrzymana w(view);
  for (const int64_t id : ids) view->set_marked(id, true);
}

void Tpunkty_frame::mnu_zaz_dzClick() {
  if (!gotowa()) return;
  std::vector<std::string> numery;
  {
    klepsydra k;
    // Tagging must come first: numery_oznaczonych_gran reads the numbers of the points tagged
    // here.
    taguj_pkt_zaz_dz(projekt(), false);
    numery = numery_oznaczonych_gran(*m_k->db);
  }
  // Several rows may share a number. They are stored in display order and the first is taken: if
  // points 7 and 9 both have number "12", the entry holds {7, 9} and 7 is marked.
  std::map<std::string, std::vector<int64_t>> po_numerze;
  for (const auto& w : wiersze()) po_numerze[w.nr].push_back(w.id);
  std::vector<int64_t> ids;
  std::vector<std::string> brak;
  for (const auto& n : numery) {
    const auto it = po_numerze.find(n);
    if (it != po_numerze.end()) ids.push_back(it->second.front());
    else if (!n.empty()) brak.push_back(n);
  }
  zaznacz(ids);
  // The numbers found are marked even when others are missing; the message then lists those with
  // no row in the grid.
  if (!brak.empty() && m_k->informacja) m_k->informacja(q(tekst_brakujacych(brak)));
}

void Tpunkty_frame::mnu_zaz_obClick() {
  // Works from the map selection and the rows of the grid, without the database. With no polygon
  // selected, the message below explains what to select first.
  const auto wielokaty = wielokaty_zaznaczone(m_k->mapa.frame());
  {
    klepsydra k;
    zaznacz(punkty_w_wielokatach(wielokaty, wiersze()));
  }
  if (wielokaty.empty() && m_k->informacja)
    m_k->informacja("Przed uruchomieniem tej opcji zaznacz na mapie obiekt(y) powierzchniowy, który ogranicza punkty do "
                    "zaznaczenia.");
}

void Tpunkty_frame::mnu_zaz_ob_dodi_odcinkiClick() {
  // Boundary segments come from the parcel layer, so unlike mnu_zaz_obClick this needs the layer
  // as well as the selected polygons.
  auto* mapa = dynamic_cast<mapa_warstwy*>(m_k->mapa.frame());
  if (!mapa || !m_k->mapa.ma_warstwe(warstwa_dz)) {
    if (m_k->informacja) m_k->informacja("Brak warstwy EGB_DzialkaEwidencyjna");
    return;
  }
  const auto wielokaty = wielokaty_zaznaczone(m_k->mapa.frame());
  {
    klepsydra k;
    zaznacz(punkty_na_odcinkach(*mapa, wielokaty, wiersze()));
  }
  if (wielokaty.empty() && m_k->informacja)
    m_k->informacja("Przed uruchomieniem tej opcji zaznacz na mapie obiekt(y) powierzchniowy, który ogranicza punkty do "
                    "zaznaczenia.");
}

void Tpunkty_frame::mnu_zaz_dz_z_pktClick() {
  if (!gotowa()) return;
  auto* mapa = dynamic_cast<mapa_warstwy*>(m_k->mapa.frame());
  if (!mapa || !m_k->mapa.ma_warstwe(warstwa_dz)) {
    if (m_k->informacja) m_k->informacja("Brak warstwy działek \"EGB_DzialkaEwidencyjna\"");
    return;
  }
  Tpytaj_o_obreb_dlg d(*m_k->db, this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  // The parcel list, reached as a register list: its own marking rules ask and restore.
  auto* lista = m_k->ramki ? m_k->ramki->znajdz<panel_rejestru>("fdzialki") : nullptr;
  if (!lista) return;
  // Must be matched by po_zaznaczaniu below; an early return added between the two would leave the
  // parcel list in its marking state.
  lista->przed_zaznaczaniem(true);
  {
    klepsydra k;
    std::vector<wiersz_punktu> wybrane;
    const auto keys = zaznaczone();
    // Marked ids are matched against the grid's rows because the parcel search needs coordinates,
    // not just ids.
    for (const auto& w : wiersze())
      if (std::find(keys.begin(), keys.end(), w.id) != keys.end()) wybrane.push_back(w);
    const auto dzialki = dzialki_przy_punktach(*mapa, wybrane);
    // No result is treated as an empty list, so no parcel is marked.
    for (const int64_t id : dzialki.value_or(std::vector<int64_t>{})) {
      // An empty ido means no restriction. Otherwise the first 13 characters of the parcel
      // identifier must be among the chosen ones: "123456_7.0001.25" gives "123456_7.0001".
      // Parcels absent from the list yield an empty text and are skipped.
      if (!d.ido.isEmpty()) {
        const auto idd = lista->tabela().locate("id", {id}) ? lista->tabela().as_text("idd") : std::string();
        if (idd.size() < 13 || !d.ido.contains(q(idd.substr(0, 13)))) continue;
      }
      lista->zaznacz_klucz(id);
    }
  }
  lista->po_zaznaczaniu();
}

void Tpunkty_frame::mnu_zaz_txtClick(bool zapisany) {
  if (!m_k->plik_odczytu) return;
  // Both kinds of file are read and matched in the same way; the flag changes just the filter and
  // extension offered in the chooser.
  const QString plik = zapisany ? m_k->plik_odczytu(filtr_zazpkt, ".zazpkt") : m_k->plik_odczytu(filtr_txt, ".txt");
  if (plik.isEmpty()) return;
  const auto linie = czytaj_zaz(plik.toStdString());
  if (!linie || linie->empty()) return;
  klepsydra k;
  zaznacz(punkty_z_linii(*linie, wiersze()));
}

void Tpunkty_frame::mnu_zaz_txt_nrClick() {
  if (!m_k->plik_odczytu) return;
  const QString plik = m_k->plik_odczytu(filtr_txt, ".txt");
  if (plik.isEmpty()) return;
  const auto linie = czytaj_zaz(plik.toStdString());
  if (!linie || linie->empty()) return;
  klepsydra k;
  // Matches by the bare number, where mnu_zaz_txtClick compares whole identifiers.
  zaznacz(punkty_z_linii_nr(*linie, wiersze()));
}

bool Tpunkty_frame::save_zaz_pkt(const std::filesystem::path& filename) {
  klepsydra k;
  std::vector<std::string> numery;
  // Points are saved by number, in display order, not by id. The file can then be read back
  // through mnu_zaz_txtClick, which looks for the numbers among the rows.
  for (const int64_t id : zaznaczone()) numery.push_back(view->display_text(view->row_of(id), "nr").toStdString());
  return zapisz_zaz(filename, numery);
}

void Tpunkty_frame::mnu_save_zazClick() {
  const QString plik = m_k->plik_zapisu ? m_k->plik_zapisu(filtr_zazpkt, ".zazpkt") : QString();
  if (plik.isEmpty()) return;
  const std::filesystem::path p = plik.toStdString();
  std::error_code ec;
  // An existing file is replaced only after a yes; without a question callback the answer counts
  // as no.
  if (std::filesystem::exists(p, ec) && !(m_k->pytanie && m_k->pytanie("Plik istnieje. Zastąpić?"))) return;
  // Tested before writing, so a file that cannot be accessed gets its own message rather than the
  // general one below.
  if (!plik_dostepny(p)) {
    if (m_k->informacja) m_k->informacja(q(msg_brak_dostepu_do_pliku(p)));
    return;
  }
  if (!save_zaz_pkt(p) && m_k->informacja) m_k->informacja("Nie udało się zapisać pliku \"" + plik + "\".");
}

void Tpunkty_frame::mnu_zaz_view1Click(bool wcisniety) {
  filtr = wcisniety ? 1 : 0;
  view->refresh_filter();
}

void Tpunkty_frame::mnu_pkt_rapPopup() {
  mnu_pkt_rap->clear();
  const auto m = menu_wzorow(session().db_srv, opcje_sesji(), "rap_pkt", true);
  for (const auto& g : m.grupy) {
    QMenu* cel = mnu_pkt_rap;
    // A group without a name adds its templates directly to the main menu instead of a submenu.
    if (!g.nazwa.empty()) cel = mnu_pkt_rap->addMenu(QString::fromStdString(g.nazwa));
    for (const auto& w : g.wzory) {
      auto* a = cel->addAction(QString::fromStdString(w.nazwa));
      a->setData(QVariant::fromValue<qlonglong>(w.id));
      // The id and name are captured by value, because m is gone by the time an entry is chosen.
      connect(a, &QAction::triggered, this, [this, id = w.id, n = w.nazwa] { start_rap(id, n); });
    }
  }
  // A disabled entry tells the user there are no templates; an empty menu would look like a
  // failure.
  if (mnu_pkt_rap->isEmpty()) mnu_pkt_rap->addAction("(brak szablonów)")->setEnabled(false);
}

void Tpunkty_frame::start_rap(int64_t id, const std::string& nazwa) {
  if (!gotowa()) {
    if (m_k->informacja) m_k->informacja(msg_brak_projektu);
    return;
  }
  // Cuts the name at "wersja" and then drops trailing spaces: "Wykaz punktów wersja 2" becomes
  // "Wykaz punktów". With no such word the min turns npos into the full length. An empty result is
  // replaced by "Raport" in raport_pkt.
  rap_nazwa = nazwa.substr(0, std::min(nazwa.find("wersja"), nazwa.size()));
  while (!rap_nazwa.empty() && rap_nazwa.back() == ' ') rap_nazwa.pop_back();
  const std::filesystem::path tmp = m_k->dir_user / "tmp";
  std::error_code ec;
  std::filesystem::create_directories(tmp, ec);
  const std::string plik = wzor_fr3_pobierz(session().db_srv, id, tmp);
  // A template that could not be fetched ends the report: no earlier template is printed.
  if (plik.empty()) {
    if (m_k->informacja) m_k->informacja(msg_brak_dokumentu);
    return;
  }
  auto szablon = kit::report::report_template::load(plik);
  if (!szablon) {
    if (m_k->informacja) m_k->informacja(msg_brak_dokumentu);
    return;
  }
  raport_pkt(*szablon);
}

void Tpunkty_frame::raport_pkt(const kit::report::report_template& szablon) {
  opcje_raportu_pkt o;
  // The layout: a description line "ui=...", else the template's option, else a list.
  o.ui = "1";
  // Sources are applied from weakest to strongest, and the last assignment wins: if the option
  // says "1" and the description has a line "ui= 2", the trimmed text after the sign, "2", is
  // used.
  if (const auto op = szablon.options(); op.contains("ui")) o.ui = op.at("ui");
  for (const auto& w : szablon.description.split('\n'))
    if (w.trimmed().startsWith("ui=")) o.ui = w.trimmed().mid(3).trimmed().toStdString();
  o.uzywa_dot = szablon.contains_text(u"x_dot");
  {
    Tpunkty_rap_dlg d(kategorie_punktow(*m_k->db), this);
    if (m_k->wykonaj) m_k->wykonaj(d);
    else d.exec();
    if (!d.ok) return;
    o.wszystkie = d.rb_wszystkie->isChecked();
    o.id_dot = d.cx_id_dot->isChecked();
    o.kategorie = d.kategorie();
  }
  // Declared out here because the datasets refer to the tables and the preview refers to dok; all
  // three must outlive the blocks that use them.
  kit::mem::table trap, trap2;
  kit::report::prepared_document dok;
  {
    klepsydra kl;
    const auto ids = zaznaczone();
    const kontekst k = projekt();
    const auto dane = zbierz_dane_raportu(k, trap, trap2, o, &ids);
    // The running row number printed in the report. The hooks move it with the record: back to 1
    // at the start, up on a step forward, down on a step back.
    int lp = 1;
    kit::report::dataset_hooks h1{[&lp] { lp = 1; }, [&lp] { ++lp; }, [&lp] { --lp; }};
    // Links the two tables: whenever trap2 moves to another category, trap is filtered to the
    // points of that category.
    auto grupa = [&trap, &trap2] {
      std::string kat = trap2.as_text("kat");
      std::string lit = "'";
      // Quotes inside the category are doubled so the text stays one literal in the filter: O'K
      // becomes kat='O''K'.
      for (const char c : kat) lit += c == '\'' ? std::string("''") : std::string(1, c);
      trap.set_filter("kat=" + lit + "'");
      trap.set_filtered(true);
    };
    auto z1 = kit::report::table_dataset(trap, h1);
    auto z2 = kit::report::table_dataset(trap2, {grupa, grupa, grupa});
    kit::report::engine e;
    e.set_dataset("raport_pkt", z1.get());
    // Only layout "2" works with groups, so the category dataset is registered for it alone.
    if (o.ui == "2") e.set_dataset("raport_pkt2", z2.get());
    // A variable with no value yields an empty text rather than no answer, so it prints as blank.
    // The lambda refers to local variables, which is sound because prepare runs inside this block.
    e.set_values([&](QStringView v) -> std::optional<QString> {
      const auto w = zmienna_raportu_pkt(k, trap, lp, dane.rap_teryt, v.toString().toStdString(), m_u.pole_uzytkownika);
      return w ? std::optional<QString>(QString::fromStdString(*w)) : std::optional<QString>(QString());
    });
    e.prepare(szablon, dok, false);
  }
  QDialog d(this);
  d.setObjectName("frxPreview");
  const QString tytul = QString::fromStdString(rap_nazwa.empty() ? std::string("Raport") : rap_nazwa);
  d.setWindowTitle(tytul);
  d.resize(1100, 800);
  auto* l = new QVBoxLayout(&d);
  l->setContentsMargins(0, 0, 0, 0);
  auto* p = new kit::report::preview(&d);
  p->set_export_name(tytul);
  l->addWidget(p);
  auto* operat = p->add_toolbar_action("Zapisz do operatu");
  operat->setObjectName("mnu_do_operatu");
  // dok is captured by reference; it was declared before the dialog, so it still exists whenever
  // this action can be triggered.
  connect(operat, &QAction::triggered, &d, [this, &dok, tytul] {
    if (dok.page_count() == 0) return;
    const auto plik = m_k->dir_user / "rap.pdf";
    std::error_code ec;
    // The same file name is reused for every report, so the old file is removed first and cannot
    // be taken for the new one if the export fails.
    std::filesystem::remove(plik, ec);
    if (!kit::report::export_pdf(dok, plik, {.title = tytul})) {
      if (m_k->informacja) m_k->informacja("Nie mogę zapisać pliku " + QString::fromStdString(plik.string()));
      return;
    }
    klepsydra kl;
    plik_do_operatu(projekt(), plik.string(), tytul.toStdString());
  });
  p->show_document(&dok);
  // Queued so that it runs once the dialog's event loop has started; before that the preview does
  // not have its final width.
  QTimer::singleShot(0, p, &kit::report::preview::fit_page_width);
  if (m_k->wykonaj) m_k->wykonaj(d);
  else d.exec();
}

}  // namespace dira
