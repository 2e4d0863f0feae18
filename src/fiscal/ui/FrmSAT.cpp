#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/PaginaMfe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/OperacoesSAT.h"
#include "fiscal/ui/FrmPortaSerial.h"
#include "fiscal/ui/PaginaNFCe.h"
#include "reports/PrinterPort.h"

namespace ventara {

namespace {

// The messages as plain message boxes, for a window given no dialogs.
class MensagensPadrao final : public Dialogs {
 public:
  explicit MensagensPadrao(QWidget* pai) : pai_(pai) {}
  void waitShow(const QString&) override {}
  void waitClose() override {}

 protected:
  int showMessage(const QString& l1, const QString& l2, const QString& l3, const QString& padrao,
                  QChar kind) override {
    QStringList linhas{l1};
    if (!l2.isEmpty()) linhas << l2;
    if (!l3.isEmpty()) linhas << l3;
    const QString texto = linhas.join(u'\n');
    if (kind == u'?') {
      const auto r = QMessageBox::question(pai_, pai_->windowTitle(), texto, QMessageBox::Yes | QMessageBox::No,
                                           mensagemFocusYes(padrao) ? QMessageBox::Yes : QMessageBox::No);
      return r == QMessageBox::Yes ? kMrYes : kMrNo;
    }
    QMessageBox::information(pai_, pai_->windowTitle(), texto);
    return kMrOk;
  }
  QString showInputBox(const QString& heading, const QString& prompt, const QString& initial, const QString&,
                       int) override {
    bool ok = false;
    const QString r = QInputDialog::getText(pai_, heading, prompt, QLineEdit::Normal, initial, &ok);
    return ok ? r : QString();
  }

