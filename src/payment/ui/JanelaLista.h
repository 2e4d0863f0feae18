#pragma once
// A modal list window over a headless search (PesquisaTrocas, PesquisaVendedores):
// the grid of the search's lines, "&OK" and "&Cancelar". A letter or digit goes
// to the search (which opens its search box), Enter = "&OK", Esc = "&Cancelar".
// The search provides listar(), linhas(), atual(), setAtual(), selecionado() and tecla().
#include "store/firebird/Firebird.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace ventara {

class Dialogs;

template <class Pesquisa, class Linha>
class JanelaLista : public QDialog {
 public:
  Pesquisa& pesquisa() { return pesquisa_; }
  std::optional<Linha> escolhido() const { return escolhido_; }
  QTableWidget* grade() const { return grade_; }

  // Shows the window modally: the chosen line on "&OK", nothing on "&Cancelar".
  std::optional<Linha> escolher() {
    if (exec() != QDialog::Accepted) return std::nullopt;
    return escolhido_;
  }

 protected:
  // Builds the window and fills the grid from the search, one row per line through `linha`.
  JanelaLista(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent, const QString& nome, const QString& titulo,
              const QStringList& colunas, int largura,
              const std::function<void(QTableWidget*, int, const Linha&)>& linha)
      : QDialog(parent), pesquisa_(tx, dialogs) {
    setModal(true);
    setObjectName(nome);
    setWindowTitle(titulo);

    auto* corpo = new QVBoxLayout(this);
    grade_ = new QTableWidget(0, int(colunas.size()), this);
    grade_->setObjectName(QStringLiteral("grade"));
    grade_->setHorizontalHeaderLabels(colunas);
    grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade_->setSelectionMode(QAbstractItemView::SingleSelection);
    grade_->setAlternatingRowColors(true);
    grade_->verticalHeader()->hide();
    grade_->horizontalHeader()->setStretchLastSection(true);
    grade_->setTabKeyNavigation(false);
    corpo->addWidget(grade_, 1);

    auto* botoes = new QHBoxLayout();
    botoes->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    ok_->setAutoDefault(false);
    cancelar_->setAutoDefault(false);
    botoes->addWidget(ok_);
    botoes->addWidget(cancelar_);
    corpo->addLayout(botoes);

    QObject::connect(grade_, &QTableWidget::currentCellChanged, this,
                     [this](int l, int, int, int) { pesquisa_.setAtual(l); });
    QObject::connect(grade_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { confirmar(); });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { confirmar(); });
    QObject::connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(grade_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancelar_)})
      w->installEventFilter(this);

    resize(largura, 360);
    pesquisa_.listar();
    const auto& linhas = pesquisa_.linhas();
    grade_->setRowCount(int(linhas.size()));
    for (int i = 0; i < int(linhas.size()); ++i) linha(grade_, i, linhas[size_t(i)]);
    mostrar();
    grade_->setFocus();
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (tratarTecla(e)) return;
    QDialog::keyPressEvent(e);
  }
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && tratarTecla(static_cast<QKeyEvent*>(e))) return true;
    return QDialog::eventFilter(obj, e);
  }

 private:
  bool tratarTecla(QKeyEvent* e) {
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        confirmar();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      default:
        break;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e->text();
    if (t.size() != 1 || !t.front().isLetterOrNumber()) return false;
    pesquisa_.tecla(t.front());
    mostrar();
    return true;
  }
  void mostrar() {
    const QSignalBlocker bloqueio(grade_);
    if (pesquisa_.atual() >= 0) {
      grade_->setCurrentCell(pesquisa_.atual(), 0);
      grade_->scrollToItem(grade_->item(pesquisa_.atual(), 0));
    }
  }
  void confirmar() {
    escolhido_ = pesquisa_.selecionado();
    if (escolhido_) accept();
  }

  Pesquisa pesquisa_;
  std::optional<Linha> escolhido_;
  QTableWidget* grade_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
