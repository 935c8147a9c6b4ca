#include "common/ui/pasek_postepu.h"

#include <QApplication>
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
    return;
  }
  session().przerwij = false;
  m_postep = [](int64_t, int64_t) { return !session().przerwij; };
}

bieg_paska::~bieg_paska() {
  if (auto* p = pasek_postepu::glowny()) p->koniec();
}

}  // namespace dira
