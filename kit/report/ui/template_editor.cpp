/*
 * Lets the user build and change a report template in a dialog with a scene of the page, a tree of
 * bands and objects, and a property panel. m_t is the model, and m_band and m_object are indexes
 * into it that name the selection, with -1 for none. Edits go into m_t first, then changed() marks
 * it unsaved and rebuild() makes the scene and the tree anew from it. Where the selection changes
 * too, show_properties() must follow rebuild(), since it marks the new scene items. Changes made
 * in the panel come back through take_properties(), which m_loading silences while the fields are
 * being filled. Nothing reaches the disk before save_file(), and the ways of closing the dialog go
 * through ask_save().
 */
#include "kit/report/ui/template_editor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <system_error>

#include "kit/ui/tool_bar.h"

namespace kit::report {
namespace {

// Model rectangles are in millimetres and scene rectangles in pixels, so each crossing multiplies
// or divides by this: a 50 mm wide text is 200 scene pixels wide.
constexpr double px = 4.0;       // scene pixels per mm at the view's own scale
constexpr double caption = 5.0;  // mm above each band for its caption

// Ties a band kind to two strings: xml is the base of the names add_band() gives, such as
// "Header1", and text is what the menu, the tree and the kind list show.
struct kind_caption {
  band_kind kind;
  const char* xml;
  const char* text;
};
// The order of the rows matters. The kind list is filled from this table, show_properties() picks
// its row by the number of the enum value, and take_properties() turns the row back into a kind
// through this table. A new kind must therefore stand at the position of its enum value.
constexpr kind_caption band_kinds[] = {
    {band_kind::report_title, "ReportTitle", "Tytuł raportu"},
    {band_kind::page_header, "PageHeader", "Nagłówek strony"},
    {band_kind::header, "Header", "Nagłówek danych"},
    {band_kind::group_header, "GroupHeader", "Nagłówek grupy"},
    {band_kind::master_data, "MasterData", "Dane główne"},
    {band_kind::detail_data, "DetailData", "Dane szczegółowe"},
    {band_kind::group_footer, "GroupFooter", "Stopka grupy"},
    {band_kind::footer, "Footer", "Stopka danych"},
    {band_kind::report_summary, "ReportSummary", "Podsumowanie raportu"},
    {band_kind::page_footer, "PageFooter", "Stopka strony"},
};

const kind_caption& of(band_kind k) {
  for (const auto& c : band_kinds)
    if (c.kind == k) return c;
  // A kind without a row gets the master data row, so callers can use the returned reference
  // without a check.
  return band_kinds[4];
}

// Rounds to the nearest half millimetre: 12.3 doubles to 24.6, rounds to 25 and gives 12.5, while
// 12.2 gives 12.0.
double snap(double mm) { return std::round(mm * 2) / 2; }

// Pictures, lines and frames are listed by name. The rest show their own text on one line, cut to
// 40 characters plus an ellipsis, or their name when the text is blank.
QString object_caption(const report_object& o) {
  switch (o.kind) {
    case object_kind::picture: return "Obraz " + o.name;
    case object_kind::line: return "Linia " + o.name;
    case object_kind::rect: return "Ramka " + o.name;
    default: break;
  }
  QString t = o.text.simplified();
  if (t.size() > 40) t = t.left(40) + "…";
  return t.isEmpty() ? "Tekst " + o.name : t;
}

// Decodes a picture embedded as a data URI: what follows the first comma is taken as base64, and
// the image format is found from the bytes. Any other source, or data that can't be decoded, gives
// a null image, which paint() replaces with a crossed placeholder.
QImage picture_of(const report_object& o) {
  QImage img;
  if (o.src.startsWith(QLatin1String("data:"))) {
    const qsizetype comma = o.src.indexOf(',');
    if (comma > 0) img.loadFromData(QByteArray::fromBase64(o.src.mid(comma + 1).toLatin1()));
  }
  return img;
}

}  // namespace

/// A band (object -1) or an object of a band on the page.
class editor_item : public QGraphicsItem {
 public:
  // The rectangle is in scene coordinates and the item itself stays at position (0, 0), so after a
  // drag pos() is exactly the distance moved. The indexes are fixed at creation, so a change in
  // the order or number of bands or objects needs a rebuild() before the next paint.
  editor_item(template_editor* ed, int band, int object, QRectF rect_px)
      : m_ed(ed), m_band(band), m_object(object), m_rect(rect_px) {
    setFlag(ItemIsSelectable);
    if (object >= 0) {
      setFlag(ItemIsMovable);
      // Objects lie above all bands and caption strips, so one that reaches past the bottom of its
      // band isn't hidden by the white area of the next.
      setZValue(1);
    }
  }
  int band() const { return m_band; }
  int object() const { return m_object; }
  // A line may have no height, or a negative width or height. Normalizing and adding 3 pixels on
  // each side gives a valid area, which also leaves room for the selection frame.
  QRectF boundingRect() const override { return m_rect.normalized().adjusted(-3, -3, 3, 3); }
  // The whole bounding area takes clicks, so a horizontal line of zero height can still be caught
  // in a strip 6 scene pixels high.
  QPainterPath shape() const override {
    QPainterPath p;
    p.addRect(boundingRect());
    return p;
  }

  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    // The look is read from the template at each paint and not copied into the item; the geometry
    // alone is kept here.
    const auto& b = m_ed->current().bands[static_cast<size_t>(m_band)];
    if (m_object < 0) {
      p->fillRect(m_rect, Qt::white);
      // A pen of width 0 is cosmetic: it stays one pixel wide on screen however fit_width() scales
      // the view.
      p->setPen(QPen(isSelected() ? QColor(30, 90, 200) : QColor(160, 160, 160), 0, Qt::DashLine));
      p->drawRect(m_rect);
      return;
    }
    const auto& o = b.objects[static_cast<size_t>(m_object)];
    QRectF r = m_rect.normalized();
    switch (o.kind) {
      case object_kind::line:
        // Thin lines are held at one scene pixel at least: 0.1 mm would be 0.4 pixels. Styles
        // other than dot and dash, the double line included, are drawn solid.
        p->setPen(QPen(o.color, std::max(1.0, o.line_width_mm * px),
                       o.style == line_style::dot ? Qt::DotLine : o.style == line_style::dash ? Qt::DashLine : Qt::SolidLine));
        // Uses the rectangle as stored, not the normalized one, so a negative height makes the
        // line rise from left to right.
        p->drawLine(m_rect.topLeft(), m_rect.bottomRight());
        break;
      case object_kind::picture: {
        const QImage img = picture_of(o);
        if (!img.isNull()) {
          p->drawImage(r, img);
        } else {
          p->fillRect(r, QColor(235, 240, 248));
          p->setPen(QColor(120, 140, 170));
          p->drawLine(r.topLeft(), r.bottomRight());
          p->drawLine(r.topRight(), r.bottomLeft());
          p->drawText(r, Qt::AlignCenter, o.name);
        }
        break;
      }
      default: {
        if (o.fill.isValid()) p->fillRect(r, o.fill);
        if (o.frame.any()) {
          p->setPen(QPen(o.frame.color, std::max(1.0, o.frame.width_mm * px)));
          if (o.frame.left) p->drawLine(r.topLeft(), r.bottomLeft());
          if (o.frame.right) p->drawLine(r.topRight(), r.bottomRight());
          if (o.frame.top) p->drawLine(r.topLeft(), r.topRight());
          if (o.frame.bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (o.kind == object_kind::text) {
          QFont f(substitute_font(o.font));
          // A point is 0.3528 mm, so 10 pt is 3.528 mm, or 14 pixels after rounding. Qt takes
          // pixel sizes above zero only, hence the lower limit of 1.
          f.setPixelSize(std::max(1, static_cast<int>(std::lround(o.size_pt * 0.3528 * px))));
          f.setBold(o.bold);
          f.setItalic(o.italic);
          f.setUnderline(o.underline);
          p->setFont(f);
          p->setPen(o.color);
          int flags = o.wrap ? Qt::TextWordWrap : 0;
          // Justified text has no case of its own and is drawn aligned to the left.
          flags |= o.halign == h_align::center ? Qt::AlignHCenter : o.halign == h_align::right ? Qt::AlignRight : Qt::AlignLeft;
          flags |= o.valign == v_align::center ? Qt::AlignVCenter : o.valign == v_align::bottom ? Qt::AlignBottom : Qt::AlignTop;
          // The clip is for the text alone. Without the restore it would also cut off the
          // selection frame, which is drawn one pixel outside the rectangle.
          p->save();
          p->setClipRect(r);
          p->drawText(r.adjusted(2, 1, -2, -1), flags, o.text);
          p->restore();
        }
        break;
      }
    }
    if (isSelected()) {
      p->setPen(QPen(QColor(30, 90, 200), 0, Qt::DashLine));
      p->setBrush(Qt::NoBrush);
      p->drawRect(r.adjusted(-1, -1, 1, 1));
    } else if (o.kind == object_kind::text && !o.frame.any()) {
      p->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
      p->drawRect(r);
    }
  }

 protected:
  // Qt's own handling comes first, as it starts the drag and sets the selection flags; select()
  // then brings the tree, the panel and the flags in line with this item. It doesn't rebuild the
  // scene, so the item outlives its own handler.
  void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
    QGraphicsItem::mousePressEvent(e);
    m_ed->select(m_band, m_object);
  }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
    QGraphicsItem::mouseReleaseEvent(e);
    // Bands don't move, and a zero position means a plain click without a drag, which must not
    // mark the template as changed.
    if (m_object < 0 || pos().isNull()) return;
    const auto& o = m_ed->current().bands[static_cast<size_t>(m_band)].objects[static_cast<size_t>(m_object)];
    // The drag distance goes back to millimetres and is added to the stored corner before
    // snapping. An object at 10 mm dragged 9 pixels to the right lands at 10 + 2.25 = 12.25, which
    // snaps to 12.5.
    const double left = snap(o.rect_mm.left() + pos().x() / px), top = snap(o.rect_mm.top() + pos().y() / px);
    // A drag stops at the left and top edges of the band. The object stays in its band even when
    // dropped over another one, as only its position changes.
    m_ed->move_selected(std::max(0.0, left), std::max(0.0, top));
  }

