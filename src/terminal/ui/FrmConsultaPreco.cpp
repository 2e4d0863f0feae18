#include "terminal/ui/FrmConsultaPreco.h"

#include "common/Format.h"
#include "common/Text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ventara {

FrmConsultaPreco::FrmConsultaPreco(fb::Transaction& tx, QWidget* parent) : QDialog(parent), tx_(tx) {
  setModal(true);
  setObjectName(QStringLiteral("FrmConsultaPreco"));
  setWindowTitle(QStringLiteral("Ventara - Consulta de Preços"));
  resize(620, 260);

  auto* corpo = new QVBoxLayout(this);
  auto* modos = new QGroupBox(this);
  auto* lm = new QHBoxLayout(modos);
  const QString legendas[4] = {QStringLiteral("Codigo - F5"), QStringLiteral("Cod. barras - F6"),
                               QStringLiteral("Referencia - F7"), QStringLiteral("Descrição - F3")};
  for (int i = 0; i < 4; ++i) {
    modos_[i] = new QRadioButton(legendas[i], modos);
    modos_[i]->setFocusPolicy(Qt::NoFocus);
    lm->addWidget(modos_[i]);
    connect(modos_[i], &QRadioButton::clicked, this, [this, i] { escolherModo(i); });
  }
  corpo->addWidget(modos);

  texto_ = new QLineEdit(this);
  texto_->setObjectName(QStringLiteral("texto"));
  QFont grande = texto_->font();
  grande.setPointSize(grande.pointSize() + 6);
  texto_->setFont(grande);
  corpo->addWidget(texto_);

  descricao_ = new QLabel(this);
  descricao_->setObjectName(QStringLiteral("descricao"));
  descricao_->setTextFormat(Qt::PlainText);
  descricao_->setFont(grande);
  descricao_->setWordWrap(true);
  corpo->addWidget(descricao_);
  preco_ = new QLabel(this);
  preco_->setObjectName(QStringLiteral("preco"));
  preco_->setTextFormat(Qt::PlainText);
  QFont maior = grande;
  maior.setBold(true);
  maior.setPointSize(grande.pointSize() + 8);
  preco_->setFont(maior);
  corpo->addWidget(preco_);
  corpo->addStretch(1);

  escolherModo(1);
  texto_->setFocus();
}

void FrmConsultaPreco::consultar(fb::Transaction& tx, QWidget* parent) {
  FrmConsultaPreco f(tx, parent);
  f.exec();
}

void FrmConsultaPreco::escolherModo(int modo) {
  if (modo < 0 || modo > 3) return;
  modos_[modo]->setChecked(true);
  if (modo == 0) coluna_ = ColunaConsulta::Codigo;
  if (modo == 1) coluna_ = ColunaConsulta::Barras;
  if (modo == 2) coluna_ = ColunaConsulta::Referencia;
  // The description choice keeps the column in force.
  texto_->setFocus();
}

void FrmConsultaPreco::procurar(ColunaConsulta coluna, const QString& texto) {
  if (auto p = consultarPreco(tx_, coluna, texto)) {
    descricao_->setText(p->descricao);
    preco_->setText(QStringLiteral("R$ ") + formatMoney(p->preco));
    texto_->clear();
  } else {
    descricao_->setText(QStringLiteral("Produto não encontrado"));
    preco_->clear();
  }
}

void FrmConsultaPreco::leituraDoLeitor(const QString& codigo) {
  const QString digitos = somenteDigitos(codigo);
  if (digitos.isEmpty()) return;
  procurar(ColunaConsulta::Barras, digitos);
}

void FrmConsultaPreco::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F5: escolherModo(0); return;
    case Qt::Key_F6: escolherModo(1); return;
    case Qt::Key_F7: escolherModo(2); return;
    case Qt::Key_F3: escolherModo(3); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!texto_->text().trimmed().isEmpty()) procurar(coluna_, texto_->text());
      return;
    default: break;
  }
  QDialog::keyPressEvent(e);  // Esc closes
}

}  // namespace ventara
