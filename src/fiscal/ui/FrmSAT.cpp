#include "fiscal/ui/FrmSAT.h"

#include <cxxabi.h>
#include <dlfcn.h>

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
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/Ini.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"
#include "fiscal/cfe/SatDevice.h"
#include "fiscal/ui/FrmStatusMFE.h"
#include "reports/PrinterPort.h"

namespace ventara {

struct FrmSAT::Ligacao {
  std::function<void(FiscalSettings&)> mostrar;  // settings -> field
  std::function<void(FiscalSettings&)> gravar;   // field -> settings
};

namespace {

Decimal dec(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }

const QString kSeparador = QString(48, u'-');

// XSD validation through the system's libxml2, loaded when first needed.
class ValidadorXsd {
 public:
  static ValidadorXsd& instancia() {
    static ValidadorXsd v;
    return v;
  }
  // Empty when `xml` is valid against `schema`; otherwise the error.
  QString validar(const QByteArray& xml, const QString& schema) {
    if (!lib_) return QStringLiteral("Biblioteca libxml2 não encontrada");
    const QByteArray caminho = QFile::encodeName(schema);
    resetLastError_();
    void* pctx = newParserCtxt_(caminho.constData());
    void* sch = pctx ? schemaParse_(pctx) : nullptr;
    if (pctx) freeParserCtxt_(pctx);
    if (!sch) return ultimoErro(QStringLiteral("Schema inválido: ") + schema);
    void* doc = readMemory_(xml.constData(), int(xml.size()), "dados.xml", nullptr, 0);
    QString erro;
    if (!doc) {
      erro = ultimoErro(QStringLiteral("XML mal formado"));
    } else {
      void* vctx = newValidCtxt_(sch);
      const int rc = vctx ? validateDoc_(vctx, doc) : -1;
      if (rc != 0) erro = ultimoErro(QStringLiteral("XML não confere com o schema"));
      if (vctx) freeValidCtxt_(vctx);
      freeDoc_(doc);
    }
    schemaFree_(sch);
    return erro;
  }

 private:
  struct ErroXml {  // the leading members of libxml2's xmlError
    int domain;
    int code;
    char* message;
  };
  ValidadorXsd() {
    lib_ = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return;
    bool ok = true;
    auto sym = [&](auto& f, const char* nome) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib_, nome));
      ok = ok && f;
    };
    sym(newParserCtxt_, "xmlSchemaNewParserCtxt");
    sym(schemaParse_, "xmlSchemaParse");
    sym(freeParserCtxt_, "xmlSchemaFreeParserCtxt");
    sym(newValidCtxt_, "xmlSchemaNewValidCtxt");
    sym(validateDoc_, "xmlSchemaValidateDoc");
    sym(freeValidCtxt_, "xmlSchemaFreeValidCtxt");
    sym(schemaFree_, "xmlSchemaFree");
    sym(readMemory_, "xmlReadMemory");
    sym(freeDoc_, "xmlFreeDoc");
    sym(lastError_, "xmlGetLastError");
    sym(resetLastError_, "xmlResetLastError");
    if (!ok) lib_ = nullptr;
  }
  QString ultimoErro(const QString& padrao) {
    const ErroXml* e = lastError_();
    if (e && e->message) return QString::fromUtf8(e->message).trimmed();
    return padrao;
  }

  void* lib_ = nullptr;
  void* (*newParserCtxt_)(const char*) = nullptr;
  void* (*schemaParse_)(void*) = nullptr;
  void (*freeParserCtxt_)(void*) = nullptr;
  void* (*newValidCtxt_)(void*) = nullptr;
  int (*validateDoc_)(void*, void*) = nullptr;
  void (*freeValidCtxt_)(void*) = nullptr;
  void (*schemaFree_)(void*) = nullptr;
  void* (*readMemory_)(const char*, int, const char*, const char*, int) = nullptr;
  void (*freeDoc_)(void*) = nullptr;
  const ErroXml* (*lastError_)() = nullptr;
  void (*resetLastError_)() = nullptr;
};

QString segundos(const QDateTime& inicio, const QDateTime& fim, const char* padrao) {
  const qint64 ms = inicio.msecsTo(fim);
  return formatFloat(QString::fromLatin1(padrao), Decimal::fromScaled(ms, 3));
}

