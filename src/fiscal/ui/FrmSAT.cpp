#include "fiscal/ui/FrmSAT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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
#include "common/Format.h"
#include "common/Ini.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/OperacoesSAT.h"
#include "reports/PrinterPort.h"

namespace ventara {

struct FrmSAT::Ligacao {
  std::function<void(FiscalSettings&)> mostrar;  // settings -> field
  std::function<void(FiscalSettings&)> gravar;   // field -> settings
};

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

QWidget* comBotao(QWidget* campo, QPushButton* botao) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(campo, 1);
  l->addWidget(botao);
  return w;
}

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
  montarMenu();
  ligarOperacoes();
  setPerguntar([this](const QString& titulo, const QString& texto, const QString& inicial) -> std::optional<QString> {
    bool ok = false;
    const QString r = QInputDialog::getText(this, titulo, texto, QLineEdit::Normal, inicial, &ok);
    if (!ok) return std::nullopt;
    return r;
  });
  criar(dadosEmpresa);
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

void FrmSAT::montarPaginas() {
  auto liga = [this](QWidget* w, const QString& nome, std::function<void(FiscalSettings&)> mostrar,
                     std::function<void(FiscalSettings&)> gravar) {
    w->setObjectName(nome);
    campos_.insert(nome, w);
    ligacoes_.push_back(std::make_unique<Ligacao>(Ligacao{std::move(mostrar), std::move(gravar)}));
  };
  using Texto = std::function<QString&(FiscalSettings&)>;
  using Inteiro = std::function<int&(FiscalSettings&)>;
  using Booleano = std::function<bool&(FiscalSettings&)>;
  auto texto = [&](const QString& nome, Texto get, bool segredo = false) {
    auto* e = new QLineEdit;
    if (segredo) e->setEchoMode(QLineEdit::Password);
    liga(e, nome, [e, get](FiscalSettings& s) { e->setText(get(s)); },
         [e, get](FiscalSettings& s) { get(s) = e->text(); });
    return e;
  };
  auto inteiro = [&](const QString& nome, Inteiro get, int min, int max, int passo = 1) {
    auto* e = new QSpinBox;
    e->setRange(min, max);
    e->setSingleStep(passo);
    liga(e, nome, [e, get](FiscalSettings& s) { e->setValue(get(s)); },
         [e, get](FiscalSettings& s) { get(s) = e->value(); });
    return e;
  };
  auto booleano = [&](const QString& nome, const QString& rotulo, Booleano get) {
    auto* e = new QCheckBox(rotulo);
    liga(e, nome, [e, get](FiscalSettings& s) { e->setChecked(get(s)); },
         [e, get](FiscalSettings& s) { get(s) = e->isChecked(); });
    return e;
  };
  auto lista = [&](const QString& nome, const QStringList& itens, Inteiro get) {
    auto* e = new QComboBox;
    e->addItems(itens);
    liga(e, nome, [e, get](FiscalSettings& s) { e->setCurrentIndex(get(s) >= 0 && get(s) < e->count() ? get(s) : -1); },
         [e, get](FiscalSettings& s) { get(s) = e->currentIndex(); });
    return e;
  };
  auto botao = [this](const QString& t) {
    auto* b = new QPushButton(t, this);
    b->setAutoDefault(false);
    return b;
  };
  auto pagina = [this](const QString& titulo) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    area->setWidget(w);
    paginas_->addTab(area, titulo);
    return l;
  };
  auto grupo = [](QVBoxLayout* pag, const QString& titulo) {
    auto* g = new QGroupBox(titulo);
    auto* f = new QFormLayout(g);
    pag->addWidget(g);
    return std::pair{g, f};
  };

  paginas_ = new QTabWidget(this);
  paginas_->setObjectName(QStringLiteral("paginas"));

  // ---- SAT
  {
    auto* pag = pagina(QStringLiteral("SAT"));
    auto [gIni, f] = grupo(pag, QStringLiteral("Inicialização"));
    lblInicializacao_ = new QLabel;
    lblInicializacao_->setObjectName(QStringLiteral("lblInicializacao"));
    f->addRow(lblInicializacao_);
    // The device model stays as read from the file; the selector is not shown.
    auto* modelo = lista(QStringLiteral("SAT/Modelo"), FiscalSettings::modelosSat(),
                         [](FiscalSettings& s) -> int& { return s.sat.Modelo; });
    modelo->setVisible(false);
    modelo->setParent(gIni);
    connect(modelo, &QComboBox::currentIndexChanged, this, [this] { atualizarInicializacao(); });
    f->addRow(QStringLiteral("Arq.Log:"), texto(QStringLiteral("SAT/ArqLog"), [](FiscalSettings& s) -> QString& { return s.sat.ArqLog; }));
    auto* dll = texto(QStringLiteral("SAT/NomeDLL"), [](FiscalSettings& s) -> QString& { return s.sat.NomeDLL; });
    auto* bDll = botao(QStringLiteral("..."));
    connect(bDll, &QPushButton::clicked, this, [this, dll] {
      escolherArquivo(dll, QStringLiteral("Arquivo DLL (*.dll *.so)"), QFileInfo(dll->text()).absolutePath());
    });
    f->addRow(QStringLiteral("Nome DLL:"), comBotao(dll, bDll));
    f->addRow(QStringLiteral("Código de Ativação"),
              texto(QStringLiteral("SAT/CodigoAtivacao"), [](FiscalSettings& s) -> QString& { return s.sat.CodigoAtivacao; }, true));
    f->addRow(QStringLiteral("Cód.UF"), texto(QStringLiteral("SAT/CodigoUF"), [](FiscalSettings& s) -> QString& { return s.sat.CodigoUF; }));
    f->addRow(QStringLiteral("Num.Caixa"), inteiro(QStringLiteral("SAT/NumeroCaixa"), [](FiscalSettings& s) -> int& { return s.sat.NumeroCaixa; }, 1, 999));
    f->addRow(QStringLiteral("Ambiente"), lista(QStringLiteral("SAT/Ambiente"), FiscalSettings::ambientes(), [](FiscalSettings& s) -> int& { return s.sat.Ambiente; }));
    auto* pagCod = inteiro(QStringLiteral("SAT/PaginaDeCodigo"), [](FiscalSettings& s) -> int& { return s.sat.PaginaDeCodigo; }, 0, 65001);
    f->addRow(QStringLiteral("Página de Código"), pagCod);
    // UTF8 after the code page: when both are read, the UTF8 key wins.
    auto* utf8 = booleano(QStringLiteral("SAT/UTF8"), QStringLiteral("UTF8"), [](FiscalSettings& s) -> bool& { return s.sat.UTF8; });
    connect(pagCod, &QSpinBox::valueChanged, utf8, [utf8](int v) { if (v == 65001) utf8->setChecked(true); });
    f->addRow(utf8);
    auto* versao = new QLineEdit;
    liga(versao, QStringLiteral("SAT/versaoDadosEnt"),
         [versao](FiscalSettings& s) { versao->setText(s.sat.versaoDadosEnt.toString(2)); },
         [versao](FiscalSettings& s) {
           QString t = versao->text().trimmed();
           t.replace(u',', u'.');
           s.sat.versaoDadosEnt = Decimal::parse(t).value_or(Decimal::fromRaw(700));
         });
    f->addRow(QStringLiteral("Versão"), versao);

    auto [gXml, fx] = grupo(pag, QStringLiteral("XML"));
    fx->addRow(booleano(QStringLiteral("SAT/FormatarXML"), QStringLiteral("Formatar XML"), [](FiscalSettings& s) -> bool& { return s.sat.FormatarXML; }));
    fx->addRow(booleano(QStringLiteral("SAT/RetirarAcentos"), QStringLiteral("Remover Acentos"), [](FiscalSettings& s) -> bool& { return s.sat.RetirarAcentos; }));
    fx->addRow(booleano(QStringLiteral("SAT/SalvarCFe"), QStringLiteral("Salvar CFe"), [](FiscalSettings& s) -> bool& { return s.sat.SalvarCFe; }));
    fx->addRow(booleano(QStringLiteral("SAT/SalvarCFeCanc"), QStringLiteral("Salvar CFeCanc"), [](FiscalSettings& s) -> bool& { return s.sat.SalvarCFeCanc; }));
    fx->addRow(booleano(QStringLiteral("SAT/SalvarEnvio"), QStringLiteral("Salvar Envio"), [](FiscalSettings& s) -> bool& { return s.sat.SalvarEnvio; }));
    fx->addRow(booleano(QStringLiteral("SAT/SepararPorCNPJ"), QStringLiteral("Separar por CNPJ"), [](FiscalSettings& s) -> bool& { return s.sat.SepararPorCNPJ; }));
    fx->addRow(booleano(QStringLiteral("SAT/SepararPorModelo"), QStringLiteral("Separar por Modelo"), [](FiscalSettings& s) -> bool& { return s.sat.SepararPorModelo; }));
    fx->addRow(booleano(QStringLiteral("SAT/SepararPorDIA"), QStringLiteral("Separar por Dia"), [](FiscalSettings& s) -> bool& { return s.sat.SepararPorDIA; }));
    fx->addRow(booleano(QStringLiteral("SAT/SepararPorMES"), QStringLiteral("Separar por Mês"), [](FiscalSettings& s) -> bool& { return s.sat.SepararPorMES; }));
    fx->addRow(booleano(QStringLiteral("SAT/SepararPorANO"), QStringLiteral("Separar por Ano"), [](FiscalSettings& s) -> bool& { return s.sat.SepararPorANO; }));
    for (auto [chave, rotulo] : {std::pair{"SchemaVendaAPL", "Schema Venda Aplicação"}, std::pair{"SchemaVendaSAT", "Schema Venda SAT"}}) {
      const bool apl = QLatin1String(chave) == QLatin1String("SchemaVendaAPL");
      auto* e = texto(QStringLiteral("SAT/") + QLatin1String(chave), [apl](FiscalSettings& s) -> QString& {
        return apl ? s.sat.SchemaVendaAPL : s.sat.SchemaVendaSAT;
      });
      auto* b = botao(QStringLiteral("..."));
      connect(b, &QPushButton::clicked, this, [this, e] {
        escolherArquivo(e, QStringLiteral("Arquivo XSD (*.xsd)"), QFileInfo(e->text()).absolutePath());
      });
      fx->addRow(QString::fromUtf8(rotulo), comBotao(e, b));
    }
    fx->addRow(QStringLiteral("Biblioteca de analise de XML"),
               lista(QStringLiteral("SAT/XMLLib"), FiscalSettings::xmlLibs(), [](FiscalSettings& s) -> int& { return s.sat.XMLLib; }));
    fx->addRow(QStringLiteral("Núm. de Série do MFE"), texto(QStringLiteral("SAT/SerieMFE"), [](FiscalSettings& s) -> QString& { return s.sat.SerieMFE; }));
    pag->addStretch();
  }

  // ---- Dados Emitente
  {
    auto* pag = pagina(QStringLiteral("Dados Emitente"));
    auto [g, f] = grupo(pag, QStringLiteral("Emitente"));
    f->addRow(QStringLiteral("CNPJ"), texto(QStringLiteral("Emit/CNPJ"), [](FiscalSettings& s) -> QString& { return s.emitente.CNPJ; }));
    f->addRow(QStringLiteral("Insc.Estadual"), texto(QStringLiteral("Emit/IE"), [](FiscalSettings& s) -> QString& { return s.emitente.IE; }));
    f->addRow(QStringLiteral("Insc.Municipal"), texto(QStringLiteral("Emit/IM"), [](FiscalSettings& s) -> QString& { return s.emitente.IM; }));
    f->addRow(QStringLiteral("Chave de acesso do validador"), texto(QStringLiteral("Emit/CA"), [](FiscalSettings& s) -> QString& { return s.emitente.CA; }));
    f->addRow(QStringLiteral("Regime Tributario"), lista(QStringLiteral("Emit/RegTributario"), FiscalSettings::regimesTributarios(), [](FiscalSettings& s) -> int& { return s.emitente.RegTributario; }));
    f->addRow(QStringLiteral("Regime Trib. ISSQN"), lista(QStringLiteral("Emit/RegTribISSQN"), FiscalSettings::regimesISSQN(), [](FiscalSettings& s) -> int& { return s.emitente.RegTribISSQN; }));
    f->addRow(QStringLiteral("Ind.Rat.ISSQN"), lista(QStringLiteral("Emit/IndRatISSQN"), FiscalSettings::indicadoresRateioISSQN(), [](FiscalSettings& s) -> int& { return s.emitente.IndRatISSQN; }));
    pag->addStretch();
  }

  // ---- Dados Sw.House
  {
    auto* pag = pagina(QStringLiteral("Dados Sw.House"));
    auto [g, f] = grupo(pag, QStringLiteral("Software House"));
    f->addRow(QStringLiteral("CNPJ"), texto(QStringLiteral("SwH/CNPJ"), [](FiscalSettings& s) -> QString& { return s.swh.CNPJ; }));
    f->addRow(QStringLiteral("Assinatura Sw.House (344 caracteres)"),
              texto(QStringLiteral("SwH/Assinatura"), [](FiscalSettings& s) -> QString& { return s.swh.Assinatura; }));
    for (auto [chave, rotulo] : {std::pair{"Suporte", "Suporte Remoto"}, std::pair{"EnviarXmls", "Enviar XMLs"}}) {
      const bool suporte = QLatin1String(chave) == QLatin1String("Suporte");
      auto* e = texto(QStringLiteral("SwH/") + QLatin1String(chave), [suporte](FiscalSettings& s) -> QString& {
        return suporte ? s.swh.Suporte : s.swh.EnviarXmls;
      });
      auto* b = botao(QStringLiteral("..."));
      connect(b, &QPushButton::clicked, this, [this, e] {
        escolherArquivo(e, QStringLiteral("Executaveis (*.exe *)"), QFileInfo(e->text()).absolutePath());
      });
      f->addRow(QString::fromUtf8(rotulo), comBotao(e, b));
    }
    pag->addStretch();
  }

  // ---- Impressao
  {
    auto* pag = pagina(QStringLiteral("Impressao"));
    auto [gF, f] = grupo(pag, QStringLiteral("Extrato"));
    auto* fortes = new QRadioButton(QStringLiteral("Usar Fortes"));
    auto* escpos = new QRadioButton(QStringLiteral("Usar EscPOS"));
    escpos->setObjectName(QStringLiteral("rbUsarEscPos"));
    liga(fortes, QStringLiteral("Fortes/UsarFortes"),
         [fortes, escpos](FiscalSettings& s) { (s.fortes.UsarFortes ? fortes : escpos)->setChecked(true); },
         [fortes](FiscalSettings& s) { s.fortes.UsarFortes = fortes->isChecked(); });
    auto* radios = new QWidget;
    auto* lr = new QHBoxLayout(radios);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(fortes);
    lr->addWidget(escpos);
    f->addRow(radios);
    f->addRow(QStringLiteral("Largura"), inteiro(QStringLiteral("Fortes/Largura"), [](FiscalSettings& s) -> int& { return s.fortes.Largura; }, 0, 9999));
    f->addRow(QStringLiteral("Topo"), inteiro(QStringLiteral("Fortes/MargemTopo"), [](FiscalSettings& s) -> int& { return s.fortes.MargemTopo; }, 0, 9999));
    f->addRow(QStringLiteral("Fundo"), inteiro(QStringLiteral("Fortes/MargemFundo"), [](FiscalSettings& s) -> int& { return s.fortes.MargemFundo; }, 0, 9999));
    f->addRow(QStringLiteral("Esquerda"), inteiro(QStringLiteral("Fortes/MargemEsquerda"), [](FiscalSettings& s) -> int& { return s.fortes.MargemEsquerda; }, 0, 9999));
    f->addRow(QStringLiteral("Direita"), inteiro(QStringLiteral("Fortes/MargemDireita"), [](FiscalSettings& s) -> int& { return s.fortes.MargemDireita; }, 0, 9999));
    f->addRow(booleano(QStringLiteral("Fortes/Preview"), QStringLiteral("Preview"), [](FiscalSettings& s) -> bool& { return s.fortes.Preview; }));
    // The printer: the setting is kept apart from the name shown (empty shows the default).
    lblImpressora_ = new QLabel;
    liga(lblImpressora_, QStringLiteral("Printer/Name"),
         [this](FiscalSettings& s) {
           lblImpressora_->setProperty("nome", s.printer.Name);
           lblImpressora_->setText(s.printer.Name.isEmpty() ? QPrinterInfo::defaultPrinterName() : s.printer.Name);
         },
         [this](FiscalSettings& s) { s.printer.Name = lblImpressora_->property("nome").toString(); });
    auto* bImp = botao(QStringLiteral("Definir Impressora"));
    connect(bImp, &QPushButton::clicked, this, [this] {
      QPrinter printer;
      const QString atual = lblImpressora_->property("nome").toString();
      if (!atual.isEmpty()) printer.setPrinterName(atual);
      QPrintDialog dlg(&printer, this);
      if (dlg.exec() != QDialog::Accepted) return;
      lblImpressora_->setProperty("nome", printer.printerName());
      lblImpressora_->setText(printer.printerName());
    });
    f->addRow(bImp, lblImpressora_);

    auto [gP, fp] = grupo(pag, QStringLiteral("Impressora de cupom"));
    fp->addRow(QStringLiteral("Modelo"), lista(QStringLiteral("PosPrinter/Modelo"), FiscalSettings::posPrinterModelos(), [](FiscalSettings& s) -> int& { return s.posPrinter.Modelo; }));
    auto* porta = new QComboBox;
    porta->setEditable(true);
    {
      QStringList portas;
      for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        if (portas.size() >= 64) break;
        portas << p.portName();
      }
      portas << QStringLiteral("LPT1") << QStringLiteral("LPT2") << QStringLiteral("/dev/ttyS0")
             << QStringLiteral("/dev/ttyS1") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB1")
             << QStringLiteral("\\\\localhost\\Epson") << QStringLiteral("c:\\temp\\ecf.txt") << QStringLiteral("/tmp/ecf.txt");
      porta->addItems(portas);
    }
    liga(porta, QStringLiteral("PosPrinter/Porta"), [porta](FiscalSettings& s) { porta->setCurrentText(s.posPrinter.Porta); },
         [porta](FiscalSettings& s) { s.posPrinter.Porta = porta->currentText(); });
    auto* bSerial = botao(QStringLiteral("..."));
    bSerial->setObjectName(QStringLiteral("btnSerial"));
    connect(bSerial, &QPushButton::clicked, this, [this] { portaSerial(); });
    fp->addRow(QStringLiteral("Porta"), comBotao(porta, bSerial));
    auto* params = texto(QStringLiteral("PosPrinter/ParamsString"), [](FiscalSettings& s) -> QString& { return s.posPrinter.ParamsString; });
    params->setReadOnly(true);
    fp->addRow(QStringLiteral("Parâmetros"), params);
    fp->addRow(QStringLiteral("Pag.codigo"), lista(QStringLiteral("PosPrinter/PaginaDeCodigo"), FiscalSettings::paginasDeCodigo(), [](FiscalSettings& s) -> int& { return s.posPrinter.PaginaDeCodigo; }));
    fp->addRow(QStringLiteral("Colunas"), inteiro(QStringLiteral("PosPrinter/Colunas"), [](FiscalSettings& s) -> int& { return s.posPrinter.Colunas; }, 1, 999));
    fp->addRow(QStringLiteral("Espaço entre linhas"), inteiro(QStringLiteral("PosPrinter/EspacoLinhas"), [](FiscalSettings& s) -> int& { return s.posPrinter.EspacoLinhas; }, 0, 255));
    fp->addRow(QStringLiteral("Linhas entre cupons"), inteiro(QStringLiteral("PosPrinter/LinhasEntreCupons"), [](FiscalSettings& s) -> int& { return s.posPrinter.LinhasEntreCupons; }, 0, 255));
    fp->addRow(booleano(QStringLiteral("EscPos/ImprimirItemUmaLinha"), QStringLiteral("Imprmir Item em 1 linha"), [](FiscalSettings& s) -> bool& { return s.escPos.ImprimirItemUmaLinha; }));
    fp->addRow(booleano(QStringLiteral("EscPos/ImprimirChaveUmaLinha"), QStringLiteral("Chave em 1 linha"), [](FiscalSettings& s) -> bool& { return s.escPos.ImprimirChaveUmaLinha; }));
    fp->addRow(booleano(QStringLiteral("EscPos/LogoLateral"), QStringLiteral("Logo na Lateral"), [](FiscalSettings& s) -> bool& { return s.escPos.LogoLateral; }));
    fp->addRow(booleano(QStringLiteral("EscPos/QRLateral"), QStringLiteral("QRCode na Lateral"), [](FiscalSettings& s) -> bool& { return s.escPos.QRLateral; }));
    pag->addStretch();
  }

  // ---- Rede
  {
    auto* pag = pagina(QStringLiteral("Rede"));
    auto [g, f] = grupo(pag, QStringLiteral("Tipo Rede"));
    auto* inter = lista(QStringLiteral("Rede/tipoInter"), FiscalSettings::tiposInterface(), [](FiscalSettings& s) -> int& { return s.rede.tipoInter; });
    auto* lan = lista(QStringLiteral("Rede/tipoLan"), FiscalSettings::tiposLan(), [](FiscalSettings& s) -> int& { return s.rede.tipoLan; });
    f->addRow(QStringLiteral("Tipo Rede"), inter);
    f->addRow(QStringLiteral("Tipo Rede"), lan);
    auto [gW, fw] = grupo(pag, QStringLiteral("WiFi"));
    gW->setObjectName(QStringLiteral("gbWiFi"));
    fw->addRow(QStringLiteral("SSID:"), texto(QStringLiteral("Rede/SSID"), [](FiscalSettings& s) -> QString& { return s.rede.SSID; }));
    fw->addRow(QStringLiteral("Seg:"), lista(QStringLiteral("Rede/seg"), FiscalSettings::segurancasWifi(), [](FiscalSettings& s) -> int& { return s.rede.seg; }));
    fw->addRow(QStringLiteral("Senha"), texto(QStringLiteral("Rede/codigo"), [](FiscalSettings& s) -> QString& { return s.rede.codigo; }, true));
    auto [gI, fi] = grupo(pag, QStringLiteral("IPFIX"));
    gI->setObjectName(QStringLiteral("gbIPFIX"));
    fi->addRow(QStringLiteral("IP"), texto(QStringLiteral("Rede/lanIP"), [](FiscalSettings& s) -> QString& { return s.rede.lanIP; }));
    fi->addRow(QStringLiteral("Mask"), texto(QStringLiteral("Rede/lanMask"), [](FiscalSettings& s) -> QString& { return s.rede.lanMask; }));
    fi->addRow(QStringLiteral("Gateway"), texto(QStringLiteral("Rede/lanGW"), [](FiscalSettings& s) -> QString& { return s.rede.lanGW; }));
    fi->addRow(QStringLiteral("DNS1"), texto(QStringLiteral("Rede/lanDNS1"), [](FiscalSettings& s) -> QString& { return s.rede.lanDNS1; }));
    fi->addRow(QStringLiteral("DNS2"), texto(QStringLiteral("Rede/lanDNS2"), [](FiscalSettings& s) -> QString& { return s.rede.lanDNS2; }));
    auto [gP, fpp] = grupo(pag, QStringLiteral("PPPoE"));
    gP->setObjectName(QStringLiteral("gbPPPoE"));
    fpp->addRow(QStringLiteral("Usuario"), texto(QStringLiteral("Rede/usuario"), [](FiscalSettings& s) -> QString& { return s.rede.usuario; }));
    fpp->addRow(QStringLiteral("Senha"), texto(QStringLiteral("Rede/senha"), [](FiscalSettings& s) -> QString& { return s.rede.senha; }, true));
    auto [gX, fxp] = grupo(pag, QStringLiteral("Proxy"));
    auto* proxy = lista(QStringLiteral("Rede/proxy"),
                        {QStringLiteral("0= Não usa proxy"), QStringLiteral("1= Proxy com configuração"), QStringLiteral("2= Proxy transparente")},
                        [](FiscalSettings& s) -> int& { return s.rede.proxy; });
    fxp->addRow(proxy);
    auto* pIp = texto(QStringLiteral("Rede/proxy_ip"), [](FiscalSettings& s) -> QString& { return s.rede.proxy_ip; });
    auto* pPorta = inteiro(QStringLiteral("Rede/proxy_porta"), [](FiscalSettings& s) -> int& { return s.rede.proxy_porta; }, 0, 999999);
    auto* pUser = texto(QStringLiteral("Rede/proxy_user"), [](FiscalSettings& s) -> QString& { return s.rede.proxy_user; });
    auto* pSenha = texto(QStringLiteral("Rede/proxy_senha"), [](FiscalSettings& s) -> QString& { return s.rede.proxy_senha; }, true);
    fxp->addRow(QStringLiteral("IP"), pIp);
    fxp->addRow(QStringLiteral("Porta"), pPorta);
    fxp->addRow(QStringLiteral("Usuario"), pUser);
    fxp->addRow(QStringLiteral("Senha"), pSenha);
    auto proxyHabilitado = [=](int i) {
      for (QWidget* w : {static_cast<QWidget*>(pIp), static_cast<QWidget*>(pPorta), static_cast<QWidget*>(pUser),
                         static_cast<QWidget*>(pSenha)})
        w->setEnabled(i > 0);
    };
    connect(proxy, &QComboBox::currentIndexChanged, this, proxyHabilitado);
    proxyHabilitado(0);
    connect(inter, &QComboBox::currentIndexChanged, this, [this] { atualizarRede(); });
    connect(lan, &QComboBox::currentIndexChanged, this, [this] { atualizarRede(); });
    pag->addStretch();
  }

  // ---- MFE
  {
    auto* pag = pagina(QStringLiteral("MFE"));
    auto [g, f] = grupo(pag, QStringLiteral("Integrador"));
    f->addRow(QStringLiteral("Pasta Entrada"), texto(QStringLiteral("MFE/Input"), [](FiscalSettings& s) -> QString& { return s.mfe.Input; }));
    f->addRow(QStringLiteral("Pasta Resposta"), texto(QStringLiteral("MFE/Output"), [](FiscalSettings& s) -> QString& { return s.mfe.Output; }));
    f->addRow(QStringLiteral("Timeout"), inteiro(QStringLiteral("MFE/Timeout"), [](FiscalSettings& s) -> int& { return s.mfe.Timeout; }, 1, 100));
    pag->addStretch();
  }

  // ---- NFCe
  {
    auto* pag = pagina(QStringLiteral("NFCe"));
    auto [g, f] = grupo(pag, QStringLiteral("NFCe"));
    f->addRow(booleano(QStringLiteral("NFCE/Habilitar"), QStringLiteral("Habilitar NFCe"), [](FiscalSettings& s) -> bool& { return s.nfce.Habilitar; }));
    f->addRow(booleano(QStringLiteral("NFCE/cbxOpen"), QStringLiteral("Usar OpenSSL"), [](FiscalSettings& s) -> bool& { return s.nfce.cbxOpen; }));
    auto [gC, fc] = grupo(pag, QStringLiteral(" CSC "));
    fc->addRow(QStringLiteral("ID"), texto(QStringLiteral("NFCE/IDCSC"), [](FiscalSettings& s) -> QString& { return s.nfce.IDCSC; }));
    fc->addRow(QStringLiteral("CSC"), texto(QStringLiteral("NFCE/CSC"), [](FiscalSettings& s) -> QString& { return s.nfce.CSC; }, true));
    f->addRow(QStringLiteral("Série NFCE"), texto(QStringLiteral("NFCE/Serie"), [](FiscalSettings& s) -> QString& { return s.nfce.Serie; }));
    f->addRow(QStringLiteral("Tentativas"), inteiro(QStringLiteral("NFCE/Tentativas"), [](FiscalSettings& s) -> int& { return s.nfce.Tentativas; }, 2, 10));
    f->addRow(QStringLiteral("Intervalo (ms)"), inteiro(QStringLiteral("NFCE/Intervalo"), [](FiscalSettings& s) -> int& { return s.nfce.Intervalo; }, 1000, 15000, 1000));
    f->addRow(QStringLiteral("Timeout (ms)"), inteiro(QStringLiteral("NFCE/nTimeout"), [](FiscalSettings& s) -> int& { return s.nfce.nTimeout; }, 1000, 15000, 1000));
    auto [gCert, fcert] = grupo(pag, QStringLiteral("Certificado"));
    auto* caminho = texto(QStringLiteral("Certificado/Caminho"), [](FiscalSettings& s) -> QString& { return s.certificado.Caminho; });
    auto* bCam = botao(QStringLiteral("..."));
    connect(bCam, &QPushButton::clicked, this, [this, caminho] {
      const QString a = QFileDialog::getOpenFileName(this, QStringLiteral("Selecione o Certificado"), paths_.home(),
                                                     QStringLiteral("Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)"));
      if (!a.isEmpty()) caminho->setText(a);
    });
    fcert->addRow(QStringLiteral("Caminho"), comBotao(caminho, bCam));
    fcert->addRow(QStringLiteral("Senha"), texto(QStringLiteral("Certificado/Senha"), [](FiscalSettings& s) -> QString& { return s.certificado.Senha; }, true));
    fcert->addRow(QStringLiteral("Número de Série"), texto(QStringLiteral("Certificado/NumSerie"), [](FiscalSettings& s) -> QString& { return s.certificado.NumSerie; }));
    fcert->addRow(QStringLiteral("Vencimento"), texto(QStringLiteral("Certificado/Vencimento"), [](FiscalSettings& s) -> QString& { return s.certificado.Vencimento; }));
    auto* gravar = botao(QStringLiteral("Gravar"));
    gravar->setObjectName(QStringLiteral("btnGravarCertificado"));
    connect(gravar, &QPushButton::clicked, this, [this] { GravarCertificado(); });
    fcert->addRow(gravar);
    pag->addStretch();
  }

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
  acao(venda, QStringLiteral("Gerar Venda"), [this] { GerarVenda(); });
  acao(venda, QStringLiteral("Enviar Venda"), [this] { EnviarVenda(); });
  acao(venda, QStringLiteral("Imprimir Extrato Venda"), [this] { ImprimirExtratoVenda(); });
  acao(venda, QStringLiteral("Imprimir Extrato Venda Resumido"), [this] { ImprimirExtratoVendaResumido(); });
  acao(venda, QStringLiteral("Gerar Texto Extrato Venda (MFE)"), [this] { GerarTextoExtrato(); });
  acao(venda, QStringLiteral("Validar XML Gerado Aplicação"), [this] { ValidarXmlGerado(); });
  acao(venda, QStringLiteral("Validar XML Recebido SAT"), [this] { ValidarXmlRecebido(); });
  acao(venda, QStringLiteral("Carregar XML"), [this] {
    const QString a = QFileDialog::getOpenFileName(this, QStringLiteral("Carregar XML"), paths_.home(),
                                                   QStringLiteral("Arquivo XML (*.xml)"));
    if (!a.isEmpty()) CarregarXML(a);
  });
  QMenu* consultas = menu_->addMenu(QStringLiteral("Consultas"));
  acao(consultas, QStringLiteral("Consultar Status Operacional"), [this] { ConsultarStatusOperacional(); });
  acao(consultas, QStringLiteral("Consultar SAT"), [this] { ConsultarSAT(); });
  acao(consultas, QStringLiteral("Consultar Numero Sessão"), [this] { ConsultarNumeroSessao(); });
  QMenu* diversos = menu_->addMenu(QStringLiteral("Diversos"));
  acao(diversos, QStringLiteral("Teste Fim a Fim"), [this] { TesteFimAFim(); });
  acao(diversos, QStringLiteral("Extrair Logs"), [this] { ExtrairLogs(); });
}

