#pragma once
// Driving modal windows from tests: the steps run as soon as the window's own
// event loop starts, and keys go to the widget that has the focus in it.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace ventara::test {

// Runs `passos` on the next modal window shown.
inline void quandoModal(std::function<void(QWidget*)> passos) {
  QTimer::singleShot(0, [passos = std::move(passos)] {
    QWidget* janela = QApplication::activeModalWidget();
    if (!janela) {
      ADD_FAILURE() << "no modal window is open";
      return;
    }
    passos(janela);
  });
}

inline QWidget* foco(QWidget* janela) {
  return janela->focusWidget() ? janela->focusWidget() : janela;
}
inline void tecla(QWidget* janela, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(foco(janela), Qt::Key(key), mods);
}
inline void digitar(QWidget* janela, const QString& texto) { QTest::keyClicks(foco(janela), texto); }

}  // namespace ventara::test
