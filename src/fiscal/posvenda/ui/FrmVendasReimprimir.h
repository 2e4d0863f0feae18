#pragma once
// The reprint list ("MFE" -> "Reimpressão de cupons", F5): "Dorvali -
// Reimpressão de vendas", "Vendas do dia" from the date typed (today at first,
// "Listar" lists again), and "&Reimprimir Cupom" printing the stored CF-e extract
// or NFC-e receipt of the selected sale.
#include "fiscal/posvenda/Reimpressao.h"
#include "fiscal/posvenda/ui/JanelaVendas.h"

class QDateEdit;

namespace ventara {

class FrmVendasReimprimir : public JanelaVendas {
 public:
  FrmVendasReimprimir(ReimpressaoVendas& reimpressao, const QDate& hoje, fb::Database& db, Dialogs& dialogs,
                      QWidget* parent = nullptr);

  QDateEdit* data() const { return data_; }
  QPushButton* botaoListar() const { return listar_; }
  QPushButton* botaoReimprimir() const { return reimprimir_; }
  void listar();
  void reimprimirCupom();

 protected:
  // Enter in the date field lists.
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  ReimpressaoVendas& reimpressao_;
  QDateEdit* data_ = nullptr;
  QPushButton* listar_ = nullptr;
  QPushButton* reimprimir_ = nullptr;
};

}  // namespace ventara
