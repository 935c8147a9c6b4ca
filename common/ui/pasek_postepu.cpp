#include "common/ui/pasek_postepu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "common/session.h"

namespace dira {

namespace {

QPointer<pasek_postepu>& pasek_okna() {
  static QPointer<pasek_postepu> p;
  return p;
}

/// Swallows the user's input to everything but the bar's "Przerwij" while a run reports there
/// (without a button to everything: a wait that nothing may interrupt). A window the run itself
/// opens modally meanwhile (a question) takes its input as ever.
class blokada_wejscia : public QObject {
 public:
  explicit blokada_wejscia(QPushButton* przerwij)
      : m_przerwij(przerwij), m_z_przyciskiem(przerwij != nullptr), m_modalne(QApplication::activeModalWidget()) {
    qApp->installEventFilter(this);
  }
  ~blokada_wejscia() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        // A window passes its input on to its widgets, which are told apart here.
        return o->isWidgetType() && !do_przerwij(o) && !w_nowym_modalnym(o);
      case QEvent::Shortcut:  // a menu command's keys
        return !m_z_przyciskiem || o != m_przerwij.data();
      case QEvent::Close:
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !w_nowym_modalnym(o)) {
          e->ignore();
          return true;
        }
        return false;
      default: return false;
    }
  }

 private:
  bool do_przerwij(QObject* o) const {
    if (!m_z_przyciskiem) return false;
    if (!m_przerwij) return true;
    return o == m_przerwij.data() || m_przerwij->isAncestorOf(static_cast<QWidget*>(o));
  }
  bool w_nowym_modalnym(QObject* o) const {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || m == m_modalne.data()) return false;
    // Across windows too: a menu the modal window pops up is a window of its own.
    for (auto* w = static_cast<QWidget*>(o); w; w = w->parentWidget())
      if (w == m) return true;
    return false;
  }
  QPointer<QPushButton> m_przerwij;
  bool m_z_przyciskiem;
  QPointer<QWidget> m_modalne;  ///< the modal window open when the run began, if any
};

}  // namespace

pasek_postepu::pasek_postepu(QWidget* parent) : QWidget(parent) {
  setObjectName("pasek_postepu");
  auto* uklad = new QHBoxLayout(this);
  uklad->setContentsMargins(0, 0, 0, 0);
  main_pb = new QProgressBar(this);
  main_pb->setObjectName("main_pb");
  main_pb->setMaximumWidth(200);
  main_pb_cancel = new QPushButton("Przerwij", this);
  main_pb_cancel->setObjectName("main_pb_cancel");
  uklad->addWidget(main_pb);
  uklad->addWidget(main_pb_cancel);
  connect(main_pb_cancel, &QPushButton::clicked, this, [] { session().przerwij = true; });
  hide();
}

kit::progress pasek_postepu::start() {
  session().przerwij = false;
  main_pb->setRange(0, 100);
  main_pb->setValue(0);
  show();
  return [bar = QPointer<pasek_postepu>(this)](int64_t done, int64_t total) {
    if (bar) {
      // The bar counts in its own int range; a run of more steps reports a share.
      const int64_t dzielnik = std::max<int64_t>(1, total / std::numeric_limits<int>::max() + 1);
      bar->main_pb->setRange(0, static_cast<int>(std::max<int64_t>(total, 0) / dzielnik));
      bar->main_pb->setValue(static_cast<int>(std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 0)) / dzielnik));
    }
    QApplication::processEvents();
    return !session().przerwij;
  };
}

void pasek_postepu::koniec() { hide(); }

void pasek_postepu::ustaw_glowny(pasek_postepu* pasek) { pasek_okna() = pasek; }

pasek_postepu* pasek_postepu::glowny() { return pasek_okna().data(); }

bieg_paska::bieg_paska() {
  if (auto* p = pasek_postepu::glowny()) {
    m_postep = p->start();
    m_blokada = std::make_unique<blokada_wejscia>(p->main_pb_cancel);
    return;
  }
  session().przerwij = false;
  m_postep = [](int64_t, int64_t) { return !session().przerwij; };
}

bieg_paska::~bieg_paska() {
  m_blokada.reset();
  if (auto* p = pasek_postepu::glowny()) p->koniec();
}

std::unique_ptr<QObject> blokuj_wejscie(QPushButton* przerwij) { return std::make_unique<blokada_wejscia>(przerwij); }

void czekanie_na_watek::czekaj() {
  if (m_koniec.load()) return;
  const blokada_wejscia blokada(nullptr);
  m_petla.exec(QEventLoop::ExcludeUserInputEvents);
}

void czekanie_na_watek::koniec() {
  m_koniec = true;
  QMetaObject::invokeMethod(&m_petla, [this] { m_petla.quit(); }, Qt::QueuedConnection);
}

}  // namespace dira
