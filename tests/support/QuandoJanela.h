#pragma once
// Driving a modal window opened from inside another modal window: it shows up
// later than the next event, so the steps wait until it is the active one.
#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace ventara::test {

// Runs `passos` on the modal window named `nome` once it is the active one; looks
// again every 5 ms, `tentativas` times, then fails the test.
inline void quandoJanela(const QString& nome, std::function<void(QWidget*)> passos, int tentativas = 2000) {
  QTimer::singleShot(5, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->objectName() == nome) {
      passos(w);
    } else if (tentativas > 0) {
      quandoJanela(nome, passos, tentativas - 1);
    } else {
      ADD_FAILURE() << "window " << nome.toStdString() << " never opened";
    }
  });
}

}  // namespace ventara::test
