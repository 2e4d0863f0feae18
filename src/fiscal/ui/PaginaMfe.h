#pragma once
// The test buttons of the settings window's page "MFE": "MFE Enviar Pagamento",
// "Verificar Status Validador", "Enviar Status Pagamento" and "Resposta Fiscal" run
// the Integrador's installation checks (integrador::VerificacaoIntegrador) with the page's
// folders and time-out, and show the answer in a message box.
#include <QGroupBox>
#include <QString>
#include <functional>

#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/integrador/VerificacaoIntegrador.h"

class QPushButton;
class QTabWidget;

namespace ventara {

class Dialogs;

class PaginaMfe : public QGroupBox {
 public:
  // `config`: the window's fields as settings at the moment of the press.
  PaginaMfe(Paths paths, std::function<FiscalSettings()> config, Dialogs& dialogs, QWidget* parent = nullptr);

  QPushButton* btEnviarPagamento() const { return pagamento_; }
  QPushButton* btVerificarStatus() const { return status_; }
  QPushButton* btEnviarStatusPagamento() const { return statusPagamento_; }
  QPushButton* btRespostaFiscal() const { return resposta_; }
  // The payment id of the last test payment ("" before one).
  const QString& ultimoPagamento() const { return verificacao_.ultimoPagamento(); }

  void enviarPagamento();
  void verificarStatus();
  void enviarStatusPagamento();
  void respostaFiscal();

 private:
  void mostrar(const integrador::RespostaVerificacao& r);

  integrador::VerificacaoIntegrador verificacao_;
  Dialogs& dialogs_;
  QPushButton *pagamento_ = nullptr, *status_ = nullptr, *statusPagamento_ = nullptr, *resposta_ = nullptr;
};

// The settings window's hook: the test buttons put on its page "MFE" (null when the page is missing).
PaginaMfe* montarPaginaMfe(QTabWidget* paginas, const Paths& paths, std::function<FiscalSettings()> config,
                           Dialogs& dialogs);

}  // namespace ventara