 private:
  QWidget* pai_;
};

}  // namespace

// ---------------------------------------------------------------------------

FrmSAT::FrmSAT(Paths paths, SatDevice* sat, Dialogs* dialogs, const Clock& clock, QWidget* parent,
               QString opcaoCX, SessaoCFe* sessao, std::function<void()> dadosEmpresa)
    : QDialog(parent),
      paths_(std::move(paths)),
      sat_(sat),
      dialogs_(dialogs),
      clock_(clock),
      opcaoCX_(std::move(opcaoCX)),
      sessao_(sessao) {
  setWindowTitle(QStringLiteral("Ventara - Configurar MFE"));
  if (!dialogs_) {
    dialogosPadrao_ = std::make_unique<MensagensPadrao>(this);
    dialogs_ = dialogosPadrao_.get();
  }
  if (!sessao_) {
    iniSessao_ = std::make_unique<IniFile>(paths_.fiscalIni());
    sessaoPropria_ = std::make_unique<SessaoCFe>(*iniSessao_, opcaoCX_);
    sessao_ = sessaoPropria_.get();
  }
  log_ = std::make_unique<LogSat>(paths_.logDir(), clock_);
  ops_ = std::make_unique<OperacoesSAT>(paths_, sat_, *sessao_, *dialogs_, clock_, *log_,
                                        [this] { return configuracao(); });
  montarPaginas();
  montarPaginaMfe(paginas_, paths_, [this] { return configuracao(); }, *dialogs_);
  montarMenu();
  ligarOperacoes();
  ops_->setPerguntar([this](const QString& titulo, const QString& texto, const QString& inicial) -> std::optional<QString> {
    bool ok = false;
    const QString r = QInputDialog::getText(this, titulo, texto, QLineEdit::Normal, inicial, &ok);
    if (!ok) return std::nullopt;
    return r;
  });
  criar(dadosEmpresa);
  paginaNFCe_ = new PaginaNFCe(*this, clock_);
  resize(900, 640);
}

void FrmSAT::criar(const std::function<void()>& dadosEmpresa) {
  // 1. The values the other fiscal paths read.
  codigoCredenciadora_ = 999;
  mensagemNFCe_ = QStringLiteral("OK");
  // 5. The first pages in front; the settings read. The device model stays as read.
  paginas_->setCurrentIndex(0);
  paginasLog_->setCurrentIndex(0);
  lerConfiguracao();
  // 7-8. An error here ends the creation (logged and shown); the window stays usable.
  try {
    AjustarSAT();
    if (!configuracao().nfce.Habilitar && !sat_)
      throw std::runtime_error("Dispositivo SAT não configurado");
    numeroNFCe_ = -1;
  } catch (const std::exception& e) {
    ops_->registrarErro(e);
    return;
  }
  // 9. The shop's data for the main window; a failure is ignored.
  if (dadosEmpresa) {
    try {
      dadosEmpresa();
    } catch (const std::exception&) {
    }
  }
}

void FrmSAT::ligarOperacoes() {
  log_->setAoRegistrar([this](const QStringList& linhas) {
    for (const QString& l : linhas) mLog_->appendPlainText(l);
  });
  OperacoesSAT::Vista v;
  v.ajustarSAT = [this] { AjustarSAT(); };
  v.pagina = [this](OperacoesSAT::Pagina p) {
    paginasLog_->setCurrentWidget(p == OperacoesSAT::Pagina::XmlGerado     ? mXmlGerado_
                                  : p == OperacoesSAT::Pagina::XmlRecebido ? mXmlRecebido_
                                                                           : mLog_);
  };
  v.xmlGerado = [this](const QString& xml) {
    if (mXmlGerado_->toPlainText() != xml) mXmlGerado_->setPlainText(xml);
  };
  v.cfeAtual = [this](const QByteArray& xml) { mXmlRecebido_->setPlainText(QString::fromUtf8(xml)); };
  v.sessao = [this](int n) { painel_[0]->setText(QString::number(n)); };
  v.codigo = [this](int c) { painel_[1]->setText(QString::number(c)); };
  v.rede = [this](const StatusOperacional& st) { atualizarRede(st); };
  ops_->setVista(std::move(v));
  // What the operator types on "XML Gerado" is what the commands send.
  connect(mXmlGerado_, &QPlainTextEdit::textChanged, this, [this] { ops_->setXmlGerado(mXmlGerado_->toPlainText()); });
  connect(seItens_, &QSpinBox::valueChanged, this, [this](int n) { ops_->setItensAVender(n); });
  ops_->setItensAVender(seItens_->value());
}

FrmSAT::~FrmSAT() {
  // The pages outlive the members: nothing of theirs reaches the commands any more.
  mXmlGerado_->disconnect(this);
  seItens_->disconnect(this);
  log_->setAoRegistrar({});
}

// ---------------------------------------------------------------------------
// Pages

// The pages and their groups, in the order shown; the fields come from the list of keys.
namespace {
struct GrupoPagina {
  const char* pagina;
  const char* grupo;
  const char* nome;  // object name of the group box, when the window shows or hides it
};
constexpr GrupoPagina kGrupos[] = {
    {"SAT", "Inicialização", nullptr},
    {"SAT", "XML", nullptr},
    {"Dados Emitente", "Emitente", nullptr},
    {"Dados Sw.House", "Software House", nullptr},
    {"Impressao", "Extrato", nullptr},
    {"Impressao", "Impressora de cupom", nullptr},
    {"Rede", "Tipo Rede", nullptr},
    {"Rede", "WiFi", "gbWiFi"},
    {"Rede", "IPFIX", "gbIPFIX"},
    {"Rede", "PPPoE", "gbPPPoE"},
    {"Rede", "Proxy", nullptr},
    {"MFE", "Integrador", nullptr},
    {"NFCe", "NFCe", nullptr},
    {"NFCe", " CSC ", nullptr},
    {"NFCe", "Certificado", nullptr},
};
}  // namespace

void FrmSAT::montarPaginas() {
  paginas_ = new QTabWidget(this);
  paginas_->setObjectName(QStringLiteral("paginas"));
  QHash<QString, QVBoxLayout*> paginas;
  QHash<QString, QFormLayout*> grupos;
  for (const GrupoPagina& g : kGrupos) {
    const QString pagina = QString::fromUtf8(g.pagina);
    if (!paginas.contains(pagina)) {
      auto* area = new QScrollArea;
      area->setWidgetResizable(true);
      auto* w = new QWidget;
      paginas.insert(pagina, new QVBoxLayout(w));
      area->setWidget(w);
      paginas_->addTab(area, pagina);
    }
    auto* caixa = new QGroupBox(QString::fromUtf8(g.grupo));
    if (g.nome) caixa->setObjectName(QLatin1String(g.nome));
    paginas.value(pagina)->addWidget(caixa);
    grupos.insert(pagina + u'/' + caixa->title(), new QFormLayout(caixa));
  }
  for (QVBoxLayout* l : std::as_const(paginas)) l->addStretch();

  lblInicializacao_ = new QLabel;
  lblInicializacao_->setObjectName(QStringLiteral("lblInicializacao"));
  grupos.value(QStringLiteral("SAT/Inicialização"))->addRow(lblInicializacao_);

  for (const ChaveFiscal& c : FiscalSettings::chaves()) {
    QFormLayout* f = grupos.value(c.pagina + u'/' + c.grupo);
    QWidget* w = montarCampo(c);
    if (c.oculto) {
      w->setParent(f->parentWidget());
      w->setVisible(false);
    } else if (c.tipo == TipoCampo::Booleano || c.tipo == TipoCampo::Escolha) {
      f->addRow(w);
    } else if (c.tipo == TipoCampo::Impressora) {
      auto* b = new QPushButton(c.rotulo, this);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [this] { escolherImpressora(); });
      f->addRow(b, w);
    } else {
      f->addRow(c.rotulo, w);
    }
  }

