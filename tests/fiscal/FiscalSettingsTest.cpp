// The fiscal settings INI and the certificate record: the defaults of a fresh
// installation, the keys written, and the round trip of every section.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"

using namespace ventara;

namespace {

QString iniPath(const QTemporaryDir& dir, const char* nome = "Ventara.ini") {
  return dir.filePath(QLatin1String(nome));
}

TEST(FiscalSettings, FreshInstallationHasTheDefaults) {
  QTemporaryDir dir;
  FiscalSettings s;
  // IniFile must accept a path with no file behind it; load() then gives every default.
  s.load(IniFile(iniPath(dir)));  // no file at all

  EXPECT_FALSE(s.nfce.Habilitar);
  EXPECT_FALSE(s.nfce.cbxOpen);
  EXPECT_EQ(s.sat.Modelo, 0);
  // Ambiente and the other choices are stored as indexes; the static name tables give their names.
  EXPECT_EQ(FiscalSettings::ambientes().value(s.sat.Ambiente), "taHomologacao");
  EXPECT_EQ(s.mfe.Input, "c:\\Integrador\\Input\\");
  EXPECT_EQ(s.mfe.Output, "c:\\Integrador\\Output\\");
  EXPECT_EQ(s.mfe.Timeout, 30);
  EXPECT_EQ(s.mfe.Sesvenda, 0);
  EXPECT_EQ(s.mfe.Sessao, 0);
  EXPECT_EQ(s.nfce.Serie, "1");
  EXPECT_EQ(s.nfce.Tentativas, 5);
  EXPECT_EQ(s.nfce.Intervalo, 1000);
  EXPECT_EQ(s.nfce.nTimeout, 5000);
  EXPECT_EQ(s.nfce.IDCSC, "0");
  EXPECT_EQ(s.nfce.CSC, "0");

  EXPECT_EQ(s.sat.ArqLog, "SAT.log");
  EXPECT_EQ(s.sat.NomeDLL, "C:\\SAT\\SAT.DLL");
  // The activation code is checked only by its length.
  EXPECT_EQ(s.sat.CodigoAtivacao.size(), 6);
  EXPECT_EQ(s.sat.CodigoUF, "35");
  EXPECT_EQ(s.sat.NumeroCaixa, 1);
  EXPECT_EQ(s.sat.PaginaDeCodigo, 0);
  EXPECT_EQ(s.sat.versaoDadosEnt.toString(2), "0.07");
  EXPECT_TRUE(s.sat.FormatarXML && s.sat.RetirarAcentos && s.sat.SalvarCFe && s.sat.SalvarCFeCanc &&
              s.sat.SalvarEnvio && s.sat.SepararPorCNPJ && s.sat.SepararPorModelo && s.sat.SepararPorDIA &&
              s.sat.SepararPorMES && s.sat.SepararPorANO && s.sat.UTF8);
  EXPECT_EQ(FiscalSettings::xmlLibs().value(s.sat.XMLLib), "xsMsXml");
  EXPECT_TRUE(s.sat.SchemaVendaAPL.isEmpty());
  EXPECT_TRUE(s.sat.SerieMFE.isEmpty());

  EXPECT_EQ(FiscalSettings::posPrinterModelos().value(s.posPrinter.Modelo), "ppEscPosEpson");
  EXPECT_EQ(s.posPrinter.Colunas, 48);
  EXPECT_EQ(s.posPrinter.EspacoLinhas, 40);
  EXPECT_EQ(s.posPrinter.LinhasEntreCupons, 7);

  EXPECT_EQ(FiscalSettings::regimesTributarios().value(s.emitente.RegTributario), "RTSimplesNacional");
  EXPECT_TRUE(s.emitente.simplesNacional());
  EXPECT_EQ(s.swh.CNPJ, "11111111111111");
  // The signature default is checked only by its length and that it decodes as base64.
  EXPECT_EQ(s.swh.Assinatura.size(), 344);
  EXPECT_FALSE(QByteArray::fromBase64(s.swh.Assinatura.toLatin1()).isEmpty());

  EXPECT_TRUE(s.fortes.UsarFortes);
  EXPECT_TRUE(s.fortes.Preview);
  EXPECT_GT(s.fortes.Largura, 0);
  EXPECT_FALSE(s.escPos.ImprimirItemUmaLinha || s.escPos.ImprimirChaveUmaLinha || s.escPos.LogoLateral ||
               s.escPos.QRLateral);
  EXPECT_EQ(s.rede.proxy, 0);
  EXPECT_TRUE(s.printer.Name.isEmpty());
}

// Every key is written under its section with its own spelling; the session
// values are not written by save().
TEST(FiscalSettings, SaveWritesEveryKeyButTheSessions) {
  // An IniFile on an empty path is used in memory only here.
  IniFile ini(QString{});
  FiscalSettings().save(ini);
  const std::vector<std::pair<const char*, QStringList>> esperado = {
      {"SAT", {"Modelo", "ArqLog", "NomeDLL", "CodigoAtivacao", "CodigoUF", "NumeroCaixa", "Ambiente",
               "PaginaDeCodigo", "versaoDadosEnt", "FormatarXML", "RetirarAcentos", "SalvarCFe",
               "SalvarCFeCanc", "SalvarEnvio", "SepararPorCNPJ", "SepararPorModelo", "SepararPorDIA",
               "SepararPorMES", "SepararPorANO", "UTF8", "SchemaVendaAPL", "SchemaVendaSAT", "XMLLib",
               "SerieMFE"}},
      {"PosPrinter", {"Modelo", "Porta", "PaginaDeCodigo", "ParamsString", "Colunas", "EspacoLinhas",
                      "LinhasEntreCupons"}},
      {"Emit", {"CNPJ", "IE", "IM", "CA", "RegTributario", "RegTribISSQN", "IndRatISSQN"}},
      {"SwH", {"CNPJ", "Assinatura", "Suporte", "EnviarXmls"}},
      {"Fortes", {"UsarFortes", "Largura", "MargemTopo", "MargemFundo", "MargemEsquerda", "MargemDireita",
                  "Preview"}},
      {"Printer", {"Name"}},
      {"EscPos", {"ImprimirItemUmaLinha", "ImprimirChaveUmaLinha", "LogoLateral", "QRLateral"}},
      {"Rede", {"tipoInter", "tipoLan", "SSID", "seg", "codigo", "lanIP", "lanMask", "lanGW", "lanDNS1",
                "lanDNS2", "usuario", "senha", "proxy", "proxy_ip", "proxy_porta", "proxy_user",
                "proxy_senha"}},
      {"MFE", {"Input", "Output", "Timeout"}},
      {"NFCE", {"Habilitar", "cbxOpen", "IDCSC", "CSC", "Serie", "Tentativas", "Intervalo", "nTimeout"}},
  };
  QStringList secoes;
  for (const auto& [secao, chaves] : esperado) {
    secoes << QLatin1String(secao);
    // readSection returns keys in written order, so this also fixes the key order within each
    // section.
    EXPECT_EQ(ini.readSection(QLatin1String(secao)), chaves) << secao;
  }
  // The sections too must come in exactly this order.
  EXPECT_EQ(ini.readSections(), secoes);
  // Delphi conventions: booleans 1/0, the version with the decimal comma.
  EXPECT_EQ(ini.readString("SAT", "FormatarXML", ""), "1");
  EXPECT_EQ(ini.readString("NFCE", "Habilitar", ""), "0");
  EXPECT_EQ(ini.readString("SAT", "versaoDadosEnt", ""), "0,07");

  // The session setters add Sesvenda and Sessao at the end of MFE, after the keys save() wrote.
  FiscalSettings::salvarSessaoVenda(ini, 123);
  FiscalSettings::salvarSessaoSequencia(ini, 45);
  EXPECT_EQ(ini.readSection("MFE"), (QStringList{"Input", "Output", "Timeout", "Sesvenda", "Sessao"}));
}

// Sets each field, in aggregate order, to a value unlike its default, so a field lost in a round
// trip shows as a mismatch; Decimal::fromRaw(800) is the version 0,08.
FiscalSettings todosDiferentes() {
  FiscalSettings s;
  s.sat = {3,     "/var/log/sat.log", "/opt/sat/libsat.so", "987654", "23",  7,    0, 65001,
           Decimal::fromRaw(800), false, false, false, false, false, false, false, false, false, false,
           false, "apl.xsd", "sat.xsd", 4, "900004019"};
  s.posPrinter = {8, "/dev/ttyUSB0", 5, "BAUD:9600,DATA:8", 42, 30, 5};
  s.emitente = {"11222333000181", "061234567", "1234567", "CA-VALIDADOR", 1, 6, 1};
  s.swh = {"16716114000172", "QUJD", "/opt/suporte", "/opt/enviar"};
  s.fortes = {false, 280, 1, 2, 3, 4, false};
  s.printer = {"Balcao"};
  s.escPos = {true, true, true, true};
  s.rede = {1, 2, "LOJA", 3, "wifi-senha", "10.0.0.9", "255.255.255.0", "10.0.0.1", "8.8.8.8", "1.1.1.1",
            "pppoe", "pppoe-senha", 1, "10.0.0.2", 3128, "proxyuser", "proxy-senha"};
  // Sesvenda and Sessao stay 0 because save() leaves them out, so any other value could not
  // survive the round trip.
  s.mfe = {"/srv/in/", "/srv/out/", 60, 0, 0};
  s.nfce = {true, false, "000001", "CSC-SECRETO", "7", 9, 3000, 12000};
  return s;
}

template <typename T>
void expectSame(const T& a, const T& b, const char* secao) {
  // Needs operator== on each section type; the section name labels a failure.
  EXPECT_TRUE(a == b) << "section " << secao;
}

// Every section of the settings file (the certificate is kept elsewhere).
void expectSameSections(const FiscalSettings& depois, const FiscalSettings& antes) {
  expectSame(depois.sat, antes.sat, "SAT");
  expectSame(depois.posPrinter, antes.posPrinter, "PosPrinter");
  expectSame(depois.emitente, antes.emitente, "Emit");
  expectSame(depois.swh, antes.swh, "SwH");
  expectSame(depois.fortes, antes.fortes, "Fortes");
  expectSame(depois.printer, antes.printer, "Printer");
  expectSame(depois.escPos, antes.escPos, "EscPos");
  expectSame(depois.rede, antes.rede, "Rede");
  expectSame(depois.mfe, antes.mfe, "MFE");
  expectSame(depois.nfce, antes.nfce, "NFCE");
}

TEST(FiscalSettings, EverySectionSurvivesSaveAndLoad) {
  QTemporaryDir dir;
  const FiscalSettings antes = todosDiferentes();
  {
    IniFile ini(iniPath(dir));
    antes.save(ini);
    ASSERT_TRUE(ini.save());
  }
  FiscalSettings depois;
  depois.load(IniFile(iniPath(dir)));
  expectSameSections(depois, antes);

  // Saving again over the same file keeps the session values another writer left.
  IniFile ini(iniPath(dir));
  FiscalSettings::salvarSessaoVenda(ini, 100037);
  FiscalSettings::salvarSessaoSequencia(ini, 37);
  depois.mfe.Timeout = 10;
  depois.save(ini);
  ASSERT_TRUE(ini.save());
  FiscalSettings lido;
  lido.load(IniFile(iniPath(dir)));
  EXPECT_EQ(lido.mfe.Sesvenda, 100037);
  EXPECT_EQ(lido.mfe.Sessao, 37);
  EXPECT_EQ(lido.mfe.Timeout, 10);
}

// Reading rules beyond plain defaults, each from an INI text.
TEST(FiscalSettings, ReadingRules) {
  struct Caso {
    const char* nome;
    const char* ini;
    std::function<bool(const FiscalSettings&)> confere;
  };
  // cbxOpen follows Habilitar only when absent; UTF8 read after a 65001 code page keeps its own
  // value; an unparsable version falls back to raw 700; the lowercase [mfe] case shows section and
  // key names are matched without regard to case.
  const Caso casos[] = {
      {"cbxOpen missing follows Habilitar", "[NFCE]\nHabilitar=1\n",
       [](const FiscalSettings& s) { return s.nfce.Habilitar && s.nfce.cbxOpen; }},
      {"cbxOpen given wins", "[NFCE]\nHabilitar=1\ncbxOpen=0\n",
       [](const FiscalSettings& s) { return s.nfce.Habilitar && !s.nfce.cbxOpen; }},
      {"UTF8 read after the code page wins", "[SAT]\nPaginaDeCodigo=65001\nUTF8=0\n",
       [](const FiscalSettings& s) { return s.sat.PaginaDeCodigo == 65001 && !s.sat.UTF8; }},
      {"version not a number is 0.07", "[SAT]\nversaoDadosEnt=abc\n",
       [](const FiscalSettings& s) { return s.sat.versaoDadosEnt == Decimal::fromRaw(700); }},
      {"version with comma", "[SAT]\nversaoDadosEnt=0,08\n",
       [](const FiscalSettings& s) { return s.sat.versaoDadosEnt == Decimal::fromRaw(800); }},
      {"sessions not numbers are 0", "[MFE]\nSesvenda=x\nSessao=\n",
       [](const FiscalSettings& s) { return s.mfe.Sesvenda == 0 && s.mfe.Sessao == 0; }},
      {"sessions read", "[mfe]\nsesvenda=200001\nsessao=1\n",
       [](const FiscalSettings& s) { return s.mfe.Sesvenda == 200001 && s.mfe.Sessao == 1; }},
      {"normal regime", "[Emit]\nRegTributario=1\n",
       [](const FiscalSettings& s) { return !s.emitente.simplesNacional(); }},
  };
  for (const Caso& c : casos) {
    // Each case loads a fresh settings object from in-memory text.
    IniFile ini(QString{});
    ini.setText(QString::fromUtf8(c.ini));
    FiscalSettings s;
    s.load(ini);
    EXPECT_TRUE(c.confere(s)) << c.nome;
  }

  // A missing CA leaves the field as it was.
  FiscalSettings s;
  s.emitente.CA = "ANTERIOR";
  IniFile vazio(QString{});
  // load() does not reset CA when the key is absent.
  s.load(vazio);
  EXPECT_EQ(s.emitente.CA, "ANTERIOR");
}

TEST(FiscalSettings, SchemasFoundInTheCurrentFolderWhenNotSet) {
  QTemporaryDir dir;
  QFile f(dir.filePath("CfeDadosVendaAPL_0007.xsd"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  IniFile ini(QString{});
  // An empty SchemaVendaSAT counts as not set.
  ini.setText("[SAT]\nSchemaVendaSAT=\n");
  FiscalSettings s;
  // The second argument is the folder searched; the APL schema found there is stored as the bare
  // file name.
  s.load(ini, dir.path());
  EXPECT_EQ(s.sat.SchemaVendaAPL, "CfeDadosVendaAPL_0007.xsd");
  EXPECT_EQ(s.sat.SchemaVendaSAT, "");  // no such file there

  // A set value is kept as given, even a Windows path, and replaces the earlier found name on
  // reload.
  ini.setText("[SAT]\nSchemaVendaAPL=C:\\schemas\\outro.xsd\n");
  s.load(ini, dir.path());
  EXPECT_EQ(s.sat.SchemaVendaAPL, "C:\\schemas\\outro.xsd");
}

TEST(FiscalSettings, CertificateWrittenOnlyWithADueDate) {
  QTemporaryDir dir;
  const Paths paths(dir.path());
  FiscalSettings s;
  s.certificado = {"C:\\cert\\loja.pfx", "s3nh@", "1234ABCD", "31/12/2030"};
  {
    IniFile cfg(paths.nfceCfgIni());
    // gravarCertificado succeeds, and marks the file dirty, only for a valid dd/MM/yyyy due date.
    ASSERT_TRUE(s.gravarCertificado(cfg));
    ASSERT_TRUE(cfg.save());
  }
  EXPECT_EQ(QFileInfo(paths.nfceCfgIni()).fileName(), "NFCeCFG.ini");

  FiscalSettings lido = FiscalSettings::fromFiles(paths);
  EXPECT_EQ(lido.certificado.Caminho, "C:\\cert\\loja.pfx");
  EXPECT_EQ(lido.certificado.Senha, "s3nh@");
  EXPECT_EQ(lido.certificado.NumSerie, "1234ABCD");
  EXPECT_EQ(lido.certificado.Vencimento, "31/12/2030");

  // Empty, impossible, ISO-ordered and non-date due dates all fail and leave the file untouched.
  for (const char* invalido : {"", "31/02/2030", "2030-12-31", "amanha"}) {
    FiscalSettings outro = s;
    outro.certificado.Caminho = "outro.pfx";
    outro.certificado.Vencimento = invalido;
    IniFile cfg(paths.nfceCfgIni());
    EXPECT_FALSE(outro.gravarCertificado(cfg)) << invalido;
    EXPECT_FALSE(cfg.isDirty()) << invalido;
  }
  // dataVencimento also takes a one-digit day and month and a two-digit year: 5/3/24 is 5 March
  // 2024.
  EXPECT_EQ(FiscalSettings::dataVencimento("5/3/24"), QDate(2024, 3, 5));
}

TEST(FiscalSettings, FilesBesideTheProgram) {
  QTemporaryDir dir;
  const Paths paths(dir.path());
  {
    IniFile ini(paths.fiscalIni());
    FiscalSettings s;
    s.emitente.CNPJ = "11222333000181";
    s.save(ini);
    ASSERT_TRUE(ini.save());
  }
  // fiscalIni() lies directly in the Paths folder.
  EXPECT_EQ(QFileInfo(paths.fiscalIni()).dir(), QDir(dir.path()));
  EXPECT_EQ(FiscalSettings::fromFiles(paths).emitente.CNPJ, "11222333000181");
  // The log name is SatLog, then the date as yyyyMMdd, then .log.
  EXPECT_EQ(FiscalSettings::NomeArqLogSAT(QDate(2024, 3, 5)), "SatLog20240305.log");
}

TEST(FiscalSettings, SecretsAreKnown) {
  // The activation code, the network and proxy passwords, the CSC and the certificate password are
  // secret; the DLL name and IDCSC are not.
  for (auto [secao, chave] : {std::pair{"SAT", "CodigoAtivacao"}, {"Rede", "codigo"}, {"Rede", "senha"},
                              {"Rede", "proxy_senha"}, {"NFCE", "CSC"}, {"Certificado", "Senha"}})
    EXPECT_TRUE(FiscalSettings::isSecret(secao, chave)) << secao << "/" << chave;
  EXPECT_FALSE(FiscalSettings::isSecret("SAT", "NomeDLL"));
  EXPECT_FALSE(FiscalSettings::isSecret("NFCE", "IDCSC"));
}

// The one list of keys gives every field what it shows and takes back: a whole
// settings object goes through the fields' values unchanged.
TEST(FiscalSettings, EveryKeyRoundTripsThroughItsFieldValue) {
  FiscalSettings antes = todosDiferentes();
  antes.certificado = {"C:\\cert\\loja.pfx", "s3nh@", "1234ABCD", "31/12/2030"};
  FiscalSettings depois;
  QStringList nomes;
  for (const ChaveFiscal& c : FiscalSettings::chaves()) {
    // Each key's value from antes is set on a fresh object; definir returns an empty string on
    // success, and the name list catches a key listed twice.
    EXPECT_EQ(depois.definir(c, antes.valor(c)), "") << c.nome().toStdString();
    EXPECT_FALSE(nomes.contains(c.nome())) << "twice: " << c.nome().toStdString();
    nomes << c.nome();
  }
  expectSameSections(depois, antes);
  // The certificate is checked here too, though expectSameSections leaves it out.
  expectSame(depois.certificado, antes.certificado, "Certificado");
}

// What a field holds is checked against its key: a number field refuses letters and
// values out of its range with a message naming the field, and keeps its value.
TEST(FiscalSettings, FieldValuesAreCheckedByTheirKey) {
  struct Caso {
    const char* chave;
    QVariant valor;
    const char* erro;  // "" when accepted
    std::function<bool(const FiscalSettings&)> confere;
  };
  // kLarguraPadrao is what Largura still holds after a refused value.
  const int largura = FiscalSettings::Fortes::kLarguraPadrao;
  // A refusal names the field's label and its allowed range; surrounding spaces are trimmed, so "
  // 400 " is accepted. versaoDadosEnt never refuses: an unparsable text becomes
  // kVersaoDadosEntPadrao.
  const Caso casos[] = {
      {"Fortes/Largura", "abc99999", "Largura: \"abc99999\" não é um número de 0 a 9999",
       [=](const FiscalSettings& s) { return s.fortes.Largura == largura; }},
      {"Fortes/Largura", "10000", "Largura: \"10000\" não é um número de 0 a 9999",
       [=](const FiscalSettings& s) { return s.fortes.Largura == largura; }},
      {"PosPrinter/Colunas", "", "Colunas: \"\" não é um número de 1 a 999",
       [](const FiscalSettings& s) { return s.posPrinter.Colunas == 48; }},
      {"NFCE/Intervalo", "999", "Intervalo (ms): \"999\" não é um número de 1000 a 15000",
       [](const FiscalSettings& s) { return s.nfce.Intervalo == 1000; }},
      {"Fortes/Largura", " 400 ", "", [](const FiscalSettings& s) { return s.fortes.Largura == 400; }},
      {"SAT/versaoDadosEnt", "0,08", "",
       [](const FiscalSettings& s) { return s.sat.versaoDadosEnt == Decimal::fromRaw(800); }},
      {"SAT/versaoDadosEnt", "abc", "",  // a text that is no number is the default version
       [](const FiscalSettings& s) { return s.sat.versaoDadosEnt == kVersaoDadosEntPadrao; }},
      {"SAT/Ambiente", 0, "", [](const FiscalSettings& s) { return s.sat.Ambiente == 0; }},
  };
  for (const Caso& c : casos) {
    const ChaveFiscal* k = FiscalSettings::chave(QString::fromLatin1(c.chave));
    ASSERT_NE(k, nullptr) << c.chave;
    FiscalSettings s;
    // The message must match exactly, including the accented words.
    EXPECT_EQ(s.definir(*k, c.valor), QString::fromUtf8(c.erro)) << c.chave << " " << c.valor.toString().toStdString();
    EXPECT_TRUE(c.confere(s)) << c.chave << " " << c.valor.toString().toStdString();
  }
}

// The places the settings name, on this machine: a setting left at its Windows
// default follows the path map (with its override), another Windows path is mapped.
TEST(FiscalSettings, PlacesOfTheSettingsComeFromThePathMap) {
  QTemporaryDir dir;
  const QString h = dir.path();
  const Paths p(h);
  // q overrides the SAT library and the integrator input folder by name.
  const Paths q(h, {{"satDll", "/opt/sat/libsat.so"}, {"integradorInput", "D:\\MFE\\In\\"}});
  FiscalSettings s;
  // The default C:\SAT\SAT.DLL maps to the SAT folder under the Paths home, dropping the drive.
  EXPECT_EQ(s.bibliotecaSat(p), h + "/SAT/SAT.DLL");
  EXPECT_EQ(s.bibliotecaSat(q), "/opt/sat/libsat.so");
  EXPECT_EQ(s.pastaEntradaIntegrador(p), h + "/Integrador/Input");
  EXPECT_EQ(s.pastaEntradaIntegrador(q), h + "/D/MFE/In");
  // Output has no override in q, so its default follows the map.
  EXPECT_EQ(s.pastaSaidaIntegrador(q), h + "/Integrador/Output");
  struct Caso {
    const char* NomeDLL;
    QString esperado;
  };
  // The default matches without regard to case and takes the override; other C: paths map under
  // home; a Unix path passes through; a blank name gives an empty path.
  const Caso casos[] = {
      {"c:\\sat\\sat.dll", "/opt/sat/libsat.so"},  // the default, spelled otherwise
      {"C:\\Fabricante\\sat.dll", h + "/Fabricante/sat.dll"},
      {"/usr/lib/libsat.so", "/usr/lib/libsat.so"},
      {"  ", ""},  // none named: no device
  };
  for (const Caso& c : casos) {
    s.sat.NomeDLL = QString::fromLatin1(c.NomeDLL);
    EXPECT_EQ(s.bibliotecaSat(q), c.esperado) << c.NomeDLL;
  }
  s.sat.SchemaVendaAPL = "CfeDadosVendaAPL_0007.xsd";  // beside the program
  // A bare schema file name resolves in the home folder; an empty one stays empty.
  EXPECT_EQ(s.schemaVendaAPL(p), h + "/CfeDadosVendaAPL_0007.xsd");
  EXPECT_EQ(s.schemaVendaSAT(p), "");
}

}  // namespace
