#include "payment/ui/FrmAguardapag.h"

#include "common/Format.h"
#include "payment/ui/FrmPesCartao.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ventara {

using Campo = AguardaPagamento::Campo;

FrmAguardapag::FrmAguardapag(fb::Transaction& tx, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                             EntradaAguarda entrada, QWidget* parent)
    : QDialog(parent), sessao_(tx, dialogs, pagamentos, std::move(entrada)) {
  setModal(true);
  setObjectName(QStringLiteral("frmAguardapag"));
  setWindowTitle(QStringLiteral("Ventara - Aguardando pagamento"));
  auto* corpo = new QVBoxLayout(this);
  cabecalho_ = new QLabel(this);
  cabecalho_->setObjectName(QStringLiteral("lblCabecalho"));
  QFont f = cabecalho_->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 3);
  cabecalho_->setFont(f);
  corpo->addWidget(cabecalho_);

  auto* dados = new QFormLayout();
  auto rotulo = [&](const char* nome, const QString& texto) {
    auto* l = new QLabel(texto, this);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
  };
  const EntradaAguarda& e = sessao_.entrada();
  lblid_ = rotulo("lblid", e.idPagamento);
  lblvalor_ = rotulo("lblvalor", e.valorTexto);
  lblserial_ = rotulo("lblserial", e.serial);
  dados->addRow(QStringLiteral("ID Pagamento:"), lblid_);
  dados->addRow(QStringLiteral("Valor:"), lblvalor_);
  dados->addRow(QStringLiteral("Serial POS:"), lblserial_);

  instituicao_ = new QComboBox(this);
  instituicao_->setObjectName(QStringLiteral("cbInstituicao"));
  instituicao_->setEditable(true);
  instituicao_->setInsertPolicy(QComboBox::NoInsert);
  auto campo = [&](const char* nome) {
    auto* l = new QLineEdit(this);
    l->setObjectName(QString::fromLatin1(nome));
    l->installEventFilter(this);
    return l;
  };
  bin_ = campo("edBin");
  titular_ = campo("edTitular");
  autorizacao_ = campo("edAutorizacao");
  valor_ = campo("edValor");
  valor_->setAlignment(Qt::AlignRight);
  bandeira_ = campo("edBandeira");
  parcelas_ = campo("edParcelas");
  validade_ = campo("edValidade");
  validade_->setInputMask(QStringLiteral("99/99"));
  instituicao_->installEventFilter(this);
  dados->addRow(QStringLiteral("Instituição"), instituicao_);
  dados->addRow(QStringLiteral("NSU (BIN)"), bin_);
  dados->addRow(QStringLiteral("Titular"), titular_);
  dados->addRow(QStringLiteral("Cod. Autorização"), autorizacao_);
  dados->addRow(QStringLiteral("Valor pago"), valor_);
  dados->addRow(QStringLiteral("Bandeira"), bandeira_);
  dados->addRow(QStringLiteral("Parcelas"), parcelas_);
  dados->addRow(QStringLiteral("Validade"), validade_);
  corpo->addLayout(dados);

  auto* botoes = new QHBoxLayout();
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar - ESC"), this);
  consultar_ = new QPushButton(this);
  gravar_ = new QPushButton(QStringLiteral("Gravar - F10"), this);
  cancelar_->setObjectName(QStringLiteral("btCancelar"));
  consultar_->setObjectName(QStringLiteral("btConsultar"));
  gravar_->setObjectName(QStringLiteral("btGravar"));
  for (QPushButton* b : {cancelar_, consultar_, gravar_}) {
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  corpo->addLayout(botoes);

  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
  connect(consultar_, &QPushButton::clicked, this, [this] { consultar(); });
  connect(gravar_, &QPushButton::clicked, this, [this] { gravar(); });
  connect(bandeira_, &QLineEdit::textEdited, this, [this](const QString& t) {
    sessao_.setBandeira(t);
    if (sessao_.bandeira != t) bandeira_->setText(sessao_.bandeira);
  });
  timer_.setInterval(AguardaPagamento::kIntervaloMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    ler();
    sessao_.tique();
    mostrar();
  });
  resize(460, 420);
}

QLineEdit* FrmAguardapag::campo(Campo c) const {
  switch (c) {
    case Campo::Bin: return bin_;
    case Campo::Titular: return titular_;
    case Campo::Autorizacao: return autorizacao_;
    case Campo::Valor: return valor_;
    case Campo::Bandeira: return bandeira_;
    case Campo::Parcelas: return parcelas_;
    case Campo::Validade: return validade_;
    default: return nullptr;
  }
}

void FrmAguardapag::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (aberta_) return;
  aberta_ = true;
  sessao_.abrir();
  mostrar();
}

