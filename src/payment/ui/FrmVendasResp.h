#pragma once
// "Enviar respostas fiscais pendentes": the card payments whose fiscal response is
// still pending, with "&Enviar Resposta Fiscal" (or the row closed with -1 when the
// sale has no document), "Consultar status do pagamento" and "&Fechar" (Esc).
// The rules are in payment/Cartoes; the window only shows and forwards.
#include "payment/Cartoes.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace ventara {

class FrmVendasResp : public QDialog {
 public:
  FrmVendasResp(fb::Database& banco, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                QWidget* parent = nullptr);

  QTableWidget* grade() const { return grade_; }
  QPushButton* btEnviar() const { return enviar_; }
  QPushButton* btConsultar() const { return consultar_; }
  const std::vector<RespostaPendente>& linhas() const { return linhas_; }

  void listar();  // the list read again; "Erro ao abrir ..." keeps the window usable

 private:
  const RespostaPendente* atual() const;
  void enviar();
  void consultar();

  fb::Database& banco_;
  Dialogs& dialogs_;
  integrador::PagamentoIntegrador& pag_;
  std::vector<RespostaPendente> linhas_;
  QTableWidget* grade_ = nullptr;
  QPushButton *enviar_ = nullptr, *consultar_ = nullptr, *fechar_ = nullptr;
};

// The menu entry: the window over the terminal's database and Integrador payments, modal.
void abrirVendasResp(QWidget* parent, fb::Database& banco, Dialogs& dialogs,
                     integrador::PagamentoIntegrador& pagamentos);

}  // namespace ventara
