#include "payment/ui/FrmCadPOS.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {

FrmCadPOS::FrmCadPOS(fb::Database& banco, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), cad_(banco, dialogs) {
  setModal(true);
  setObjectName(QStringLiteral("frmCadPOS"));
  setWindowTitle(QStringLiteral("Dorvali - Cadastro de POS"));
  auto* corpo = new QVBoxLayout(this);
  grade_ = new QTableWidget(0, 4, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels(
      {QStringLiteral("ID"), QStringLiteral("DESCRICAO"), QStringLiteral("SERIAL"), QStringLiteral("IDLOJA")});
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->verticalHeader()->hide();
  grade_->horizontalHeader()->setStretchLastSection(true);
  grade_->setTabKeyNavigation(false);
  corpo->addWidget(grade_, 1);

  auto* campos = new QFormLayout();
  id_ = new QLabel(this);
  id_->setObjectName(QStringLiteral("lbId"));
  auto campo = [this](const char* nome, int max) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(nome));
    e->setMaxLength(max);
    e->installEventFilter(this);
    return e;
  };
  descricao_ = campo("edDescricao", 50);
  serial_ = campo("edSerial", 30);
  idLoja_ = campo("edIdLoja", 10);
  chave_ = campo("edChave", 40);
  chave_->setEchoMode(QLineEdit::PasswordEchoOnEdit);  // a secret of the shop
  campos->addRow(QStringLiteral("ID:"), id_);
  campos->addRow(QStringLiteral("Descrição:"), descricao_);
  campos->addRow(QStringLiteral("Num. Série:"), serial_);
  campos->addRow(QStringLiteral("Cod. Estab.:"), idLoja_);
  campos->addRow(QStringLiteral("Chave Req.:"), chave_);
  corpo->addLayout(campos);
  auto* ajuda = new QLabel(
      QStringLiteral("F2 Novo  F5 Alterar  F6 Excluir  F7 Abandonar  F10 Gravar  ESC Fechar"), this);
  corpo->addWidget(ajuda);
  grade_->installEventFilter(this);
  connect(grade_, &QTableWidget::currentCellChanged, this, [this](int l, int, int, int) {
    if (cad_.editando()) return;
    cad_.setAtual(l);
    mostrar();
  });
  resize(620, 420);
  cad_.listar();
  mostrar();
}

void FrmCadPOS::mostrar() {
  const auto& linhas = cad_.linhas();
  {
    const QSignalBlocker b(grade_);
    grade_->setRowCount(int(linhas.size()));
    for (int i = 0; i < int(linhas.size()); ++i) {
      const PosCartao& p = linhas[size_t(i)];
      const QStringList c{QString::number(p.id), p.descricao, p.serial, p.idLoja};
      for (int j = 0; j < c.size(); ++j) grade_->setItem(i, j, new QTableWidgetItem(c[j]));
    }
    if (cad_.atual() >= 0) grade_->setCurrentCell(cad_.atual(), 0);
  }
  id_->setText(cad_.id());
  descricao_->setText(cad_.descricao);
  serial_->setText(cad_.serial);
  idLoja_->setText(cad_.idLoja);
  chave_->setText(cad_.chaveRequisicao);
  const bool ed = cad_.editando();
  for (QLineEdit* e : {descricao_, serial_, idLoja_, chave_}) e->setReadOnly(!ed);
  grade_->setEnabled(!ed);
  switch (cad_.foco()) {
    case CadastroPos::Campo::Descricao: descricao_->setFocus(); break;
    case CadastroPos::Campo::Serial: serial_->setFocus(); break;
    case CadastroPos::Campo::IdLoja: idLoja_->setFocus(); break;
    case CadastroPos::Campo::Chave: chave_->setFocus(); break;
    case CadastroPos::Campo::Nenhum: grade_->setFocus(); break;
  }
}

void FrmCadPOS::lerCampos() {
  cad_.descricao = descricao_->text();
  cad_.serial = serial_->text();
  cad_.idLoja = idLoja_->text();
  cad_.chaveRequisicao = chave_->text();
}

bool FrmCadPOS::tecla(int key) {
  switch (key) {
    case Qt::Key_F2: cad_.novo(); break;
    case Qt::Key_F5: cad_.alterar(); break;
    case Qt::Key_F6: cad_.excluir(); break;
    case Qt::Key_F7: cad_.abandonar(); break;
    case Qt::Key_F10:
      if (!cad_.editando()) return true;
      lerCampos();
      cad_.gravar();
      break;
    case Qt::Key_Escape: reject(); return true;
    default: return false;
  }
  mostrar();
  return true;
}

bool FrmCadPOS::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && o != grade_) {
      focusNextChild();
      return true;
    }
    if (tecla(k->key())) return true;
  }
  return QDialog::eventFilter(o, e);
}

void FrmCadPOS::keyPressEvent(QKeyEvent* e) {
  if (!tecla(e->key())) QDialog::keyPressEvent(e);
}

void FrmCadPOS::reject() {
  if (!cad_.podeFechar()) return;
  QDialog::reject();
}

void FrmCadPOS::closeEvent(QCloseEvent* e) {
  if (!cad_.podeFechar()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void abrirCadastroPos(QWidget* parent, fb::Database& banco, Dialogs& dialogs) {
  FrmCadPOS janela(banco, dialogs, parent);
  janela.exec();
}

}  // namespace ventara
