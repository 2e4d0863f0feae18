#include "terminal/ui/FrmPrincipal.h"

#include "cash/ui/Entradas.h"
#include "common/Format.h"
#include "fiscal/nfce/DanfeNFCe.h"
#include "reports/PrinterPort.h"
#include "paf/PreVenda.h"
#include "fiscal/nfce/DanfeNFCePagina.h"
#include "paf/ui/FrmDocumentos.h"
#include "common/Text.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/ui/JanelaProgressoEmissao.h"
#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/JanelaStatusDispositivo.h"
#include "fiscal/posvenda/CancelamentoVenda.h"
#include "fiscal/posvenda/ui/MenusPosVenda.h"
#include "payment/ui/FrmClienteNaoCadastrado.h"
#include "payment/credito/Documentos.h"
#include "payment/credito/ui/FrmLancaConta.h"
#include "payment/ui/JanelaAutorizador.h"
#include "payment/ui/FrmFechaVenda.h"
#include "payment/ui/FrmVendasResp.h"
#include "payment/ui/FrmCadPOS.h"
#include "fiscal/integrador/PresencaIntegrador.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "fiscal/FiscalSettings.h"
#include "payment/ui/FrmPesVendedor.h"
#include "terminal/PagamentoTerminal.h"
#include "terminal/Precos.h"
#include "payment/ui/FrmPesCli.h"
#include "payment/ui/FrmSenha.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/ServicosNFCe.h"
#include "terminal/EntradaItem.h"
#include "terminal/Venda.h"
#include "terminal/ui/FrmAndamento.h"
#include "terminal/ui/FrmConsultaPreco.h"
#include "terminal/ui/FrmGrade.h"
#include "terminal/ui/FrmPesquisaProduto.h"
#include "terminal/ui/FrmSobre.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace ventara {
namespace {

// The free panel of status bar 1 that carries the window's messages.
constexpr size_t kPainelAviso = 4;
static_assert(kPainelAviso > size_t(Caixa::kPainelAcesso) && kPainelAviso < size_t(Caixa::kPainelEstado));

QLabel* rotulo(const QString& texto, QWidget* pai, int pontos = 0, bool negrito = false,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(texto, pai);
  QFont f = l->font();
  if (pontos > 0) f.setPointSize(pontos);
  f.setBold(negrito);
  l->setFont(f);
  l->setAlignment(alinhamento);
  return l;
}

// A box with a heading and a large value.
QLabel* caixaDeValor(QVBoxLayout* coluna, QWidget* pai, const QString& titulo, const QString& nome,
                     int pontos) {
  coluna->addWidget(rotulo(titulo, pai, 10, true));
  QLabel* v = rotulo(QString(), pai, pontos, true, Qt::AlignRight | Qt::AlignVCenter);
  v->setObjectName(nome);
  v->setFrameShape(QFrame::Panel);
  v->setFrameShadow(QFrame::Sunken);
  v->setAutoFillBackground(true);
  QPalette p = v->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, QColor(0, 0, 128));
  v->setPalette(p);
  coluna->addWidget(v);
  return v;
}

QFrame* painel(QWidget* pai, const QString& nome, const QStringList& linhas) {
  auto* f = new QFrame(pai);
  f->setObjectName(nome);
  f->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(f);
  for (const QString& t : linhas) l->addWidget(rotulo(t, f, 0, true));
  f->hide();
  return f;
}

// The documents' output of this window: a print that cannot start says so
// instead of ending in silence.
class SaidaQueAvisa : public SaidaDocumentos {
 public:
  SaidaQueAvisa(QWidget* janela, Dialogs& dialogs, const QString& portaTexto)
      : base_(janela, QString(), portaTexto), dialogs_(dialogs), portaTexto_(portaTexto) {}
  void visualizar(const BandReport& relatorio) override { base_.visualizar(relatorio); }
  bool imprimir(const BandReport& relatorio) override {
    QString erro;
    if (relatorio.printTo(QString(), &erro)) return true;
    dialogs_.aviso(QStringLiteral("Não foi possível imprimir"), erro,
                   QStringLiteral("Verifique a impressora e tente novamente"));
    return false;
  }
  bool imprimirTexto(const PosDocument& documento) override {
    if (base_.imprimirTexto(documento)) return true;
    dialogs_.aviso(QStringLiteral("Não foi possível imprimir"),
                   QStringLiteral("A impressora da porta \"%1\" não respondeu").arg(portaTexto_),
                   QStringLiteral("Verifique a impressora e tente novamente"));
    return false;
  }

 private:
  SaidaImpressora base_;
  Dialogs& dialogs_;
  QString portaTexto_;
};

QString cabecalhoLista() {
  return QStringLiteral("ITEM ") + padRight(u"DESCRIÇÃO", 37) + padLeft(u"PREÇO", 8) + padLeft(u"QNT", 7) +
         QStringLiteral(" ") + padLeft(u"TOTAL", 7);
}

// What the after-sale windows use of the terminal; the NFC-e canceller is built on
// its first cancellation.
ContextoPosVenda contextoPosVenda(Terminal& t, Dialogs& d, ServicosNFCe& nfce) {
  DispositivoFiscal& f = t.fiscal();
  return ContextoPosVenda{t.dados().bdGerente(), t.dados().paths(), t.clock(), d, f.sat(), f.sessao(),
                          f.configuracao(), nfce.cancelador(), lerPrazoCancelamentoNFCe(t.dados().paths())};
}

}  // namespace

ResultadoAutorizacao FrmPrincipal::AutorizadorJanela::Autorizar(const QString& titulo) {
  JanelaAutorizador janela(janela_.terminal_.operadores(), janela_.dialogs_, &janela_);
  return janela.Autorizar(titulo);
}

// ---------------------------------------------------------------- the sale's windows

void FrmPrincipal::falhou(const char* janela, const std::exception& e) {
  ErrorCapture& erros = terminal_.dados().erros();
  const QString antes = erros.FormAtual();
  erros.setFormAtual(QString::fromUtf8(janela));
  erros.handle(e);
  erros.setFormAtual(antes);
}

std::optional<ProdutoEscolhido> FrmPrincipal::Janelas::pesquisarProduto() {
  try {
    return FrmPesquisaProduto::escolher(janela_.terminal_.dados().transacao(), janela_.dialogs_, &janela_);
  } catch (const std::exception& e) {
    falhou("Pesquisa de Produtos", e);
    return std::nullopt;
  }
}

std::optional<GradeEscolhida> FrmPrincipal::Janelas::escolherGrade(const QString& produto, const QString& descricao,
                                                                   Decimal quantidade) {
  try {
    return FrmGrade::escolher(janela_.terminal_.dados().transacao(), produto, descricao, quantidade, &janela_);
  } catch (const std::exception& e) {
    falhou("Grade do Produto", e);
    return std::nullopt;
  }
}

