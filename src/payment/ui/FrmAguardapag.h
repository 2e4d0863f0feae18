#pragma once
// The waiting window of a card payment ("Ventara - Aguardando pagamento"): the
// countdown and status queries of an integrated POS, or the card data typed by
// hand; the rules live in AguardaPagamento, the window shows and forwards.
// F5 consults, F10 records, Esc cancels, Enter moves to the next field.
#include "payment/Cartoes.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ventara {

class FrmAguardapag : public QDialog {
 public:
  FrmAguardapag(fb::Transaction& tx, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                EntradaAguarda entrada, QWidget* parent = nullptr);

  AguardaPagamento& sessao() { return sessao_; }
  QLabel* cabecalho() const { return cabecalho_; }
  QPushButton* btConsultar() const { return consultar_; }
  QPushButton* btGravar() const { return gravar_; }
  QPushButton* btCancelar() const { return cancelar_; }
  QComboBox* cbInstituicao() const { return instituicao_; }
  QLineEdit* campo(AguardaPagamento::Campo c) const;
  QTimer& timer() { return timer_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void mostrar();
  void ler();
  void consultar();
  void gravar();

  AguardaPagamento sessao_;
  QTimer timer_;
  bool aberta_ = false;
  QLabel *cabecalho_ = nullptr, *lblid_ = nullptr, *lblvalor_ = nullptr, *lblserial_ = nullptr;
  QComboBox* instituicao_ = nullptr;
  QLineEdit *bin_ = nullptr, *titular_ = nullptr, *autorizacao_ = nullptr, *valor_ = nullptr, *bandeira_ = nullptr,
            *parcelas_ = nullptr, *validade_ = nullptr;
  QPushButton *cancelar_ = nullptr, *consultar_ = nullptr, *gravar_ = nullptr;
};

// The card branch of the payment window: the POS choice, the payment request
// ("Erro pagamento: …" ends it), the waiting window. The approved payment, with
// the chosen POS's acquirer code, or nothing.
std::optional<PagamentoCartao> pagarComCartaoIntegrador(QWidget* parent, fb::Database& banco, Dialogs& dialogs,
                                                        integrador::PagamentoIntegrador& pagamentos,
                                                        const QString& forma, Decimal bruto, Decimal liquido,
                                                        Decimal restante);

}  // namespace ventara
