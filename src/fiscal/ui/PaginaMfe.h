#pragma once
// The test buttons of the settings window's page "MFE": "MFE Enviar Pagamento",
// "Verificar Status Validador", "Enviar Status Pagamento" and "Resposta Fiscal"
// send fixed installation-test requests to the Integrador of the page's folders and
// time-out, and show the answer in a message box. The test keys are settings of
// their own ([MFE] ChaveValidadorTeste, ChaveRequisicaoTeste; the published test
// values by default), never shown; the CNPJ is the issuer's.
#include <QGroupBox>
#include <QString>
#include <functional>

#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"

class QPushButton;
class QTabWidget;

namespace ventara {

class Dialogs;

inline constexpr const char* kChaveValidadorTeste = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
inline constexpr const char* kChaveRequisicaoTeste = "26359854-5698-1365-9856-965478231456";

class PaginaMfe : public QGroupBox {
 public:
  // `config`: the window's fields as settings at the moment of the press.
  PaginaMfe(Paths paths, std::function<FiscalSettings()> config, Dialogs& dialogs, QWidget* parent = nullptr);

  QPushButton* btEnviarPagamento() const { return pagamento_; }
  QPushButton* btVerificarStatus() const { return status_; }
  QPushButton* btEnviarStatusPagamento() const { return statusPagamento_; }
  QPushButton* btRespostaFiscal() const { return resposta_; }
  // The payment id of the last test payment ("" before one).
  const QString& ultimoPagamento() const { return idPagamento_; }

  void enviarPagamento();
  void verificarStatus();
  void enviarStatusPagamento();
  void respostaFiscal();

 private:
  Paths paths_;
  std::function<FiscalSettings()> config_;
  Dialogs& dialogs_;
  QString idPagamento_;
  QPushButton *pagamento_ = nullptr, *status_ = nullptr, *statusPagamento_ = nullptr, *resposta_ = nullptr;
};

// The settings window's hook: the test buttons put on its page "MFE" (null when the page is missing).
PaginaMfe* montarPaginaMfe(QTabWidget* paginas, const Paths& paths, std::function<FiscalSettings()> config,
                           Dialogs& dialogs);

}  // namespace ventara
