#pragma once
// The fiscal menu's options for the program's own files and reports: 6 (product
// table), 7 (stock, with the partial-stock list), 8 (movement by fiscal
// printer), 10 (identification report), 12 (the production-index notice), 13
// (configuration-parameters report) and 14 (DAVs issued). Each window shows and
// forwards: the files are made by gerarArquivoPaf, the reports by the fiscal
// printer of the context. A printer error is one clear message; the window stays.
// Every window: Esc or "&Fechar" closes, F5 calls `menuFiscal` (nothing when empty).
#include "paf/ArquivosPaf.h"
#include "paf/ContextoMenuFiscal.h"

#include <QDialog>
#include "devices/ImpressoraFiscal.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace ventara {

// Option 6: "PAF- Tabela de Produtos".
void exibirPAFProdutos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
// Option 7: "PAF- Arquivo do Estoque" (and "Ventara - Produtos para estoque parcial").
void exibirPAFEstoques(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
// Option 8: "PAF - Movimento pot ECF".
void exibirMovPorECF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
// Option 14: "Relatório de DAV emitidos".
void exibirDAVEmitidos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
// Option 10: the program identification report from the auxiliary file (index 0).
void relatorioIdentificacaoPaf(ContextoMenuFiscal& ctx, QWidget* pai);
// Option 12: the notice that the program does not lower stock by production indexes.
void relatorioIndiceTecnico(ContextoMenuFiscal& ctx, QWidget* pai);
// Option 13: the configuration-parameters report (index 1).
void relatorioParametrosPaf(ContextoMenuFiscal& ctx, QWidget* pai);

// The lines of the configuration-parameters report.
QStringList linhasParametrosPaf();

// ---- the windows (shown by the functions above; public for the tests) ----

class JanelaArquivoPaf : public QDialog {
 public:
  JanelaArquivoPaf(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, const QString& titulo, QWidget* pai);
  QPushButton* btFechar() const { return fechar_; }
  // The full path of the last file written ("" when the last attempt failed).
  const QString& ultimoArquivo() const { return ultimo_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  // Writes the file with a progress bar for anything over a second; the focus
  // comes back to `voltar`.
  void gerar(const PedidoArquivoPaf& pedido, QWidget* voltar);
  // Runs a printer report; an error is one message.
  void imprimir(const std::function<void()>& relatorio);
  QVBoxLayout* corpo() const { return corpo_; }

  ContextoMenuFiscal& ctx_;
  std::function<void()> menuFiscal_;
  QString ultimo_;

 private:
  QVBoxLayout* corpo_ = nullptr;
  QPushButton* fechar_ = nullptr;
};

class FrmPAFProdutos : public JanelaArquivoPaf {
 public:
  FrmPAFProdutos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* pai = nullptr);
  QPushButton* btGerar() const { return gerar_; }

 private:
  QPushButton* gerar_ = nullptr;
};

class FrmPAFEstoques : public JanelaArquivoPaf {
 public:
  FrmPAFEstoques(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* pai = nullptr);
  QDateEdit* data() const { return data_; }
  QPushButton* btEstoque() const { return estoque_; }
  QPushButton* btParcial() const { return parcial_; }
  QPushButton* btLista() const { return lista_; }

 private:
  QDateEdit* data_ = nullptr;
  QPushButton *estoque_ = nullptr, *parcial_ = nullptr, *lista_ = nullptr;
};

class FrmProdEstParcial : public QDialog {
 public:
  FrmProdEstParcial(ContextoMenuFiscal& ctx, QWidget* pai = nullptr);
  QTableWidget* lista() const { return lista_; }
  QDateEdit* data() const { return data_; }
  QPushButton* btAdicionar() const { return adicionar_; }
  QPushButton* btLimpar() const { return limpar_; }
  void adicionar();
  void limpar();
  void recarregar();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  ContextoMenuFiscal& ctx_;
  QTableWidget* lista_ = nullptr;
  QDateEdit* data_ = nullptr;
  QPushButton *adicionar_ = nullptr, *limpar_ = nullptr;
};

class FrmMovPorECF : public JanelaArquivoPaf {
 public:
  FrmMovPorECF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* pai = nullptr);
  QDateEdit* di() const { return di_; }
  QDateEdit* df() const { return df_; }
  QComboBox* ecf() const { return ecf_; }
  QTableWidget* reducoes() const { return reducoes_; }
  QPushButton* btGerar() const { return gerar_; }
  void recarregar();

 private:
  QDateEdit *di_ = nullptr, *df_ = nullptr;
  QComboBox* ecf_ = nullptr;
  QTableWidget* reducoes_ = nullptr;
  QPushButton* gerar_ = nullptr;
};

class FrmDAVEmitidos : public JanelaArquivoPaf {
 public:
  FrmDAVEmitidos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* pai = nullptr);
  QDateEdit* di() const { return di_; }
  QDateEdit* df() const { return df_; }
  QPushButton* btImprimir() const { return imprimir_; }
  QPushButton* btArquivo() const { return arquivo_; }
  QLabel* status() const { return status_; }
  // The DAVs of the period as the report prints them.
  QList<EntradaDavEmitido> entradas() const;

 private:
  QDateEdit *di_ = nullptr, *df_ = nullptr;
  QPushButton *imprimir_ = nullptr, *arquivo_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace ventara
