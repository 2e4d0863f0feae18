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

// Small helpers so that load and save name each key once per direction.
struct Reader {
  const IniFile& ini;
  QString section;
  void str(const char* key, QString& v) const { v = ini.readString(section, QLatin1String(key), v); }
  void num(const char* key, int& v) const { v = ini.readInteger(section, QLatin1String(key), v); }
  void flag(const char* key, bool& v) const { v = ini.readBool(section, QLatin1String(key), v); }
};

struct Writer {
  IniFile& ini;
  QString section;
  void str(const char* key, const QString& v) const { ini.writeString(section, QLatin1String(key), v); }
  void num(const char* key, int v) const { ini.writeInteger(section, QLatin1String(key), v); }
  void flag(const char* key, bool v) const { ini.writeBool(section, QLatin1String(key), v); }
};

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
  {
    Reader r{ini, kSat};
    Sat& s = sat;
    r.num("Modelo", s.Modelo);
    r.str("ArqLog", s.ArqLog);
    r.str("NomeDLL", s.NomeDLL);
    r.str("CodigoAtivacao", s.CodigoAtivacao);
    r.str("CodigoUF", s.CodigoUF);
    r.num("NumeroCaixa", s.NumeroCaixa);
    r.num("Ambiente", s.Ambiente);
    r.num("PaginaDeCodigo", s.PaginaDeCodigo);
    s.versaoDadosEnt = ini.readFloat(kSat, QStringLiteral("versaoDadosEnt"), Decimal::fromRaw(700));
    r.flag("FormatarXML", s.FormatarXML);
    r.flag("RetirarAcentos", s.RetirarAcentos);
    r.flag("SalvarCFe", s.SalvarCFe);
    r.flag("SalvarCFeCanc", s.SalvarCFeCanc);
    r.flag("SalvarEnvio", s.SalvarEnvio);
    r.flag("SepararPorCNPJ", s.SepararPorCNPJ);
    r.flag("SepararPorModelo", s.SepararPorModelo);
    r.flag("SepararPorDIA", s.SepararPorDIA);
    r.flag("SepararPorMES", s.SepararPorMES);
    r.flag("SepararPorANO", s.SepararPorANO);
    // The code page 65001 ticks "UTF8" in the window, but the UTF8 key, read after it,
    // has the last word (and defaults to yes).
    s.UTF8 = ini.readBool(kSat, QStringLiteral("UTF8"), true);
    r.str("SchemaVendaAPL", s.SchemaVendaAPL);
    r.str("SchemaVendaSAT", s.SchemaVendaSAT);
    r.num("XMLLib", s.XMLLib);
    r.str("SerieMFE", s.SerieMFE);
    if (!pastaAtual.isEmpty()) {
      auto padrao = [&](QString& v, const char* nome) {
        if (v.isEmpty() && QFileInfo::exists(QDir(pastaAtual).filePath(QLatin1String(nome))))
          v = QLatin1String(nome);
      };
      padrao(s.SchemaVendaAPL, "CfeDadosVendaAPL_0007.xsd");
      padrao(s.SchemaVendaSAT, "CfeDadosVendaSAT_0007.xsd");
    }
  }
  {
    Reader r{ini, kPos};
    PosPrinter& p = posPrinter;
    r.num("Modelo", p.Modelo);
    r.str("Porta", p.Porta);
    r.num("PaginaDeCodigo", p.PaginaDeCodigo);
    r.str("ParamsString", p.ParamsString);
    r.num("Colunas", p.Colunas);
    r.num("EspacoLinhas", p.EspacoLinhas);
    r.num("LinhasEntreCupons", p.LinhasEntreCupons);
  }
  {
    Reader r{ini, kEmit};
    Emit& e = emitente;
    r.str("CNPJ", e.CNPJ);
    r.str("IE", e.IE);
    r.str("IM", e.IM);
    r.str("CA", e.CA);  // missing: left as it was
    r.num("RegTributario", e.RegTributario);
    r.num("RegTribISSQN", e.RegTribISSQN);
    r.num("IndRatISSQN", e.IndRatISSQN);
  }
  {
    Reader r{ini, kSwH};
    r.str("CNPJ", swh.CNPJ);
    r.str("Assinatura", swh.Assinatura);
    r.str("Suporte", swh.Suporte);
    r.str("EnviarXmls", swh.EnviarXmls);
  }
  {
    Reader r{ini, kFortes};
    r.flag("UsarFortes", fortes.UsarFortes);
    r.num("Largura", fortes.Largura);
    r.num("MargemTopo", fortes.MargemTopo);
    r.num("MargemFundo", fortes.MargemFundo);
    r.num("MargemEsquerda", fortes.MargemEsquerda);
    r.num("MargemDireita", fortes.MargemDireita);
    r.flag("Preview", fortes.Preview);
  }
  Reader{ini, kPrinter}.str("Name", printer.Name);
  {
    Reader r{ini, kEscPos};
    r.flag("ImprimirItemUmaLinha", escPos.ImprimirItemUmaLinha);
    r.flag("ImprimirChaveUmaLinha", escPos.ImprimirChaveUmaLinha);
    r.flag("LogoLateral", escPos.LogoLateral);
    r.flag("QRLateral", escPos.QRLateral);
  }
  {
    Reader r{ini, kRede};
    Rede& n = rede;
    r.num("tipoInter", n.tipoInter);
    r.num("tipoLan", n.tipoLan);
    r.str("SSID", n.SSID);
    r.num("seg", n.seg);
    r.str("codigo", n.codigo);
    r.str("lanIP", n.lanIP);
    r.str("lanMask", n.lanMask);
    r.str("lanGW", n.lanGW);
    r.str("lanDNS1", n.lanDNS1);
    r.str("lanDNS2", n.lanDNS2);
    r.str("usuario", n.usuario);
    r.str("senha", n.senha);
    r.num("proxy", n.proxy);
    r.str("proxy_ip", n.proxy_ip);
    r.num("proxy_porta", n.proxy_porta);
    r.str("proxy_user", n.proxy_user);
    r.str("proxy_senha", n.proxy_senha);
  }
  {
    Reader r{ini, kMfe};
    r.str("Input", mfe.Input);
    r.str("Output", mfe.Output);
    r.num("Timeout", mfe.Timeout);
    // Not a number (or missing): 0.
    mfe.Sesvenda = ini.readInteger(kMfe, QStringLiteral("Sesvenda"), 0);
    mfe.Sessao = ini.readInteger(kMfe, QStringLiteral("Sessao"), 0);
  }
  {
    Reader r{ini, kNfce};
    r.flag("Habilitar", nfce.Habilitar);
    nfce.cbxOpen = ini.readBool(kNfce, QStringLiteral("cbxOpen"), nfce.Habilitar);
    r.str("IDCSC", nfce.IDCSC);
    r.str("CSC", nfce.CSC);
    r.str("Serie", nfce.Serie);
    r.num("Tentativas", nfce.Tentativas);
    r.num("Intervalo", nfce.Intervalo);
    r.num("nTimeout", nfce.nTimeout);
  }
}

