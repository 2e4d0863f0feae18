#include "fiscal/FiscalSettings.h"

#include <QDir>
#include <QFileInfo>
#include <type_traits>

#include "common/Ini.h"
#include "common/Paths.h"

namespace ventara {

namespace {

const QString kSat = QStringLiteral("SAT");
const QString kPos = QStringLiteral("PosPrinter");
const QString kEmit = QStringLiteral("Emit");
const QString kSwH = QStringLiteral("SwH");
const QString kFortes = QStringLiteral("Fortes");
const QString kPrinter = QStringLiteral("Printer");
const QString kEscPos = QStringLiteral("EscPos");
const QString kRede = QStringLiteral("Rede");
const QString kMfe = QStringLiteral("MFE");
const QString kNfce = QStringLiteral("NFCE");
const QString kCert = QStringLiteral("Certificado");

// The field of a member: &membro<&FiscalSettings::sat, &FiscalSettings::Sat::NomeDLL>.
template <auto Secao, auto Membro>
auto& membro(FiscalSettings& s) {
  return (s.*Secao).*Membro;
}
#define CAMPO(secao, nome) (&membro<&FiscalSettings::secao, &decltype(FiscalSettings::secao)::nome>)

// Builds the list: section, page and group are set once for the keys that follow.
class Montagem {
 public:
  explicit Montagem(std::vector<ChaveFiscal>& v) : v_(v) {}
  void secao(const QString& s, ChaveFiscal::Arquivo a = ChaveFiscal::Arquivo::Configuracao) {
    secao_ = s;
    arquivo_ = a;
  }
  void em(const char* pagina, const char* grupo) {
    pagina_ = QString::fromUtf8(pagina);
    grupo_ = QString::fromUtf8(grupo);
  }
  ChaveFiscal& add(const char* chave, ChaveFiscal::Referencia m, TipoCampo tipo, const char* rotulo) {
    ChaveFiscal c;
    c.arquivo = arquivo_;
    c.secao = secao_;
    c.chave = QLatin1String(chave);
    c.membro = m;
    c.tipo = tipo;
    c.pagina = pagina_;
    c.grupo = grupo_;
    c.rotulo = QString::fromUtf8(rotulo);
    v_.push_back(c);
    return v_.back();
  }
  ChaveFiscal& texto(const char* chave, ChaveFiscal::Referencia m, const char* rotulo) {
    return add(chave, m, TipoCampo::Texto, rotulo);
  }
  ChaveFiscal& segredo(const char* chave, ChaveFiscal::Referencia m, const char* rotulo) {
    return add(chave, m, TipoCampo::Segredo, rotulo);
  }
  ChaveFiscal& booleano(const char* chave, ChaveFiscal::Referencia m, const char* rotulo) {
    return add(chave, m, TipoCampo::Booleano, rotulo);
  }
  ChaveFiscal& inteiro(const char* chave, ChaveFiscal::Referencia m, const char* rotulo, int minimo, int maximo,
                       int passo = 1) {
    ChaveFiscal& c = add(chave, m, TipoCampo::Inteiro, rotulo);
    c.minimo = minimo;
    c.maximo = maximo;
    c.passo = passo;
    return c;
  }
  ChaveFiscal& lista(const char* chave, ChaveFiscal::Referencia m, const char* rotulo, QStringList itens) {
    ChaveFiscal& c = add(chave, m, TipoCampo::Lista, rotulo);
    c.itens = std::move(itens);
    return c;
  }
  ChaveFiscal& arquivo(const char* chave, ChaveFiscal::Referencia m, const char* rotulo, const char* filtro) {
    ChaveFiscal& c = add(chave, m, TipoCampo::Arquivo, rotulo);
    c.filtro = QString::fromUtf8(filtro);
    return c;
  }

