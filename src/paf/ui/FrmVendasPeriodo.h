#pragma once
// The window of the sales-of-the-period files (caption "PAF- Vendas do período"):
// tab "Convênio 57/95" (Sintegra) and tab "COTEPE 09/08" (SPED fiscal), each with
// its two dates and its button. The window only shows and forwards: the files
// are made by gerarArquivoPeriodo. A progress bar appears for a file that takes
// more than a second. Esc closes; F5 calls the fiscal menu given by the caller.
#include "paf/SpedSintegraPeriodo.h"

#include <QDialog>
#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace ventara {

class FrmVendasPeriodo : public QDialog {
 public:
  FrmVendasPeriodo(ContextoVendasPeriodo& ctx, std::function<void()> menuFiscal = {}, QWidget* parent = nullptr);

  QTabWidget* abas() const { return abas_; }
  QDateEdit* Di() const { return di_; }
  QDateEdit* DF() const { return df_; }
  QDateEdit* di2() const { return di2_; }
  QDateEdit* df2() const { return df2_; }
  QPushButton* btSintegra() const { return btSintegra_; }
  QPushButton* btSped() const { return btSped_; }
  // The full path of the last file written ("" when the last attempt failed).
  const QString& ultimoArquivo() const { return ultimo_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void gerar(LeiautePeriodo leiaute);

  ContextoVendasPeriodo& ctx_;
  std::function<void()> menuFiscal_;
  QTabWidget* abas_ = nullptr;
  QDateEdit *di_ = nullptr, *df_ = nullptr, *di2_ = nullptr, *df2_ = nullptr;
  QPushButton *btSintegra_ = nullptr, *btSped_ = nullptr;
  QString ultimo_;
};

// Option "11 - VENDAS DO PERÍODO" of the fiscal menu: opens the window modally.
void exibirVendasPeriodo(ContextoVendasPeriodo& ctx, std::function<void()> menuFiscal = {},
                         QWidget* parent = nullptr);

}  // namespace ventara
