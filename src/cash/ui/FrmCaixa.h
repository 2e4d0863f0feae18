#pragma once
// The cash consult window (TfrmCaixa, "Dorvali - Controle de Caixas"): the
// movements of the day, the figures, "Ocultar Trocos", "Todos os caixas"
// (level-1 operators), "&Ver outra data" / "&Voltar", "&Detalhes da venda",
// "&Imprimir" (the page report in the preview) and "Imprimir no c&upom" (the
// receipt printer). F5 the fiscal menu, Esc closes. Debit rows are red, the
// selected row bold, every second row shaded; a cancelled sale's rows are grey
// and italic (they count in no sum).
#include "cash/ConsultaCaixa.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace ventara::cash {

// The text F5 shows while this terminal has no fiscal menu.
inline constexpr const char* kMenuFiscalIndisponivel = "O menu fiscal ainda não está disponível neste terminal";

class FrmCaixa : public QDialog {
 public:
  FrmCaixa(Contexto& ctx, QWidget* parent = nullptr);

  ConsultaCaixa& sessao() { return sessao_; }
  QTableWidget* grade() const { return grade_; }
  QLabel* situacao() const { return situacao_; }
  // The figure shown beside "Créditos:", "Débitos:", "Cheques:", "Dinheiro:",
  // "Cartão:" or "Saldo total:".
  QLabel* figura(const QString& rotulo) const;
  QCheckBox* ocultarTrocos() const { return ocultar_; }
  QCheckBox* todosOsCaixas() const { return todos_; }
  QPushButton* botaoData() const { return btData_; }
  QPushButton* botaoDetalhes() const { return btDetalhes_; }
  QPushButton* botaoImprimir() const { return btImprimir_; }
  QPushButton* botaoCupom() const { return btCupom_; }

  void verOutraData();
  void detalhes();
  void imprimir();
  void imprimirCupom();

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void mostrar();
  void marcarAtual(int linha, int anterior);
  void voltarAoFoco();

  Contexto& ctx_;
  ConsultaCaixa sessao_;
  QTableWidget* grade_ = nullptr;
  QLabel* situacao_ = nullptr;
  std::vector<std::pair<QString, QLabel*>> figuras_;
  QCheckBox *ocultar_ = nullptr, *todos_ = nullptr;
  QPushButton *btData_ = nullptr, *btDetalhes_ = nullptr, *btImprimir_ = nullptr, *btCupom_ = nullptr;
};

}  // namespace ventara::cash