 private:
  std::vector<ChaveFiscal>& v_;
  QString secao_, pagina_, grupo_;
  ChaveFiscal::Arquivo arquivo_ = ChaveFiscal::Arquivo::Configuracao;
};

// Every key of both files, in file order: the one list that load(), save(), the
// certificate record and the settings window go by. ([MFE] Sesvenda and Sessao have
// their own writers and no field.)
std::vector<ChaveFiscal> montarChaves() {
  std::vector<ChaveFiscal> v;
  Montagem m(v);
  using FS = FiscalSettings;

  m.secao(kSat);
  m.em("SAT", "Inicialização");
  // The device model is kept as read; its selector is not shown.
  m.lista("Modelo", CAMPO(sat, Modelo), "Modelo", FS::modelosSat()).oculto = true;
  m.texto("ArqLog", CAMPO(sat, ArqLog), "Arq.Log:");
  m.arquivo("NomeDLL", CAMPO(sat, NomeDLL), "Nome DLL:", "Arquivo DLL (*.dll *.so)");
  m.segredo("CodigoAtivacao", CAMPO(sat, CodigoAtivacao), "Código de Ativação");
  m.texto("CodigoUF", CAMPO(sat, CodigoUF), "Cód.UF");
  m.inteiro("NumeroCaixa", CAMPO(sat, NumeroCaixa), "Num.Caixa", 1, 999);
  m.lista("Ambiente", CAMPO(sat, Ambiente), "Ambiente", FS::ambientes());
  m.inteiro("PaginaDeCodigo", CAMPO(sat, PaginaDeCodigo), "Página de Código", 0, 65001);
  m.add("versaoDadosEnt", CAMPO(sat, versaoDadosEnt), TipoCampo::Decimal, "Versão");
  m.em("SAT", "XML");
  m.booleano("FormatarXML", CAMPO(sat, FormatarXML), "Formatar XML");
  m.booleano("RetirarAcentos", CAMPO(sat, RetirarAcentos), "Remover Acentos");
  m.booleano("SalvarCFe", CAMPO(sat, SalvarCFe), "Salvar CFe");
  m.booleano("SalvarCFeCanc", CAMPO(sat, SalvarCFeCanc), "Salvar CFeCanc");
  m.booleano("SalvarEnvio", CAMPO(sat, SalvarEnvio), "Salvar Envio");
  m.booleano("SepararPorCNPJ", CAMPO(sat, SepararPorCNPJ), "Separar por CNPJ");
  m.booleano("SepararPorModelo", CAMPO(sat, SepararPorModelo), "Separar por Modelo");
  m.booleano("SepararPorDIA", CAMPO(sat, SepararPorDIA), "Separar por Dia");
  m.booleano("SepararPorMES", CAMPO(sat, SepararPorMES), "Separar por Mês");
  m.booleano("SepararPorANO", CAMPO(sat, SepararPorANO), "Separar por Ano");
  // After the code page: when both are read, the UTF8 key has the last word.
  m.em("SAT", "Inicialização");
  m.booleano("UTF8", CAMPO(sat, UTF8), "UTF8");
  m.em("SAT", "XML");
  m.arquivo("SchemaVendaAPL", CAMPO(sat, SchemaVendaAPL), "Schema Venda Aplicação", "Arquivo XSD (*.xsd)");
  m.arquivo("SchemaVendaSAT", CAMPO(sat, SchemaVendaSAT), "Schema Venda SAT", "Arquivo XSD (*.xsd)");
  m.lista("XMLLib", CAMPO(sat, XMLLib), "Biblioteca de analise de XML", FS::xmlLibs());
  m.texto("SerieMFE", CAMPO(sat, SerieMFE), "Núm. de Série do MFE");

  m.secao(kPos);
  m.em("Impressao", "Impressora de cupom");
  m.lista("Modelo", CAMPO(posPrinter, Modelo), "Modelo", FS::posPrinterModelos());
  m.add("Porta", CAMPO(posPrinter, Porta), TipoCampo::Porta, "Porta");
  m.lista("PaginaDeCodigo", CAMPO(posPrinter, PaginaDeCodigo), "Pag.codigo", FS::paginasDeCodigo());
  m.texto("ParamsString", CAMPO(posPrinter, ParamsString), "Parâmetros").somenteLeitura = true;
  m.inteiro("Colunas", CAMPO(posPrinter, Colunas), "Colunas", 1, 999);
  m.inteiro("EspacoLinhas", CAMPO(posPrinter, EspacoLinhas), "Espaço entre linhas", 0, 255);
  m.inteiro("LinhasEntreCupons", CAMPO(posPrinter, LinhasEntreCupons), "Linhas entre cupons", 0, 255);

  m.secao(kEmit);
  m.em("Dados Emitente", "Emitente");
  m.texto("CNPJ", CAMPO(emitente, CNPJ), "CNPJ");
  m.texto("IE", CAMPO(emitente, IE), "Insc.Estadual");
  m.texto("IM", CAMPO(emitente, IM), "Insc.Municipal");
  m.texto("CA", CAMPO(emitente, CA), "Chave de acesso do validador");  // missing: left as it was
  m.lista("RegTributario", CAMPO(emitente, RegTributario), "Regime Tributario", FS::regimesTributarios());
  m.lista("RegTribISSQN", CAMPO(emitente, RegTribISSQN), "Regime Trib. ISSQN", FS::regimesISSQN());
  m.lista("IndRatISSQN", CAMPO(emitente, IndRatISSQN), "Ind.Rat.ISSQN", FS::indicadoresRateioISSQN());

  m.secao(kSwH);
  m.em("Dados Sw.House", "Software House");
  m.texto("CNPJ", CAMPO(swh, CNPJ), "CNPJ");
  m.texto("Assinatura", CAMPO(swh, Assinatura), "Assinatura Sw.House (344 caracteres)");
  m.arquivo("Suporte", CAMPO(swh, Suporte), "Suporte Remoto", "Executaveis (*.exe *)");
  m.arquivo("EnviarXmls", CAMPO(swh, EnviarXmls), "Enviar XMLs", "Executaveis (*.exe *)");

  m.secao(kFortes);
  m.em("Impressao", "Extrato");
  m.add("UsarFortes", CAMPO(fortes, UsarFortes), TipoCampo::Escolha, "Usar Fortes").rotuloNao =
      QStringLiteral("Usar EscPOS");
  m.inteiro("Largura", CAMPO(fortes, Largura), "Largura", 0, 9999);
  m.inteiro("MargemTopo", CAMPO(fortes, MargemTopo), "Topo", 0, 9999);
  m.inteiro("MargemFundo", CAMPO(fortes, MargemFundo), "Fundo", 0, 9999);
  m.inteiro("MargemEsquerda", CAMPO(fortes, MargemEsquerda), "Esquerda", 0, 9999);
  m.inteiro("MargemDireita", CAMPO(fortes, MargemDireita), "Direita", 0, 9999);
  m.booleano("Preview", CAMPO(fortes, Preview), "Preview");

  m.secao(kPrinter);
  m.add("Name", CAMPO(printer, Name), TipoCampo::Impressora, "Definir Impressora");

  m.secao(kEscPos);
  m.em("Impressao", "Impressora de cupom");
  m.booleano("ImprimirItemUmaLinha", CAMPO(escPos, ImprimirItemUmaLinha), "Imprmir Item em 1 linha");
  m.booleano("ImprimirChaveUmaLinha", CAMPO(escPos, ImprimirChaveUmaLinha), "Chave em 1 linha");
  m.booleano("LogoLateral", CAMPO(escPos, LogoLateral), "Logo na Lateral");
  m.booleano("QRLateral", CAMPO(escPos, QRLateral), "QRCode na Lateral");

  m.secao(kRede);
  m.em("Rede", "Tipo Rede");
  m.lista("tipoInter", CAMPO(rede, tipoInter), "Tipo Rede", FS::tiposInterface());
  m.lista("tipoLan", CAMPO(rede, tipoLan), "Tipo Rede", FS::tiposLan());
  m.em("Rede", "WiFi");
  m.texto("SSID", CAMPO(rede, SSID), "SSID:");
  m.lista("seg", CAMPO(rede, seg), "Seg:", FS::segurancasWifi());
  m.segredo("codigo", CAMPO(rede, codigo), "Senha");
  m.em("Rede", "IPFIX");
  m.texto("lanIP", CAMPO(rede, lanIP), "IP");
  m.texto("lanMask", CAMPO(rede, lanMask), "Mask");
  m.texto("lanGW", CAMPO(rede, lanGW), "Gateway");
  m.texto("lanDNS1", CAMPO(rede, lanDNS1), "DNS1");
  m.texto("lanDNS2", CAMPO(rede, lanDNS2), "DNS2");
  m.em("Rede", "PPPoE");
  m.texto("usuario", CAMPO(rede, usuario), "Usuario");
  m.segredo("senha", CAMPO(rede, senha), "Senha");
  m.em("Rede", "Proxy");
  m.lista("proxy", CAMPO(rede, proxy), "", FS::proxies());
  m.texto("proxy_ip", CAMPO(rede, proxy_ip), "IP");
  m.inteiro("proxy_porta", CAMPO(rede, proxy_porta), "Porta", 0, 999999);
  m.texto("proxy_user", CAMPO(rede, proxy_user), "Usuario");
  m.segredo("proxy_senha", CAMPO(rede, proxy_senha), "Senha");

  m.secao(kMfe);
  m.em("MFE", "Integrador");
  m.texto("Input", CAMPO(mfe, Input), "Pasta Entrada");
  m.texto("Output", CAMPO(mfe, Output), "Pasta Resposta");
  m.inteiro("Timeout", CAMPO(mfe, Timeout), "Timeout", 1, 100);

  m.secao(kNfce);
  m.em("NFCe", "NFCe");
  m.booleano("Habilitar", CAMPO(nfce, Habilitar), "Habilitar NFCe");
  m.booleano("cbxOpen", CAMPO(nfce, cbxOpen), "Usar OpenSSL");
  m.em("NFCe", " CSC ");
  m.texto("IDCSC", CAMPO(nfce, IDCSC), "ID");
  m.segredo("CSC", CAMPO(nfce, CSC), "CSC");
  m.em("NFCe", "NFCe");
  m.texto("Serie", CAMPO(nfce, Serie), "Série NFCE");
  m.inteiro("Tentativas", CAMPO(nfce, Tentativas), "Tentativas", 2, 10);
  m.inteiro("Intervalo", CAMPO(nfce, Intervalo), "Intervalo (ms)", 1000, 15000, 1000);
  m.inteiro("nTimeout", CAMPO(nfce, nTimeout), "Timeout (ms)", 1000, 15000, 1000);

  m.secao(kCert, ChaveFiscal::Arquivo::Certificado);
  m.em("NFCe", "Certificado");
  ChaveFiscal& caminho = m.arquivo("Caminho", CAMPO(certificado, Caminho), "Caminho",
                                   "Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)");
  caminho.tituloEscolha = QStringLiteral("Selecione o Certificado");
  caminho.escolhaNaCasa = true;
  m.segredo("Senha", CAMPO(certificado, Senha), "Senha");
  m.texto("NumSerie", CAMPO(certificado, NumSerie), "Número de Série");
  m.texto("Vencimento", CAMPO(certificado, Vencimento), "Vencimento");
  return v;
}
#undef CAMPO

// Reads (missing key: the value held) or writes every key of one file.
void lerChaves(FiscalSettings& s, const IniFile& ini, ChaveFiscal::Arquivo arquivo) {
  for (const ChaveFiscal& c : FiscalSettings::chaves()) {
    if (c.arquivo != arquivo) continue;
    std::visit(
        [&](auto ref) {
          auto& v = ref(s);
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QString>) v = ini.readString(c.secao, c.chave, v);
          else if constexpr (std::is_same_v<T, int>) v = ini.readInteger(c.secao, c.chave, v);
          else if constexpr (std::is_same_v<T, bool>) v = ini.readBool(c.secao, c.chave, v);
          else v = ini.readFloat(c.secao, c.chave, v);
        },
        c.membro);
  }
}

void gravarChaves(const FiscalSettings& s, IniFile& ini, ChaveFiscal::Arquivo arquivo) {
  auto& mutavel = const_cast<FiscalSettings&>(s);  // the references only read here
  for (const ChaveFiscal& c : FiscalSettings::chaves()) {
    if (c.arquivo != arquivo) continue;
    std::visit(
        [&](auto ref) {
          const auto& v = ref(mutavel);
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QString>) ini.writeString(c.secao, c.chave, v);
          else if constexpr (std::is_same_v<T, int>) ini.writeInteger(c.secao, c.chave, v);
          else if constexpr (std::is_same_v<T, bool>) ini.writeBool(c.secao, c.chave, v);
          else ini.writeFloat(c.secao, c.chave, v);
        },
        c.membro);
  }
}

}  // namespace

