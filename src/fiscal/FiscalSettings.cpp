#include "fiscal/FiscalSettings.h"

#include <QDir>
#include <QFileInfo>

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

// Reads or writes one key by the type of its member.
struct Leitor {
  const IniFile& ini;
  void operator()(const QString& secao, const char* chave, QString& v) const {
    v = ini.readString(secao, QLatin1String(chave), v);
  }
  void operator()(const QString& secao, const char* chave, int& v) const {
    v = ini.readInteger(secao, QLatin1String(chave), v);
  }
  void operator()(const QString& secao, const char* chave, bool& v) const {
    v = ini.readBool(secao, QLatin1String(chave), v);
  }
  void operator()(const QString& secao, const char* chave, Decimal& v) const {
    v = ini.readFloat(secao, QLatin1String(chave), v);
  }
};

struct Escritor {
  IniFile& ini;
  void operator()(const QString& secao, const char* chave, const QString& v) const {
    ini.writeString(secao, QLatin1String(chave), v);
  }
  void operator()(const QString& secao, const char* chave, int v) const {
    ini.writeInteger(secao, QLatin1String(chave), v);
  }
  void operator()(const QString& secao, const char* chave, bool v) const {
    ini.writeBool(secao, QLatin1String(chave), v);
  }
  void operator()(const QString& secao, const char* chave, const Decimal& v) const {
    ini.writeFloat(secao, QLatin1String(chave), v);
  }
};

// Every key that load() reads and save() writes, in file order: the one list of
// the settings INI. ([MFE] Sesvenda and Sessao have their own writers.)
template <class S, class F>
void cadaChave(S& s, const F& f) {
  f(kSat, "Modelo", s.sat.Modelo);
  f(kSat, "ArqLog", s.sat.ArqLog);
  f(kSat, "NomeDLL", s.sat.NomeDLL);
  f(kSat, "CodigoAtivacao", s.sat.CodigoAtivacao);
  f(kSat, "CodigoUF", s.sat.CodigoUF);
  f(kSat, "NumeroCaixa", s.sat.NumeroCaixa);
  f(kSat, "Ambiente", s.sat.Ambiente);
  f(kSat, "PaginaDeCodigo", s.sat.PaginaDeCodigo);
  f(kSat, "versaoDadosEnt", s.sat.versaoDadosEnt);
  f(kSat, "FormatarXML", s.sat.FormatarXML);
  f(kSat, "RetirarAcentos", s.sat.RetirarAcentos);
  f(kSat, "SalvarCFe", s.sat.SalvarCFe);
  f(kSat, "SalvarCFeCanc", s.sat.SalvarCFeCanc);
  f(kSat, "SalvarEnvio", s.sat.SalvarEnvio);
  f(kSat, "SepararPorCNPJ", s.sat.SepararPorCNPJ);
  f(kSat, "SepararPorModelo", s.sat.SepararPorModelo);
  f(kSat, "SepararPorDIA", s.sat.SepararPorDIA);
  f(kSat, "SepararPorMES", s.sat.SepararPorMES);
  f(kSat, "SepararPorANO", s.sat.SepararPorANO);
  f(kSat, "UTF8", s.sat.UTF8);
  f(kSat, "SchemaVendaAPL", s.sat.SchemaVendaAPL);
  f(kSat, "SchemaVendaSAT", s.sat.SchemaVendaSAT);
  f(kSat, "XMLLib", s.sat.XMLLib);
  f(kSat, "SerieMFE", s.sat.SerieMFE);

  f(kPos, "Modelo", s.posPrinter.Modelo);
  f(kPos, "Porta", s.posPrinter.Porta);
  f(kPos, "PaginaDeCodigo", s.posPrinter.PaginaDeCodigo);
  f(kPos, "ParamsString", s.posPrinter.ParamsString);
  f(kPos, "Colunas", s.posPrinter.Colunas);
  f(kPos, "EspacoLinhas", s.posPrinter.EspacoLinhas);
  f(kPos, "LinhasEntreCupons", s.posPrinter.LinhasEntreCupons);

  f(kEmit, "CNPJ", s.emitente.CNPJ);
  f(kEmit, "IE", s.emitente.IE);
  f(kEmit, "IM", s.emitente.IM);
  f(kEmit, "CA", s.emitente.CA);  // missing: left as it was
  f(kEmit, "RegTributario", s.emitente.RegTributario);
  f(kEmit, "RegTribISSQN", s.emitente.RegTribISSQN);
  f(kEmit, "IndRatISSQN", s.emitente.IndRatISSQN);

  f(kSwH, "CNPJ", s.swh.CNPJ);
  f(kSwH, "Assinatura", s.swh.Assinatura);
  f(kSwH, "Suporte", s.swh.Suporte);
  f(kSwH, "EnviarXmls", s.swh.EnviarXmls);

  f(kFortes, "UsarFortes", s.fortes.UsarFortes);
  f(kFortes, "Largura", s.fortes.Largura);
  f(kFortes, "MargemTopo", s.fortes.MargemTopo);
  f(kFortes, "MargemFundo", s.fortes.MargemFundo);
  f(kFortes, "MargemEsquerda", s.fortes.MargemEsquerda);
  f(kFortes, "MargemDireita", s.fortes.MargemDireita);
  f(kFortes, "Preview", s.fortes.Preview);

  f(kPrinter, "Name", s.printer.Name);

  f(kEscPos, "ImprimirItemUmaLinha", s.escPos.ImprimirItemUmaLinha);
  f(kEscPos, "ImprimirChaveUmaLinha", s.escPos.ImprimirChaveUmaLinha);
  f(kEscPos, "LogoLateral", s.escPos.LogoLateral);
  f(kEscPos, "QRLateral", s.escPos.QRLateral);

  f(kRede, "tipoInter", s.rede.tipoInter);
  f(kRede, "tipoLan", s.rede.tipoLan);
  f(kRede, "SSID", s.rede.SSID);
  f(kRede, "seg", s.rede.seg);
  f(kRede, "codigo", s.rede.codigo);
  f(kRede, "lanIP", s.rede.lanIP);
  f(kRede, "lanMask", s.rede.lanMask);
  f(kRede, "lanGW", s.rede.lanGW);
  f(kRede, "lanDNS1", s.rede.lanDNS1);
  f(kRede, "lanDNS2", s.rede.lanDNS2);
  f(kRede, "usuario", s.rede.usuario);
  f(kRede, "senha", s.rede.senha);
  f(kRede, "proxy", s.rede.proxy);
  f(kRede, "proxy_ip", s.rede.proxy_ip);
  f(kRede, "proxy_porta", s.rede.proxy_porta);
  f(kRede, "proxy_user", s.rede.proxy_user);
  f(kRede, "proxy_senha", s.rede.proxy_senha);

  f(kMfe, "Input", s.mfe.Input);
  f(kMfe, "Output", s.mfe.Output);
  f(kMfe, "Timeout", s.mfe.Timeout);

  f(kNfce, "Habilitar", s.nfce.Habilitar);
  f(kNfce, "cbxOpen", s.nfce.cbxOpen);
  f(kNfce, "IDCSC", s.nfce.IDCSC);
  f(kNfce, "CSC", s.nfce.CSC);
  f(kNfce, "Serie", s.nfce.Serie);
  f(kNfce, "Tentativas", s.nfce.Tentativas);
  f(kNfce, "Intervalo", s.nfce.Intervalo);
  f(kNfce, "nTimeout", s.nfce.nTimeout);
}