 private:
  template_editor* m_ed;
  int m_band, m_object;
  QRectF m_rect;
};

// Builds the toolbar, the three panes and the property pages, and connects the fields to
// take_properties() last, once they have their ranges and list entries. Filling the lists before
// that can't write anything to the template.
template_editor::template_editor(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Edytor szablonu raportu");
  resize(1250, 800);
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  lay->addWidget(bar);
  auto* zapisz = bar->addAction("Zapisz", this, [this] { save_file(); });
  zapisz->setObjectName("act_zapisz");
  zapisz->setShortcut(QKeySequence::Save);
  bar->addSeparator();
  auto* menu = new QMenu(bar);
  for (const auto& k : band_kinds) menu->addAction(k.text, this, [this, kind = k.kind] { add_band(kind); });
  kit::ui::add_menu_button(bar, "Dodaj pasmo", menu)->setObjectName("btn_pasmo");
  bar->addAction("Tekst", this, [this] { add_object(object_kind::text); })->setObjectName("act_tekst");
  bar->addAction("Obraz", this, [this] { add_object(object_kind::picture); })->setObjectName("act_obraz");
  bar->addAction("Linia", this, [this] { add_object(object_kind::line); })->setObjectName("act_linia");
  bar->addAction("Ramka", this, [this] { add_object(object_kind::rect); })->setObjectName("act_ramka");
  bar->addAction("Usuń", this, [this] { delete_selected(); })->setObjectName("act_usun");
  bar->addSeparator();
  auto* pola = new QMenu(bar);
  // The menu is made anew at each opening, so fields typed into texts since the last time are
  // offered too.
  connect(pola, &QMenu::aboutToShow, this, [this, pola] {
    pola->clear();
    // The caller's fields and those the template already uses.
    QStringList pola_lista = m_fields;
    // Matches a bracketed name without brackets inside it, so "Razem [suma] z [ile]" gives "suma"
    // and "ile".
    static const QRegularExpression pole_re(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    for (const auto& b : m_t.bands)
      for (const auto& o : b.objects)
        for (auto it = pole_re.globalMatch(o.text); it.hasNext();) {
          const QString f = it.next().captured(1);
          // Repeats are dropped, and so are the built-in names, which get their own group below.
          if (!pola_lista.contains(f) && f != "Date" && f != "Time" && f != "Page" && f != "TotalPages" && f != "Line")
            pola_lista << f;
        }
    for (const auto& f : pola_lista) pola->addAction(f, this, [this, f] { insert_field(f); });
    if (!pola_lista.isEmpty()) pola->addSeparator();
    for (const char* f : {"Date", "Time", "Page", "TotalPages", "Line"})
      pola->addAction(f, this, [this, f] { insert_field(QString::fromLatin1(f)); });
    pola->addSeparator();
    pola->addAction("Inne pole...", this, [this] {
      bool ok = false;
      const QString f = QInputDialog::getText(this, "Wstaw pole", "Nazwa pola (zmienna lub zbiór.\"pole\"):",
                                              QLineEdit::Normal, {}, &ok);
      if (ok && !f.trimmed().isEmpty()) insert_field(f.trimmed());
    });
  });
  kit::ui::add_menu_button(bar, "Wstaw pole", pola)->setObjectName("btn_pole");
  bar->addSeparator();
  bar->addAction("Strona...", this, [this] {
    QDialog d(this);
    d.setWindowTitle("Ustawienia strony");
    auto* f = new QFormLayout(&d);
    auto* papier = new QComboBox(&d);
    papier->addItems({"A4", "A3", "A5"});
    // The paper is told from its width alone: 297 mm is above 250 and gives A3, 148 mm is below
    // 180 and gives A5, and widths between the limits show as A4.
    papier->setCurrentIndex(m_t.page.width_mm > 250 ? 1 : m_t.page.width_mm < 180 ? 2 : 0);
    auto* orient = new QComboBox(&d);
    orient->addItems({"pionowa", "pozioma"});
    orient->setCurrentIndex(m_t.page.landscape ? 1 : 0);
    QDoubleSpinBox* m[4];
    // Left, top, right, bottom: values, captions and the reading back below all count on this
    // order.
    const double v[4] = {m_t.page.margin_left, m_t.page.margin_top, m_t.page.margin_right, m_t.page.margin_bottom};
    const char* n[4] = {"Margines lewy [mm]:", "Margines górny [mm]:", "Margines prawy [mm]:", "Margines dolny [mm]:"};
    f->addRow("Papier:", papier);
    f->addRow("Orientacja:", orient);
    for (int i = 0; i < 4; ++i) {
      m[i] = new QDoubleSpinBox(&d);
      m[i]->setRange(0, 100);
      m[i]->setValue(v[i]);
      f->addRow(n[i], m[i]);
    }
    auto* dwa = new QCheckBox("dwa przebiegi (liczba stron w [TotalPages])", &d);
    dwa->setChecked(m_t.page.double_pass);
    f->addRow(dwa);
    auto* bb = new QDialogButtonBox(&d);
    bb->addButton("OK", QDialogButtonBox::AcceptRole);
    bb->addButton("Anuluj", QDialogButtonBox::RejectRole);
    connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    f->addRow(bb);
    // The template is written after this point only, so cancelling leaves it as it was.
    if (d.exec() != QDialog::Accepted) return;
    // Rows follow the entries of the paper list. Sizes are those of the upright sheet, and the
    // orientation is kept apart in the landscape flag. Confirming replaces a size of another kind
    // with the listed one it was shown as.
    static constexpr double sizes[3][2] = {{210, 297}, {297, 420}, {148, 210}};
    m_t.page.width_mm = sizes[papier->currentIndex()][0];
    m_t.page.height_mm = sizes[papier->currentIndex()][1];
    m_t.page.landscape = orient->currentIndex() == 1;
    m_t.page.margin_left = m[0]->value();
    m_t.page.margin_top = m[1]->value();
    m_t.page.margin_right = m[2]->value();
    m_t.page.margin_bottom = m[3]->value();
    m_t.page.double_pass = dwa->isChecked();
    changed();
    // The bands are as wide as the page between its margins, so the scene has to be drawn again.
    rebuild();
  })->setObjectName("act_strona");

  auto* split = new QSplitter(this);
  lay->addWidget(split, 1);
  m_tree = new QTreeWidget(split);
  m_tree->setHeaderHidden(true);
  m_tree->setObjectName("drzewo");
  // Each row carries its band index in UserRole and its object index in the role after it, with -1
  // for the band itself. That is the same pair select() takes.
  connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) {
    select(it->data(0, Qt::UserRole).toInt(), it->data(0, Qt::UserRole + 1).toInt());
  });
  m_scene = new QGraphicsScene(this);
  m_view = new QGraphicsView(m_scene, split);
  m_view->setBackgroundBrush(QColor(128, 128, 128));
  m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  m_props = new QStackedWidget(split);
  // show_properties() picks the pages by number: 0 is this hint, 1 the band page and 2 the object
  // page, so the order in which they are added must stay.
  m_props->addWidget(new QLabel("Wybierz pasmo lub obiekt.", m_props));
  // Band page.
  auto* bp = new QWidget(m_props);
  auto* bf = new QFormLayout(bp);
  b_kind = new QComboBox(bp);
  for (const auto& k : band_kinds) b_kind->addItem(k.text);
  b_name = new QLineEdit(bp);
  b_dataset = new QLineEdit(bp);
  b_for = new QLineEdit(bp);
  b_height = new QDoubleSpinBox(bp);
  b_height->setRange(0, 1000);
  b_height->setSuffix(" mm");
  b_stretch = new QCheckBox("rozciągane do treści", bp);
  b_new_page = new QCheckBox("od nowej strony", bp);
  b_visible = new QCheckBox("widoczne", bp);
  bf->addRow("Rodzaj:", b_kind);
  bf->addRow("Nazwa:", b_name);
  bf->addRow("Zbiór danych:", b_dataset);
  bf->addRow("Dla pasma:", b_for);
  bf->addRow("Wysokość:", b_height);
  bf->addRow(b_stretch);
  bf->addRow(b_new_page);
  bf->addRow(b_visible);
  m_props->addWidget(bp);
  // Object page.
  auto* op = new QWidget(m_props);
  auto* ol = new QVBoxLayout(op);
  auto* of = new QFormLayout;
  ol->addLayout(of);
  o_name = new QLineEdit(op);
  auto spin = [op](double lo, double hi, const char* suffix) {
    auto* s = new QDoubleSpinBox(op);
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setSuffix(suffix);
    return s;
  };
  o_left = spin(-500, 1000, " mm");
  o_top = spin(-500, 1000, " mm");
  // Negative widths and heights are allowed because they give a line its direction.
  o_width = spin(-1000, 1000, " mm");
  o_height = spin(-1000, 1000, " mm");
  o_tag = new QSpinBox(op);
  o_tag->setRange(0, 1000000);
  of->addRow("Nazwa:", o_name);
  of->addRow("Lewo:", o_left);
  of->addRow("Góra:", o_top);
  of->addRow("Szerokość:", o_width);
  of->addRow("Wysokość:", o_height);
  of->addRow("Znacznik:", o_tag);
  o_frame = new QCheckBox("ramka dookoła", op);
  of->addRow(o_frame);
  w_text = new QGroupBox("Tekst", op);
  auto* tf = new QFormLayout(w_text);
  o_text = new QPlainTextEdit(w_text);
  o_text->setObjectName("o_text");
  o_text->setMaximumHeight(110);
  tf->addRow(o_text);
  o_font = new QComboBox(w_text);
  o_font->addItems({"Arial", "Calibri", "Cambria", "Times New Roman", "Courier New"});
  o_font->setEditable(true);
  o_size = spin(1, 200, " pt");
  auto* style = new QHBoxLayout;
  o_bold = new QCheckBox("pogrubiony", w_text);
  o_italic = new QCheckBox("kursywa", w_text);
  o_underline = new QCheckBox("podkreślony", w_text);
  style->addWidget(o_bold);
  style->addWidget(o_italic);
  style->addWidget(o_underline);
  o_halign = new QComboBox(w_text);
  // The chosen row is cast straight to h_align, and the list below to v_align, so the entries must
  // keep the order of those enums.
  o_halign->addItems({"do lewej", "do środka", "do prawej", "wyjustowany"});
  o_valign = new QComboBox(w_text);
  o_valign->addItems({"do góry", "do środka", "do dołu"});
  o_grow = new QCheckBox("rośnie z treścią", w_text);
  o_format = new QLineEdit(w_text);
  o_format->setPlaceholderText(",0.00 / 0.0000 / dd.mm.yyyy");
  tf->addRow("Czcionka:", o_font);
  tf->addRow("Rozmiar:", o_size);
  tf->addRow(style);
  tf->addRow("Poziomo:", o_halign);
  tf->addRow("Pionowo:", o_valign);
  tf->addRow("Format:", o_format);
  tf->addRow(o_grow);
  ol->addWidget(w_text);
  w_picture = new QGroupBox("Obraz", op);
  auto* pf = new QFormLayout(w_picture);
  o_src = new QLineEdit(w_picture);
  o_src->setReadOnly(true);
  auto* wczytaj = new QPushButton("Wczytaj obraz...", w_picture);
  connect(wczytaj, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Obraz", {}, "Obrazy (*.png *.jpg *.jpeg *.bmp)");
    if (f.isEmpty()) return;
    QImage img(f);
    if (img.isNull()) {
      QMessageBox::warning(this, "Obraz", "Nie mogę odczytać obrazu " + f);
      return;
    }
    // Whatever format was read, the picture is encoded again as PNG in memory, so the fixed
    // "image/png" prefix below holds true.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Embedded, so that the template stays one file on the server.
    if (auto* o = object()) o->src = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    changed();
    rebuild();
  });
  o_fit = new QComboBox(w_picture);
  // Row numbers are cast to picture_fit, so the entries must follow that enum.
  o_fit->addItems({"rozciągnij", "zachowaj proporcje", "wyśrodkuj"});
  pf->addRow("Źródło:", o_src);
  pf->addRow(wczytaj);
  pf->addRow("Dopasowanie:", o_fit);
  pf->addRow(new QLabel("Obraz o nazwie zaczynającej się od \"dodi\", \"wypis\" lub \"szkic\"\nwypełnia program (mapa).",
                        w_picture));
  ol->addWidget(w_picture);
  w_line = new QGroupBox("Linia", op);
  auto* lf = new QFormLayout(w_line);
  o_line_width = spin(0.05, 10, " mm");
  o_line_width->setDecimals(2);
  o_style = new QComboBox(w_line);
  o_style->addItems({"ciągła", "kropkowana", "kreskowana"});
  lf->addRow("Grubość:", o_line_width);
  lf->addRow("Styl:", o_style);
  ol->addWidget(w_line);
  ol->addStretch();
  m_props->addWidget(op);
  // Adding the panes again settles their order as tree, page, properties. The stretch factor,
  // given to index 1, and the sizes below depend on it.
  split->addWidget(m_tree);
  split->addWidget(m_view);
  split->addWidget(m_props);
  m_props->setFixedWidth(330);
  split->setStretchFactor(1, 1);
  split->setSizes({230, 720, 330});

  // One handler serves all the fields: whichever changes, the whole page is read back into the
  // selected band or object.
  auto take = [this] { take_properties(); };
  // textEdited comes from typing only, not from setText(). The signals connected below also come
  // when a value is set from code, which is why take_properties() has to check m_loading.
  for (auto* e : {b_name, b_dataset, b_for, o_name, o_format}) connect(e, &QLineEdit::textEdited, this, take);
  for (auto* s : {b_height, o_left, o_top, o_width, o_height, o_size, o_line_width})
    connect(s, &QDoubleSpinBox::valueChanged, this, take);
  connect(o_tag, &QSpinBox::valueChanged, this, take);
  for (auto* c : {b_stretch, b_new_page, b_visible, o_bold, o_italic, o_underline, o_frame, o_grow})
    connect(c, &QCheckBox::toggled, this, take);
  for (auto* c : {b_kind, o_halign, o_valign, o_fit, o_style}) connect(c, &QComboBox::currentIndexChanged, this, take);
  connect(o_font, &QComboBox::currentTextChanged, this, take);
  connect(o_text, &QPlainTextEdit::textChanged, this, take);

  auto* bb = new QDialogButtonBox(this);
  bb->addButton("Zamknij", QDialogButtonBox::RejectRole);
  connect(bb, &QDialogButtonBox::rejected, this, &template_editor::reject);
  lay->addWidget(bb);
}

