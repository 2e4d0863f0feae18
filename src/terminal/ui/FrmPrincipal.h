#pragma once
// The main sale window: shows the values of `Caixa`, carries the main menu and
// forwards keys and menu commands to `Terminal`. It keeps no rule of its own.
#include "payment/Autorizacao.h"
#include "payment/ClienteVenda.h"
#include "terminal/Fechamento.h"
#include "terminal/JanelasVenda.h"
#include "terminal/ServicosNFCe.h"
#include "terminal/Terminal.h"
#include "terminal/ui/CaixaDoTerminal.h"
#include "terminal/ui/MenuFiscalDoTerminal.h"

#include <QMainWindow>
#include <QPointer>
#include <array>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStatusBar;
class QTimer;

namespace ventara {

class FrmSenha;
class FrmMFEstatus;
struct ContextoDocumentos;
struct ContextoJanelasDocumentos;
class FrmClienteNaoCadastrado;

class FrmPrincipal : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kAtrasoLoginMs = 500;

  FrmPrincipal(Terminal& terminal, Dialogs& dialogs, QWidget* parent = nullptr);
  ~FrmPrincipal() override;

  // Milliseconds from the end of the start-up to the login window (500).
  void setAtrasoLogin(int ms) { atrasoLogin_ = ms; }

  // The start-up once the window shows (run by the first show).
  void iniciar();
  // The login window: from the login timer (primeiro) and from F8.
  void login(bool primeiro);
  // F8 "Mudar Usuário": the login again, unless a sale is open.
  void mudarUsuario();
  // Brings the window to the front (a second copy of the program asked).
  void trazerParaFrente();
  // A code from the fixed barcode reader: into the sale, and the keyboard back
  // in the product field.
  void leituraDoLeitor(const QString& codigo);

  // What the fiscal menu and its windows ask of the terminal.
  ContextoMenuFiscal& contextoMenuFiscal() { return menuFiscal_; }
  // The menu item with this text, in any menu (hidden ones included).
  QAction* acao(const QString& texto) const;
  QMenu* menu(const QString& titulo) const;
  QLineEdit* codigo() const { return codigo_; }
  QListWidget* lista() const { return lista_; }
  QFrame* lupa() const { return lupa_; }
  QTimer* timerLogin() const { return timerLogin_; }
  QTimer* timerOcupado() const { return timerOcupado_; }
  QTimer* tmTrco() const { return tmTrco_; }
  QTimer* tmResumo() const { return tmResumo_; }
  // The windows the sale opens; tests may put their own in front.
  void setJanelas(JanelasVenda* janelas);
  JanelasVenda& janelasPadrao() { return janelas_; }

 signals:
  // The start-up finished and the login timer runs.
  void ocioso();
  // The login window is about to be shown modally.
  void loginAberto(FrmSenha* janela);
  // A login succeeded.
  void loginConcluido();
  // A fiscal window ("Configurar MFE", "Cadastrar Chave de Acesso", "Consultar
  // Status") is about to be shown modally.
  void janelaFiscalAberta(QDialog* janela);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  // The authorisation window on the sale database's operators.
  class AutorizadorJanela : public Autorizador {
   public:
    AutorizadorJanela(FrmPrincipal& janela) : janela_(janela) {}
    ResultadoAutorizacao Autorizar(const QString& titulo) override;

   private:
    FrmPrincipal& janela_;
  };

  // The windows of the sale: searches, choosers, customers.
  class Janelas : public JanelasVenda {
   public:
    explicit Janelas(FrmPrincipal& janela) : janela_(janela) {}
    std::optional<ProdutoEscolhido> pesquisarProduto() override;
    std::optional<GradeEscolhida> escolherGrade(const QString& produto, const QString& descricao,
                                                Decimal quantidade) override;
    void consultarPreco() override;
    std::optional<int> escolherAndamento() override;
    void procurarCliente() override;
    void clienteNaoCadastrado() override;
    void esperarTecla(int ms) override;

   private:
    void falhou(const char* janela, const std::exception& e) { janela_.falhou(janela, e); }
    FrmPrincipal& janela_;
  };

  // The windows of the closing: payment, seller, progress, extract.
  class JanelasDoFechamento : public JanelasFechamento {
   public:
    explicit JanelasDoFechamento(FrmPrincipal& janela) : janela_(janela) {}
    bool pagamento(const EntradaPagamento& entrada, ValoresPagamento& valores) override;
    std::optional<VendedorEscolhido> escolherVendedor() override;
    ProgressoCFe& progresso() override;
    void imprimirExtrato(const SatRetorno& venda) override;
    void imprimirCrediario(const QString& codVenda) override;
    void imprimirDanfe(const QByteArray& xml) override;

