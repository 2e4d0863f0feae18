#pragma once
// The cash consult without its window (FrmCaixa): the movements of a date for
// this terminal (or every terminal), the figures, the list options, another
// date and back, the sale behind a movement, and the daily cash report built
// from the same figures (page report and receipt).
#include "cash/Apuracao.h"
#include "cash/Contexto.h"
#include "reports/BandReport.h"
#include "reports/EscPos.h"

#include <QDate>
#include <optional>
#include <vector>

namespace ventara::cash {

// The sale behind a movement (FrmDetVendas).
struct DetalheVenda {
  QString cod;
  QDate data;
  QTime hora;
  QString cliente, nomeCliente;
  Decimal total;  // VALORLIQUIDO
  bool cancelada = false;
  struct Item {
    QString produto, descricao;
    Decimal preco, quantidade, total;
  };
  struct Pagamento {
    QString forma;
    Decimal valor;
  };
  std::vector<Item> itens;
  std::vector<Pagamento> pagamentos;
};
// nullopt when the sale is not in TBVENDAS. Throws fb::Error.
std::optional<DetalheVenda> lerDetalheVenda(fb::Transaction& tx, const QString& codVenda);

class ConsultaCaixa {
 public:
  explicit ConsultaCaixa(Contexto& ctx);

  // Reads the movements for today and this terminal. False after a message
  // when the database cannot be read (the figures stay at 0).
  bool abrir();

  // ---- what the window shows ----
  const QDate& data() const { return data_; }
  bool outraData() const { return outraData_; }
  // "CAIXA ABERTO" / "Caixa Fechado: " + the date.
  QString situacao() const;
  // "&Ver outra data" / "&Voltar".
  QString rotuloData() const;
  bool ocultarTrocos() const { return ocultarTrocos_; }
  bool todosOsCaixas() const { return todos_; }
  bool podeVerTodos() const { return ctx_.nivelOperador() == 1; }
  // The rows listed (change rows left out while "Ocultar Trocos" is checked).
  const std::vector<const Movimento*>& linhas() const { return linhas_; }
  // Every row of the date, change rows included: what the sums are made of.
  const std::vector<Movimento>& movimentos() const { return movs_; }
  const Totais& totais() const { return totais_; }

  // ---- events ----
  // The two list options exclude each other: setting either clears the other.
  void setOcultarTrocos(bool on);
  void setTodosOsCaixas(bool on);  // ignored for operators below level 1
  // "&Ver outra data" answered with a date / "&Voltar".
  bool verData(const QDate& data);
  bool voltar();
  // "&Detalhes da venda" on listed row `linha`: the sale, or nullopt after the
  // message ("Não é uma venda", or why it cannot be read).
  std::optional<DetalheVenda> detalhes(int linha);

  // ---- the daily cash report ----
  // The page report (header, title, the listed rows without change rows, the
  // figures and the chart of the amounts per kind).
  ReportDefinition relatorio() const;
  // The same for the receipt printer, plain text.
  PosDocument recibo() const;
  // Writes the report totals into the work table Tb005.DBF (a failure is
  // captured silently: the report does not need the table).
  void gravarTotaisRelatorio();

 private:
  bool ler();
  void listar();

  Contexto& ctx_;
  QDate data_;
  bool outraData_ = false;
  bool ocultarTrocos_ = true;
  bool todos_ = false;
  std::vector<Movimento> movs_;
  std::vector<const Movimento*> linhas_;
  Totais totais_;
};

// The texts of the figures, "0.00" as the window and report show them.
QString valorTexto(Decimal v);

}  // namespace ventara::cash