template_editor::~template_editor() = default;

// Loads a template, or starts a new one with a single 20 mm title band when the file doesn't exist
// or has no bytes. A new template isn't written until the user saves it. When loading fails the
// user is told and m_t keeps its former content.
bool template_editor::open_file(const std::filesystem::path& file) {
  m_file = file;
  m_saved = m_modified = false;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0) {
    m_t = report_template{};
    m_t.name = QString::fromStdString(file.stem().string());
    m_t.add_band(band_kind::report_title, "ReportTitle1", 20);
  } else {
    auto t = report_template::load(file);
    if (!t) {
      QMessageBox::warning(this, windowTitle(),
                           "Nie mogę odczytać szablonu " + QString::fromStdString(file.string()) + ":\n" +
                               QString::fromStdString(t.error().text));
      return false;
    }
    m_t = std::move(*t);
  }
  // The first band starts out selected, so that objects can be added at once; a template without
  // bands starts with no selection.
  m_band = m_t.bands.empty() ? -1 : 0;
  m_object = -1;
  setWindowTitle("Edytor szablonu raportu - " + (m_t.name.isEmpty() ? QString::fromStdString(file.filename().string()) : m_t.name));
  rebuild();
  show_properties();
  return true;
}

// The flags change only after a successful write. A failed one leaves the changes marked as
// unsaved, and ask_save() then keeps the dialog open.
bool template_editor::save_file() {
  if (!m_t.save(m_file)) {
    QMessageBox::warning(this, windowTitle(), "Nie mogę zapisać pliku " + QString::fromStdString(m_file.string()));
    return false;
  }
  m_modified = false;
  m_saved = true;
  return true;
}