// ---------------------------------------------------------------------------
// Settings

FiscalSettings FrmSAT::configuracao() const {
  FiscalSettings s = lido_;
  for (const auto& l : ligacoes_) l->gravar(s);
  return s;
}

void FrmSAT::mostrarConfiguracao(const FiscalSettings& s) {
  FiscalSettings c = s;
  for (const auto& l : ligacoes_) l->mostrar(c);
  atualizarInicializacao();
  atualizarRede();
}

void FrmSAT::lerConfiguracao() {
  // The validator key is left as shown when the file has none.
  FiscalSettings s;
  if (!ligacoes_.empty()) s.emitente.CA = configuracao().emitente.CA;
  s.load(IniFile(paths_.fiscalIni()), paths_.home());
  s.loadCertificado(IniFile(paths_.nfceCfgIni()));
  lido_ = s;
  mostrarConfiguracao(s);
  painel_[2]->setText(QString::number(sessaoVenda()));
}

void FrmSAT::showEvent(QShowEvent* e) {
  painel_[2]->setText(QString::number(sessaoVenda()));
  QDialog::showEvent(e);
}

bool FrmSAT::Salvar() {
  const FiscalSettings s = configuracao();
  IniFile ini(paths_.fiscalIni());
  s.save(ini);
  const bool ok = ini.save();
  if (!ok) aviso(QStringLiteral("Não foi possível gravar ") + paths_.fiscalIni());
  lerConfiguracao();
  return ok;
}

