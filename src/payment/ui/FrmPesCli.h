#pragma once
// The customer search window (caption "Dorvali - Pesquisa de Clientes"): the
// list of PesquisaClientes, keyboard first. Letters, digits and space open the
// search box, F3 finds the next, F5/F6/F7 choose all/retail/wholesale customers
// (when the terminal sells wholesale), Enter = "OK", Esc = "Cancelar".
#include "payment/Clientes.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;

namespace ventara {

class FrmPesCli : public QDialog {
 public:
  // `atacado`: the terminal option ATACADO is "S" (F5/F6/F7 work).
  FrmPesCli(fb::Transaction& tx, Dialogs& dialogs, bool atacado, QWidget* parent = nullptr);

  // Shows the window modally; the chosen customer on "OK", nothing on "Cancelar".
  static std::optional<ClienteLista> procurar(fb::Transaction& tx, Dialogs& dialogs, bool atacado,
                                              QWidget* parent = nullptr);

  PesquisaClientes& pesquisa() { return pesquisa_; }
  std::optional<ClienteLista> escolhido() const { return escolhido_; }

  QTableWidget* grade() const { return grade_; }
  QCheckBox* buscaFonetica() const { return fonetica_; }
  QRadioButton* pesquisarFoneticamente() const { return pesquisarFonetico_; }
  QRadioButton* filtroFonetico() const { return filtroFonetico_; }
  QLabel* painelModo() const { return modo_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool tratarTecla(QKeyEvent* e);  // true when the key was used
  void mostrar();                  // list and selection from the model
  void confirmar();
  // The width each column needs to show its texts whole (header included).
  std::array<int, 4> larguras() const;
  // NOME and ENDEREÇO share the room CPF and APELIDO leave, by what they need.
  void ajustarColunas();

  PesquisaClientes pesquisa_;
  bool atacado_;
  bool aberta_ = false;
  int geracao_ = -1;
  std::optional<ClienteLista> escolhido_;
  QTableWidget* grade_ = nullptr;
  QCheckBox* fonetica_ = nullptr;
  QRadioButton* pesquisarFonetico_ = nullptr;
  QRadioButton* filtroFonetico_ = nullptr;
  QLabel* modo_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
