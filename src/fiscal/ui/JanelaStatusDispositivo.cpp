#include "fiscal/ui/JanelaStatusDispositivo.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fiscal/cfe/SatDevice.h"

namespace ventara {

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
  return linhasStatusOperacional(r, timeout, comIp);
}

SatRetorno FrmStatusMFE::ConsultarStatusMFE(SatDevice& sat, int sessao, const QString& codigoAtivacao,
                                            int timeoutIntegrador) {
  const SatRetorno r = sat.ConsultarStatusOperacional(sessao, codigoAtivacao);
  mLog_->setPlainText(linhasStatus(r, timeoutIntegrador).join(u'\n'));
  return r;
}

}  // namespace ventara
