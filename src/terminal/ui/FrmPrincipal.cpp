#include "terminal/ui/FrmPrincipal.h"

#include "common/Text.h"
#include "payment/ui/FrmSenha.h"
#include "terminal/ui/FrmSobre.h"

#include <QAction>
#include <QCloseEvent>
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
#include <QTimer>
#include <QVBoxLayout>

namespace ventara {
namespace {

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

QString cabecalhoLista() {
  return QStringLiteral("ITEM ") + padRight(u"DESCRIÇÃO", 37) + padLeft(u"PREÇO", 8) + padLeft(u"QNT", 7) +
         QStringLiteral(" ") + padLeft(u"TOTAL", 7);
}

}  // namespace

ResultadoAutorizacao FrmPrincipal::AutorizadorJanela::Autorizar(const QString& titulo) {
  JanelaAutorizador janela(janela_.terminal_.operadores(), janela_.dialogs_, &janela_);
  return janela.Autorizar(titulo);
}

FrmPrincipal::FrmPrincipal(Terminal& terminal, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      terminal_(terminal),
      caixa_(terminal.caixa()),
      dialogs_(dialogs),
      autorizador_(*this) {
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QStringLiteral("Ventara"));
  terminal_.dados().erros().setFormAtual(QStringLiteral("Form Principal"));
  terminal_.setAutorizador(&autorizador_);

  montarTela();
  montarMenu();

  relogio_ = new QTimer(this);
  relogio_->setInterval(1000);
  connect(relogio_, &QTimer::timeout, this, [this] { terminal_.relogio(); });
  timerLogin_ = new QTimer(this);
  timerLogin_->setSingleShot(true);
  connect(timerLogin_, &QTimer::timeout, this, [this] { login(true); });

  Terminal::PassosFinalizacao& fim = terminal_.passosFinalizacao();
  fim.liberarJanelas = [this] { dialogs_.waitClose(); };
  fim.pararTimers = [this] {
    relogio_->stop();
    timerLogin_->stop();
  };

  connect(&caixa_, &Caixa::alterado, this, &FrmPrincipal::atualizar);
  // Key preview: the window sees the keys of its controls first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  atualizar();
}

FrmPrincipal::~FrmPrincipal() {
  terminal_.setAutorizador(nullptr);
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
  esquerda->addWidget(lista_, 1);
  panel6_ = painel(centro, QStringLiteral("Panel6"), {QStringLiteral("Cliente:")});
  panel9_ = painel(centro, QStringLiteral("Panel9"),
                   {QStringLiteral("Nome:"), QStringLiteral("Endereço:"), QStringLiteral("CPF/CNPJ:")});
  pnResumo_ = painel(centro, QStringLiteral("pnResumo"),
                     {QStringLiteral("Saldo antes:"), QStringLiteral("Valor da compra:"),
                      QStringLiteral("Saldo Atual:")});
  esquerda->addWidget(panel6_);
  esquerda->addWidget(panel9_);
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

  // Status bar 2 (eight panels) above status bar 1.
  barra2_ = new QStatusBar(centro);
  barra2_->setObjectName(QStringLiteral("StatusBar2"));
  barra2_->setSizeGripEnabled(false);
  for (size_t i = 0; i < status2_.size(); ++i) {
    status2_[i] = new QLabel(barra2_);
    status2_[i]->setObjectName(QStringLiteral("StatusBar2Painel%1").arg(i + 1));
    status2_[i]->setMinimumWidth(40);
    barra2_->addPermanentWidget(status2_[i], i + 1 == status2_.size() ? 1 : 0);
  }
  raiz->addWidget(barra2_);

  QStatusBar* barra1 = statusBar();
  barra1->setObjectName(QStringLiteral("StatusBar1"));
  barra1->setSizeGripEnabled(false);
  for (size_t i = 0; i < status1_.size(); ++i) {
    status1_[i] = new QLabel(barra1);
    status1_[i]->setObjectName(QStringLiteral("StatusBar1Painel%1").arg(i + 1));
    status1_[i]->setMinimumWidth(40);
    barra1->addPermanentWidget(status1_[i], i == Caixa::kPainelAcesso + 1 ? 1 : 0);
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
  auto novoMenu = [this](const QString& titulo, bool oculto) {
    auto* m = new QMenu(titulo, this);
    m->setObjectName(titulo);
    if (!oculto) menuBar()->addMenu(m);
    menus_ << m;
    return m;
  };

  QMenu* sistema = novoMenu(QStringLiteral("Sistema"), false);
  QAction* lupa = item(sistema, QStringLiteral("Usar lupa para itens"), QStringLiteral("Usarlupaparaitens1"),
                       QKeySequence(Qt::CTRL | Qt::Key_L));
  ativar(lupa, [this] { lupa_->setVisible(!lupa_->isVisible()); });
  ativar(item(sistema, QStringLiteral("Mudar Usuário"), QStringLiteral("MudarUsuario1"), QKeySequence(Qt::Key_F8)),
         [this] { mudarUsuario(); });
  item(sistema, QStringLiteral("Suprimento"), QStringLiteral("Suprimento1"), QKeySequence(Qt::CTRL | Qt::Key_R));
  item(sistema, QStringLiteral("Sangria"), QStringLiteral("Sangria1"), QKeySequence(Qt::CTRL | Qt::Key_S));
  item(sistema, QStringLiteral("Consultar o caixa"), QStringLiteral("Consultarocaixa1"),
       QKeySequence(Qt::CTRL | Qt::Key_X));
  sistema->addSeparator();
  ativar(item(sistema, QStringLiteral("Finalizar"), QStringLiteral("Finalizar1"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
         [this] { terminal_.pedirFinalizacao(); });

  QMenu* clientes = novoMenu(QStringLiteral("Clientes"), false);
  item(clientes, QStringLiteral("Procurar Cliente..."), QStringLiteral("ProcurarCliente1"), QKeySequence(Qt::Key_F3));
  item(clientes, QStringLiteral("Informar clientes não cadastrado - PF / PJ"),
       QStringLiteral("Informarclientesnaocadastrado1"), QKeySequence(Qt::Key_F9));

  // Two menus that are never shown; their items act through their shortcuts.
  QMenu* dav = novoMenu(QStringLiteral("DAV"), true);
  item(dav, QStringLiteral("Capturar DAV"), QStringLiteral("CapturarDAV1"), QKeySequence(Qt::CTRL | Qt::Key_A), true);
  item(dav, QStringLiteral("Finalizar documento"), QStringLiteral("FinalizardocumentoDAV1"),
       QKeySequence(Qt::CTRL | Qt::Key_F), true);
  item(dav, QStringLiteral("Listar DAVs pendentes"), QStringLiteral("ListarDAVspendentes1"),
       QKeySequence(Qt::CTRL | Qt::Key_B), true);
  QMenu* preVenda = novoMenu(QStringLiteral("Pré-Venda"), true);
  item(preVenda, QStringLiteral("Finalizar documento"), QStringLiteral("FinalizardocumentoPV1"),
       QKeySequence(Qt::CTRL | Qt::Key_F), true);

  QMenu* documentos = novoMenu(QStringLiteral("Documentos"), false);
  item(documentos, QStringLiteral("Cancelar Item..."), QStringLiteral("CancelarItem1"));
  item(documentos, QStringLiteral("Cancelar venda atual"), QStringLiteral("Cancelarvendaatual1"));
  item(documentos, QStringLiteral("Finalizar Pré-venda..."), QStringLiteral("FinalizarPrevenda1"),
       QKeySequence(Qt::CTRL | Qt::Key_P), true);
  item(documentos, QStringLiteral("Oraçamentos"), QStringLiteral("Oracamentos1"), QKeySequence(Qt::CTRL | Qt::Key_O));
  item(documentos, QStringLiteral("Finalizar venda"), QStringLiteral("Finalizarvenda1"),
       QKeySequence(Qt::CTRL | Qt::Key_F));
  item(documentos, QStringLiteral("Enviar XMLs ao contador"), QStringLiteral("EnviarXMLsaocontador1"));

  QMenu* mfe = novoMenu(QStringLiteral("MFE"), false);
  item(mfe, QStringLiteral("Cadastro de POS"), QStringLiteral("CadastrodePOS1"));
  item(mfe, QStringLiteral("Cadastrar Chave de Acesso"), QStringLiteral("CadastrarChavedeAcesso1"));
  item(mfe, QStringLiteral("Cancelamento de Vendas"), QStringLiteral("CancelamentodeVendas1"),
       QKeySequence(Qt::CTRL | Qt::Key_C));
  item(mfe, QStringLiteral("Reimpressão de cupons"), QStringLiteral("Reimpressaodecupons1"), QKeySequence(Qt::Key_F5));
  item(mfe, QStringLiteral("Consultar Status"), QStringLiteral("ConsultarStatus1"));
  item(mfe, QStringLiteral("Verificar Integrador"), QStringLiteral("VerificarIntegrador1"));
  item(mfe, QStringLiteral("Enviar respostas fiscais pendentes"), QStringLiteral("Enviarrespostasfiscaispendentes1"));
  item(mfe, QStringLiteral("Configurar MFE"), QStringLiteral("ConfigurarMFE1"));

  QMenu* ajuda = novoMenu(QStringLiteral("Ajuda"), false);
  ativar(item(ajuda, QStringLiteral("Sobre..."), QStringLiteral("Sobre1")), [this] { sobre(); });
  ativar(item(ajuda, QStringLiteral("Atualizar"), QStringLiteral("Atualizar1")), [this] { terminal_.Atualizar(); });
  ativar(item(ajuda, QStringLiteral("Reconectar"), QStringLiteral("Reconectar1")), [this] { terminal_.Reconectar(); });
  item(ajuda, QStringLiteral("ConsultarSAT"), QStringLiteral("ConsultarSAT1"));
  item(ajuda, QStringLiteral("Status Serviço NFCE"), QStringLiteral("StatusServicoNFCE1"));
  item(ajuda, QStringLiteral("Ajustar Sessão de Venda"), QStringLiteral("AjustarSessaodeVenda1"));
  ativar(item(ajuda, QStringLiteral("Iniciar suporte remoto"), QStringLiteral("Iniciarsuporteremoto1")),
         [this] { terminal_.IniciarSuporteRemoto(); });
}

QAction* FrmPrincipal::acao(const QString& texto) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->text() == texto) return a;
  return nullptr;
}

QMenu* FrmPrincipal::menu(const QString& titulo) const {
  for (QMenu* m : menus_)
    if (m->title() == titulo) return m;
  return nullptr;
}

void FrmPrincipal::atualizar() {
  descricao_->setText(caixa_.descricao);
  totalg_->setText(caixa_.totalg);
  total_->setText(caixa_.total);
  valor_->setText(caixa_.valor);
  quantidade_->setText(caixa_.quantidade);
  lbProd_->setText(caixa_.lbProd);
  for (size_t i = 0; i < status1_.size(); ++i) status1_[i]->setText(caixa_.status1[i]);
  for (size_t i = 0; i < status2_.size(); ++i) status2_[i]->setText(caixa_.status2[i]);
  for (size_t i = 0; i < lupaValores_.size(); ++i) lupaValores_[i]->setText(caixa_.lupa[i]);
  panel6_->setVisible(caixa_.painelCliente);
  panel9_->setVisible(caixa_.painelNaoCadastrado);
  pnResumo_->setVisible(caixa_.painelResumo);

  QStringList atuais;
  for (int i = 0; i < lista_->count(); ++i) atuais << lista_->item(i)->text();
  if (atuais != caixa_.linhasItens) {
    lista_->clear();
    lista_->addItems(caixa_.linhasItens);
    if (lista_->count() > 0) lista_->setCurrentRow(lista_->count() - 1);
  }
  QPalette p = lista_->palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase,
             caixa_.corLista.isValid() ? caixa_.corLista : palette().color(QPalette::Button));
  lista_->setPalette(p);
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
  caixa_.linhasItens.clear();
  atualizar();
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

void FrmPrincipal::closeEvent(QCloseEvent* e) {
  // The window never closes by itself: ending is FinalizarOSistema's.
  e->ignore();
  terminal_.pedirFinalizacao();
}

bool FrmPrincipal::teclaDoCodigo(QKeyEvent* k) {
  if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QString t = k->text();
  // Letter commands act only under the heading "PRODUTO".
  if (caixa_.lbProd != QLatin1String("PRODUTO")) return false;
  if (t == QLatin1String("Q") || t == QLatin1String("q")) {
    terminal_.teclaQ();
    return true;
  }
  return false;
}

bool FrmPrincipal::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress && obj == codigo_) {
    if (teclaDoCodigo(static_cast<QKeyEvent*>(e))) return true;
  }
  return QMainWindow::eventFilter(obj, e);
}

}  // namespace ventara