// Runs the dialog until it closes. True means the file was written at least once in this session,
// even if later changes were thrown away.
bool template_editor::design(const std::filesystem::path& file) {
  if (!open_file(file)) return false;
  exec();
  return m_saved;
}

// Gives the selected object, or nullptr when a band or nothing is selected or an index is out of
// range. The pointer leads into a vector, so it mustn't be kept across adding or deleting bands or
// objects.
report_object* template_editor::object() {
  if (m_band < 0 || m_band >= static_cast<int>(m_t.bands.size())) return nullptr;
  auto& objs = m_t.bands[static_cast<size_t>(m_band)].objects;
  if (m_object < 0 || m_object >= static_cast<int>(objs.size())) return nullptr;
  return &objs[static_cast<size_t>(m_object)];
}

// The one way to change the selection from the page or the tree. It redraws no items, it only
// moves the tree's current row and refills the panel, so a scene item can call it from its own
// handler.
void template_editor::select(int b, int o) {
  m_band = b;
  m_object = o;
  // The list follows a pick on the page.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == b && (*it)->data(0, Qt::UserRole + 1).toInt() == o) {
      const QSignalBlocker blok(m_tree);
      m_tree->setCurrentItem(*it);
      m_tree->scrollToItem(*it);
      break;
    }
  show_properties();
}