   private:
    FrmPrincipal& janela_;
    FrmMFEstatus* progresso_ = nullptr;
  };

  // A search or chooser that failed: the error goes to the error capture
  // (EPDV.log and a message) under the window's name.
  void falhou(const char* janela, const std::exception& e);
  // The credit-sale documents and the account note, printed over this window.
  void documentosCrediario(const std::function<void(ContextoDocumentos&)>& imprimir);
  void montarTela();
  void montarMenu();
  QAction* item(QMenu* menu, const QString& texto, const QString& nome, const QKeySequence& tecla = {},
                bool oculto = false);
  void atualizar();
  void sobre();
  // "Configurar MFE" and "Cadastrar Chave de Acesso" (opened on the issuer's
  // page): both after the "Configurar" authorisation.
  void configurarMFE(bool paginaEmitente);
  // "Finalizar" (Ctrl+Q) and closing the window; during a sale the status bar says why nothing happens.
  void pedirFinalizacao();
  // A menu item whose operation this terminal does not carry: it stays
  // reachable and says so in the status bar.
  void indisponivel(QAction* acao);
  // The focus back in the product field, and the window active again, after a
  // command or a dialog (the unregistered-buyer panel keeps it while it has it).
  void voltarAoCodigo();
  void devolverTeclado();
  // What the pre-sale and DAV windows need of the terminal (F5 there does nothing yet).
  ContextoJanelasDocumentos contextoDocumentos();
  // "Status Serviço NFCE": the state's status service in the progress window.
  void statusServicoNFCE();
  // "Consultar Status": the device's operational status window.
  void consultarStatusMFE();
  bool teclaDoCodigo(QKeyEvent* k);
  // A key for the product field's dispatcher; answers whether it was used.
  bool tecla(int tecla, const QString& texto);

 public:
  // A line in the status bar's message panel for 10 seconds (or until the next
  // key in the product field).
  void avisar(const QString& texto);
  QString aviso() const;
  static constexpr int kTempoAvisoMs = 10000;

 private:

  Terminal& terminal_;
  Caixa& caixa_;
  Dialogs& dialogs_;
  AutorizadorJanela autorizador_;
  Janelas janelas_;
  JanelasDoFechamento janelasFechamento_;
  CaixaDoTerminal contextoCaixa_;  // supply, withdrawal and the day's cash
  MenuFiscalDoTerminal menuFiscal_;  // the fiscal menu and its windows
  ServicosNFCe servicosNFCe_{terminal_};  // the NFC-e canceller and status service
  FrmClienteNaoCadastrado* frmNaoCadastrado_ = nullptr;  // made on first use, inside painelNaoCadastrado_
  int atrasoLogin_ = kAtrasoLoginMs;
  bool iniciado_ = false;
  bool altSozinho_ = false;  // Alt is down and no other key came yet

  QLabel* descricao_ = nullptr;
  QLabel* totalg_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* valor_ = nullptr;
  QLabel* quantidade_ = nullptr;
  QLabel* lbProd_ = nullptr;
  QLineEdit* codigo_ = nullptr;
  QListWidget* lista_ = nullptr;
  QStringList linhasMostradas_;  // the item lines the list shows (shared with Caixa)
  QFrame* painelCliente_ = nullptr;        // "Informações do Cliente" of the attached customer
  QFrame* painelNaoCadastrado_ = nullptr;  // identifies a customer without a record
  QFrame* pnResumo_ = nullptr;
  QFrame* lupa_ = nullptr;
  // The value fields of the customer panel and of the account summary.
  struct CamposCliente {
    QLabel *cod, *nome, *endereco, *desde, *saldoDevedor, *rotuloUltCred, *ultCred, *rotuloLimite, *limite,
        *vencidos, *cpfCnpj;
  } cliente_{};
  std::array<QLabel*, 3> resumo_{};
  std::array<QLabel*, 5> lupaValores_{};
  // The window's status bar: operator, date, clock, access, notice, state, version.
  std::array<QLabel*, 7> paineisSessao_{};
  // The bar above it: key hints, wholesale, load pending, fiscal device, credit, the shop.
  std::array<QLabel*, 8> paineisIndicadores_{};
  QStatusBar* barraIndicadores_ = nullptr;
  QTimer* relogio_ = nullptr;
  QTimer* timerLogin_ = nullptr;
  QTimer* timerOcupado_ = nullptr;
  QTimer* tmTrco_ = nullptr;
  QTimer* tmResumo_ = nullptr;
  QTimer* timerAviso_ = nullptr;
  // Second looks at the keyboard after a command (restarted, never piled up per key).
  QTimer* olharTecladoCedo_ = nullptr;
  QTimer* olharTecladoTarde_ = nullptr;
  QList<QMenu*> menus_;
};

}  // namespace ventara