QString dataHora(const QDateTime& dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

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
               QString opcaoCX)
    : QDialog(parent),
      paths_(std::move(paths)),
      sat_(sat),
      dialogs_(dialogs),
      clock_(clock),
      opcaoCX_(std::move(opcaoCX)) {
  setWindowTitle(QStringLiteral("Ventara - Configurar MFE"));
  perguntar_ = [this](const QString& titulo, const QString& texto, const QString& inicial) -> std::optional<QString> {
    bool ok = false;
    const QString r = QInputDialog::getText(this, titulo, texto, QLineEdit::Normal, inicial, &ok);
    if (!ok) return std::nullopt;
    return r;
  };
  montarPaginas();
  montarMenu();
  paginas_->setCurrentIndex(0);
  paginasLog_->setCurrentIndex(0);
  lerConfiguracao();
  AjustarSAT();
  resize(900, 640);
}

FrmSAT::~FrmSAT() = default;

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
        const QString msg = QString::fromUtf8(e.what()).trimmed();
        int st = 0;
        char* nome = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &st);
        log(QString::fromLatin1(st == 0 && nome ? nome : typeid(e).name()) + QStringLiteral(" - ") + msg);
        std::free(nome);
        aviso(msg);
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
  painel_[2]->setText(QString::number(lido_.mfe.Sesvenda));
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

QString FrmSAT::caminhoLogSAT() const {
  return QStringLiteral("C:\\Dorvali\\Log\\") + FiscalSettings::NomeArqLogSAT(clock_.today());
}

void FrmSAT::AjustarSAT() {
  if (auto* e = qobject_cast<QLineEdit*>(campo(QStringLiteral("SAT/ArqLog")))) e->setText(caminhoLogSAT());
}

void FrmSAT::mostrarDadosEmitente() {
  for (int i = 0; i < paginas_->count(); ++i)
    if (paginas_->tabText(i) == QStringLiteral("Dados Emitente")) paginas_->setCurrentIndex(i);
}

int FrmSAT::sessaoVenda() const { return lido_.mfe.Sesvenda; }

