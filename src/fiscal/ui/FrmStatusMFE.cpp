#include "fiscal/ui/FrmStatusMFE.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fiscal/cfe/SatDevice.h"

namespace ventara {

namespace {

QString dataHora(const QDateTime& dt) {
  return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}
QString soData(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace

FrmStatusMFE::FrmStatusMFE(QWidget* parent) : QDialog(parent), mLog_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Ventara - Status do MFE"));
  mLog_->setObjectName(QStringLiteral("mLog"));
  mLog_->setReadOnly(true);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  mLog_->setFont(mono);
  auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
  fechar->setObjectName(QStringLiteral("btnFechar"));
  connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mLog_);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(fechar);
  layout->addLayout(botoes);
  resize(520, 440);
}

QStringList FrmStatusMFE::linhas() const {
  const QString t = mLog_->toPlainText();
  return t.isEmpty() ? QStringList() : t.split(u'\n');
}

QStringList FrmStatusMFE::linhasStatus(const SatRetorno& r, std::optional<int> timeout, bool comIp) {
  const auto st = r.codigo == 10000 ? parseStatusOperacional(r) : std::nullopt;
  if (!st) return {r.bruto};
  QStringList l{
      QStringLiteral("NSERIE.........: ") + st->numeroSerie,
      QStringLiteral("LAN_MAC........: ") + st->lanMac,
      QStringLiteral("STATUS_LAN.....: ") + st->statusLan,
      QStringLiteral("NIVEL_BATERIA..: ") + st->nivelBateria,
      QStringLiteral("MT_TOTAL.......: ") + st->memoriaTotal,
      QStringLiteral("MT_USADA.......: ") + st->memoriaUsada,
      QStringLiteral("DH_ATUAL.......: ") + dataHora(st->dataHoraAtual),
      QStringLiteral("VER_SB.........: ") + st->versaoSoftwareBasico,
      QStringLiteral("VER_LAYOUT.....: ") + st->versaoLayout,
      QStringLiteral("ULTIMO_CFe.....: ") + st->ultimoCFe,
      QStringLiteral("LISTA_INICIAL..: ") + st->listaInicial,
      QStringLiteral("LISTA_FINAL....: ") + st->listaFinal,
      QStringLiteral("DH_CFe.........: ") + dataHora(st->dataHoraCFe),
      QStringLiteral("DH_ULTIMA......: ") + dataHora(st->dataHoraUltimaComunicacao),
      QStringLiteral("CERT_EMISSAO...: ") + soData(st->emissaoCertificado),
      QStringLiteral("CERT_VENCIMENTO: ") + soData(st->vencimentoCertificado),
      QStringLiteral("ESTADO_OPERACAO: ") + st->estadoOperacao,
  };
  if (timeout) l << QStringLiteral("TIMEOUT        : ") + QString::number(*timeout);
  if (comIp) l << QStringLiteral("IP.............: ") + st->lanIp.trimmed();
  return l;
}

SatRetorno FrmStatusMFE::ConsultarStatusMFE(SatDevice& sat, int sessao, const QString& codigoAtivacao,
                                            int timeoutIntegrador) {
  const SatRetorno r = sat.ConsultarStatusOperacional(sessao, codigoAtivacao);
  mLog_->setPlainText(linhasStatus(r, timeoutIntegrador).join(u'\n'));
  return r;
}

}  // namespace ventara