  auto* gravar = new QPushButton(QStringLiteral("Gravar"), this);
  gravar->setAutoDefault(false);
  gravar->setObjectName(QStringLiteral("btnGravarCertificado"));
  connect(gravar, &QPushButton::clicked, this, [this] { GravarCertificado(); });
  grupos.value(QStringLiteral("NFCe/Certificado"))->addRow(gravar);
  ligarCampos();

  // ---- the log pages
  paginasLog_ = new QTabWidget(this);
  paginasLog_->setObjectName(QStringLiteral("paginasLog"));
  auto memo = [this](const QString& titulo, const QString& nome) {
    auto* m = new QPlainTextEdit;
    m->setObjectName(nome);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    paginasLog_->addTab(m, titulo);
    return m;
  };
  mLog_ = memo(QStringLiteral("Log de Comandos"), QStringLiteral("mLog"));
  mLog_->setReadOnly(true);
  mXmlGerado_ = memo(QStringLiteral("XML Gerado"), QStringLiteral("mXmlGerado"));
  mXmlRecebido_ = memo(QStringLiteral("XML Recebido"), QStringLiteral("mXmlRecebido"));
  mXmlRecebido_->setReadOnly(true);
  mXmlCancelamento_ = memo(QStringLiteral("XML Cancelamento"), QStringLiteral("mXmlCancelamento"));

  seItens_ = new QSpinBox;
  seItens_->setObjectName(QStringLiteral("seItens"));
  seItens_->setRange(3, 999);
  seItens_->setValue(3);
  auto* chaveCanc = new QLineEdit;
  chaveCanc->setObjectName(QStringLiteral("edChaveCancelamento"));
  auto* barra = new QHBoxLayout;
  barra->addWidget(new QLabel(QStringLiteral("Itens a Vender:")));
  barra->addWidget(seItens_);
  barra->addWidget(new QLabel(QStringLiteral("Chave Cancelamento:")));
  barra->addWidget(chaveCanc, 1);

  auto* salvar = new QPushButton(QStringLiteral("Salvar"));
  salvar->setObjectName(QStringLiteral("btnSalvar"));
  salvar->setAutoDefault(false);
  connect(salvar, &QPushButton::clicked, this, [this] { Salvar(); });

  status_ = new QStatusBar(this);
  for (int i = 0; i < 3; ++i) {
    painel_[i] = new QLabel;
    painel_[i]->setObjectName(QStringLiteral("painel%1").arg(i));
    status_->addWidget(painel_[i], 1);
  }