QString FiscalSettings::codigoAtivacaoTeste() { return QStringLiteral("123456"); }

QString FiscalSettings::cnpjSwHTeste() { return QStringLiteral("11111111111111"); }

QString FiscalSettings::assinaturaTeste() {
  // 256 bytes of a fixed text in base64: 344 characters, the size of a real signature.
  static const QString assinatura = [] {
    QByteArray texto;
    while (texto.size() < 256) texto += "VENTARA ASSINATURA DE TESTE DO APLICATIVO COMERCIAL - ";
    return QString::fromLatin1(texto.left(256).toBase64());
  }();
  return assinatura;
}

void FiscalSettings::load(const IniFile& ini, const QString& pastaAtual) {
  lerChaves(*this, ini, ChaveFiscal::Arquivo::Configuracao);
  // The keys whose missing value is not the value held:
  // - the data-entry version: 0.07 (also for a text that is no number);
  sat.versaoDadosEnt = ini.readFloat(kSat, QStringLiteral("versaoDadosEnt"), kVersaoDadosEntPadrao);
  // - UTF8: yes. The code page 65001 ticks "UTF8" in the window, but the UTF8 key,
  //   read after it, has the last word;
  sat.UTF8 = ini.readBool(kSat, QStringLiteral("UTF8"), true);
  // - cbxOpen: the NFC-e switch;
  nfce.cbxOpen = ini.readBool(kNfce, QStringLiteral("cbxOpen"), nfce.Habilitar);
  // - the session values: 0 (also when not a number).
  mfe.Sesvenda = ini.readInteger(kMfe, QStringLiteral("Sesvenda"), 0);
  mfe.Sessao = ini.readInteger(kMfe, QStringLiteral("Sessao"), 0);
  if (!pastaAtual.isEmpty()) {
    auto padrao = [&](QString& v, const char* nome) {
      if (v.isEmpty() && QFileInfo::exists(QDir(pastaAtual).filePath(QLatin1String(nome))))
        v = QLatin1String(nome);
    };
    padrao(sat.SchemaVendaAPL, "CfeDadosVendaAPL_0007.xsd");
    padrao(sat.SchemaVendaSAT, "CfeDadosVendaSAT_0007.xsd");
  }
}