void FrmPrincipal::Janelas::consultarPreco() {
  try {
    Terminal& t = janela_.terminal_;
    FrmConsultaPreco frm(t.dados().transacao(), &janela_);
    // The window reads the fixed reader's codes itself, on the port the main
    // reader left (it is off while the window is open).
    std::unique_ptr<Leitor> proprio;
    if (janela_.caixa_.leitorFixo && !t.portaLeitor().isEmpty()) proprio = t.leitor().novoLeitor();
    if (proprio) {
      proprio->setAoLerCodigo([&frm](const QString& c) { frm.leituraDoLeitor(c); });
      proprio->ligar(t.portaLeitor());
    }
    frm.exec();
  } catch (const std::exception& e) {
    falhou("Consulta de Preço", e);
  }
}

std::optional<int> FrmPrincipal::Janelas::escolherAndamento() {
  try {
    FrmPrincipal& w = janela_;
    auto v = FrmAndamento::escolher(w.terminal_.dados().bdGerente(), w.dialogs_, w.terminal_.clock(), &w,
                                    [&w](int64_t id, bool cupom) {
                                      w.documentosCrediario([&](ContextoDocumentos& ctx) {
                                        imprimirNotaConta(ctx, id, cupom);
                                      });
                                    });
    if (v) return int(v->id);
  } catch (const std::exception& e) {
    falhou("Vendas em Andamento", e);
  }
  return std::nullopt;
}

void FrmPrincipal::Janelas::procurarCliente() {
  std::optional<ClienteLista> c;
  try {
    c = FrmPesCli::procurar(janela_.terminal_.dados().transacao(), janela_.dialogs_,
                            janela_.terminal_.opcoes().on(QStringLiteral("ATACADO")), &janela_);
  } catch (const std::exception& e) {
    falhou("Pesquisa de Clientes", e);
    return;
  }
  if (c) janela_.terminal_.venda().anexarCliente(c->cod);
}

void FrmPrincipal::Janelas::clienteNaoCadastrado() {
  FrmPrincipal& w = janela_;
  if (!w.frmNaoCadastrado_) {
    w.frmNaoCadastrado_ = new FrmClienteNaoCadastrado(w.caixa_.naoCadastrado, w.dialogs_, w.painelNaoCadastrado_);
    w.painelNaoCadastrado_->layout()->addWidget(w.frmNaoCadastrado_);
    w.frmNaoCadastrado_->aoConcluir = [&w] { w.codigo_->setFocus(); };
    w.frmNaoCadastrado_->aoSair = [&w] {
      w.caixa_.setPainelNaoCadastrado(false);
      w.codigo_->setFocus();
    };
  }
  w.caixa_.setPainelNaoCadastrado(true);
  w.frmNaoCadastrado_->abrir();
}

void FrmPrincipal::Janelas::esperarTecla(int ms) {
  // A key ends the wait and is not typed anywhere.
  struct FimNaTecla : QObject {
    QEventLoop& laco;
    explicit FimNaTecla(QEventLoop& l) : laco(l) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::KeyPress) return false;
      laco.quit();
      return true;
    }
  };
  QEventLoop laco;
  FimNaTecla filtro(laco);
  qApp->installEventFilter(&filtro);
  QTimer::singleShot(ms, &laco, &QEventLoop::quit);
  laco.exec();
  qApp->removeEventFilter(&filtro);
}

void FrmPrincipal::leituraDoLeitor(const QString& codigo) {
  terminal_.entrada().LeitorLeCodigo(codigo);
  voltarAoCodigo();
}

bool FrmPrincipal::JanelasDoFechamento::pagamento(const EntradaPagamento& entrada, ValoresPagamento& valores) {
  PagamentoTerminal contexto(janela_.terminal_, &janela_);
  contexto.setJanelaParcelas([this](LancaConta& conta) { return FrmLancaConta::executar(conta, &janela_); });
  contexto.setProcurarCliente([this]() -> std::optional<QString> {
    try {
      const std::optional<ClienteLista> c =
          FrmPesCli::procurar(janela_.terminal_.dados().transacao(), janela_.dialogs_,
                              janela_.terminal_.opcoes().on(QStringLiteral("ATACADO")), &janela_);
      if (c) return c->cod;
    } catch (const std::exception& e) {
      janela_.falhou("Pesquisa de Clientes", e);
    }
    return std::nullopt;
  });
  return exibirFechaVenda(contexto, entrada, valores, &janela_);
}

std::optional<VendedorEscolhido> FrmPrincipal::JanelasDoFechamento::escolherVendedor() {
  std::optional<Vendedor> v;
  try {
    v = ventara::escolherVendedor(janela_.terminal_.dados().transacao(), janela_.dialogs_, &janela_);
  } catch (const std::exception& e) {
    janela_.falhou("Pesquisa de Vendedores", e);
    return std::nullopt;
  }
  if (!v) return std::nullopt;
  return VendedorEscolhido{v->cod, v->nome};
}

ProgressoCFe& FrmPrincipal::JanelasDoFechamento::progresso() {
  if (!progresso_) progresso_ = new FrmMFEstatus(&janela_);
  return *progresso_;
}

void FrmPrincipal::JanelasDoFechamento::imprimirCrediario(const QString& codVenda) {
  const bool carne = janela_.caixa_.carne;
  janela_.documentosCrediario([&](ContextoDocumentos& ctx) { imprimirDocumentosCrediario(ctx, codVenda, carne); });
}

void FrmPrincipal::documentosCrediario(const std::function<void(ContextoDocumentos&)>& imprimir) {
  const OptionsRow& opcoes = terminal_.opcoes();
  SaidaQueAvisa saida(this, dialogs_, opcoes.text(QStringLiteral("PORTANAOFISCAL")).trimmed());
  ContextoDocumentos ctx{terminal_.dados().bdGerente(), opcoes, terminal_.opcoesGerais(), dialogs_, terminal_.clock(),
                         BandReport::loadLogo(terminal_.dados().paths()), saida};
  try {
    imprimir(ctx);
  } catch (const std::exception& e) {
    dialogs_.aviso(QStringLiteral("Erro ao imprimir"), QString::fromUtf8(e.what()));
  }
}

void FrmPrincipal::JanelasDoFechamento::imprimirExtrato(const SatRetorno& venda) {
  QString erro;
  const std::optional<CFeExtrato> cfe = lerCFeExtrato(venda.documento, &erro);
  if (!cfe) return;
  const Paths& paths = janela_.terminal_.dados().paths();
  ExtratoCFe extrato(ExtratoConfig::from(janela_.terminal_.fiscal().configuracao(), &paths), &paths);
  const ResultadoExtrato r = extrato.ImprimirExtrato(*cfe, &janela_);
  if (!r) janela_.dialogs_.aviso(QStringLiteral("Erro ao imprimir o extrato"), r.erro);
}