void FrmSAT::atualizarInicializacao() {
  auto* m = qobject_cast<QComboBox*>(campo(QStringLiteral("SAT/Modelo")));
  const int modelo = m ? m->currentIndex() : 0;
  lblInicializacao_->setText(modelo == 2   ? QStringLiteral("Comunicação: 2-DLL")
                             : modelo == 3 ? QStringLiteral("Comunicação: 3-Integrador")
                                           : QStringLiteral("Defina a comunicação"));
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
// Device menu

QStringList FrmSAT::linhasLog() const {
  const QString t = mLog_->toPlainText();
  return t.isEmpty() ? QStringList() : t.split(u'\n');
}

void FrmSAT::log(const QStringList& linhas) {
  for (const QString& l : linhas) mLog_->appendPlainText(l);
}

void FrmSAT::aviso(const QString& texto) {
  if (dialogs_)
    dialogs_->aviso(texto);
  else
    QMessageBox::information(this, windowTitle(), texto);
}

void FrmSAT::mostrarPagina(QPlainTextEdit* pagina) { paginasLog_->setCurrentWidget(pagina); }

bool FrmSAT::dispositivo() {
  if (sat_) return true;
  log(QStringLiteral("Dispositivo SAT não configurado"));
  return false;
}

int FrmSAT::proximaSessao() {
  IniFile ini(paths_.fiscalIni());
  SessaoCFe sessao(ini, opcaoCX_);
  ultimaSessao_ = sessao.GetNumeroSessao();
  painel_[0]->setText(QString::number(ultimaSessao_));
  return ultimaSessao_;
}

void FrmSAT::registrarRetorno(const QString& comando, const SatRetorno& r) {
  // The answer line carries no secret: the activation code is never part of it.
  log(comando + QStringLiteral(" - Sessão: ") + QString::number(ultimaSessao_));
  log(r.bruto.isEmpty() ? r.erro : r.bruto);
  if (!r.valido && !r.erro.isEmpty() && !r.bruto.isEmpty()) log(r.erro);
  painel_[1]->setText(QString::number(r.codigo));
  if (!r.mensagemSefaz.trimmed().isEmpty())
    aviso(r.codigoSefaz + QStringLiteral(" - ") + r.mensagemSefaz);
}

void FrmSAT::GerarVenda() {
  mostrarPagina(mXmlGerado_);
  AjustarSAT();
  const FiscalSettings s = configuracao();
  CFeSale venda;
  venda.codVenda = QStringLiteral("TESTE");
  venda.config = CFeConfig::from(s);
  venda.destinatario = CFeDestinatario{QStringLiteral("52998224725"), QStringLiteral("CONSUMIDOR DE TESTE")};
  venda.entrega = CFeEntrega{QStringLiteral("RUA DE TESTE, 100"), QStringLiteral("CENTRO"), QStringLiteral("SOBRAL")};
  venda.linhaOperador = QStringLiteral("OPERADOR: TESTE");
  struct Modelo {
    const char* descricao;
    const char* barras;
    const char* und;
    const char* qtd;
    const char* preco;
    const char* ncm;
    const char* cfop;
    const char* csosn;
    const char* cst;
  };
  static const Modelo kGrupo[] = {
      {"ARROZ TIPO 1 5KG", "7891000315507", "UN", "1", "22.90", "10063021", "5102", "0102", "01"},
      {"PAO FRANCES", "", "KG", "0.350", "12.99", "19059090", "5405", "0500", "04"},
      {"DETERGENTE 500ML", "7891024134702", "UN", "2", "2.49", "34022000", "5102", "0102", "49"},
  };
  Decimal total;
  const int grupos = seItens_->value() / 3;
  for (int g = 0; g < grupos; ++g) {
    for (int i = 0; i < 3; ++i) {
      const Modelo& m = kGrupo[i];
      CFeItem it;
      it.PRODUTO = QStringLiteral("%1").arg(g * 3 + i + 1, 6, 10, QLatin1Char('0'));
      it.DESCRICAO = QString::fromLatin1(m.descricao);
      it.BARRAS = QString::fromLatin1(m.barras);
      it.UND = QString::fromLatin1(m.und);
      it.QUANTIDADE = dec(m.qtd);
      it.PRECO = dec(m.preco);
      it.NCM = QString::fromLatin1(m.ncm);
      it.CFOP = QString::fromLatin1(m.cfop);
      it.CSON = QString::fromLatin1(m.csosn);
      it.CSTPIS = it.CSTCOFINS = QString::fromLatin1(m.cst);
      it.PIS = dec("0.65");
      it.CONFINS = dec("3.00");
      it.ibpt.origem = CFeAliquotasIbpt::Origem::Tabela;
      it.ibpt.ESTADUAL = dec("18");
      it.ibpt.FEDERAL = dec("4.2");
      total += CFeBuilder::valorItem(it.QUANTIDADE, it.PRECO);
      venda.itens.push_back(it);
    }
  }
  venda.pagamentos = {{QStringLiteral("DINHEIRO"), total}};
  const CFeMontado m = CFeBuilder::MontarCFe(venda);
  if (!m.ok) {
    log(QStringList{m.erroLinha1, m.erroLinha2});
    mXmlGerado_->clear();
    return;
  }
  mXmlGerado_->setPlainText(m.xml);
}

SatRetorno FrmSAT::EnviarVenda() {
  if (mXmlGerado_->toPlainText().trimmed().isEmpty()) GerarVenda();
  mostrarPagina(mLog_);
  if (!dispositivo()) return {};
  const int sessao = proximaSessao();
  const QDateTime inicio = clock_.now();
  const SatRetorno r = sat_->EnviarDadosVenda(sessao, configuracao().sat.CodigoAtivacao, mXmlGerado_->toPlainText().toUtf8());
  const QDateTime fim = clock_.now();
  registrarRetorno(QStringLiteral("EnviarDadosVenda"), r);
  log(QStringList{kSeparador, QStringLiteral("Iniciado em: ") + dataHora(inicio),
                  QStringLiteral("Finalizado em: ") + dataHora(fim), QString(),
                  QStringLiteral("Tempo de Envio e Recebimento: ") + segundos(inicio, fim, "##0.00") +
                      QStringLiteral(" segundos"),
                  kSeparador});
  if (r.codigo == 6000) {
    cfe_ = r.documento;
    mXmlRecebido_->setPlainText(QString::fromUtf8(cfe_));
    mostrarPagina(mXmlRecebido_);
  }
  return r;
}

bool FrmSAT::imprimir(bool resumido) {
  QString erro;
  const auto cfe = lerCFeExtrato(cfe_, &erro);
  if (!cfe) {
    log(QStringLiteral("Nenhum CF-e para imprimir: ") + erro);
    return false;
  }
  ExtratoConfig cfg = ExtratoConfig::from(configuracao(), &paths_);
  cfg.arquivoPdf = arquivoPdf_;
  const ExtratoCFe extrato(cfg, &paths_);
  const ResultadoExtrato r = resumido ? extrato.ImprimirExtratoResumido(*cfe, this) : extrato.ImprimirExtrato(*cfe, this);
  if (!r) log(r.erro);
  return r.ok;
}

void FrmSAT::ImprimirExtratoVenda() {
  const QDateTime inicio = clock_.now();
  imprimir(false);
  const QDateTime fim = clock_.now();
  log(QStringList{QStringLiteral("Inciado em: ") + dataHora(inicio), QStringLiteral("Finalizado em: ") + dataHora(fim),
                  QStringLiteral("Diferença: ") + segundos(inicio, fim, "###.##") + QStringLiteral(" segundos")});
}

void FrmSAT::ImprimirExtratoVendaResumido() { imprimir(true); }

void FrmSAT::GerarTextoExtrato() {
  const QDateTime inicio = clock_.now();
  QString erro;
  const auto cfe = lerCFeExtrato(cfe_, &erro);
  if (!cfe) {
    log(QStringLiteral("Nenhum CF-e para imprimir: ") + erro);
    return;
  }
  ExtratoConfig cfg = ExtratoConfig::from(configuracao(), &paths_);
  log(ExtratoCFe(cfg, &paths_).texto(*cfe));
  const QDateTime fim = clock_.now();
  log(QStringList{QStringLiteral("Inciado em: ") + dataHora(inicio), QStringLiteral("Finalizado em: ") + dataHora(fim),
                  QStringLiteral("Diferença: ") + segundos(inicio, fim, "###.##") + QStringLiteral(" segundos")});
}

bool FrmSAT::validar(const QByteArray& xml, const QString& schema, const QString& ok, const QString& erro) {
  QString falha;
  if (xml.trimmed().isEmpty())
    falha = QStringLiteral("XML vazio");
  else if (schema.trimmed().isEmpty() || !QFileInfo::exists(schema))
    falha = QStringLiteral("Schema não encontrado: ") + schema;
  else
    falha = ValidadorXsd::instancia().validar(xml, schema);
  if (falha.isEmpty()) {
    log(ok);
    return true;
  }
  log(QStringList{erro, falha});
  return false;
}

bool FrmSAT::ValidarXmlGerado() {
  return validar(mXmlGerado_->toPlainText().toUtf8(), configuracao().sat.SchemaVendaAPL,
                 QStringLiteral("XML Gerado pela aplicação, validado com sucesso"),
                 QStringLiteral("Erro na Validação do XML Gerado pela aplicação."));
}

bool FrmSAT::ValidarXmlRecebido() {
  return validar(cfe_, configuracao().sat.SchemaVendaSAT, QStringLiteral("XML Recebido do SAT, validado com sucesso"),
                 QStringLiteral("Erro na Validação do XML Recebido do SAT."));
}

bool FrmSAT::CarregarXML(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    log(QStringLiteral("Não foi possível abrir ") + arquivo);
    return false;
  }
  const QByteArray xml = f.readAll();
  if (xml.contains("<Signature")) {
    cfe_ = xml;
    mXmlRecebido_->setPlainText(QString::fromUtf8(xml));
    mostrarPagina(mXmlRecebido_);
  } else {
    mXmlGerado_->setPlainText(QString::fromUtf8(xml));
    mostrarPagina(mXmlGerado_);
  }
  return true;
}

