#pragma once
// The values of the main window that every part of the terminal reads and
// changes (the terminal, the operator, the sale on screen and what the window
// shows). Plain members: the code that changes them calls `publicar()` and the
// window refreshes from here; the window keeps no value of its own.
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

class Caixa : public QObject {
  Q_OBJECT
 public:
  explicit Caixa(QObject* parent = nullptr);

  // Tells the window to show the values again.
  void publicar() { emit alterado(); }
  // The change caption ("T R O C O:   R$ ...") for 10 s (timer tmTrco), and the
  // account summary panel for 10 s.
  void mostrarTroco(const QString& legenda);
  void fimTroco();
  void mostrarResumo();
  void fimResumo();
  // Takes an attached (or refused) customer into the sale's values.
  void aplicarCliente(const ResultadoAnexo& r);
  // The big caption back to idle unless it shows the change.
  void legendaLivre();
  // `estadoCaixa` is "VENDENDO" (any case).
  bool vendendo() const;

  // ---- terminal ----
  QString estadoCaixa = QString::fromLatin1(kCaixaLivre);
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
  QString clienteVenda = QString::fromLatin1(kClienteAvulso);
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
  QString situacaoCaptura = QStringLiteral("N");
  bool limiteLiberado = false;
  QString acimaLimite = QStringLiteral("N");
  QString codigo;  // the product field `Codigo` (at most 14 characters)
  // The attached customer as the credit-limit watch needs it (set by the
  // customer attach; empty VIP = no customer information shown).
  QString clienteVIP;
  Decimal clienteLimite;
  // The figures of the customer panel (Panel6) of the attached customer.
  PainelCliente painelDadosCliente;
  // The account summary (pnResumo) and the balance it starts from. The balance
  // statement counts as open while a registered customer is attached.
  ResumoConta resumo;
  Decimal saldoAntes;
  bool saldosAbertos = false;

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

  // ---- what the window shows ----
  QString descricao = QString::fromLatin1(kLegendaLivre);  // big caption
  QString totalg = QStringLiteral("0,00");                 // "VALOR DA VENDA"
  QString total = QStringLiteral("0,00");                  // "TOTAL" of the item
  QString valor = QStringLiteral("0,00");                  // "Preço Unitário"
  QString quantidade = QStringLiteral("1,000");            // "QUANTIDADE"
  QString lbProd = QStringLiteral("PRODUTO");              // heading of the product field
  // Colour of the item list's alternate rows (TBOPCOES.COR_LISTAITENS);
  // invalid = the standard button-face colour.
  QColor corLista;
  QStringList linhasItens;  // the item list, one fixed-pitch line per item
  int linhaAtual = -1;      // the selected line (the current item), -1 = none
  bool listaOculta = false; // the list is hidden while a sale is rebuilt
  // The magnifier: description, aliquot, price, quantity and total of the current item.
  std::array<QString, 5> lupa;
  bool painelCliente = false;        // Panel6
  bool painelNaoCadastrado = false;  // Panel9
  ClienteNaoCadastrado naoCadastrado;  // the fields of Panel9
  bool painelResumo = false;         // pnResumo
  // Status bar 1: operator, date, clock, free, free, estadoCaixa, version.
  std::array<QString, 7> status1;
  // Status bar 2: "F3 - LOC. CLIENTE", "F5 - Menu Fiscal", "F10 - Autorizar Limite"
  // (or the wholesale mark), load pending, free, fiscal device, unlimited credit, the shop.
  std::array<QString, 8> status2;

  static constexpr int kPainelOperador = 0, kPainelData = 1, kPainelHora = 2, kPainelAcesso = 3,
                       kPainelEstado = 5, kPainelVersao = 6;
  // kPainelDispositivo: a fiscal device that did not start ("SAT NÃO CARREGADO").
  static constexpr int kPainelAtacado = 2, kPainelCarga = 3, kPainelDispositivo = 5, kPainelCredito = 6,
                       kPainelEmpresa = 7;

  static constexpr int kTempoTrocoMs = 10000, kTempoResumoMs = 10000;

 signals:
  void alterado();
  void iniciarTimerTroco();
  void iniciarTimerResumo();
};

// A Windows colour number (0x00BBGGRR) as a colour; invalid for the system
// colours (high byte set) and negative numbers.
QColor corWindows(int64_t numero);

}  // namespace ventara