// The certificate record "NFCeCFG.ini".
template <class S, class F>
void cadaChaveCertificado(S& s, const F& f) {
  f(kCert, "Caminho", s.certificado.Caminho);
  f(kCert, "Senha", s.certificado.Senha);
  f(kCert, "NumSerie", s.certificado.NumSerie);
  f(kCert, "Vencimento", s.certificado.Vencimento);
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
  cadaChave(*this, Leitor{ini});
  // The keys whose missing value is not the value held:
  // - the data-entry version: 0.07 (also for a text that is no number);
  sat.versaoDadosEnt = ini.readFloat(kSat, QStringLiteral("versaoDadosEnt"), Decimal::fromRaw(700));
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

void FiscalSettings::save(IniFile& ini) const { cadaChave(*this, Escritor{ini}); }

void FiscalSettings::salvarSessaoVenda(IniFile& ini, int sessaoVenda) {
  ini.writeInteger(kMfe, QStringLiteral("Sesvenda"), sessaoVenda);
}

void FiscalSettings::salvarSessaoSequencia(IniFile& ini, int sessaoSequencia) {
  ini.writeInteger(kMfe, QStringLiteral("Sessao"), sessaoSequencia);
}

void FiscalSettings::loadCertificado(const IniFile& nfceCfg) { cadaChaveCertificado(*this, Leitor{nfceCfg}); }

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
  cadaChaveCertificado(*this, Escritor{nfceCfg});
  return true;
}

FiscalSettings FiscalSettings::fromFiles(const Paths& paths) {
  FiscalSettings s;
  s.load(IniFile(paths.fiscalIni()), paths.home());
  s.loadCertificado(IniFile(paths.nfceCfgIni()));
  return s;
}

QString FiscalSettings::NomeArqLogSAT(const QDate& dia) {
  return QStringLiteral("SatLog") + dia.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

bool FiscalSettings::isSecret(const QString& section, const QString& key) {
  auto is = [&](const QString& s, const char* k) {
    return section.compare(s, Qt::CaseInsensitive) == 0 && key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
  };
  return is(kSat, "CodigoAtivacao") || is(kRede, "codigo") || is(kRede, "senha") ||
         is(kRede, "proxy_senha") || is(kNfce, "CSC") || is(kCert, "Senha");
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
QStringList FiscalSettings::tiposInterface() { return {QStringLiteral("ETHE"), QStringLiteral("WIFI")}; }
QStringList FiscalSettings::tiposLan() {
  return {QStringLiteral("DHCP"), QStringLiteral("PPPoE"), QStringLiteral("IPFIX")};
}

}  // namespace ventara