SatRetorno FrmSAT::ConsultarStatusOperacional() {
  mostrarPagina(mLog_);
  if (!dispositivo()) return {};
  const SatRetorno r = sat_->ConsultarStatusOperacional(proximaSessao(), configuracao().sat.CodigoAtivacao);
  registrarRetorno(QStringLiteral("ConsultarStatusOperacional"), r);
  log(FrmStatusMFE::linhasStatus(r, std::nullopt, true));
  if (const auto st = parseStatusOperacional(r)) {
    // The network page shows what the unit reports.
    auto set = [this](const char* nome, const QString& v) {
      if (auto* e = qobject_cast<QLineEdit*>(campo(QString::fromLatin1(nome)))) e->setText(v.trimmed());
    };
    set("Rede/lanIP", st->lanIp);
    set("Rede/lanMask", st->lanMascara);
    set("Rede/lanGW", st->lanGateway);
    set("Rede/lanDNS1", st->lanDns1);
    set("Rede/lanDNS2", st->lanDns2);
    if (auto* lan = qobject_cast<QComboBox*>(campo(QStringLiteral("Rede/tipoLan")))) {
      const int i = FiscalSettings::tiposLan().indexOf(st->tipoLan.trimmed(), 0);
      if (i >= 0) lan->setCurrentIndex(i);
    }
  }
  return r;
}

