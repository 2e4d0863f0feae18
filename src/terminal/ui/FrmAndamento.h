#pragma once
// "Ventara - Abrir vendas em andamento": the parked sales from a date on (upper
// grid) and the items of the selected one (lower grid); "&Abrir " answers the
// chosen parked sale, "Apaga&r" takes it off the list, Esc cancels.
#include "terminal/Andamento.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace ventara {

class Clock;
class Dialogs;

class FrmAndamento : public QDialog {
  Q_OBJECT
 public:
  FrmAndamento(fb::Database& db, Dialogs& dialogs, const Clock& clock, QWidget* parent = nullptr);

  // Shows the list modally; the parked sale to reopen (its code, ID and
  // customer), or nothing when cancelled.
  // `imprimir` prints the note of a parked sale (its ID, receipt format or not);
  // without it "&Imprimir" stays disabled.
  using Impressao = std::function<void(int64_t id, bool formatoCupom)>;
  static std::optional<VendaAndamento> escolher(fb::Database& db, Dialogs& dialogs, const Clock& clock,
                                                QWidget* parent = nullptr, Impressao imprimir = {});
  void setImpressao(Impressao imprimir);
  QPushButton* botaoImprimir() const { return imprimir_; }
  QCheckBox* formatoCupom() const { return cupom_; }

  std::optional<VendaAndamento> executar();

  QTableWidget* vendas() const { return vendas_; }
  QTableWidget* itens() const { return itens_; }
  QDateEdit* dataInicial() const { return data_; }
  QPushButton* botaoAbrir() const { return abrir_; }
  QPushButton* botaoApagar() const { return apagar_; }
  QStatusBar* status() const { return status_; }
  const std::vector<VendaAndamento>& lista() const { return lista_; }

  // Reads both grids again from the date field; throws when the database fails.
  void reler();
  // "Apaga&r" on the selected parked sale.
  void apagarSelecionada();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // reler() with a failure shown to the operator.
  void relerComAviso();
  void vendaSelecionada();
  void atualizarAbrir();

  Andamento andamento_;
  Impressao imprimirNota_;
  Dialogs& dialogs_;
  std::vector<VendaAndamento> lista_;
  // Parked sales (by ID) that had items when the list was last read.
  std::vector<int64_t> comItens_;
  QTableWidget* vendas_ = nullptr;
  QTableWidget* itens_ = nullptr;
  QDateEdit* data_ = nullptr;
  QPushButton* abrir_ = nullptr;
  QPushButton* cancelar_ = nullptr;
  QPushButton* apagar_ = nullptr;
  QPushButton* imprimir_ = nullptr;
  QCheckBox* cupom_ = nullptr;
  QStatusBar* status_ = nullptr;
};

}  // namespace ventara
