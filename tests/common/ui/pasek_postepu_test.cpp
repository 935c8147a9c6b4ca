// The main progress bar offscreen: a run reporting there stops when "Przerwij" is clicked, and
// the next run starts with the flag cleared.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <memory>
#include <thread>

#include "common/session.h"
#include "common/ui/pasek_postepu.h"
#include "support/sesja_testowa.h"

namespace dira {
namespace {

/// A fake long run: reports each step, clicks through the event loop at step klik (the way a
/// user's click arrives), stops when the callback says so; returns the steps done.
int przebieg(const kit::progress& postep, int kroki, int klik, QPushButton* przycisk) {
  for (int i = 1; i <= kroki; ++i) {
    if (i == klik) QMetaObject::invokeMethod(przycisk, &QPushButton::click, Qt::QueuedConnection);
    if (!postep(i, kroki)) return i;
  }
  return kroki;
}

TEST(MainProgressBar, PrzerwijStopsTheRunAndTheNextRunStartsClear) {
  test::sesja_testowa sesja;
  pasek_postepu pasek;
  EXPECT_TRUE(pasek.isHidden());
  EXPECT_EQ(pasek.main_pb_cancel->text(), "Przerwij");

  auto postep = pasek.start();
  EXPECT_FALSE(pasek.isHidden());
  EXPECT_EQ(przebieg(postep, 1000, 3, pasek.main_pb_cancel), 3);
  EXPECT_TRUE(session().przerwij);
  EXPECT_EQ(pasek.main_pb->value(), 3);
  EXPECT_EQ(pasek.main_pb->maximum(), 1000);
  pasek.koniec();
  EXPECT_TRUE(pasek.isHidden());

  // A new run is not stopped by the old click.
  postep = pasek.start();
  EXPECT_FALSE(session().przerwij);
  EXPECT_EQ(przebieg(postep, 50, 0, pasek.main_pb_cancel), 50);
  EXPECT_EQ(pasek.main_pb->value(), 50);
  pasek.koniec();
}

TEST(MainProgressBar, ABarClosedMidRunStillAnswersTheFlag) {
  test::sesja_testowa sesja;
  kit::progress postep;
  {
    pasek_postepu pasek;
    postep = pasek.start();
  }
  EXPECT_TRUE(postep(1, 2));
  session().przerwij = true;
  EXPECT_FALSE(postep(2, 2));
}

// A run names no bar: it finds the main window's while there is one and shows it for its
// length; without one (a batch run) it only answers the flag.
TEST(MainProgressBar, ARunReportsToTheMainBarWhileTheWindowHasOne) {
  test::sesja_testowa sesja;
  {
    session().przerwij = true;
    const bieg_paska bieg;
    EXPECT_TRUE(bieg(1, 2));
    session().przerwij = true;
    EXPECT_FALSE(bieg(2, 2));
  }
  auto pasek = std::make_unique<pasek_postepu>();
  pasek_postepu::ustaw_glowny(pasek.get());
  {
    const bieg_paska bieg;
    EXPECT_FALSE(pasek->isHidden());
    EXPECT_EQ(przebieg(bieg.postep(), 10, 4, pasek->main_pb_cancel), 4);
    EXPECT_EQ(pasek->main_pb->value(), 4);
  }
  EXPECT_TRUE(pasek->isHidden());
  pasek.reset();
  EXPECT_EQ(pasek_postepu::glowny(), nullptr);
  session().przerwij = false;
  const bieg_paska bez_okna;
  EXPECT_TRUE(bez_okna(1, 1));
}

// While a run reports to the main bar the user's clicks reach "Przerwij" only: another button of
// the window is not pressed and the window does not close under the run; afterwards both work.
TEST(MainProgressBar, DuringARunOnlyPrzerwijTakesTheUsersInput) {
  test::sesja_testowa sesja;
  QWidget okno;
  auto* uklad = new QHBoxLayout(&okno);
  auto* inny = new QPushButton("Zamknij projekt", &okno);
  auto* pasek = new pasek_postepu(&okno);
  uklad->addWidget(inny);
  uklad->addWidget(pasek);
  okno.show();
  pasek_postepu::ustaw_glowny(pasek);
  int klikniecia = 0;
  QObject::connect(inny, &QPushButton::clicked, [&] { ++klikniecia; });
  auto klik = [](QWidget* w) {
    const QPointF p(w->rect().center());
    QMouseEvent wcisniety(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QMouseEvent puszczony(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
    QApplication::sendEvent(w, &wcisniety);
    QApplication::sendEvent(w, &puszczony);
  };
  {
    const bieg_paska bieg;
    EXPECT_TRUE(bieg(1, 3));
    klik(inny);
    EXPECT_EQ(klikniecia, 0);
    EXPECT_FALSE(okno.close());
    EXPECT_TRUE(okno.isVisible());
    klik(pasek->main_pb_cancel);
    EXPECT_FALSE(bieg(2, 3));
  }
  klik(inny);
  EXPECT_EQ(klikniecia, 1);
  pasek_postepu::ustaw_glowny(nullptr);
}

// A question the run itself asks in a modal window meanwhile takes its answer: the window is
// not the run's to guard.
TEST(MainProgressBar, AWindowTheRunOpensModallyTakesItsInput) {
  test::sesja_testowa sesja;
  QWidget okno;
  auto* uklad = new QHBoxLayout(&okno);
  auto* pasek = new pasek_postepu(&okno);
  uklad->addWidget(pasek);
  okno.show();
  pasek_postepu::ustaw_glowny(pasek);
  {
    const bieg_paska bieg;
    QDialog pytanie;
    auto* tak = new QPushButton("Tak", &pytanie);
    int odpowiedzi = 0;
    QObject::connect(tak, &QPushButton::clicked, [&] { ++odpowiedzi; });
    pytanie.setModal(true);
    pytanie.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &pytanie);
    const QPointF p(tak->rect().center());
    QMouseEvent wcisniety(QEvent::MouseButtonPress, p, tak->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QMouseEvent puszczony(QEvent::MouseButtonRelease, p, tak->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
    QApplication::sendEvent(tak, &wcisniety);
    QApplication::sendEvent(tak, &puszczony);
    EXPECT_EQ(odpowiedzi, 1);
    // Its menu, a window of its own, takes the keys too.
    QMenu menu(&pytanie);
    int wybrane = 0;
    QObject::connect(menu.addAction("pierwsza"), &QAction::triggered, [&] { ++wybrane; });
    menu.popup(tak->mapToGlobal(QPoint(0, 0)));
    for (const int k : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(&menu, &e);
    }
    EXPECT_EQ(wybrane, 1);
    // A menu of another window does not.
    QWidget inne;
    QMenu obce(&inne);
    QObject::connect(obce.addAction("obca"), &QAction::triggered, [&] { ++wybrane; });
    obce.popup(QPoint(0, 0));
    for (const int k : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(&obce, &e);
    }
    EXPECT_EQ(wybrane, 1);
    obce.close();
    EXPECT_TRUE(pytanie.close());
  }
  pasek_postepu::ustaw_glowny(nullptr);
}

// The UI thread waiting for a worker runs what the worker queues to it, but a click sent meanwhile
// does not press a button and the window does not close under the worker; after the wait both
// work again. A worker that ends before the wait begins does not leave it hanging.
TEST(WaitForAWorker, QueuedCallsRunTheUsersInputDoesNot) {
  test::sesja_testowa sesja;
  QWidget okno;
  auto* uklad = new QHBoxLayout(&okno);
  auto* przycisk = new QPushButton("Zamknij projekt", &okno);
  uklad->addWidget(przycisk);
  okno.show();
  int klikniecia = 0;
  QObject::connect(przycisk, &QPushButton::clicked, [&] { ++klikniecia; });
  auto klik = [](QWidget* w) {
    const QPointF p(w->rect().center());
    QMouseEvent wcisniety(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QMouseEvent puszczony(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
    QApplication::sendEvent(w, &wcisniety);
    QApplication::sendEvent(w, &puszczony);
  };
  czekanie_na_watek czekanie;
  int w_czasie = 0;
  bool zamkniete = true;
  std::thread watek([&] {
    for (int i = 0; i < 3; ++i)
      QMetaObject::invokeMethod(
          &okno,
          [&] {
            ++w_czasie;
            klik(przycisk);
            zamkniete = okno.close();
          },
          Qt::QueuedConnection);
    czekanie.koniec();
  });
  czekanie.czekaj();
  watek.join();
  EXPECT_EQ(w_czasie, 3);
  EXPECT_EQ(klikniecia, 0);
  EXPECT_FALSE(zamkniete);
  EXPECT_TRUE(okno.isVisible());
  klik(przycisk);
  EXPECT_EQ(klikniecia, 1);

  czekanie_na_watek juz;
  std::thread szybki([&] { juz.koniec(); });
  szybki.join();
  juz.czekaj();
}

}  // namespace
}  // namespace dira