SatRetorno FrmSAT::ConsultarSAT() {
  mostrarPagina(mLog_);
  if (!dispositivo()) return {};
  const SatRetorno r = sat_->ConsultarSAT(proximaSessao());
  registrarRetorno(QStringLiteral("ConsultarSAT"), r);
  return r;
}

std::optional<SatRetorno> FrmSAT::ConsultarNumeroSessao() {
  const auto texto = perguntar_(QStringLiteral("Consultar Número de Sessão"),
                                QStringLiteral("Entre com o Número de Sessão a ser consultada:"), QString());
  if (!texto) return std::nullopt;
  const auto n = IniFile::parseInteger(texto->trimmed());
  if (!n || *n < 1) {
    const QString msg = QStringLiteral("Numero de sessão informado é inválido");
    log(msg);
    aviso(msg);
    return std::nullopt;
  }
  mostrarPagina(mLog_);
  if (!dispositivo()) return std::nullopt;
  const SatRetorno r = sat_->ConsultarNumeroSessao(proximaSessao(), configuracao().sat.CodigoAtivacao, *n);
  registrarRetorno(QStringLiteral("ConsultarNumeroSessao"), r);
  return r;
}

SatRetorno FrmSAT::TesteFimAFim() {
  if (mXmlGerado_->toPlainText().trimmed().isEmpty()) GerarVenda();
  mostrarPagina(mLog_);
  if (!dispositivo()) return {};
  const SatRetorno r = sat_->TesteFimAFim(proximaSessao(), configuracao().sat.CodigoAtivacao,
                                          mXmlGerado_->toPlainText().toUtf8());
  registrarRetorno(QStringLiteral("TesteFimAFim"), r);
  if (r.codigo == 9000) {
    mXmlRecebido_->setPlainText(QString::fromUtf8(r.documento));
    mostrarPagina(mXmlRecebido_);
  }
  return r;
}

std::optional<SatRetorno> FrmSAT::ExtrairLogs() {
  const auto arquivo = perguntar_(QStringLiteral("ExtrairLogs"), QStringLiteral("Informe o nome para criação do Arquivo de Log:"),
                                  QDir(paths_.home()).filePath(QStringLiteral("SAT.LOG")));
  if (!arquivo || arquivo->trimmed().isEmpty()) return std::nullopt;
  mostrarPagina(mLog_);
  if (!dispositivo()) return std::nullopt;
  const SatRetorno r = sat_->ExtrairLogs(proximaSessao(), configuracao().sat.CodigoAtivacao);
  // The answer line carries the whole log in base64: only its head is logged.
  SatRetorno curto = r;
  curto.bruto = r.bruto.section(u'|', 0, 5);
  registrarRetorno(QStringLiteral("ExtrairLogs"), curto);
  if (r.sucesso()) {
    QFile f(*arquivo);
    if (f.open(QIODevice::WriteOnly) && f.write(r.documento) == r.documento.size())
      log(QStringLiteral("Log gravado em ") + *arquivo);
    else
      log(QStringLiteral("Não foi possível gravar ") + *arquivo);
  }
  return r;
}

}  // namespace ventara