void FrmPrincipal::JanelasDoFechamento::imprimirDanfe(const QByteArray& xml) {
  const Paths& paths = janela_.terminal_.dados().paths();
  const ExtratoConfig cfg = ExtratoConfig::from(janela_.terminal_.fiscal().configuracao(), &paths);
  QString erro;
  if (!nfce::imprimirDanfe(xml, cfg, paths, &janela_, &erro))
    janela_.dialogs_.aviso(QStringLiteral("Erro ao imprimir o DANFE"), erro);
}

void FrmPrincipal::setJanelas(JanelasVenda* janelas) {
  terminal_.entrada().setJanelas(janelas ? janelas : &janelas_);
}

// ---------------------------------------------------------------- window

FrmPrincipal::FrmPrincipal(Terminal& terminal, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      terminal_(terminal),
      caixa_(terminal.caixa()),
      dialogs_(dialogs),
      autorizador_(*this),
      janelas_(*this), janelasFechamento_(*this), contextoCaixa_(terminal), menuFiscal_(terminal) {
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QStringLiteral("Ventara"));
  terminal_.dados().erros().setFormAtual(QStringLiteral("Form Principal"));
  terminal_.setAutorizador(&autorizador_);
  terminal_.entrada().setJanelas(&janelas_);
  // The fixed reader's codes come to this window, one at a time, never while
  // another window (a message, a search) is open over the sale.
  terminal_.leitor().setAoLerCodigo([this](const QString& c) { leituraDoLeitor(c); });
  terminal_.leitor().setPodeEntregar([] {
    return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           QThread::currentThread()->loopLevel() <= 1;
  });

  montarTela();
  montarMenu();

  relogio_ = new QTimer(this);
  relogio_->setInterval(1000);
  connect(relogio_, &QTimer::timeout, this, [this] { terminal_.relogio(); });
  timerLogin_ = new QTimer(this);
  timerLogin_->setSingleShot(true);
  connect(timerLogin_, &QTimer::timeout, this, [this] { login(true); });
  // The busy guard of the product field.
  timerOcupado_ = new QTimer(this);
  timerOcupado_->setSingleShot(true);
  timerOcupado_->setInterval(3000);
  connect(timerOcupado_, &QTimer::timeout, this, [this] { terminal_.entrada().liberarOcupado(); });
  // The change caption and the account summary each stay 10 seconds.
  tmTrco_ = new QTimer(this);
  tmTrco_->setSingleShot(true);
  tmTrco_->setInterval(Caixa::kTempoTrocoMs);
  connect(tmTrco_, &QTimer::timeout, this, [this] { caixa_.fimTroco(); });
  connect(&caixa_, &Caixa::iniciarTimerTroco, tmTrco_, qOverload<>(&QTimer::start));
  tmResumo_ = new QTimer(this);
  tmResumo_->setSingleShot(true);
  tmResumo_->setInterval(Caixa::kTempoResumoMs);
  connect(tmResumo_, &QTimer::timeout, this, [this] { caixa_.fimResumo(); });
  connect(&caixa_, &Caixa::iniciarTimerResumo, tmResumo_, qOverload<>(&QTimer::start));
  timerAviso_ = new QTimer(this);
  timerAviso_->setSingleShot(true);
  timerAviso_->setInterval(kTempoAvisoMs);
  connect(timerAviso_, &QTimer::timeout, this, [this] { avisar(QString()); });
  for (auto [timer, ms] : {std::pair{&olharTecladoCedo_, 50}, std::pair{&olharTecladoTarde_, 250}}) {
    *timer = new QTimer(this);
    (*timer)->setSingleShot(true);
    (*timer)->setInterval(ms);
    connect(*timer, &QTimer::timeout, this, &FrmPrincipal::devolverTeclado);
  }
  terminal_.fechamento().setJanelas(&janelasFechamento_);
  connect(codigo_, &QLineEdit::textEdited, this, [this](const QString& t) { caixa_.setCodigo(t); });
  connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
    terminal_.venda().selecionarItem(lista_->row(i));
    codigo_->setFocus();
  });

  Terminal::PassosFinalizacao& fim = terminal_.passosFinalizacao();
  fim.liberarJanelas = [this] { dialogs_.waitClose(); };
  fim.pararTimers = [this] {
    relogio_->stop();
    timerLogin_->stop();
    tmTrco_->stop();
    tmResumo_->stop();
    timerAviso_->stop();
    olharTecladoCedo_->stop();
    olharTecladoTarde_->stop();
  };

  connect(&caixa_, &Caixa::alterado, this, &FrmPrincipal::atualizar);
  // A window that is already hidden never keeps the keyboard: a wait window
  // shown and hidden at once is activated late by the window manager, and the
  // keys then go nowhere. The product field takes it back.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* foco) {
    if (foco && !foco->isVisible()) QTimer::singleShot(0, this, &FrmPrincipal::devolverTeclado);
  });
  // Key preview: the window sees the keys of its controls first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  atualizar();
}

FrmPrincipal::~FrmPrincipal() {
  terminal_.leitor().setAoLerCodigo(nullptr);
  terminal_.leitor().setPodeEntregar(nullptr);
  terminal_.setAutorizador(nullptr);
  terminal_.entrada().setJanelas(nullptr);
  terminal_.fechamento().setJanelas(nullptr);
  Terminal::PassosFinalizacao& fim = terminal_.passosFinalizacao();
  fim.liberarJanelas = nullptr;
  fim.pararTimers = nullptr;
}