  auto* esquerda = new QVBoxLayout;
  esquerda->addWidget(paginas_, 1);
  esquerda->addWidget(salvar);
  auto* direita = new QVBoxLayout;
  direita->addLayout(barra);
  direita->addWidget(paginasLog_, 1);
  auto* corpo = new QHBoxLayout;
  corpo->addLayout(esquerda, 1);
  corpo->addLayout(direita, 1);
  auto* raiz = new QVBoxLayout(this);
  menu_ = new QMenuBar(this);
  raiz->setMenuBar(menu_);
  raiz->addLayout(corpo, 1);
  raiz->addWidget(status_);
}

void FrmSAT::montarMenu() {
  // Errors of a command end here: logged with their type and shown.
  auto acao = [this](QMenu* m, const QString& texto, std::function<void()> f) {
    QAction* a = m->addAction(texto);
    connect(a, &QAction::triggered, this, [this, f = std::move(f)] {
      try {
        f();
      } catch (const std::exception& e) {
        ops_->registrarErro(e);
      }
    });
    return a;
  };
  QMenu* venda = menu_->addMenu(QStringLiteral("Venda"));
  acao(venda, QStringLiteral("Gerar Venda"), [this] { ops_->GerarVenda(); });
  acao(venda, QStringLiteral("Enviar Venda"), [this] { ops_->EnviarVenda(); });
  acao(venda, QStringLiteral("Imprimir Extrato Venda"), [this] { ops_->ImprimirExtratoVenda(this); });
  acao(venda, QStringLiteral("Imprimir Extrato Venda Resumido"), [this] { ops_->ImprimirExtratoVendaResumido(this); });
  acao(venda, QStringLiteral("Gerar Texto Extrato Venda (MFE)"), [this] { ops_->GerarTextoExtrato(); });
  acao(venda, QStringLiteral("Validar XML Gerado Aplicação"), [this] { ops_->ValidarXmlGerado(); });
  acao(venda, QStringLiteral("Validar XML Recebido SAT"), [this] { ops_->ValidarXmlRecebido(); });
  acao(venda, QStringLiteral("Carregar XML"), [this] {
    const QString a = QFileDialog::getOpenFileName(this, QStringLiteral("Carregar XML"), paths_.home(),
                                                   QStringLiteral("Arquivo XML (*.xml)"));
    if (!a.isEmpty()) ops_->CarregarXML(a);
  });
  QMenu* consultas = menu_->addMenu(QStringLiteral("Consultas"));
  acao(consultas, QStringLiteral("Consultar Status Operacional"), [this] { ops_->ConsultarStatusOperacional(); });
  acao(consultas, QStringLiteral("Consultar SAT"), [this] { ops_->ConsultarSAT(); });
  acao(consultas, QStringLiteral("Consultar Numero Sessão"), [this] { ops_->ConsultarNumeroSessao(); });
  QMenu* diversos = menu_->addMenu(QStringLiteral("Diversos"));
  acao(diversos, QStringLiteral("Teste Fim a Fim"), [this] { ops_->TesteFimAFim(); });
  acao(diversos, QStringLiteral("Extrair Logs"), [this] { ops_->ExtrairLogs(); });
}

// ---------------------------------------------------------------------------
// Fields

// One field of a key: what it shows and what it holds, as FiscalSettings::valor and
// definir take them.
struct FrmSAT::Ligacao {
  const ChaveFiscal* chave;
  QWidget* campo;
  std::function<QVariant()> valor;
  std::function<void(const QVariant&)> mostrar;
};

namespace {

QWidget* comBotao(QWidget* campo, QPushButton* botao) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(campo, 1);
  l->addWidget(botao);
  return w;
}

// The ports offered for the receipt printer: the serial ports found (up to 64), then
// the usual devices, files and shares.
QStringList portasImpressora() {
  QStringList portas;
  for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
    if (portas.size() >= 64) break;
    portas << p.portName();
  }
  portas << QStringLiteral("LPT1") << QStringLiteral("LPT2") << QStringLiteral("/dev/ttyS0")
         << QStringLiteral("/dev/ttyS1") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB1")
         << QStringLiteral("\\\\localhost\\Epson") << QStringLiteral("c:\\temp\\ecf.txt")
         << QStringLiteral("/tmp/ecf.txt");
  return portas;
}

}  // namespace