void FrmAguardapag::mostrar() {
  const AguardaPagamento& s = sessao_;
  cabecalho_->setText(s.cabecalho());
  {
    const QSignalBlocker b(instituicao_);
    instituicao_->clear();
    instituicao_->addItems(s.instituicoes());
    instituicao_->setCurrentText(s.instituicao);
  }
  const std::pair<QLineEdit*, const QString*> campos[] = {
      {bin_, &s.bin},           {titular_, &s.titular},   {autorizacao_, &s.autorizacao}, {valor_, &s.valorPago},
      {bandeira_, &s.bandeira}, {parcelas_, &s.parcelas}, {validade_, &s.validade}};
  for (const auto& [w, v] : campos) {
    if (w->text() != *v) w->setText(*v);
    w->setEnabled(s.camposAbertos());
  }
  parcelas_->setEnabled(s.parcelasAbertas());
  instituicao_->setEnabled(s.instituicaoAberta());
  consultar_->setText(s.textoConsultar());
  consultar_->setEnabled(s.consultarHabilitado());
  gravar_->setEnabled(s.gravarHabilitado());
  if (s.timerAtivo() && !timer_.isActive()) timer_.start();
  if (!s.timerAtivo()) timer_.stop();
  if (s.foco() == Campo::Instituicao && instituicao_->isEnabled()) {
    instituicao_->setFocus();
  } else if (QLineEdit* w = campo(s.foco()); w && w->isEnabled()) {
    w->setFocus();
    w->selectAll();
  } else if (!focusWidget() || !focusWidget()->isEnabled()) {
    (s.consultarHabilitado() ? consultar_ : s.gravarHabilitado() ? gravar_ : cancelar_)->setFocus();
  }
}

void FrmAguardapag::ler() {
  AguardaPagamento& s = sessao_;
  if (!s.camposAbertos()) return;
  s.instituicao = instituicao_->currentText().trimmed();
  s.bin = bin_->text();
  s.titular = titular_->text();
  s.autorizacao = autorizacao_->text();
  s.valorPago = valor_->text();
  s.bandeira = bandeira_->text();
  s.parcelas = parcelas_->text();
  s.validade = validade_->text() == QLatin1String("/") ? QString() : validade_->text();
}

void FrmAguardapag::consultar() {
  if (!sessao_.consultarHabilitado()) return;
  ler();
  sessao_.consultar();
  mostrar();
}

void FrmAguardapag::gravar() {
  if (!sessao_.gravarHabilitado()) return;
  ler();
  const bool fecha = sessao_.gravar();
  mostrar();
  if (fecha) accept();
}

bool FrmAguardapag::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(obj, e);
}

void FrmAguardapag::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F10:
      gravar();
      return;
    case Qt::Key_F5:
      consultar();
      return;
    case Qt::Key_Escape:
      if (cancelar_->isEnabled()) reject();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (QPushButton* b = qobject_cast<QPushButton*>(focusWidget())) {
        b->click();
      } else {
        focusNextChild();
      }
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

std::optional<PagamentoCartao> pagarComCartaoIntegrador(QWidget* parent, fb::Database& banco, Dialogs& dialogs,
                                                        integrador::PagamentoIntegrador& pagamentos,
                                                        const QString& forma, Decimal bruto, Decimal liquido,
                                                        Decimal restante) {
  fb::Transaction tx(banco);
  const std::optional<EscolhaPos> pos = escolherPos(tx, dialogs, parent);
  if (!pos) return std::nullopt;
  QString mensagem;
  const QString id =
      pagamentos.EnviarPagamentoMFE(pos->chaveRequisicao, pos->idLoja, pos->serial, liquido, bruto, &mensagem);
  if (id == QLatin1String(integrador::kErro)) {
    dialogs.aviso(mensagem);
    return std::nullopt;
  }
  EntradaAguarda e;
  e.idPagamento = id;
  e.valorTexto = formatMoney(liquido);
  e.valorEsperado = restante;
  e.serial = pos->serial;
  e.tipoCartao = forma.contains(QLatin1String("DEBITO")) ? QStringLiteral("DEBITO") : QStringLiteral("CREDITO");
  e.chaveRequisicaoPOS = pos->chaveRequisicao;
  e.posAdaptada = pos->adaptada;
  FrmAguardapag janela(tx, dialogs, pagamentos, e, parent);
  janela.exec();
  const AguardaPagamento& s = janela.sessao();
  if (s.resultado() == QLatin1String(kRecusado) && !s.autorizacao.trimmed().isEmpty() && !s.pagamentoLocal()) {
    // Approved on the POS above what the sale expects: the operator must undo it there.
    dialogs.aviso(QStringLiteral("Pagamento aprovado com valor maior que o da venda"),
                  QStringLiteral("Estorne no POS o pagamento ID ") + id,
                  QStringLiteral("Valor aprovado: R$ ") + s.valorPago);
  }
  std::optional<PagamentoCartao> p = s.pagamento();
  if (p) p->codigoCredenciadora = pos->codigoCredenciadora;
  return p;
}

}  // namespace ventara