void FrmPrincipal::montarTela() {
  auto* centro = new QWidget(this);
  setCentralWidget(centro);
  auto* raiz = new QVBoxLayout(centro);

  descricao_ = rotulo(QString(), centro, 26, true, Qt::AlignCenter);
  descricao_->setObjectName(QStringLiteral("descricao"));
  descricao_->setAutoFillBackground(true);
  {
    QPalette p = descricao_->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    descricao_->setPalette(p);
  }
  descricao_->setMinimumHeight(70);
  // The caption never widens the window past the screen: a long text is cut.
  descricao_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  raiz->addWidget(descricao_);

  auto* meio = new QHBoxLayout;
  raiz->addLayout(meio, 1);

  // Item list with its heading, in a fixed-pitch font.
  auto* esquerda = new QVBoxLayout;
  meio->addLayout(esquerda, 3);
  const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QLabel* cab = rotulo(cabecalhoLista(), centro);
  cab->setObjectName(QStringLiteral("cabecalhoLista"));
  cab->setFont(fixa);
  esquerda->addWidget(cab);
  lista_ = new QListWidget(centro);
  lista_->setObjectName(QStringLiteral("ListBox1"));
  lista_->setFont(fixa);
  lista_->setAlternatingRowColors(true);
  lista_->setFocusPolicy(Qt::NoFocus);
  lista_->setSelectionMode(QAbstractItemView::SingleSelection);
  esquerda->addWidget(lista_, 1);
  painelCliente_ = new QFrame(centro);
  painelCliente_->setObjectName(QStringLiteral("Panel6"));
  painelCliente_->setFrameShape(QFrame::StyledPanel);
  {
    auto* g = new QGridLayout(painelCliente_);
    g->addWidget(rotulo(QStringLiteral("Informações do Cliente"), painelCliente_, 0, true), 0, 0, 1, 4);
    auto valor = [this](const char* nome) {
      QLabel* v = rotulo(QString(), painelCliente_, 0, true);
      v->setObjectName(QString::fromLatin1(nome));
      return v;
    };
    auto linha = [&](int r, int col, QLabel* titulo, QLabel* v) {
      g->addWidget(titulo, r, col);
      g->addWidget(v, r, col + 1);
    };
    cliente_.cod = valor("cliCod");
    cliente_.nome = valor("cliNome");
    cliente_.endereco = valor("cliEndereco");
    cliente_.desde = valor("cliDesde");
    cliente_.saldoDevedor = valor("cliSaldoDevedor");
    cliente_.rotuloUltCred = valor("cliRotuloUltCred");
    cliente_.ultCred = valor("cliUltCred");
    cliente_.rotuloLimite = valor("cliRotuloLimite");
    cliente_.limite = valor("cliLimite");
    cliente_.vencidos = valor("cliVencidos");
    cliente_.cpfCnpj = valor("cliCpfCnpj");
    linha(1, 0, rotulo(QStringLiteral("Cod"), painelCliente_), cliente_.cod);
    linha(1, 2, rotulo(QStringLiteral("Nome"), painelCliente_), cliente_.nome);
    linha(2, 0, rotulo(QStringLiteral("Endereço"), painelCliente_), cliente_.endereco);
    linha(2, 2, rotulo(QStringLiteral("CPF / CNPJ:"), painelCliente_), cliente_.cpfCnpj);
    linha(3, 0, rotulo(QStringLiteral("Cliente desde"), painelCliente_), cliente_.desde);
    linha(3, 2, rotulo(QStringLiteral("Saldo Devedor"), painelCliente_), cliente_.saldoDevedor);
    linha(4, 0, cliente_.rotuloUltCred, cliente_.ultCred);
    linha(4, 2, cliente_.rotuloLimite, cliente_.limite);
    g->addWidget(cliente_.vencidos, 4, 4);
  }
  painelCliente_->hide();
  painelNaoCadastrado_ = painel(centro, QStringLiteral("Panel9"),
                                {QStringLiteral("Nome:"), QStringLiteral("Endereço:"), QStringLiteral("CPF/CNPJ:")});
  pnResumo_ = new QFrame(centro);
  pnResumo_->setObjectName(QStringLiteral("pnResumo"));
  pnResumo_->setFrameShape(QFrame::StyledPanel);
  {
    auto* g = new QGridLayout(pnResumo_);
    g->addWidget(rotulo(QStringLiteral("Resumo da conta"), pnResumo_, 0, true), 0, 0, 1, 2);
    const char* const titulos[] = {"Saldo antes:", "Valor da compra:", "Saldo Atual:"};
    const char* const nomes[] = {"resSaldoAntes", "resValorCompra", "resSaldoAtual"};
    for (int i = 0; i < 3; ++i) {
      g->addWidget(rotulo(QString::fromUtf8(titulos[i]), pnResumo_, 0, true), i + 1, 0);
      resumo_[size_t(i)] = rotulo(QString(), pnResumo_, 0, true, Qt::AlignRight | Qt::AlignVCenter);
      resumo_[size_t(i)]->setObjectName(QString::fromLatin1(nomes[i]));
      g->addWidget(resumo_[size_t(i)], i + 1, 1);
    }
  }
  pnResumo_->hide();
  esquerda->addWidget(painelCliente_);
  esquerda->addWidget(painelNaoCadastrado_);
  esquerda->addWidget(pnResumo_);

  // Magnifier of the current item.
  lupa_ = new QFrame(centro);
  lupa_->setObjectName(QStringLiteral("Lupa"));
  lupa_->setFrameShape(QFrame::Box);
  {
    auto* g = new QGridLayout(lupa_);
    const char* const titulos[] = {"DESCRIÇÃO", "ALÍQUOTA", "PREÇO", "QNT", "TOTAL"};
    for (int i = 0; i < 5; ++i) {
      g->addWidget(rotulo(QString::fromUtf8(titulos[i]), lupa_, 12, true), i, 0);
      lupaValores_[size_t(i)] = rotulo(QString(), lupa_, 24, true);
      // A long description wraps inside the column instead of widening it
      // over the totals.
      lupaValores_[size_t(i)]->setWordWrap(true);
      lupaValores_[size_t(i)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      g->addWidget(lupaValores_[size_t(i)], i, 1);
    }
  }
  lupa_->hide();
  esquerda->addWidget(lupa_);

  // Totals, price, quantity and the product field.
  auto* direita = new QVBoxLayout;
  meio->addLayout(direita, 2);
  totalg_ = caixaDeValor(direita, centro, QStringLiteral("VALOR DA VENDA"), QStringLiteral("totalg"), 30);
  total_ = caixaDeValor(direita, centro, QStringLiteral("TOTAL"), QStringLiteral("total"), 20);
  valor_ = caixaDeValor(direita, centro, QStringLiteral("Preço Unitário"), QStringLiteral("Valor"), 20);
  quantidade_ = caixaDeValor(direita, centro, QStringLiteral("QUANTIDADE"), QStringLiteral("quantidade"), 20);
  lbProd_ = rotulo(QString(), centro, 10, true);
  lbProd_->setObjectName(QStringLiteral("lbProd"));
  direita->addWidget(lbProd_);
  codigo_ = new QLineEdit(centro);
  codigo_->setObjectName(QStringLiteral("Codigo"));
  codigo_->setMaxLength(14);
  {
    QFont f = codigo_->font();
    f.setPointSize(20);
    f.setBold(true);
    codigo_->setFont(f);
  }
  direita->addWidget(codigo_);
  direita->addStretch(1);

  // Key hints.
  auto* dicas = new QFrame(centro);
  dicas->setObjectName(QStringLiteral("Dicas"));
  auto* dl = new QHBoxLayout(dicas);
  for (const char* t : {"I - EXCLUIR ITEM", "C - CANCELAR DOC", "F - FINALIZAR DOC", "F3 - PESQ. CLIENTES"})
    dl->addWidget(rotulo(QString::fromUtf8(t), dicas, 10, true, Qt::AlignCenter));
  raiz->addWidget(dicas);

  // Status bar 2 (eight panels: the indicators) above status bar 1 (the session).
  barraIndicadores_ = new QStatusBar(centro);
  barraIndicadores_->setObjectName(QStringLiteral("StatusBar2"));
  barraIndicadores_->setSizeGripEnabled(false);
  for (size_t i = 0; i < paineisIndicadores_.size(); ++i) {
    paineisIndicadores_[i] = new QLabel(barraIndicadores_);
    paineisIndicadores_[i]->setObjectName(QStringLiteral("StatusBar2Painel%1").arg(i + 1));
    paineisIndicadores_[i]->setMinimumWidth(40);
    barraIndicadores_->addPermanentWidget(paineisIndicadores_[i], i + 1 == paineisIndicadores_.size() ? 1 : 0);
  }
  raiz->addWidget(barraIndicadores_);

  QStatusBar* barraSessao = statusBar();
  barraSessao->setObjectName(QStringLiteral("StatusBar1"));
  barraSessao->setSizeGripEnabled(false);
  for (size_t i = 0; i < paineisSessao_.size(); ++i) {
    paineisSessao_[i] = new QLabel(barraSessao);
    paineisSessao_[i]->setObjectName(QStringLiteral("StatusBar1Painel%1").arg(i + 1));
    paineisSessao_[i]->setMinimumWidth(40);
    barraSessao->addPermanentWidget(paineisSessao_[i], i == Caixa::kPainelAcesso + 1 ? 1 : 0);
  }
}

QAction* FrmPrincipal::item(QMenu* menu, const QString& texto, const QString& nome, const QKeySequence& tecla,
                            bool oculto) {
  auto* a = new QAction(texto, this);
  a->setObjectName(nome);
  if (!tecla.isEmpty()) a->setShortcut(tecla);
  a->setShortcutContext(Qt::WindowShortcut);
  // Items of operations this build does not carry yet stay disabled until connected.
  a->setEnabled(false);
  a->setProperty("oculto", oculto);
  // A hidden item is not shown, but its shortcut acts while it is enabled: it
  // belongs to the window instead of the menu.
  if (oculto)
    addAction(a);
  else
    menu->addAction(a);
  return a;
}

void FrmPrincipal::montarMenu() {
  auto ativar = [this](QAction* a, auto fn) {
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, fn);
  };
  // The shown menus open with Alt+their underlined letter (and Alt alone goes
  // to the menu bar); F10 stays the unlimited-credit key of this window.
  auto novoMenu = [this](const QString& titulo, bool oculto) {
    auto* m = new QMenu(titulo, this);
    m->setObjectName(QString(titulo).remove(u'&'));
    // A menu closed (Esc, an item chosen) gives the keyboard back to the product field.
    connect(m, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &FrmPrincipal::voltarAoCodigo); });
    if (!oculto) menuBar()->addMenu(m);
    menus_ << m;
    return m;
  };

  QMenu* sistema = novoMenu(QStringLiteral("&Sistema"), false);
  QAction* lupa = item(sistema, QStringLiteral("Usar lupa para itens"), QStringLiteral("Usarlupaparaitens1"),
                       QKeySequence(Qt::CTRL | Qt::Key_L));
  ativar(lupa, [this] {
    lupa_->setVisible(!lupa_->isVisible());
    voltarAoCodigo();
  });
  ativar(item(sistema, QStringLiteral("Mudar Usuário"), QStringLiteral("MudarUsuario1"), QKeySequence(Qt::Key_F8)),
         [this] {
           mudarUsuario();
           voltarAoCodigo();
         });
  ativar(item(sistema, QStringLiteral("Suprimento"), QStringLiteral("Suprimento1"), QKeySequence(Qt::CTRL | Qt::Key_R)),
         [this] {
           cash::abrirMovimento(this, contextoCaixa_, cash::TipoMovimento::Suprimento);
           voltarAoCodigo();
         });
  ativar(item(sistema, QStringLiteral("Sangria"), QStringLiteral("Sangria1"), QKeySequence(Qt::CTRL | Qt::Key_S)),
         [this] {
           cash::abrirMovimento(this, contextoCaixa_, cash::TipoMovimento::Sangria);
           voltarAoCodigo();
         });
  ativar(item(sistema, QStringLiteral("Consultar o caixa"), QStringLiteral("Consultarocaixa1"),
              QKeySequence(Qt::CTRL | Qt::Key_X)),
         [this] {
           cash::abrirCaixa(this, contextoCaixa_);
           voltarAoCodigo();
         });
  sistema->addSeparator();
  ativar(item(sistema, QStringLiteral("Finalizar"), QStringLiteral("Finalizar1"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
         [this] { pedirFinalizacao(); });

  QMenu* clientes = novoMenu(QStringLiteral("&Clientes"), false);
  ativar(item(clientes, QStringLiteral("Procurar Cliente..."), QStringLiteral("ProcurarCliente1"),
              QKeySequence(Qt::Key_F3)),
         [this] { tecla(Qt::Key_F3, QString()); });
  ativar(item(clientes, QStringLiteral("Informar clientes não cadastrado - PF / PJ"),
              QStringLiteral("Informarclientesnaocadastrado1"), QKeySequence(Qt::Key_F9)),
         [this] { tecla(Qt::Key_F9, QString()); });

  // Two menus that are never shown; their items act through their shortcuts.
  QMenu* dav = novoMenu(QStringLiteral("DAV"), true);
  ativar(item(dav, QStringLiteral("Capturar DAV"), QStringLiteral("CapturarDAV1"), QKeySequence(Qt::CTRL | Qt::Key_A),
              true),
         [this] {
           CapturarDAV1Click(dialogs_);
           voltarAoCodigo();
         });
  item(dav, QStringLiteral("Finalizar documento"), QStringLiteral("FinalizardocumentoDAV1"),
       QKeySequence(Qt::CTRL | Qt::Key_F), true);
  ativar(item(dav, QStringLiteral("Listar DAVs pendentes"), QStringLiteral("ListarDAVspendentes1"),
              QKeySequence(Qt::CTRL | Qt::Key_B), true),
         [this] {
           listarDAVsPendentes(this, contextoDocumentos());
           voltarAoCodigo();
         });
  QMenu* preVenda = novoMenu(QStringLiteral("Pré-Venda"), true);
  item(preVenda, QStringLiteral("Finalizar documento"), QStringLiteral("FinalizardocumentoPV1"),
       QKeySequence(Qt::CTRL | Qt::Key_F), true);

  QMenu* documentos = novoMenu(QStringLiteral("&Documentos"), false);
  ativar(item(documentos, QStringLiteral("Cancelar Item..."), QStringLiteral("CancelarItem1")), [this] {
    if (terminal_.tabelaItens().count() > 0) terminal_.venda().CancelarItem();
    voltarAoCodigo();
  });
  ativar(item(documentos, QStringLiteral("Cancelar venda atual"), QStringLiteral("Cancelarvendaatual1")), [this] {
    if (terminal_.tabelaItens().count() > 0) terminal_.venda().CancelarVendaAtual();
    voltarAoCodigo();
  });
  ativar(item(documentos, QStringLiteral("Finalizar Pré-venda..."), QStringLiteral("FinalizarPrevenda1"),
              QKeySequence(Qt::CTRL | Qt::Key_P), true),
         [this] {
           // The options in force decide how the items enter.
           terminal_.relerOpcoes();
           abrirPrevenda(this, terminal_.captura(), contextoDocumentos());
           voltarAoCodigo();
         });
  ativar(item(documentos, QStringLiteral("Oraçamentos"), QStringLiteral("Oracamentos1"),
              QKeySequence(Qt::CTRL | Qt::Key_O)),
         [this] {
           abrirDAV(this, terminal_.captura(), contextoDocumentos());
           voltarAoCodigo();
         });
  ativar(item(documentos, QStringLiteral("Finalizar venda"), QStringLiteral("Finalizarvenda1"),
              QKeySequence(Qt::CTRL | Qt::Key_F)),
         [this] { tecla(Qt::Key_F, QStringLiteral("F")); });
  ativar(item(documentos, QStringLiteral("Enviar XMLs ao contador"), QStringLiteral("EnviarXMLsaocontador1")), [this] {
    enviarXmlsAoContador(terminal_.fiscal().configuracao().swh.EnviarXmls, terminal_.dados().paths(), dialogs_,
                         [this](const QString& p) { return terminal_.programas().iniciar(p); });
    voltarAoCodigo();
  });

  QMenu* mfe = novoMenu(QStringLiteral("&MFE"), false);
  ativar(item(mfe, QStringLiteral("Cadastro de POS"), QStringLiteral("CadastrodePOS1")), [this] {
    abrirCadastroPos(this, terminal_.dados().bdGerente(), dialogs_);
    voltarAoCodigo();
  });
  ativar(item(mfe, QStringLiteral("Cadastrar Chave de Acesso"), QStringLiteral("CadastrarChavedeAcesso1")),
         [this] { configurarMFE(true); });
  ativar(item(mfe, QStringLiteral("Cancelamento de Vendas"), QStringLiteral("CancelamentodeVendas1"),
              QKeySequence(Qt::CTRL | Qt::Key_C)),
         [this] {
           abrirCancelamentoVendas(this, contextoPosVenda(terminal_, dialogs_, servicosNFCe_));
           voltarAoCodigo();
         });
  ativar(item(mfe, QStringLiteral("Reimpressão de cupons"), QStringLiteral("Reimpressaodecupons1"),
              QKeySequence(Qt::Key_F5)),
         [this] {
           abrirReimpressaoVendas(this, contextoPosVenda(terminal_, dialogs_, servicosNFCe_));
           voltarAoCodigo();
         });
  ativar(item(mfe, QStringLiteral("Consultar Status"), QStringLiteral("ConsultarStatus1")),
         [this] { consultarStatusMFE(); });
  ativar(item(mfe, QStringLiteral("Verificar Integrador"), QStringLiteral("VerificarIntegrador1")), [this] {
    if (!VerificarIntegrador([this] { return terminal_.LocalizarIntegrador(); }, dialogs_)) {
      terminal_.FinalizarOSistema();
      return;
    }
    voltarAoCodigo();
  });
  ativar(item(mfe, QStringLiteral("Enviar respostas fiscais pendentes"), QStringLiteral("Enviarrespostasfiscaispendentes1")),
         [this] {
           DispositivoFiscal& fiscal = terminal_.fiscal();
           if (integrador::Cliente* cliente = fiscal.integrador()) {
             const FiscalSettings& cfg = fiscal.configuracao();
             integrador::PagamentoIntegrador pag(*cliente, cfg.emitente.CA, cfg.emitente.CNPJ);
             abrirVendasResp(this, terminal_.dados().bdGerente(), dialogs_, pag);
           }
           voltarAoCodigo();
         });
  ativar(item(mfe, QStringLiteral("Configurar MFE"), QStringLiteral("ConfigurarMFE1")),
         [this] { configurarMFE(false); });

  QMenu* ajuda = novoMenu(QStringLiteral("&Ajuda"), false);
  ativar(item(ajuda, QStringLiteral("Sobre..."), QStringLiteral("Sobre1")), [this] {
    sobre();
    voltarAoCodigo();
  });
  ativar(item(ajuda, QStringLiteral("Atualizar"), QStringLiteral("Atualizar1")), [this] {
    terminal_.Atualizar();
    voltarAoCodigo();
  });
  ativar(item(ajuda, QStringLiteral("Reconectar"), QStringLiteral("Reconectar1")), [this] {
    terminal_.Reconectar();
    voltarAoCodigo();
  });
  ativar(item(ajuda, QStringLiteral("ConsultarSAT"), QStringLiteral("ConsultarSAT1")), [this] {
    dialogs_.aviso(terminal_.fiscal().ConsultarSAT());
    voltarAoCodigo();
  });
  ativar(item(ajuda, QStringLiteral("Status Serviço NFCE"), QStringLiteral("StatusServicoNFCE1")), [this] {
    statusServicoNFCE();
    voltarAoCodigo();
  });
  ativar(item(ajuda, QStringLiteral("Ajustar Sessão de Venda"), QStringLiteral("AjustarSessaodeVenda1")), [this] {
    ajustarSessaoVenda(terminal_.fiscal().sessao(), dialogs_);
    voltarAoCodigo();
  });
  ativar(item(ajuda, QStringLiteral("Iniciar suporte remoto"), QStringLiteral("Iniciarsuporteremoto1")), [this] {
    terminal_.IniciarSuporteRemoto();
    voltarAoCodigo();
  });

  // Every shown item is reachable from the keyboard (Alt, Alt+letter, arrows);
  // an item whose operation this terminal does not carry says so when chosen.
  for (QMenu* m : std::as_const(menus_)) {
    if (!m->menuAction()->isVisible() || !menuBar()->actions().contains(m->menuAction())) continue;
    for (QAction* a : m->actions())
      if (!a->isSeparator() && !a->isEnabled()) indisponivel(a);
  }
}

QAction* FrmPrincipal::acao(const QString& texto) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->text() == texto) return a;
  return nullptr;
}