// The field of one key, by its kind; returns what goes into the page's row.
QWidget* FrmSAT::montarCampo(const ChaveFiscal& c) {
  auto botao = [this](const QString& t) {
    auto* b = new QPushButton(t, this);
    b->setAutoDefault(false);
    return b;
  };
  auto liga = [&](QWidget* w, std::function<QVariant()> valor, std::function<void(const QVariant&)> mostrar) {
    w->setObjectName(c.nome());
    campos_.insert(c.nome(), w);
    ligacoes_.push_back(std::make_unique<Ligacao>(Ligacao{&c, w, std::move(valor), std::move(mostrar)}));
  };
  auto linha = [&] {
    auto* e = new QLineEdit;
    if (c.tipo == TipoCampo::Segredo) e->setEchoMode(QLineEdit::Password);
    e->setReadOnly(c.somenteLeitura);
    liga(e, [e] { return QVariant(e->text()); }, [e](const QVariant& v) { e->setText(v.toString()); });
    return e;
  };
  switch (c.tipo) {
    case TipoCampo::Texto:
    case TipoCampo::Segredo:
    case TipoCampo::Inteiro:  // typed as text: letters are refused on "Salvar", never dropped
    case TipoCampo::Decimal:
      return linha();
    case TipoCampo::Arquivo: {
      QLineEdit* e = linha();
      auto* b = botao(QStringLiteral("..."));
      connect(b, &QPushButton::clicked, this, [this, e, &c] { escolherArquivo(e, c); });
      return comBotao(e, b);
    }
    case TipoCampo::Booleano: {
      auto* e = new QCheckBox(c.rotulo);
      liga(e, [e] { return QVariant(e->isChecked()); }, [e](const QVariant& v) { e->setChecked(v.toBool()); });
      return e;
    }
    case TipoCampo::Lista: {
      auto* e = new QComboBox;
      e->addItems(c.itens);
      liga(e, [e] { return QVariant(e->currentIndex()); },
           [e](const QVariant& v) {
             const int i = v.toInt();
             e->setCurrentIndex(i >= 0 && i < e->count() ? i : -1);
           });
      return e;
    }
    case TipoCampo::Porta: {
      auto* e = new QComboBox;
      e->setEditable(true);
      e->addItems(portasImpressora());
      liga(e, [e] { return QVariant(e->currentText()); }, [e](const QVariant& v) { e->setCurrentText(v.toString()); });
      auto* b = botao(QStringLiteral("..."));
      b->setObjectName(QStringLiteral("btnSerial"));
      connect(b, &QPushButton::clicked, this, [this] { portaSerial(); });
      return comBotao(e, b);
    }
    case TipoCampo::Escolha: {
      auto* sim = new QRadioButton(c.rotulo);
      auto* nao = new QRadioButton(c.rotuloNao);
      nao->setObjectName(QStringLiteral("rbUsarEscPos"));
      liga(sim, [sim] { return QVariant(sim->isChecked()); },
           [sim, nao](const QVariant& v) { (v.toBool() ? sim : nao)->setChecked(true); });
      auto* w = new QWidget;
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(sim);
      l->addWidget(nao);
      return w;
    }
    case TipoCampo::Impressora: {
      // The setting is kept apart from the name shown (empty shows the default printer).
      auto* e = new QLabel;
      liga(e, [e] { return e->property("nome"); },
           [e](const QVariant& v) {
             e->setProperty("nome", v.toString());
             e->setText(v.toString().isEmpty() ? QPrinterInfo::defaultPrinterName() : v.toString());
           });
      return e;
    }
  }
  return new QWidget;
}