void template_editor::changed() { m_modified = true; }

// Puts the new band right after the selected one, or at the end when none is selected, and selects
// it.
void template_editor::add_band(band_kind kind) {
  band b;
  b.kind = kind;
  int n = 1;
  const QString base = QString::fromLatin1(of(kind).xml);
  while (m_t.find_band(base + QString::number(n))) ++n;
  // The first free number is used: with "Header1" and "Header2" taken, the new band is "Header3".
  b.name = base + QString::number(n);
  // Data bands start one text line high at 6 mm, the others at 15 mm.
  b.height_mm = kind == band_kind::master_data || kind == band_kind::detail_data ? 6 : 15;
  if (kind == band_kind::master_data && !m_t.datasets.empty()) b.dataset = m_t.datasets.front();
  const size_t at = m_band >= 0 ? static_cast<size_t>(m_band) + 1 : m_t.bands.size();
  m_t.bands.insert(m_t.bands.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_t.bands.size())), std::move(b));
  // The size is read after the insertion, so size - 1 is the last valid index. With band 1 of four
  // selected, the new band goes to index 2 and becomes the selection.
  m_band = static_cast<int>(std::min(at, m_t.bands.size() - 1));
  m_object = -1;
  changed();
  rebuild();
  show_properties();
}

// Adds an object with a free name and a starting rectangle to the selected band, then selects it.
// With an object selected, the new one joins that object's band.
void template_editor::add_object(object_kind kind) {
  if (m_band < 0 || m_band >= static_cast<int>(m_t.bands.size())) {
    QMessageBox::information(this, windowTitle(), "Najpierw wybierz pasmo.");
    return;
  }
  auto& b = m_t.bands[static_cast<size_t>(m_band)];
  report_object o;
  o.kind = kind;
  const char* prefix = kind == object_kind::text ? "Memo" : kind == object_kind::picture ? "Picture"
                       : kind == object_kind::line ? "Line" : "Shape";
  int n = 1;
  while (m_t.find(QString::fromLatin1(prefix) + QString::number(n))) ++n;
  o.name = QString::fromLatin1(prefix) + QString::number(n);
  // Between 1 and 5 mm, and otherwise 1 mm less than the band: a 6 mm band gives 5, a 3 mm band
  // gives 2 and a band without height still gives 1.
  const double h = std::min(5.0, std::max(1.0, b.height_mm - 1));
  switch (kind) {
    case object_kind::text: o.rect_mm = {2, 0.5, 50, h}; o.text = "Tekst"; break;
    // A picture uses the height of the band instead of stopping at 5 mm: in a 15 mm band it is 14
    // mm high.
    case object_kind::picture: o.rect_mm = {2, 0.5, 40, std::max(h, b.height_mm - 1)}; break;
    // Lines start out horizontal, with zero height.
    case object_kind::line: o.rect_mm = {2, h, 50, 0}; break;
    default: o.rect_mm = {2, 0.5, 40, h}; o.frame = {true, true, true, true}; break;
  }
  b.objects.push_back(std::move(o));
  m_object = static_cast<int>(b.objects.size()) - 1;
  changed();
  rebuild();
  show_properties();
}