void FiscalSettings::save(IniFile& ini) const { gravarChaves(*this, ini, ChaveFiscal::Arquivo::Configuracao); }

void FiscalSettings::salvarSessaoVenda(IniFile& ini, int sessaoVenda) {
  ini.writeInteger(kMfe, QStringLiteral("Sesvenda"), sessaoVenda);
}

void FiscalSettings::salvarSessaoSequencia(IniFile& ini, int sessaoSequencia) {
  ini.writeInteger(kMfe, QStringLiteral("Sessao"), sessaoSequencia);
}

void FiscalSettings::loadCertificado(const IniFile& nfceCfg) {
  lerChaves(*this, nfceCfg, ChaveFiscal::Arquivo::Certificado);
}

std::optional<QDate> FiscalSettings::dataVencimento(const QString& texto) {
  const QString t = texto.trimmed();
  for (const char* formato : {"dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy", "d/M/yy"}) {
    QDate d = QDate::fromString(t, QLatin1String(formato));
    if (d.isValid()) {
      // Two-digit years are of this century, as the pt_BR short date reads them.
      if (QLatin1String(formato).endsWith(QLatin1String("/yy")) && d.year() < 2000) d = d.addYears(100);
      return d;
    }
  }
  return std::nullopt;
}

bool FiscalSettings::gravarCertificado(IniFile& nfceCfg) const {
  if (!dataVencimento(certificado.Vencimento)) return false;
  gravarChaves(*this, nfceCfg, ChaveFiscal::Arquivo::Certificado);
  return true;
}

