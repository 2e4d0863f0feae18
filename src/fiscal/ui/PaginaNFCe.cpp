#include "fiscal/ui/PaginaNFCe.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/Clock.h"
#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/JanelaProgressoEmissao.h"

namespace ventara {

namespace {

QFormLayout* formularioDoGrupo(FrmSAT& janela, const QString& titulo) {
  for (QGroupBox* g : janela.findChildren<QGroupBox*>())
    if (g->title() == titulo) return qobject_cast<QFormLayout*>(g->layout());
  return nullptr;
}

}  // namespace

QString PaginaNFCe::rotuloNumeroSerie() {
  return QStringLiteral(
      "Informe o número de série do certificado\nDisponível no Internet Explorer no menu\n"
      "Ferramentas - Opções da Internet - Conteúdo \nCertificados - Exibir - Detalhes - \nNúmero do certificado");
}

PaginaNFCe::PaginaNFCe(FrmSAT& janela, const Clock& clock, FabricaTransporte transporte)
    : QObject(&janela), janela_(janela), clock_(clock), servico_(std::move(transporte)) {
  progresso_ = new FrmMFEstatus(&janela_);

  if (QFormLayout* cert = formularioDoGrupo(janela_, QStringLiteral("Certificado"))) {
    lblCertificado_ = new QLabel;
    lblCertificado_->setObjectName(QStringLiteral("lblCertificado"));
    lblCertificado_->setWordWrap(true);
    cert->addRow(lblCertificado_);
    // The caption of the path row, changed with "Usar OpenSSL".
    if (QWidget* caminho = janela_.campo(QStringLiteral("Certificado/Caminho")))
      lblCaminho_ = qobject_cast<QLabel*>(cert->labelForField(caminho->parentWidget()));
  }
  if (QFormLayout* nfce = formularioDoGrupo(janela_, QStringLiteral("NFCe"))) {
    btnStatus_ = new QPushButton(QStringLiteral("Status"));
    btnStatus_->setObjectName(QStringLiteral("btnStatusNFCe"));
    btnStatus_->setAutoDefault(false);
    nfce->addRow(btnStatus_);
    connect(btnStatus_, &QPushButton::clicked, this, [this] {
      Status();
      // Back where the operator was once the progress window is gone.
      janela_.activateWindow();
      btnStatus_->setFocus();
    });
  }
  if (auto* openssl = qobject_cast<QCheckBox*>(janela_.campo(QStringLiteral("NFCE/cbxOpen"))))
    connect(openssl, &QCheckBox::toggled, this, [this] { atualizarRotuloCaminho(); });
  atualizarRotuloCaminho();
  if (janela_.configuracao().nfce.Habilitar) configurar(false);
}

PaginaNFCe::~PaginaNFCe() = default;

void PaginaNFCe::atualizarRotuloCaminho() {
  auto* openssl = qobject_cast<QCheckBox*>(janela_.campo(QStringLiteral("NFCE/cbxOpen")));
  if (lblCaminho_ && openssl) lblCaminho_->setText(openssl->isChecked() ? QStringLiteral("Caminho") : rotuloNumeroSerie());
}

nfce::PreparoNFCe PaginaNFCe::configurar(bool avisar) {
  nfce::ConferenciaCertificado c = servico_.conferirCertificado(janela_.paths(), janela_.configuracao(), clock_);
  if (lblCertificado_) lblCertificado_->setText(c.linhas.join(u'\n'));
  // After "Gravar" the findings also go to the page "Log de Comandos"; they only warn,
  // beside the fields the operator is on, without a message box of their own.
  if (avisar)
    for (const QString& l : std::as_const(c.linhas)) janela_.logComandos()->appendPlainText(l);
  return std::move(c.preparo);
}

QStringList PaginaNFCe::Status() {
  nfce::PreparoNFCe p = configurar(false);
  progresso_->mostrar();
  progresso_->adicionar(QStringLiteral("Consultando Status da NFCe..."));
  const QStringList linhas = servico_.status(p.transporte, *progresso_);
  for (const QString& l : linhas) janela_.logComandos()->appendPlainText(l);
  progresso_->fechar();
  return linhas;
}

}  // namespace ventara