QMenu* FrmPrincipal::menu(const QString& titulo) const {
  for (QMenu* m : menus_)
    if (m->objectName() == titulo || m->title() == titulo) return m;
  return nullptr;
}

void FrmPrincipal::atualizar() {
  // The one place the values of Caixa become screen text.
  descricao_->setText(caixa_.descricao());
  totalg_->setText(formatMoney(caixa_.totalVenda()));
  total_->setText(formatMoney(caixa_.totalItem()));
  valor_->setText(formatMoney(caixa_.precoItem()));
  quantidade_->setText(caixa_.quantidadeDigitada() ? textoCurto(caixa_.quantidade()) : formatQty(caixa_.quantidade()));
  lbProd_->setText(caixa_.porReferencia() ? QStringLiteral("REF. DO PRODUTO") : QStringLiteral("PRODUTO"));
  for (size_t i = 0; i < paineisSessao_.size(); ++i) paineisSessao_[i]->setText(caixa_.sessao(int(i)));
  paineisSessao_[Caixa::kPainelEstado]->setText(
      QString::fromLatin1(caixa_.estado() == EstadoCaixa::Vendendo ? kVendendo : kCaixaLivre));
  for (size_t i = 0; i < paineisIndicadores_.size(); ++i) paineisIndicadores_[i]->setText(caixa_.indicador(int(i)));
  for (size_t i = 0; i < lupaValores_.size(); ++i) lupaValores_[i]->setText(caixa_.lupa()[i]);
  // The panel belongs to a registered customer: back to the anonymous one, it hides.
  painelCliente_->setVisible(caixa_.painelCliente() && caixa_.clienteVenda() != QLatin1String(kClienteAvulso));
  {
    const PainelCliente& d = caixa_.painelDadosCliente();
    cliente_.cod->setText(d.cod);
    cliente_.nome->setText(d.nome);
    cliente_.endereco->setText(d.endereco);
    cliente_.desde->setText(d.desde);
    cliente_.saldoDevedor->setText(d.saldoDevedor);
    cliente_.rotuloUltCred->setText(d.rotuloUltCred);
    cliente_.ultCred->setText(d.ultCred);
    cliente_.rotuloLimite->setText(d.rotuloLimite);
    cliente_.limite->setText(d.limite);
    cliente_.vencidos->setText(d.vencidos);
    const QColor corVencidos = d.vencidosVermelho ? QColor(Qt::red) : QColor(Qt::black);
    if (cliente_.vencidos->palette().color(QPalette::WindowText) != corVencidos) {
      QPalette p = cliente_.vencidos->palette();
      p.setColor(QPalette::WindowText, corVencidos);
      cliente_.vencidos->setPalette(p);
    }
    cliente_.cpfCnpj->setText(d.cpfCnpj);
  }
  resumo_[0]->setText(caixa_.resumo().saldoAntes);
  resumo_[1]->setText(caixa_.resumo().valorCompra);
  resumo_[2]->setText(caixa_.resumo().saldoAtual);
  painelNaoCadastrado_->setVisible(caixa_.painelNaoCadastrado());
  if (!caixa_.painelNaoCadastrado() && frmNaoCadastrado_) frmNaoCadastrado_->hide();
  pnResumo_->setVisible(caixa_.painelResumo());

  if (codigo_->text() != caixa_.codigo()) codigo_->setText(caixa_.codigo());
  lista_->setVisible(!caixa_.listaOculta());
  if (!caixa_.listaOculta()) {
    // Lines are only ever appended, replaced as a whole or cleared. The lines
    // shown are kept (shared with Caixa) so that an unchanged list costs nothing.
    const QStringList& linhas = caixa_.linhasItens();
    if (linhas.constData() != linhasMostradas_.constData() || linhas.size() != linhasMostradas_.size()) {
      const int n = lista_->count();
      bool iguais = n <= linhas.size();
      for (int i = 0; iguais && i < n; ++i) iguais = lista_->item(i)->text() == linhas[i];
      if (!iguais) {
        lista_->clear();
        lista_->addItems(linhas);
      } else if (n < linhas.size()) {
        lista_->addItems(linhas.mid(n));
      }
      linhasMostradas_ = linhas;
    }
    const int atual = caixa_.linhaAtual() >= 0 && caixa_.linhaAtual() < lista_->count() ? caixa_.linhaAtual()
                                                                                      : lista_->count() - 1;
    if (atual >= 0 && lista_->currentRow() != atual) lista_->setCurrentRow(atual);
  }
  const QColor corLista = caixa_.corLista().isValid() ? caixa_.corLista() : palette().color(QPalette::Button);
  if (lista_->palette().color(QPalette::Base) != QColor(Qt::white) ||
      lista_->palette().color(QPalette::AlternateBase) != corLista) {
    QPalette p = lista_->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, corLista);
    lista_->setPalette(p);
  }
}