FiscalSettings FiscalSettings::fromFiles(const Paths& paths) {
  FiscalSettings s;
  s.load(IniFile(paths.fiscalIni()), paths.home());
  s.loadCertificado(IniFile(paths.nfceCfgIni()));
  return s;
}

void FiscalSettings::reread(const Paths& paths) {
  FiscalSettings s;
  s.emitente.CA = emitente.CA;  // a file without the validator key leaves it as held
  s.load(IniFile(paths.fiscalIni()), paths.home());
  s.loadCertificado(IniFile(paths.nfceCfgIni()));
  *this = s;
}

QString FiscalSettings::saveFiles(const Paths& paths) const {
  IniFile ini(paths.fiscalIni());
  save(ini);
  if (!ini.save()) return QStringLiteral("Não foi possível gravar ") + QDir::toNativeSeparators(paths.fiscalIni());
  return {};
}

QString FiscalSettings::saveCertificado(const Paths& paths) const {
  IniFile cfg(paths.nfceCfgIni());
  if (!gravarCertificado(cfg)) return QStringLiteral("Informe a data de vencimento do certificado");
  if (!cfg.save()) return QStringLiteral("Não foi possível gravar ") + QDir::toNativeSeparators(paths.nfceCfgIni());
  return {};
}

QString FiscalSettings::bibliotecaSat(const Paths& paths) const {
  if (sat.NomeDLL.trimmed().isEmpty()) return {};  // no library named: no device
  return paths.placeOr(Paths::Place::SatDll, sat.NomeDLL);
}