// What some fields do to others as soon as they change.
void FrmSAT::ligarCampos() {
  if (auto* modelo = qobject_cast<QComboBox*>(campo(QStringLiteral("SAT/Modelo"))))
    connect(modelo, &QComboBox::currentIndexChanged, this, [this] { atualizarInicializacao(); });
  // Code page 65001 ticks "UTF8" at once.
  auto* pagCod = qobject_cast<QLineEdit*>(campo(QStringLiteral("SAT/PaginaDeCodigo")));
  auto* utf8 = qobject_cast<QCheckBox*>(campo(QStringLiteral("SAT/UTF8")));
  if (pagCod && utf8)
    connect(pagCod, &QLineEdit::textChanged, utf8, [utf8](const QString& t) {
      if (t.trimmed() == QStringLiteral("65001")) utf8->setChecked(true);
    });
  for (const char* nome : {"Rede/tipoInter", "Rede/tipoLan"})
    if (auto* c = qobject_cast<QComboBox*>(campo(QLatin1String(nome))))
      connect(c, &QComboBox::currentIndexChanged, this, [this] { atualizarRede(); });
  // The proxy fields are enabled only with a proxy.
  if (auto* proxy = qobject_cast<QComboBox*>(campo(QStringLiteral("Rede/proxy")))) {
    auto habilitar = [this](int i) {
      for (const char* nome : {"Rede/proxy_ip", "Rede/proxy_porta", "Rede/proxy_user", "Rede/proxy_senha"})
        if (QWidget* w = campo(QLatin1String(nome))) w->setEnabled(i > 0);
    };
    connect(proxy, &QComboBox::currentIndexChanged, this, habilitar);
    habilitar(proxy->currentIndex());
  }
}

// ---------------------------------------------------------------------------
// Settings

FiscalSettings FrmSAT::configuracao() const {
  // A field that holds no valid value gives the value last read.
  FiscalSettings s = lido_;
  for (const auto& l : ligacoes_) s.definir(*l->chave, l->valor());
  return s;
}

void FrmSAT::mostrarConfiguracao(const FiscalSettings& s) {
  for (const auto& l : ligacoes_) l->mostrar(s.valor(*l->chave));
  atualizarInicializacao();
  atualizarRede();
}

void FrmSAT::lerConfiguracao() {
  // The validator key is left as shown when the file has none.
  FiscalSettings s;
  if (!ligacoes_.empty()) s = configuracao();
  s.reread(paths_);
  lido_ = s;
  mostrarConfiguracao(s);
  painel_[2]->setText(QString::number(sessaoVenda()));
}

void FrmSAT::showEvent(QShowEvent* e) {
  painel_[2]->setText(QString::number(sessaoVenda()));
  QDialog::showEvent(e);
}

bool FrmSAT::Salvar() {
  FiscalSettings s = lido_;
  for (const auto& l : ligacoes_) {
    const QString erro = s.definir(*l->chave, l->valor());
    if (erro.isEmpty()) continue;
    // The operator corrects the field named; nothing is written.
    for (int i = 0; i < paginas_->count(); ++i)
      if (paginas_->widget(i)->isAncestorOf(l->campo)) paginas_->setCurrentIndex(i);
    dialogs_->aviso(erro, QStringLiteral("A configuração não foi gravada."));
    l->campo->setFocus();
    return false;
  }
  const QString falha = s.saveFiles(paths_);
  if (!falha.isEmpty()) aviso(falha);
  lerConfiguracao();
  return falha.isEmpty();
}

bool FrmSAT::GravarCertificado() {
  const QString falha = configuracao().saveCertificado(paths_);
  if (!falha.isEmpty()) aviso(falha);
  if (paginaNFCe_) paginaNFCe_->configurar(true);
  Salvar();
  return falha.isEmpty();
}

QString FrmSAT::NomeArqLogSAT() const { return ops_->NomeArqLogSAT(); }

QString FrmSAT::caminhoLogSAT() const { return ops_->caminhoLogSAT(); }

void FrmSAT::AjustarSAT() {
  if (auto* e = qobject_cast<QLineEdit*>(campo(QStringLiteral("SAT/ArqLog")))) e->setText(caminhoLogSAT());
  if (paginaNFCe_ && configuracao().nfce.Habilitar) paginaNFCe_->configurar(false);
}

void FrmSAT::mostrarDadosEmitente() {
  for (int i = 0; i < paginas_->count(); ++i)
    if (paginas_->tabText(i) == QStringLiteral("Dados Emitente")) paginas_->setCurrentIndex(i);
}

