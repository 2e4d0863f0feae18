#pragma once
// What the main window does without being a window: the start-up once the
// window shows, the options in force, the operator and the authorisations, the
// menu operations of the program itself (reconnect, update, remote support) and
// the end of the program. FrmPrincipal shows `Caixa` and forwards keys here.
#include "common/Clock.h"
#include "common/Decimal.h"
#include "common/Dialogs.h"
#include "payment/Autorizacao.h"
#include "payment/Operadores.h"
#include "store/Options.h"
#include "store/dbf/Tb001.h"
#include "store/dbf/Tb002.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/PostoVenda.h"
#include "terminal/Processos.h"

#include <functional>
#include <memory>

namespace ventara {

// The fiscal Integrador the terminal needs running: settings [Integrador] Processo.
inline constexpr const char* kProcessoIntegradorPadrao = "Integrador.exe";

struct TerminalDeps {
  DataModule& dados;
  Caixa& caixa;
  Dialogs& dialogs;
  Processos& processos;
  Programas& programas;
  Balanca& balanca;
  Leitor& leitor;
  const Clock& clock;
};

class Venda;
class EntradaItem;
class DispositivoFiscal;
class FechamentoVenda;
class CapturaDocumento;

class Terminal : public PostoVenda {
 public:
  enum class Inicio { Continuar, Encerrar };

  explicit Terminal(TerminalDeps deps);
  ~Terminal() override;

  // The steps run when the main window first shows: the Integrador must run,
  // the back office must connect, then the options, devices and local tables.
  // Encerrar: a message has been shown and the program must end (exit code 0).
  Inicio iniciar();
  // Re-reads the terminal's and the shop's option rows ("CARGA PENDENTE").
  void relerOpcoes() override;
  const OptionsRow& opcoes() const override { return opcoes_; }
  const OptionsRow& opcoesGerais() const override { return opcoesGerais_; }
  // The current-items and restore tables (null before the start-up opened them).
  Tb001* itens() { return itens_.get(); }
  Tb002* restauracao() { return restauracao_.get(); }

  // ---- operator ----
  Operadores& operadores();
  // F8 "Mudar Usuário" is refused while a sale is open.
  bool podeMudarUsuario() const { return !caixa_.vendendo(); }
  // Takes the operator of a successful login into the values and the status bar.
  void aplicarLogin(const OperadorLogado& operador);
  // After the first login: starts the "Enviar XMLs" program of the settings when
  // it is set and exists.
  void aposPrimeiroLogin();
  // The one entry point for a supervisor's authorisation. Saves the operator;
  // when granted by a user, that user stands in as the operator until
  // restaurarOperador().
  void setAutorizador(Autorizador* autorizador) { autorizador_ = autorizador; }
  ResultadoAutorizacao Autorizar(const QString& titulo) override;
  void restaurarOperador() override;
  // An operation-log row under the current operator.
  bool addLog(const QString& descricao, Decimal ax1 = {}, Decimal ax2 = {}) override;

  // ---- menu ----
  // The Integrador's process ([Integrador] Processo) runs ("Verificar Integrador").
  bool LocalizarIntegrador();
  // The device is the MFE through the Integrador (model 3) or card terminals are registered.
  bool usaIntegrador();
  void Reconectar() override;
  // A live attachment is kept (its statements too) and the options are read
  // again only when their rows changed; a lost one is made again.
  void renovarConexao() override;
  void Atualizar();              // "Atualizar": the updater, then the end
  void IniciarSuporteRemoto();   // "Iniciar suporte remoto"
  static QString versao();       // the program's version
  // The clock of status bar 1.
  void relogio();

