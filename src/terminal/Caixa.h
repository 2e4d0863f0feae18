#pragma once
// The values of the main window that every part of the terminal reads and
// changes (the terminal, the operator, the sale on screen and what the window
// shows). What the window shows is typed (amounts, flags, the terminal's state)
// and changes only through the setters below, each of which signals
// `alterado` when the value changed: the window formats the values for the
// screen in one place and keeps no value of its own.
#include "common/Decimal.h"
#include "payment/ClienteVenda.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

namespace ventara {

inline constexpr const char* kCaixaLivre = "CAIXA LIVRE";
inline constexpr const char* kVendendo = "VENDENDO";
// The big caption while no sale is open.
inline constexpr const char* kLegendaLivre = "C A I X A   L I V R E";
inline constexpr const char* kClienteAvulso = "00000001";
inline constexpr const char* kSemVendedor = "00000000";

// The terminal's state: no sale open, or a sale being rung up.
enum class EstadoCaixa { Livre, Vendendo };

// Items entered from a captured document (pre-sale, DAV) pass the stock check:
// such an item that takes the stock below zero marks the capture.
enum class Captura { Nenhuma, Documento, DocumentoSemEstoque };

class Caixa : public QObject {
  Q_OBJECT
 public:
  explicit Caixa(QObject* parent = nullptr);

  // The change caption ("T R O C O:   R$ ...") for 10 s (timer tmTrco), and the
  // account summary panel for 10 s.
  void mostrarTroco(const QString& legenda);
  void fimTroco();
  void mostrarResumo();
  void fimResumo();
  // Takes an attached (or refused) customer into the sale's values.
  void aplicarCliente(const ResultadoAnexo& r);
  // Hides the customer panels and forgets the attached customer and the
  // unregistered buyer typed for the sale.
  void fecharCliente();
  // The big caption back to idle unless it shows the change.
  void legendaLivre();

  // ---- terminal ----
  QString caixaAtual;  // terminal identifier (Config.dat CAIXA)
  QString letraCaixa;  // TBOPCOES.CX
  int esperaMs = 50;   // TBOPCOES.TM; 50 until the options are read
  bool cargaAtiva = false;    // TBOPCOESGERAIS.CARGA
  bool leitorFixo = false;    // TBOPCOES.LEITORFIXO
  bool usaDescAbrev = false;  // TBOPCOESGERAIS.USADESCABREV
  QString crtEmitente;        // tax regime of the shop, set with the fiscal settings

  // ---- operator ----
  QString operadorAtual;
  int nivelOperador = 0;
  bool podeCancelar = false;  // TBUSER.ECF
  QString operadorSalvo;      // kept while a supervisor's authorisation stands in

  // ---- sale on screen ----
  QString codVenda;
  QString vendedorVenda = QString::fromLatin1(kSemVendedor);
  QString nomeVendedor;
  Decimal totalCalculado;

  // ---- item entry ----
  bool ocupado = false;
  QString produtoAtual = QString::fromLatin1(kSemVendedor);
  Decimal precoDesejado;
  Decimal descontoItem;
  bool modoAtacado = false;
  QString codGradeEscolhida, descGradeEscolhida;
  QString produtoEtiqueta;
  bool etiquetaLida = false;
  Captura captura = Captura::Nenhuma;
  bool limiteLiberado = false;
  bool acimaLimite = false;  // the attached customer's limit is exceeded
  // The attached customer as the credit-limit watch needs it (set by the
  // customer attach; empty VIP = no customer information shown).
  QString clienteVIP;
  Decimal clienteLimite;
  // The balance the account summary starts from. The balance statement counts
  // as open while a registered customer is attached.
  Decimal saldoAntes;
  bool saldosAbertos = false;
  // The fields of the unregistered-buyer panel (its own window edits them).
  ClienteNaoCadastrado naoCadastrado;

  // ---- payment ----
  Decimal descontoVenda;
  Decimal entradaVenda;
  QString formaVenda;
  bool carne = false;  // the installments of the sale are printed as a booklet
  QString ultimaFormaRecebida;
  Decimal trocoVenda;

  // ---- captured documents ----
  QString numeroPrevenda;
  QString numeroDAV;

