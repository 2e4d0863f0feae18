#pragma once
// Option 9 of the fiscal menu: "Ventara - Meios de Pagamentos", the period and
// "&Relatório Meios de Pagamento" (the printer prints the payment forms of the
// period). Esc closes; F5 calls the fiscal menu given by the caller.
#include <QDialog>
#include <functional>

class QDateEdit;
class QPushButton;

namespace ventara {

class ContextoMenuFiscal;

class FrmMeiosPag : public QDialog {
 public:
  FrmMeiosPag(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* parent = nullptr);
  QDateEdit* dataInicial() const { return di_; }
  QDateEdit* dataFinal() const { return df_; }
  QPushButton* relatorio() const { return relatorio_; }
  QPushButton* fechar() const { return fechar_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  ContextoMenuFiscal& ctx_;
  std::function<void()> menuFiscal_;
  QDateEdit *di_ = nullptr, *df_ = nullptr;
  QPushButton *relatorio_ = nullptr, *fechar_ = nullptr;
};

}  // namespace ventara