QString FiscalSettings::pastaEntradaIntegrador(const Paths& paths) const {
  return paths.placeOr(Paths::Place::IntegradorInput, mfe.Input);
}

QString FiscalSettings::pastaSaidaIntegrador(const Paths& paths) const {
  return paths.placeOr(Paths::Place::IntegradorOutput, mfe.Output);
}

// A schema named without a folder is the file beside the program.
QString FiscalSettings::schemaVendaAPL(const Paths& paths) const { return paths.mapWindowsPath(sat.SchemaVendaAPL); }

QString FiscalSettings::schemaVendaSAT(const Paths& paths) const { return paths.mapWindowsPath(sat.SchemaVendaSAT); }

const std::vector<ChaveFiscal>& FiscalSettings::chaves() {
  static const std::vector<ChaveFiscal> lista = montarChaves();
  return lista;
}

const ChaveFiscal* FiscalSettings::chave(const QString& secaoChave) {
  for (const ChaveFiscal& c : chaves())
    if (c.nome().compare(secaoChave, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QVariant FiscalSettings::valor(const ChaveFiscal& c) const {
  auto& s = const_cast<FiscalSettings&>(*this);  // the references only read here
  return std::visit(
      [&](auto ref) -> QVariant {
        const auto& v = ref(s);
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QString>) return v;
        else if constexpr (std::is_same_v<T, bool>) return v;
        else if constexpr (std::is_same_v<T, Decimal>) return v.toString(2);
        else if (c.tipo == TipoCampo::Lista) return v;
        else return QString::number(v);
      },
      c.membro);
}

QString FiscalSettings::definir(const ChaveFiscal& c, const QVariant& valor) {
  return std::visit(
      [&](auto ref) -> QString {
        auto& v = ref(*this);
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QString>) {
          v = valor.toString();
        } else if constexpr (std::is_same_v<T, bool>) {
          v = valor.toBool();
        } else if constexpr (std::is_same_v<T, Decimal>) {
          // A text that is no number is the default version.
          QString t = valor.toString().trimmed();
          t.replace(u',', u'.');
          v = Decimal::parse(t).value_or(kVersaoDadosEntPadrao);
        } else if (c.tipo == TipoCampo::Lista) {
          v = valor.toInt();
        } else {
          const QString t = valor.toString().trimmed();
          bool ok = false;
          const qlonglong n = t.toLongLong(&ok);
          if (!ok || n < c.minimo || n > c.maximo)
            return c.rotulo + QStringLiteral(": \"") + valor.toString() + QStringLiteral("\" não é um número de ") +
                   QString::number(c.minimo) + QStringLiteral(" a ") + QString::number(c.maximo);
          v = int(n);
        }
        return {};
      },
      c.membro);
}

QString FiscalSettings::NomeArqLogSAT(const QDate& dia) {
  return QStringLiteral("SatLog") + dia.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

bool FiscalSettings::isSecret(const QString& section, const QString& key) {
  // The keys whose fields are masked.
  const ChaveFiscal* c = chave(section + u'/' + key);
  return c && c->tipo == TipoCampo::Segredo;
}

QStringList FiscalSettings::modelosSat() {
  return {QStringLiteral("Nenhum"), QStringLiteral("DLL (cdecl)"), QStringLiteral("DLL (stdcall)"),
          QStringLiteral("Integrador (MFE)")};
}
QStringList FiscalSettings::ambientes() { return {QStringLiteral("taProducao"), QStringLiteral("taHomologacao")}; }
QStringList FiscalSettings::regimesTributarios() {
  return {QStringLiteral("RTSimplesNacional"), QStringLiteral("RTRegimeNormal")};
}
QStringList FiscalSettings::regimesISSQN() {
  return {QStringLiteral("RTISSMicroempresaMunicipal"), QStringLiteral("RTISSEstimativa"),
          QStringLiteral("RTISSSociedadeProfissionais"), QStringLiteral("RTISSCooperativa"),
          QStringLiteral("RTISSMEI"), QStringLiteral("RTISSMEEPP"), QStringLiteral("RTISSNenhum")};
}
QStringList FiscalSettings::indicadoresRateioISSQN() { return {QStringLiteral("irSim"), QStringLiteral("irNao")}; }
QStringList FiscalSettings::posPrinterModelos() {
  return {QStringLiteral("ppTexto"),      QStringLiteral("ppEscPosEpson"), QStringLiteral("ppEscBematech"),
          QStringLiteral("ppEscDaruma"),  QStringLiteral("ppEscVox"),      QStringLiteral("ppEscDiebold"),
          QStringLiteral("ppEscEpsonP2"), QStringLiteral("ppCustomPos"),   QStringLiteral("ppEscPosStar"),
          QStringLiteral("ppEscZJiang"),  QStringLiteral("ppEscGPrinter")};
}
QStringList FiscalSettings::paginasDeCodigo() {
  return {QStringLiteral("pcNone"), QStringLiteral("pc437"),  QStringLiteral("pc850"), QStringLiteral("pc852"),
          QStringLiteral("pc860"),  QStringLiteral("pcUTF8"), QStringLiteral("pc1252")};
}
QStringList FiscalSettings::xmlLibs() {
  return {QStringLiteral("xsNone"), QStringLiteral("xsXmlSec"), QStringLiteral("xsMsXml"),
          QStringLiteral("xsMsXmlCapicom"), QStringLiteral("xsLibXml2")};
}
QStringList FiscalSettings::segurancasWifi() {
  return {QStringLiteral("segNONE"), QStringLiteral("segWEP"), QStringLiteral("segWPA"),
          QStringLiteral("segWPA2"), QStringLiteral("segWPA_PERSONAL"), QStringLiteral("segWPA_ENTERPRISE")};
}
QStringList FiscalSettings::proxies() {
  return {QStringLiteral("0= Não usa proxy"), QStringLiteral("1= Proxy com configuração"),
          QStringLiteral("2= Proxy transparente")};
}
QStringList FiscalSettings::tiposInterface() { return {QStringLiteral("ETHE"), QStringLiteral("WIFI")}; }
QStringList FiscalSettings::tiposLan() {
  return {QStringLiteral("DHCP"), QStringLiteral("PPPoE"), QStringLiteral("IPFIX")};
}

}  // namespace ventara