// Deletes the selected object, or the selected band when no object is selected. The user is asked
// only when a band would take objects with it.
void template_editor::delete_selected() {
  if (m_band < 0 || m_band >= static_cast<int>(m_t.bands.size())) return;
  auto& b = m_t.bands[static_cast<size_t>(m_band)];
  if (m_object >= 0 && m_object < static_cast<int>(b.objects.size())) {
    b.objects.erase(b.objects.begin() + m_object);
    // The selection falls back to the band, so a second call would delete the band itself.
    m_object = -1;
  } else {
    if (!b.objects.empty() &&
        QMessageBox::question(this, windowTitle(), "Usunąć pasmo \"" + b.name + "\" razem z jego obiektami?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    m_t.bands.erase(m_t.bands.begin() + m_band);
    // The band that moves into the gap becomes selected, or the new last one: deleting index 2 of
    // three bands leaves 1. After the last remaining band it becomes -1, which shows the hint
    // page.
    m_band = std::min(m_band, static_cast<int>(m_t.bands.size()) - 1);
  }
  changed();
  rebuild();
  show_properties();
}

void template_editor::insert_field(const QString& field) {
  auto* o = object();
  if (!o || o->kind != object_kind::text) {
    QMessageBox::information(this, windowTitle(), "Pole wstawia się do wybranego tekstu.");
    return;
  }
  // The text goes into the edit field at the cursor, not into the template. The field's
  // textChanged signal then carries it on through take_properties(), which also marks the change
  // and redraws.
  o_text->insertPlainText("[" + field + "]");
}

void template_editor::move_selected(double left_mm, double top_mm) {
  auto* o = object();
  if (!o) return;
  // moveTo() shifts the corner and keeps the width and height, negative ones included.
  o->rect_mm.moveTo(left_mm, top_mm);
  changed();
  // Called from the moved item's own mouse handler: the scene is made anew after it returns.
  QMetaObject::invokeMethod(this, [this] {
    rebuild();
    show_properties();
  }, Qt::QueuedConnection);
}

void template_editor::rebuild() {
  // This deletes the items, so rebuild() must not run inside an event handler of one of them.
  m_scene->clear();
  m_tree->clear();
  // Scene x = 0 is the left margin, and the drawn width is the space between the margins.
  const double w = m_t.page.page_width() - m_t.page.margin_left - m_t.page.margin_right;
  double y = 0;
  QFont cf = font();
  cf.setPixelSize(11);
  for (size_t i = 0; i < m_t.bands.size(); ++i) {
    const auto& b = m_t.bands[i];
    QString opis = QString::fromLatin1("%1: %2").arg(QString::fromUtf8(of(b.kind).text), b.name);
    if (!b.dataset.isEmpty()) opis += " (" + b.dataset + ")";
    auto* cap = m_scene->addRect(QRectF(0, y * px, w * px, caption * px), Qt::NoPen, QColor(215, 222, 232));
    auto* t = m_scene->addSimpleText(opis, cf);
    t->setPos(4, y * px + 2);
    // The caption strip sits at the scene origin, so taking it as parent leaves the text where it
    // was put.
    t->setParentItem(cap);
    y += caption;
    // A band without height is still drawn 0.5 mm high, so that it can be seen and clicked.
    const QRectF area(0, y * px, w * px, std::max(b.height_mm, 0.5) * px);
    m_scene->addItem(new editor_item(this, static_cast<int>(i), -1, area));
    auto* bi = new QTreeWidgetItem(m_tree, {opis});
    bi->setData(0, Qt::UserRole, static_cast<int>(i));
    bi->setData(0, Qt::UserRole + 1, -1);
    for (size_t j = 0; j < b.objects.size(); ++j) {
      const auto& o = b.objects[j];
      // Object positions count from the top left corner of their band, so y, which here is the top
      // of the band's area, is added to the vertical one.
      const QRectF r((o.rect_mm.left()) * px, (y + o.rect_mm.top()) * px, o.rect_mm.width() * px,
                     o.rect_mm.height() * px);
      m_scene->addItem(new editor_item(this, static_cast<int>(i), static_cast<int>(j), r));
      auto* oi = new QTreeWidgetItem(bi, {object_caption(o)});
      oi->setData(0, Qt::UserRole, static_cast<int>(i));
      oi->setData(0, Qt::UserRole + 1, static_cast<int>(j));
      if (static_cast<int>(i) == m_band && static_cast<int>(j) == m_object) m_tree->setCurrentItem(oi);
    }
    if (static_cast<int>(i) == m_band && m_object < 0) m_tree->setCurrentItem(bi);
    // One millimetre separates the bands. A first band of 20 mm has its caption at 0 to 5 and its
    // area at 5 to 25, and the next caption starts at 26.
    y += std::max(b.height_mm, 0.5) + 1;
  }
  m_tree->expandAll();
  // Setting the rectangle by hand lets the scene shrink again after a deletion; a rectangle Qt
  // finds by itself only grows. The margin is 10 pixels on each side.
  m_scene->setSceneRect(QRectF(-10, -10, w * px + 20, y * px + 20));
}

void template_editor::fit_width() {
  const double szer = m_scene->sceneRect().width();
  if (szer <= 0) return;
  // The page is made smaller to fit but never larger than its own scale. A scene 740 pixels wide
  // in a 600 pixel viewport gets 596 / 740, about 0.81.
  const double f = std::min(1.0, (m_view->viewport()->width() - 4) / szer);
  m_view->setTransform(QTransform::fromScale(f, f));
}

void template_editor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Queued, so that the width is read once the event loop runs again and the layout has given the
  // viewport its size.
  QMetaObject::invokeMethod(this, [this] { fit_width(); }, Qt::QueuedConnection);
}

// Fills the panel page for the selection and marks the matching scene item. It needs valid indexes
// and a scene already built from the same m_t.
void template_editor::show_properties() {
  // Setting the fields sends their change signals. Without the flag, the first of them would make
  // take_properties() write the old values of the remaining fields into the newly selected object.
  m_loading = true;
  if (auto* o = object()) {
    m_props->setCurrentIndex(2);
    o_name->setText(o->name);
    o_left->setValue(o->rect_mm.left());
    o_top->setValue(o->rect_mm.top());
    o_width->setValue(o->rect_mm.width());
    o_height->setValue(o->rect_mm.height());
    o_tag->setValue(o->tag);
    // The box stands for a full frame, so an object framed on some sides only shows as unchecked.
    o_frame->setChecked(o->frame.left && o->frame.top && o->frame.right && o->frame.bottom);
    o_frame->setVisible(o->kind == object_kind::text || o->kind == object_kind::rect);
    w_text->setVisible(o->kind == object_kind::text);
    w_picture->setVisible(o->kind == object_kind::picture);
    w_line->setVisible(o->kind == object_kind::line);
    // setPlainText() would throw the cursor back to the start and drop the undo history, so equal
    // text is left alone.
    if (o_text->toPlainText() != o->text) o_text->setPlainText(o->text);
    o_font->setCurrentText(o->font);
    o_size->setValue(o->size_pt);
    o_bold->setChecked(o->bold);
    o_italic->setChecked(o->italic);
    o_underline->setChecked(o->underline);
    o_halign->setCurrentIndex(static_cast<int>(o->halign));
    o_valign->setCurrentIndex(static_cast<int>(o->valign));
    o_format->setText(o->format);
    o_grow->setChecked(o->grow);
    // An embedded picture shows a short note in place of its long base64 text. The field is
    // read-only and take_properties() doesn't read it, so the note can't end up in the template.
    o_src->setText(o->src.startsWith(QLatin1String("data:")) ? "obraz w szablonie" : o->src);
    o_fit->setCurrentIndex(static_cast<int>(o->fit));
    o_line_width->setValue(o->line_width_mm);
    // A double line has no entry and shows as the first one; take_properties() knows of this and
    // keeps it.
    o_style->setCurrentIndex(o->style == line_style::dot ? 1 : o->style == line_style::dash ? 2 : 0);
  } else if (m_band >= 0 && m_band < static_cast<int>(m_t.bands.size())) {
    const auto& b = m_t.bands[static_cast<size_t>(m_band)];
    m_props->setCurrentIndex(1);
    b_kind->setCurrentIndex(static_cast<int>(b.kind));
    b_name->setText(b.name);
    b_dataset->setText(b.dataset);
    b_for->setText(b.for_band);
    b_height->setValue(b.height_mm);
    b_stretch->setChecked(b.stretch);
    b_new_page->setChecked(b.start_new_page);
    b_visible->setChecked(b.visible);
  } else {
    m_props->setCurrentIndex(0);
  }
  // Exactly the item with both indexes equal is marked. For a band that is object -1, so its
  // objects stay unmarked.
  for (auto* it : m_scene->items())
    if (auto* e = dynamic_cast<editor_item*>(it)) e->setSelected(e->band() == m_band && e->object() == m_object);
  m_loading = false;
}

// Copies the fields of the shown page into the selected object or band and redraws. It runs at
// each keystroke or step of a value, so the page follows the typing.
void template_editor::take_properties() {
  if (m_loading) return;
  if (auto* o = object()) {
    o->name = o_name->text();
    o->rect_mm = QRectF(o_left->value(), o_top->value(), o_width->value(), o_height->value());
    o->tag = o_tag->value();
    if (o->kind == object_kind::text || o->kind == object_kind::rect) {
      const bool all = o_frame->isChecked();
      const bool was = o->frame.left && o->frame.top && o->frame.right && o->frame.bottom;
      // Only a change of the box touches the frame, so that a frame of some sides stays.
      if (all != was) o->frame.left = o->frame.top = o->frame.right = o->frame.bottom = all;
    }
    // Fields of the hidden groups are skipped, so typing in a picture's name doesn't put text
    // settings into it.
    if (o->kind == object_kind::text) {
      o->text = o_text->toPlainText();
      o->font = o_font->currentText();
      o->size_pt = o_size->value();
      o->bold = o_bold->isChecked();
      o->italic = o_italic->isChecked();
      o->underline = o_underline->isChecked();
      o->halign = static_cast<h_align>(o_halign->currentIndex());
      o->valign = static_cast<v_align>(o_valign->currentIndex());
      o->format = o_format->text();
      o->grow = o_grow->isChecked();
    } else if (o->kind == object_kind::picture) {
      o->fit = static_cast<picture_fit>(o_fit->currentIndex());
    } else if (o->kind == object_kind::line) {
      o->line_width_mm = o_line_width->value();
      const int s = o_style->currentIndex();
      // The first entry stands for both solid and double, so a double line stays double while
      // another field is edited. Picking dot or dash replaces it, and going back to the first
      // entry then gives a solid line.
      if (s == 0 && o->style != line_style::double_line) o->style = line_style::solid;
      if (s == 1) o->style = line_style::dot;
      if (s == 2) o->style = line_style::dash;
    }
  } else if (m_band >= 0 && m_band < static_cast<int>(m_t.bands.size())) {
    auto& b = m_t.bands[static_cast<size_t>(m_band)];
    b.kind = band_kinds[b_kind->currentIndex()].kind;
    b.name = b_name->text();
    b.dataset = b_dataset->text();
    b.for_band = b_for->text();
    b.height_mm = b_height->value();
    b.stretch = b_stretch->isChecked();
    b.start_new_page = b_new_page->isChecked();
    b.visible = b_visible->isChecked();
  } else {
    // With nothing selected there is nothing to store, and the template must not be marked as
    // changed.
    return;
  }
  changed();
  m_loading = true;
  // The panel isn't refilled, since its fields are where the values came from and the user may be
  // typing in one. The rebuild can run at once because the caller is a field, not a scene item.
  rebuild();
  m_loading = false;
}

// True means the dialog may close: nothing was changed, the changes were saved, or the user gave
// them up. Cancel and a failed save both keep it open.
bool template_editor::ask_save() {
  if (!m_modified) return true;
  const auto a = QMessageBox::question(this, windowTitle(), "Zapisać zmiany w szablonie?",
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (a == QMessageBox::Cancel) return false;
  if (a == QMessageBox::Yes) return save_file();
  return true;
}

// Handles the window's close button. The event isn't passed on to QDialog, whose own handler calls
// reject() and would ask a second time after the user had answered No.
void template_editor::closeEvent(QCloseEvent* e) {
  if (ask_save()) {
    e->accept();
  } else {
    e->ignore();
  }
}

// The "Zamknij" button and the Escape key come here and not through closeEvent(), so the question
// about unsaved changes is needed in both places.
void template_editor::reject() {
  if (ask_save()) QDialog::reject();
}

}  // namespace kit::report