int FrmSAT::sessaoVenda() const { return sessao_->sessaoVenda(); }

void FrmSAT::atualizarInicializacao() {
  auto* m = qobject_cast<QComboBox*>(campo(QStringLiteral("SAT/Modelo")));
  const int modelo = m ? m->currentIndex() : 0;
  lblInicializacao_->setText(modelo == 2   ? QStringLiteral("Comunicação: 2-DLL")
                             : modelo == 3 ? QStringLiteral("Comunicação: 3-Integrador")
                                           : QStringLiteral("Defina a comunicação"));
}

void FrmSAT::atualizarRede(const StatusOperacional& st) {
  // The network page shows what the unit reports.
  auto set = [this](const char* nome, const QString& v) {
    if (auto* e = qobject_cast<QLineEdit*>(campo(QString::fromLatin1(nome)))) e->setText(v.trimmed());
  };
  set("Rede/lanIP", st.lanIp);
  set("Rede/lanMask", st.lanMascara);
  set("Rede/lanGW", st.lanGateway);
  set("Rede/lanDNS1", st.lanDns1);
  set("Rede/lanDNS2", st.lanDns2);
  if (auto* lan = qobject_cast<QComboBox*>(campo(QStringLiteral("Rede/tipoLan")))) {
    const int i = FiscalSettings::tiposLan().indexOf(st.tipoLan.trimmed(), 0);
    if (i >= 0) lan->setCurrentIndex(i);
  }
}

void FrmSAT::atualizarRede() {
  auto* inter = qobject_cast<QComboBox*>(campo(QStringLiteral("Rede/tipoInter")));
  auto* lan = qobject_cast<QComboBox*>(campo(QStringLiteral("Rede/tipoLan")));
  if (!inter || !lan) return;
  // Hidden with setHidden so the state holds before the window is first shown.
  if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbWiFi"))) g->setHidden(inter->currentIndex() != 1);
  if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbPPPoE"))) g->setHidden(lan->currentIndex() != 1);
  if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbIPFIX"))) g->setHidden(lan->currentIndex() != 2);
}

void FrmSAT::escolherArquivo(QLineEdit* campo, const ChaveFiscal& c) {
  // The chooser starts in the folder of the file named (on this machine), or at home.
  QString inicio = paths_.home();
  if (!c.escolhaNaCasa && !campo->text().trimmed().isEmpty())
    inicio = QFileInfo(paths_.mapWindowsPath(campo->text())).absolutePath();
  const QString a = QFileDialog::getOpenFileName(this, c.tituloEscolha, inicio, c.filtro);
  if (!a.isEmpty()) campo->setText(a);
}

void FrmSAT::escolherImpressora() {
  auto* nome = qobject_cast<QLabel*>(campo(QStringLiteral("Printer/Name")));
  QPrinter printer;
  const QString atual = nome->property("nome").toString();
  if (!atual.isEmpty()) printer.setPrinterName(atual);
  QPrintDialog dlg(&printer, this);
  if (dlg.exec() != QDialog::Accepted) return;
  nome->setProperty("nome", printer.printerName());
  nome->setText(printer.printerName());
}

void FrmSAT::portaSerial() {
  auto* porta = qobject_cast<QComboBox*>(campo(QStringLiteral("PosPrinter/Porta")));
  auto* params = qobject_cast<QLineEdit*>(campo(QStringLiteral("PosPrinter/ParamsString")));
  FrmPortaSerial dlg(porta->currentText(), SerialParams::parse(params->text()), this);
  if (dlg.exec() != QDialog::Accepted) return;
  porta->setCurrentText(dlg.porta());
  params->setText(dlg.params().toString());
}

// ---------------------------------------------------------------------------

QStringList FrmSAT::linhasLog() const {
  const QString t = mLog_->toPlainText();
  return t.isEmpty() ? QStringList() : t.split(u'\n');
}

void FrmSAT::aviso(const QString& texto) { dialogs_->aviso(texto); }

}  // namespace ventara
