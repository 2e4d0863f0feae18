#pragma once
// The product search window ("0" + Enter, or a product not found): match modes
// F5/F6/F7, the ticks, the search box "Dorvali - Pesquisa" opened 50 ms after
// showing and by any letter, digit or space typed on the grid; Enter (OK)
// answers the highlighted line, Esc cancels. The caller switches the fixed
// barcode reader off before and on again after, when `leitorFixo`.
#include "terminal/JanelasVenda.h"
#include "terminal/PesquisaProduto.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace ventara {

class Dialogs;

class FrmPesquisaProduto : public QDialog {
  Q_OBJECT
 public:
  FrmPesquisaProduto(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

  // Shows the window modally; the chosen line (ProdutoEscolhido of the sale
  // logic: COD and CODGRADE), or nothing when cancelled.
  static std::optional<ProdutoEscolhido> escolher(fb::Transaction& tx, Dialogs& dialogs,
                                                  QWidget* parent = nullptr);

  std::optional<ProdutoEscolhido> executar();

  // For tests and the caller's layout.
  PesquisaProduto& pesquisa() { return pesquisa_; }
  QTableWidget* grade() const { return grade_; }
  QCheckBox* emFalta() const { return emFalta_; }
  QCheckBox* materiaPrima() const { return matPrima_; }
  QCheckBox* consumo() const { return consumo_; }
  QCheckBox* imobilizado() const { return imobilizado_; }
  QLabel* informacoes() const { return info_; }
  QPushButton* botaoOk() const { return ok_; }
  // Opens the search box pre-filled with `inicial` and searches what it answers.
  void abrirBusca(const QString& inicial);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void mostrar(int linhaAtual);
  void acrescentar();  // rows for the lines read since the last call
  void buscarMais();
  void mudarModo(ModoPesquisa m);
  void filtroAlterado();
  void linhaAlterada();
  // The width each column needs to show its texts whole (header included),
  // taking in the rows from `de` on (0: measured again from the headers).
  void medir(int de);
  // Every column but DESCRIÇÃO as wide as its texts; DESCRIÇÃO takes the rest.
  // The window widens (within the screen) when the descriptions need it.
  void ajustarColunas(bool crescer);

  fb::Transaction& tx_;
  Dialogs& dialogs_;
  PesquisaProduto pesquisa_;
  QTableWidget* grade_ = nullptr;
  QRadioButton* modos_[3] = {};
  QCheckBox* emFalta_ = nullptr;
  QCheckBox* matPrima_ = nullptr;
  QCheckBox* consumo_ = nullptr;
  QCheckBox* imobilizado_ = nullptr;
  QLabel* info_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
  std::vector<int> larguras_;  // by column, of the rows listed so far
};

}  // namespace ventara