  // ---- the end ----
  // "Finalizar" (Ctrl+Q) and closing the window: asks when no sale is open.
  void pedirFinalizacao();
  // Key Q of the product field: asks "Finalizar o sistema?" even during a sale.
  void teclaQ() override;
  // Ends the program: each step on its own, then the exit function with 0.
  void FinalizarOSistema();
  // The system asked the program to end (SIGTERM): an open sale is parked as
  // key G would, then FinalizarOSistema. Nothing is asked of the operator.
  void encerrarPorSinal();
  // Ends at once with exit code 0 (a start-up failure).
  void encerrarProcesso();
  bool finalizado() const { return finalizado_; }

  // Steps of the end that belong to the window.
  struct PassosFinalizacao {
    std::function<void()> liberarJanelas;  // shared dialog windows and searches
    std::function<void()> pararTimers;     // clock, reader, busy, summary, change
    std::function<void()> soltarCaptura;   // the application-wide error handler
  };
  PassosFinalizacao& passosFinalizacao() { return passos_; }
  // QCoreApplication::exit unless replaced (tests).
  void setEncerrar(std::function<void(int)> encerrar) { encerrar_ = std::move(encerrar); }

  // ---- devices ----
  // The scale's weighing with the options MODELO and PORTA in force.
  Pesagem& pesagem() { return pesagem_; }
  // The cash drawer of key M: the receipt printer's of the settings ([PosPrinter]).
  Gaveta& gaveta() { return gaveta_; }

  // ---- barcode reader ----
  Leitor& leitor() { return leitor_; }
  // The fixed reader's port (PORTALIETOR), for a window that opens its own reader.
  const QString& portaLeitor() const { return portaLeitor_; }
  bool leitorLigado() const { return leitorLigado_; }
  // While a window that takes codes itself is open (product search, price
  // consultation) the fixed reader is off; retomarLeitor switches it on again.
  // Both do nothing when the reader is not fixed or did not start.
  void pausarLeitor() override;
  void retomarLeitor() override;

  Caixa& caixa() { return caixa_; }
  DataModule& dados() { return dados_; }
  Dialogs& dialogs() { return dialogs_; }
  const Clock& clock() const { return clock_; }
  Programas& programas() { return programas_; }

  // ---- the sale ----
  Venda& venda();
  EntradaItem& entrada();
  // The current-items table, opened when the start-up has not done it yet.
  Tb001& tabelaItens() override;

  // ---- the fiscal device ----
  DispositivoFiscal& fiscal();
  // ---- the fiscal printer (ECF) of the settings [ECF], built on first use ----
  ImpressoraFiscal* impressoraFiscal() override;
  // ---- the closing (key F) ----
  FechamentoVenda& fechamento();
  // ---- captured pre-sales and DAVs (Ctrl+P, Ctrl+O) ----
  CapturaDocumento& captura();

 private:
  // A configured SAT library that did not load: the message, EPDV.log and the
  // status bar say so at start-up.
  void avisarBibliotecaSat();
  QString configuracao(const QString& secao, const QString& chave, const QString& padrao = {}) const;

  DataModule& dados_;
  Caixa& caixa_;
  Dialogs& dialogs_;
  Processos& processos_;
  Programas& programas_;
  Balanca& balanca_;
  Leitor& leitor_;
  const Clock& clock_;
  Pesagem pesagem_{balanca_};
  GavetaDoTerminal gaveta_{nullptr};
  OptionsRow opcoes_, opcoesGerais_;
  std::unique_ptr<Tb001> itens_;
  std::unique_ptr<Tb002> restauracao_;
  std::unique_ptr<Operadores> operadores_;
  std::unique_ptr<DispositivoFiscal> fiscal_;
  std::unique_ptr<ImpressoraFiscal> ecf_;
  struct PartesVenda;
  PartesVenda& partes();
  void fecharComandos() noexcept;
  std::unique_ptr<PartesVenda> partes_;
  Autorizador* autorizador_ = nullptr;
  PassosFinalizacao passos_;
  std::function<void(int)> encerrar_;
  bool balancaLigada_ = false, leitorLigado_ = false, leitorPausado_ = false;
  QString portaLeitor_;
  bool finalizado_ = false;
};

}  // namespace ventara
