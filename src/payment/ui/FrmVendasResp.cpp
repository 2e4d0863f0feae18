#include "payment/ui/FrmVendasResp.h"

#include "common/Format.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {

FrmVendasResp::FrmVendasResp(fb::Database& banco, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                             QWidget* parent)
    : QDialog(parent), banco_(banco), dialogs_(dialogs), pag_(pagamentos) {
  setModal(true);
  setObjectName(QStringLiteral("frmVendasResp"));
  setWindowTitle(QStringLiteral("Ventara - Vendas com resposta fiscal pendente"));
  auto* corpo = new QVBoxLayout(this);
  const QStringList colunas{QStringLiteral("VENDA"),       QStringLiteral("DATA"),  QStringLiteral("HORA"),
                            QStringLiteral("IDPAG"),       QStringLiteral("NSU"),   QStringLiteral("AUTORIZACAO"),
                            QStringLiteral("VALOR"),       QStringLiteral("BANDEIRA"), QStringLiteral("RESP. FISCAL")};
  grade_ = new QTableWidget(0, int(colunas.size()), this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels(colunas);
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->verticalHeader()->hide();
  grade_->horizontalHeader()->setStretchLastSection(true);
  grade_->setTabKeyNavigation(false);
  corpo->addWidget(grade_, 1);
  auto* botoes = new QHBoxLayout();
  enviar_ = new QPushButton(QStringLiteral("&Enviar Resposta Fiscal"), this);
  consultar_ = new QPushButton(QStringLiteral("Consultar status do pagamento"), this);
  fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
  enviar_->setAutoDefault(false);
  consultar_->setAutoDefault(false);
  fechar_->setAutoDefault(false);
  botoes->addWidget(enviar_);
  botoes->addWidget(consultar_);
  botoes->addStretch(1);
  botoes->addWidget(fechar_);
  corpo->addLayout(botoes);
  connect(enviar_, &QPushButton::clicked, this, [this] { enviar(); });
  connect(consultar_, &QPushButton::clicked, this, [this] { consultar(); });
  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 360);
  listar();
}

void FrmVendasResp::listar() {
  const int antes = grade_->currentRow();
  try {
    linhas_ = respostasPendentes(banco_);
  } catch (const std::exception& e) {
    linhas_.clear();
    dialogs_.aviso(QStringLiteral("Erro ao abrir vendas com resposta fiscal pendente"), QString::fromUtf8(e.what()));
  }
  grade_->setRowCount(int(linhas_.size()));
  for (int i = 0; i < int(linhas_.size()); ++i) {
    const RespostaPendente& l = linhas_[size_t(i)];
    const QStringList c{l.venda,
                        l.data.toString(QStringLiteral("dd/MM/yyyy")),
                        l.hora.toString(QStringLiteral("HH:mm:ss")),
                        l.idPagamento,
                        l.bin,
                        l.autorizacao,
                        formatMoney(l.valor),
                        l.bandeira,
                        l.respFiscal};
    for (int j = 0; j < c.size(); ++j) grade_->setItem(i, j, new QTableWidgetItem(c[j]));
  }
  const bool tem = !linhas_.empty();
  enviar_->setEnabled(tem);
  consultar_->setEnabled(tem);
  if (tem) grade_->setCurrentCell(std::clamp(antes, 0, int(linhas_.size()) - 1), 0);
  grade_->setFocus();
}

const RespostaPendente* FrmVendasResp::atual() const {
  const int r = grade_->currentRow();
  if (r < 0 || r >= int(linhas_.size())) return nullptr;
  return &linhas_[size_t(r)];
}

void FrmVendasResp::enviar() {
  const RespostaPendente* l = atual();
  if (!l) return;
  const RespostaPendente linha = *l;
  try {
    if (enviarRespostaPendente(banco_, pag_, dialogs_, linha)) listar();
  } catch (const std::exception& e) {
    dialogs_.aviso(QStringLiteral("Erro ao enviar resposta fiscal"), QString::fromUtf8(e.what()));
  }
  grade_->setFocus();
}

void FrmVendasResp::consultar() {
  if (const RespostaPendente* l = atual()) consultarPagamentoPendente(pag_, dialogs_, *l);
  grade_->setFocus();
}

void abrirVendasResp(QWidget* parent, fb::Database& banco, Dialogs& dialogs,
                     integrador::PagamentoIntegrador& pagamentos) {
  FrmVendasResp janela(banco, dialogs, pagamentos, parent);
  janela.exec();
}

}  // namespace ventara