void FrmPrincipal::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!iniciado_) {
    iniciado_ = true;
    QTimer::singleShot(0, this, &FrmPrincipal::iniciar);
  }
}

void FrmPrincipal::iniciar() {
  iniciado_ = true;
  if (terminal_.finalizado()) return;
  if (terminal_.iniciar() == Terminal::Inicio::Encerrar) {
    terminal_.encerrarProcesso();
    return;
  }
  caixa_.setLinhasItens({});
  codigo_->setFocus();
  relogio_->start();
  timerLogin_->start(atrasoLogin_);
  emit ocioso();
}

void FrmPrincipal::login(bool primeiro) {
  timerLogin_->stop();
  if (terminal_.finalizado()) return;
  bool aceito = false;
  OperadorLogado operador;
  {
    FrmSenha janela(terminal_.operadores(), dialogs_, this);
    emit loginAberto(&janela);
    aceito = janela.exec() == QDialog::Accepted;
    operador = janela.operador();
  }
  if (!aceito) {
    terminal_.FinalizarOSistema();
    return;
  }
  terminal_.aplicarLogin(operador);
  if (primeiro) terminal_.aposPrimeiroLogin();
  codigo_->setFocus();
  emit loginConcluido();
}

void FrmPrincipal::mudarUsuario() {
  if (!terminal_.podeMudarUsuario()) return;
  login(false);
}