bool FrmSAT::GravarCertificado() {
  const FiscalSettings s = configuracao();
  IniFile cfg(paths_.nfceCfgIni());
  bool gravado = s.gravarCertificado(cfg);
  if (!gravado) {
    aviso(QStringLiteral("Informe a data de vencimento do certificado"));
  } else if (!cfg.save()) {
    gravado = false;
    aviso(QStringLiteral("Não foi possível gravar ") + paths_.nfceCfgIni());
  }
  Salvar();
  return gravado;
}

QString FrmSAT::NomeArqLogSAT() const { return ops_->NomeArqLogSAT(); }

QString FrmSAT::caminhoLogSAT() const { return ops_->caminhoLogSAT(); }

void FrmSAT::AjustarSAT() {
  if (auto* e = qobject_cast<QLineEdit*>(campo(QStringLiteral("SAT/ArqLog")))) e->setText(caminhoLogSAT());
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

void FrmSAT::escolherArquivo(QLineEdit* campo, const QString& filtro, const QString& inicio) {
  const QString a = QFileDialog::getOpenFileName(this, QString(), inicio, filtro);
  if (!a.isEmpty()) campo->setText(a);
}

void FrmSAT::portaSerial() {
  auto* porta = qobject_cast<QComboBox*>(campo(QStringLiteral("PosPrinter/Porta")));
  auto* params = qobject_cast<QLineEdit*>(campo(QStringLiteral("PosPrinter/ParamsString")));
  SerialParams p = SerialParams::parse(params->text());

  QDialog dlg(this);
  dlg.setWindowTitle(QStringLiteral("Porta Serial"));
  auto* f = new QFormLayout(&dlg);
  auto* cPorta = new QComboBox;
  cPorta->setEditable(true);
  for (int i = 1; i <= 9; ++i) cPorta->addItem(QStringLiteral("COM%1").arg(i));
  cPorta->setCurrentText(porta->currentText());
  auto* cBaud = new QComboBox;
  cBaud->addItems({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                   "57600", "115200"});
  cBaud->setCurrentText(QString::number(p.baudRate));
  auto* cData = new QComboBox;
  cData->addItems({"5", "6", "7", "8"});
  cData->setCurrentText(QString::number(p.dataBits));
  auto* cParidade = new QComboBox;
  cParidade->addItems({"None", "Odd", "Even", "Mark", "Space"});
  cParidade->setCurrentIndex(int(p.parity));
  auto* cStop = new QComboBox;
  cStop->addItems({"1", "1,5", "2"});
  cStop->setCurrentIndex(int(p.stopBits));
  auto* cHand = new QComboBox;
  cHand->addItems({QStringLiteral("Nenhum"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS"), QStringLiteral("DTR/DSR")});
  cHand->setCurrentIndex(int(p.handshake));
  auto* hard = new QCheckBox(QStringLiteral("HardFlow"));
  auto* soft = new QCheckBox(QStringLiteral("SoftFlow"));
  auto sincronizarCaixas = [=](int i) {
    QSignalBlocker b1(hard), b2(soft);
    hard->setChecked(i == 2);
    soft->setChecked(i == 1);
  };
  sincronizarCaixas(cHand->currentIndex());
  connect(cHand, &QComboBox::currentIndexChanged, &dlg, sincronizarCaixas);
  connect(hard, &QCheckBox::toggled, &dlg, [=](bool on) { cHand->setCurrentIndex(on ? 2 : (soft->isChecked() ? 1 : 0)); });
  connect(soft, &QCheckBox::toggled, &dlg, [=](bool on) { cHand->setCurrentIndex(on ? 1 : (hard->isChecked() ? 2 : 0)); });
  auto* buffer = new QSpinBox;
  buffer->setRange(0, 999999);
  buffer->setValue(p.sendBuffer);
  auto* espera = new QSpinBox;
  espera->setRange(0, 9999);
  espera->setValue(p.bufferWaitMs);
  f->addRow(QStringLiteral("&Porta Serial"), cPorta);
  f->addRow(QStringLiteral("&Baud rate (Bits por Segundo)"), cBaud);
  f->addRow(QStringLiteral("&Data Bits (Bits de Dados)"), cData);
  f->addRow(QStringLiteral("&Parity (Paridade)"), cParidade);
  f->addRow(QStringLiteral("&Stop Bits (Bits de Parada)"), cStop);
  f->addRow(QStringLiteral("&Handshaking (Controle de Fluxo)"), cHand);
  f->addRow(hard, soft);
  auto* envio = new QGroupBox(QStringLiteral("Envio de Dados"));
  auto* fe = new QFormLayout(envio);
  fe->addRow(QStringLiteral("Buffer de Envio:"), buffer);
  fe->addRow(QStringLiteral("Espera Buffer:"), espera);
  f->addRow(envio);
  auto* bb = new QDialogButtonBox;
  bb->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  f->addRow(bb);
  if (dlg.exec() != QDialog::Accepted) return;
  p.baudRate = cBaud->currentText().toInt();
  p.dataBits = cData->currentText().toInt();
  p.parity = SerialParams::Parity(cParidade->currentIndex());
  p.stopBits = SerialParams::StopBits(cStop->currentIndex());
  p.handshake = SerialParams::Handshake(cHand->currentIndex());
  p.sendBuffer = buffer->value();
  p.bufferWaitMs = espera->value();
  porta->setCurrentText(cPorta->currentText());
  params->setText(p.toString());
}

// ---------------------------------------------------------------------------
// Device menu: OperacoesSAT's commands.

QStringList FrmSAT::linhasLog() const {
  const QString t = mLog_->toPlainText();
  return t.isEmpty() ? QStringList() : t.split(u'\n');
}

void FrmSAT::aviso(const QString& texto) { dialogs_->aviso(texto); }

void FrmSAT::setPerguntar(Perguntar p) { ops_->setPerguntar(std::move(p)); }
void FrmSAT::setArquivoPdf(const QString& arquivo) { ops_->setArquivoPdf(arquivo); }
QByteArray FrmSAT::cfeAtual() const { return ops_->cfeAtual(); }

void FrmSAT::GerarVenda() { ops_->GerarVenda(); }
SatRetorno FrmSAT::EnviarVenda() { return ops_->EnviarVenda(); }
void FrmSAT::ImprimirExtratoVenda() { ops_->ImprimirExtratoVenda(this); }
void FrmSAT::ImprimirExtratoVendaResumido() { ops_->ImprimirExtratoVendaResumido(this); }
void FrmSAT::GerarTextoExtrato() { ops_->GerarTextoExtrato(); }
bool FrmSAT::ValidarXmlGerado() { return ops_->ValidarXmlGerado(); }
bool FrmSAT::ValidarXmlRecebido() { return ops_->ValidarXmlRecebido(); }
bool FrmSAT::CarregarXML(const QString& arquivo) { return ops_->CarregarXML(arquivo); }
SatRetorno FrmSAT::ConsultarStatusOperacional() { return ops_->ConsultarStatusOperacional(); }
SatRetorno FrmSAT::ConsultarSAT() { return ops_->ConsultarSAT(); }
std::optional<SatRetorno> FrmSAT::ConsultarNumeroSessao() { return ops_->ConsultarNumeroSessao(); }
SatRetorno FrmSAT::TesteFimAFim() { return ops_->TesteFimAFim(); }
std::optional<SatRetorno> FrmSAT::ExtrairLogs() { return ops_->ExtrairLogs(); }

}  // namespace ventara