  // ---- what the window shows: each setter signals `alterado` on a change ----
  EstadoCaixa estado() const { return estado_; }
  void setEstado(EstadoCaixa e) { mudar(estado_, e); }
  bool vendendo() const { return estado_ == EstadoCaixa::Vendendo; }
  // The big caption: the idle text, the product, the change...
  const QString& descricao() const { return descricao_; }
  void setDescricao(const QString& texto) { mudar(descricao_, texto); }
  // "VALOR DA VENDA": the sale total as shown (the closing compares it with totalCalculado).
  Decimal totalVenda() const { return totalVenda_; }
  void setTotalVenda(Decimal v) { mudar(totalVenda_, v); }
  // "TOTAL" and "Preço Unitário" of the item.
  Decimal totalItem() const { return totalItem_; }
  void setTotalItem(Decimal v) { mudar(totalItem_, v); }
  Decimal precoItem() const { return precoItem_; }
  void setPrecoItem(Decimal v) { mudar(precoItem_, v); }
  // "QUANTIDADE" of the next item; a typed one is shown as typed (shortest form).
  Decimal quantidade() const { return quantidade_; }
  bool quantidadeDigitada() const { return quantidadeDigitada_; }
  void setQuantidade(Decimal q, bool digitada = false);
  // Back to one unit, the item's price and total to zero.
  void zerarItem();
  // The product field takes a reference (F2) instead of a code.
  bool porReferencia() const { return porReferencia_; }
  void setPorReferencia(bool sim) { mudar(porReferencia_, sim); }
  // The product field `Codigo` (at most 14 characters).
  const QString& codigo() const { return codigo_; }
  void setCodigo(const QString& texto) { mudar(codigo_, texto); }
  // The customer of the sale (kClienteAvulso when none is attached).
  const QString& clienteVenda() const { return clienteVenda_; }
  void setClienteVenda(const QString& cod) { mudar(clienteVenda_, cod); }
  // The item list, one fixed-pitch line per item, and the selected line (-1 = none).
  const QStringList& linhasItens() const { return linhasItens_; }
  void setLinhasItens(const QStringList& linhas) { mudar(linhasItens_, linhas); }
  void acrescentarLinha(const QString& linha);
  int linhaAtual() const { return linhaAtual_; }
  void setLinhaAtual(int linha) { mudar(linhaAtual_, linha); }
  // The list is hidden while a sale is rebuilt.
  bool listaOculta() const { return listaOculta_; }
  void setListaOculta(bool oculta) { mudar(listaOculta_, oculta); }
  // Colour of the item list's alternate rows (TBOPCOES.COR_LISTAITENS);
  // invalid = the standard button-face colour.
  QColor corLista() const { return corLista_; }
  void setCorLista(QColor cor) { mudar(corLista_, cor); }
  // The magnifier: description, aliquot, price, quantity and total of the current item.
  using Lupa = std::array<QString, 5>;
  const Lupa& lupa() const { return lupa_; }
  void setLupa(const Lupa& lupa) { mudar(lupa_, lupa); }
  // The customer panel (Panel6) with the figures of the attached customer, the
  // unregistered-buyer panel (Panel9) and the account summary (pnResumo).
  bool painelCliente() const { return painelCliente_; }
  void setPainelCliente(bool visivel) { mudar(painelCliente_, visivel); }
  const PainelCliente& painelDadosCliente() const { return painelDadosCliente_; }
  bool painelNaoCadastrado() const { return painelNaoCadastrado_; }
  void setPainelNaoCadastrado(bool visivel) { mudar(painelNaoCadastrado_, visivel); }
  bool painelResumo() const { return painelResumo_; }
  const ResumoConta& resumo() const { return resumo_; }
  void setResumo(const ResumoConta& r);
  // Status bar 1: operator, date, clock, access, (the window's notice), (the
  // state, shown from estado()), version.
  const QString& sessao(int painel) const { return sessao_[size_t(painel)]; }
  void setSessao(int painel, const QString& texto) { mudar(sessao_[size_t(painel)], texto); }
  // Status bar 2: "F3 - LOC. CLIENTE", "F5 - Menu Fiscal", "F10 - Autorizar Limite"
  // (or the wholesale mark), load pending, free, fiscal device, unlimited credit, the shop.
  const QString& indicador(int painel) const { return indicadores_[size_t(painel)]; }
  void setIndicador(int painel, const QString& texto) { mudar(indicadores_[size_t(painel)], texto); }

  static constexpr int kPaineisSessao = 7, kPaineisIndicadores = 8;
  static constexpr int kPainelOperador = 0, kPainelData = 1, kPainelHora = 2, kPainelAcesso = 3,
                       kPainelEstado = 5, kPainelVersao = 6;
  // kPainelDispositivo: a fiscal device that did not start ("SAT NÃO CARREGADO").
  static constexpr int kPainelAtacado = 2, kPainelCarga = 3, kPainelDispositivo = 5, kPainelCredito = 6,
                       kPainelEmpresa = 7;

  static constexpr int kTempoTrocoMs = 10000, kTempoResumoMs = 10000;

 signals:
  // A value the window shows changed.
  void alterado();
  void iniciarTimerTroco();
  void iniciarTimerResumo();

 private:
  template <typename T>
  void mudar(T& campo, const T& valor) {
    if (campo == valor) return;
    campo = valor;
    emit alterado();
  }

  EstadoCaixa estado_ = EstadoCaixa::Livre;
  QString descricao_ = QString::fromLatin1(kLegendaLivre);
  Decimal totalVenda_, totalItem_, precoItem_;
  Decimal quantidade_ = Decimal::fromInt(1);
  bool quantidadeDigitada_ = false;
  bool porReferencia_ = false;
  QString codigo_;
  QString clienteVenda_ = QString::fromLatin1(kClienteAvulso);
  QStringList linhasItens_;
  int linhaAtual_ = -1;
  bool listaOculta_ = false;
  QColor corLista_;
  Lupa lupa_;
  bool painelCliente_ = false;
  PainelCliente painelDadosCliente_;
  bool painelNaoCadastrado_ = false;
  bool painelResumo_ = false;
  ResumoConta resumo_;
  std::array<QString, kPaineisSessao> sessao_;
  std::array<QString, kPaineisIndicadores> indicadores_;
};

// A Windows colour number (0x00BBGGRR) as a colour; invalid for the system
// colours (high byte set) and negative numbers.
QColor corWindows(int64_t numero);

}  // namespace ventara