void FrmPrincipal::trazerParaFrente() {
  showMinimized();
  showMaximized();
  raise();
  activateWindow();
}

void FrmPrincipal::sobre() {
  FrmSobre janela(Terminal::versao(), this);
  janela.exec();
}

void FrmPrincipal::configurarMFE(bool paginaEmitente) {
  // The settings window holds every device setting, whichever page it opens on.
  if (!terminal_.Autorizar(QStringLiteral("Configurar")).autorizado) {
    terminal_.restaurarOperador();
    voltarAoCodigo();
    return;
  }
  DispositivoFiscal& fiscal = terminal_.fiscal();
  {
    FrmSAT janela(terminal_.dados().paths(), fiscal.sat(), &dialogs_, terminal_.clock(), this, fiscal.opcaoCX(),
                  &fiscal.sessao(), [&fiscal] { fiscal.lerEmpresa(); });
    if (paginaEmitente) janela.mostrarDadosEmitente();
    emit janelaFiscalAberta(&janela);
    janela.exec();
  }
  terminal_.restaurarOperador();
  // The settings window may have changed the device or the shop's data.
  fiscal.reler();
  voltarAoCodigo();
}

ContextoJanelasDocumentos FrmPrincipal::contextoDocumentos() {
  return ContextoJanelasDocumentos{terminal_.dados().bdGerente(), dialogs_, terminal_.clock(), caixa_.caixaAtual,
                                   &terminal_.dados().erros(), [this] { abrirMenuFiscal(menuFiscal_, this); }};
}