void FiscalSettings::save(IniFile& ini) const {
  {
    Writer w{ini, kSat};
    const Sat& s = sat;
    w.num("Modelo", s.Modelo);
    w.str("ArqLog", s.ArqLog);
    w.str("NomeDLL", s.NomeDLL);
    w.str("CodigoAtivacao", s.CodigoAtivacao);
    w.str("CodigoUF", s.CodigoUF);
    w.num("NumeroCaixa", s.NumeroCaixa);
    w.num("Ambiente", s.Ambiente);
    w.num("PaginaDeCodigo", s.PaginaDeCodigo);
    ini.writeFloat(kSat, QStringLiteral("versaoDadosEnt"), s.versaoDadosEnt);
    w.flag("FormatarXML", s.FormatarXML);
    w.flag("RetirarAcentos", s.RetirarAcentos);
    w.flag("SalvarCFe", s.SalvarCFe);
    w.flag("SalvarCFeCanc", s.SalvarCFeCanc);
    w.flag("SalvarEnvio", s.SalvarEnvio);
    w.flag("SepararPorCNPJ", s.SepararPorCNPJ);
    w.flag("SepararPorModelo", s.SepararPorModelo);
    w.flag("SepararPorDIA", s.SepararPorDIA);
    w.flag("SepararPorMES", s.SepararPorMES);
    w.flag("SepararPorANO", s.SepararPorANO);
    w.flag("UTF8", s.UTF8);
    w.str("SchemaVendaAPL", s.SchemaVendaAPL);
    w.str("SchemaVendaSAT", s.SchemaVendaSAT);
    w.num("XMLLib", s.XMLLib);
    w.str("SerieMFE", s.SerieMFE);
  }
  {
    Writer w{ini, kPos};
    const PosPrinter& p = posPrinter;
    w.num("Modelo", p.Modelo);
    w.str("Porta", p.Porta);
    w.num("PaginaDeCodigo", p.PaginaDeCodigo);
    w.str("ParamsString", p.ParamsString);
    w.num("Colunas", p.Colunas);
    w.num("EspacoLinhas", p.EspacoLinhas);
    w.num("LinhasEntreCupons", p.LinhasEntreCupons);
  }
  {
    Writer w{ini, kEmit};
    const Emit& e = emitente;
    w.str("CNPJ", e.CNPJ);
    w.str("IE", e.IE);
    w.str("IM", e.IM);
    w.str("CA", e.CA);
    w.num("RegTributario", e.RegTributario);
    w.num("RegTribISSQN", e.RegTribISSQN);
    w.num("IndRatISSQN", e.IndRatISSQN);
  }
  {
    Writer w{ini, kSwH};
    w.str("CNPJ", swh.CNPJ);
    w.str("Assinatura", swh.Assinatura);
    w.str("Suporte", swh.Suporte);
    w.str("EnviarXmls", swh.EnviarXmls);
  }
  {
    Writer w{ini, kFortes};
    w.flag("UsarFortes", fortes.UsarFortes);
    w.num("Largura", fortes.Largura);
    w.num("MargemTopo", fortes.MargemTopo);
    w.num("MargemFundo", fortes.MargemFundo);
    w.num("MargemEsquerda", fortes.MargemEsquerda);
    w.num("MargemDireita", fortes.MargemDireita);
    w.flag("Preview", fortes.Preview);
  }
  Writer{ini, kPrinter}.str("Name", printer.Name);
  {
    Writer w{ini, kEscPos};
    w.flag("ImprimirItemUmaLinha", escPos.ImprimirItemUmaLinha);
    w.flag("ImprimirChaveUmaLinha", escPos.ImprimirChaveUmaLinha);
    w.flag("LogoLateral", escPos.LogoLateral);
    w.flag("QRLateral", escPos.QRLateral);
  }
  {
    Writer w{ini, kRede};
    const Rede& n = rede;
    w.num("tipoInter", n.tipoInter);
    w.num("tipoLan", n.tipoLan);
    w.str("SSID", n.SSID);
    w.num("seg", n.seg);
    w.str("codigo", n.codigo);
    w.str("lanIP", n.lanIP);
    w.str("lanMask", n.lanMask);
    w.str("lanGW", n.lanGW);
    w.str("lanDNS1", n.lanDNS1);
    w.str("lanDNS2", n.lanDNS2);
    w.str("usuario", n.usuario);
    w.str("senha", n.senha);
    w.num("proxy", n.proxy);
    w.str("proxy_ip", n.proxy_ip);
    w.num("proxy_porta", n.proxy_porta);
    w.str("proxy_user", n.proxy_user);
    w.str("proxy_senha", n.proxy_senha);
  }
  {
    Writer w{ini, kMfe};
    w.str("Input", mfe.Input);
    w.str("Output", mfe.Output);
    w.num("Timeout", mfe.Timeout);
  }
  {
    Writer w{ini, kNfce};
    w.flag("Habilitar", nfce.Habilitar);
    w.flag("cbxOpen", nfce.cbxOpen);
    w.str("IDCSC", nfce.IDCSC);
    w.str("CSC", nfce.CSC);
    w.str("Serie", nfce.Serie);
    w.num("Tentativas", nfce.Tentativas);
    w.num("Intervalo", nfce.Intervalo);
    w.num("nTimeout", nfce.nTimeout);
  }
}

void FiscalSettings::salvarSessaoVenda(IniFile& ini, int sessaoVenda) {
  ini.writeInteger(kMfe, QStringLiteral("Sesvenda"), sessaoVenda);
}

void FiscalSettings::salvarSessaoSequencia(IniFile& ini, int sessaoSequencia) {
  ini.writeInteger(kMfe, QStringLiteral("Sessao"), sessaoSequencia);
}

void FiscalSettings::loadCertificado(const IniFile& nfceCfg) {
  Reader r{nfceCfg, kCert};
  r.str("Caminho", certificado.Caminho);
  r.str("Senha", certificado.Senha);
  r.str("NumSerie", certificado.NumSerie);
  r.str("Vencimento", certificado.Vencimento);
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
  Writer w{nfceCfg, kCert};
  w.str("Caminho", certificado.Caminho);
  w.str("Senha", certificado.Senha);
  w.str("NumSerie", certificado.NumSerie);
  w.str("Vencimento", certificado.Vencimento);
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