void FrmPrincipal::statusServicoNFCE() {
  if (!servicosNFCe_.habilitada()) {
    dialogs_.aviso(QStringLiteral("NFCE não está habilitada"));
    return;
  }
  ProgressoCFe& progresso = janelasFechamento_.progresso();
  progresso.mostrar();
  servicosNFCe_.consultarStatus(progresso);
  // The answer stays on screen for 5 s.
  if (Waiter* espera = terminal_.venda().espera()) {
    espera->Aguardar(5000);
  } else {
    QEventLoop laco;
    QTimer::singleShot(5000, &laco, &QEventLoop::quit);
    laco.exec();
  }
  progresso.fechar();
}

void FrmPrincipal::consultarStatusMFE() {
  DispositivoFiscal& fiscal = terminal_.fiscal();
  SatDevice* sat = fiscal.sat();
  if (!sat) {
    dialogs_.aviso(fiscal.erro());
    return;
  }
  const FiscalSettings& config = fiscal.configuracao();
  FrmStatusMFE janela(this);
  janela.ConsultarStatusMFE(*sat, fiscal.proximaSessao(), config.sat.CodigoAtivacao, config.mfe.Timeout);
  emit janelaFiscalAberta(&janela);
  janela.exec();
  voltarAoCodigo();
}

void FrmPrincipal::closeEvent(QCloseEvent* e) {
  // The window never closes by itself: ending is FinalizarOSistema's.
  e->ignore();
  pedirFinalizacao();
}

void FrmPrincipal::pedirFinalizacao() {
  terminal_.pedirFinalizacao();
  if (terminal_.finalizado()) return;
  if (caixa_.vendendo())
    avisar(QStringLiteral("Venda em andamento: finalize (F) ou cancele (C) a venda antes de sair do sistema"));
  voltarAoCodigo();
}

void FrmPrincipal::avisar(const QString& texto) {
  caixa_.setSessao(kPainelAviso, texto);
  if (texto.isEmpty())
    timerAviso_->stop();
  else
    timerAviso_->start();
}

QString FrmPrincipal::aviso() const { return caixa_.sessao(kPainelAviso); }

void FrmPrincipal::indisponivel(QAction* acao) {
  acao->setEnabled(true);
  acao->setProperty("indisponivel", true);
  QString texto = acao->text();
  if (!acao->shortcut().isEmpty()) texto = acao->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(" - ") + texto;
  connect(acao, &QAction::triggered, this, [this, texto] {
    avisar(texto + QStringLiteral(": função não disponível neste terminal"));
    voltarAoCodigo();
  });
}

void FrmPrincipal::voltarAoCodigo() {
  devolverTeclado();
  // Under a window manager the activation still moves after a window closed
  // (a wait window shown and hidden at once may take it late): look again.
  olharTecladoCedo_->start();
  olharTecladoTarde_->start();
}

void FrmPrincipal::devolverTeclado() {
  if (terminal_.finalizado() || !isVisible()) return;
  // A modal window or an open menu keeps the keyboard; the product field gets it back when it closes.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  // The buyer's panel keeps the focus while the operator types in it.
  if (frmNaoCadastrado_ && frmNaoCadastrado_->isVisible() && frmNaoCadastrado_->isAncestorOf(focusWidget()))
    return;
  // Another shown window the operator is using (a print preview) keeps it too.
  QWindow* foco = QGuiApplication::focusWindow();
  if (foco && foco != windowHandle() && foco->isVisible()) return;
  if (foco != windowHandle()) {
    raise();
    activateWindow();
  }
  if (focusWidget() != codigo_) codigo_->setFocus(Qt::OtherFocusReason);
}

bool FrmPrincipal::tecla(int tecla, const QString& texto) {
  if (terminal_.finalizado()) return false;
  if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && !caixa_.ocupado &&
      !caixa_.codigo().trimmed().isEmpty() && caixa_.codigo().trimmed() != QLatin1String("0"))
    timerOcupado_->start();
  if (!aviso().isEmpty()) avisar(QString());
  const bool usada = terminal_.entrada().CodigoKeyPress(tecla, texto);
  voltarAoCodigo();
  return usada;
}

bool FrmPrincipal::teclaDoCodigo(QKeyEvent* k) {
  if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  return tecla(k->key(), k->text());
}

bool FrmPrincipal::eventFilter(QObject* obj, QEvent* e) {
  // Alt pressed and released alone goes to the menu bar, where the style does
  // not do it already.
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && obj->isWidgetType() &&
      static_cast<QWidget*>(obj)->window() == this &&
      !style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, menuBar())) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyPress) {
      altSozinho_ = k->key() == Qt::Key_Alt && !k->isAutoRepeat();
    } else if (k->key() == Qt::Key_Alt && altSozinho_ && !k->isAutoRepeat()) {
      altSozinho_ = false;
      if (!menuBar()->actions().isEmpty()) {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menuBar()->actions().first());
      }
      return true;
    }
  } else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::FocusOut) {
    altSozinho_ = false;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (obj == codigo_) {
      // The edit keeps Ctrl+C and Ctrl+X (copy, cut) for itself: on this window
      // they are menu keys.
      if (k->modifiers() & Qt::ControlModifier) {
        const QKeySequence seq(k->keyCombination());
        for (QAction* a : findChildren<QAction*>())
          if (a->isEnabled() && a->shortcut() == seq) {
            a->trigger();
            return true;
          }
      }
      if (teclaDoCodigo(k)) return true;
    } else if (obj == lista_ || obj == centralWidget() || obj == this) {
      // Key preview: the function keys of the window from its other controls.
      switch (k->key()) {
        case Qt::Key_F1: case Qt::Key_F2: case Qt::Key_F7: case Qt::Key_F10: case Qt::Key_F11:
          tecla(k->key(), QString());
          return true;
        default:
          break;
      }
    }
  }
  return QMainWindow::eventFilter(obj, e);
}

}  // namespace ventara
