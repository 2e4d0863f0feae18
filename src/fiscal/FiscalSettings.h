#pragma once
// The fiscal settings of the terminal: the settings INI beside the program (named
// like it, Paths::fiscalIni) and the certificate record "NFCeCFG.ini"
// (Paths::nfceCfgIni). One plain struct per INI section; members carry the key
// names; every member starts at the default used when its key is missing, so a
// default-constructed FiscalSettings is a fresh installation.
//
// Lists are stored as positions (Delphi conventions, booleans "1"/"0"). The
// texts of each list, in order, are given below for the settings window.
//
// Secrets: [SAT] CodigoAtivacao, [Rede] codigo, senha, proxy_senha, [NFCE] CSC and
// [Certificado] Senha are stored as given and never written to any log
// (isSecret() tells them apart for whoever shows or logs settings).
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <variant>
#include <vector>

#include "common/Decimal.h"
#include "common/Paths.h"

namespace ventara {

class IniFile;
struct ChaveFiscal;

// The data-entry layout version of the CF-e when none is set (or the setting is no number).
inline constexpr Decimal kVersaoDadosEntPadrao = Decimal::fromRaw(700);  // 0.07

struct FiscalSettings {
  // Built-in test values of a fresh installation (real shops replace them).
  static QString codigoAtivacaoTeste();  // six digits
  static QString assinaturaTeste();      // 344 characters (base64 of a fixed text)
  static QString cnpjSwHTeste();         // "11111111111111"

  // [SAT]
  struct Sat {
    int Modelo = 0;  // 0 none, 1 library (cdecl), 2 library (stdcall), 3 MFE through the Integrador
    QString ArqLog = QStringLiteral("SAT.log");
    QString NomeDLL = Paths::windowsPath(Paths::Place::SatDll);
    QString CodigoAtivacao = codigoAtivacaoTeste();
    QString CodigoUF = QStringLiteral("35");
    int NumeroCaixa = 1;          // 1 ... 999
    int Ambiente = 1;             // position in ambientes()
    int PaginaDeCodigo = 0;       // 0 ... 65001
    Decimal versaoDadosEnt = kVersaoDadosEntPadrao;  // a text that is no number reads as the default
    bool FormatarXML = true;
    bool RetirarAcentos = true;
    bool SalvarCFe = true, SalvarCFeCanc = true, SalvarEnvio = true;
    bool SepararPorCNPJ = true, SepararPorModelo = true, SepararPorDIA = true,
         SepararPorMES = true, SepararPorANO = true;
    bool UTF8 = true;
    QString SchemaVendaAPL, SchemaVendaSAT;
    int XMLLib = 2;               // position in xmlLibs()
    QString SerieMFE;
    bool operator==(const Sat&) const = default;
  } sat;

  // [PosPrinter]
  struct PosPrinter {
    int Modelo = 1;               // position in posPrinterModelos()
    QString Porta;
    int PaginaDeCodigo = 0;       // position in paginasDeCodigo()
    QString ParamsString;
    int Colunas = 48;
    int EspacoLinhas = 40;
    int LinhasEntreCupons = 7;
    bool operator==(const PosPrinter&) const = default;
  } posPrinter;

  // [Emit]
  struct Emit {
    QString CNPJ, IE, IM;
    QString CA;                   // validator access key of the Integrador
    int RegTributario = 0;        // position in regimesTributarios(): 0 Simples Nacional, 1 normal
    int RegTribISSQN = 0;         // position in regimesISSQN()
    int IndRatISSQN = 0;          // position in indicadoresRateioISSQN()
    bool simplesNacional() const { return RegTributario != 1; }
    bool operator==(const Emit&) const = default;
  } emitente;

  // [SwH]
  struct SwH {
    QString CNPJ = cnpjSwHTeste();
    QString Assinatura = assinaturaTeste();
    QString Suporte;              // remote-support program
    QString EnviarXmls;           // program that sends the XML files to the accountant
    bool operator==(const SwH&) const = default;
  } swh;

  // [Fortes]: the page report extract.
  struct Fortes {
    static constexpr int kLarguraPadrao = 302;  // 80 mm paper at 96 dpi
    bool UsarFortes = true;       // false: the extract goes to the receipt printer
    int Largura = kLarguraPadrao;
    int MargemTopo = 0, MargemFundo = 0, MargemEsquerda = 0, MargemDireita = 0;
    bool Preview = true;
    bool operator==(const Fortes&) const = default;
  } fortes;

  // [Printer]
  struct Printer {
    QString Name;                 // empty: the system's default printer
    bool operator==(const Printer&) const = default;
  } printer;

  // [EscPos]
  struct EscPos {
    bool ImprimirItemUmaLinha = false;
    bool ImprimirChaveUmaLinha = false;
    bool LogoLateral = false;
    bool QRLateral = false;
    bool operator==(const EscPos&) const = default;
  } escPos;

  // [Rede]: the network interface of the SAT unit (stored only).
  struct Rede {
    int tipoInter = 0;            // "ETHE", "WIFI"
    int tipoLan = 0;              // "DHCP", "PPPoE", "IPFIX"
    QString SSID;
    int seg = 0;                  // position in segurancasWifi()
    QString codigo;               // Wi-Fi password (secret)
    QString lanIP, lanMask, lanGW, lanDNS1, lanDNS2;
    QString usuario, senha;       // PPPoE (senha secret)
    int proxy = 0;                // 0 none, 1 configured, 2 transparent
    QString proxy_ip;
    int proxy_porta = 0;
    QString proxy_user, proxy_senha;  // proxy_senha secret
    bool operator==(const Rede&) const = default;
  } rede;

  // [MFE]
  struct Mfe {
    QString Input = Paths::windowsPath(Paths::Place::IntegradorInput);
    QString Output = Paths::windowsPath(Paths::Place::IntegradorOutput);
    int Timeout = 30;             // 1 ... 100
    int Sesvenda = 0;             // sessaoVenda: session number to reuse, 0 none (not written by save())
    int Sessao = 0;               // sessaoSequencia: 0 ... 99998 (not written by save())
    bool operator==(const Mfe&) const = default;
  } mfe;

  // [NFCE]
  struct Nfce {
    bool Habilitar = false;       // on: sales are issued as NFC-e instead of CF-e
    bool cbxOpen = false;         // certificate through OpenSSL; a missing key reads as Habilitar
    QString IDCSC = QStringLiteral("0");
    QString CSC = QStringLiteral("0");  // secret
    QString Serie = QStringLiteral("1");
    int Tentativas = 5;           // 2 ... 10
    int Intervalo = 1000;         // ms
    int nTimeout = 5000;          // ms
    bool operator==(const Nfce&) const = default;
  } nfce;

  // "NFCeCFG.ini" [Certificado]
  struct Certificado {
    QString Caminho;
    QString Senha;                // secret
    QString NumSerie;
    QString Vencimento;           // as typed ("dd/mm/yyyy")
    bool operator==(const Certificado&) const = default;
  } certificado;

  // Reads every key of the settings INI (missing keys: defaults; Sesvenda and Sessao
  // that are no number: 0; CA missing: left as it was). When `pastaAtual` is given and
  // a schema setting is empty, "CfeDadosVendaAPL_0007.xsd" / "CfeDadosVendaSAT_0007.xsd"
  // found in that folder is used.
  void load(const IniFile& ini, const QString& pastaAtual = {});
  // Writes every key except [MFE] Sesvenda and Sessao (kept by their own writers).
  void save(IniFile& ini) const;

  // The session values of the sale path, each written alone.
  static void salvarSessaoVenda(IniFile& ini, int sessaoVenda);      // [MFE] Sesvenda
  static void salvarSessaoSequencia(IniFile& ini, int sessaoSequencia);  // [MFE] Sessao

  // "NFCeCFG.ini".
  void loadCertificado(const IniFile& nfceCfg);
  // Writes the four keys when Vencimento is a date; otherwise writes nothing and answers
  // false (the caller shows "Informe a data de vencimento do certificado").
  bool gravarCertificado(IniFile& nfceCfg) const;
  static std::optional<QDate> dataVencimento(const QString& texto);

  // Both files of `paths`, read.
  static FiscalSettings fromFiles(const Paths& paths);
  // Reads both files of `paths` again: what fromFiles gives, except that a missing CA
  // leaves the validator key held.
  void reread(const Paths& paths);
  // "Salvar": every key into the settings INI of `paths` (its other sections kept).
  // Empty when written; otherwise the message for the operator.
  QString saveFiles(const Paths& paths) const;
  // "Gravar" of the certificate: the record "NFCeCFG.ini" of `paths`. Empty when
  // written; otherwise the message for the operator (nothing written).
  QString saveCertificado(const Paths& paths) const;

  // The places the settings name, on this machine (each through the one path map:
  // a setting left at its Windows default follows the place and its override).
  QString bibliotecaSat(const Paths& paths) const;           // [SAT] NomeDLL ("": none named)
  QString pastaEntradaIntegrador(const Paths& paths) const;  // [MFE] Input
  QString pastaSaidaIntegrador(const Paths& paths) const;    // [MFE] Output
  QString schemaVendaAPL(const Paths& paths) const;          // [SAT] SchemaVendaAPL ("": none)
  QString schemaVendaSAT(const Paths& paths) const;          // [SAT] SchemaVendaSAT ("": none)

  // ---- the one list of keys
  // Every key of both files, in file order, with the field that edits it.
  static const std::vector<ChaveFiscal>& chaves();
  // The key of "Section/Key" ("Fortes/Largura"), or null.
  static const ChaveFiscal* chave(const QString& secaoChave);
  // The value of a key as its field holds it: text for texts and numbers, the position
  // for lists, true/false for ticks.
  QVariant valor(const ChaveFiscal& c) const;
  // Sets a key from what its field holds. Empty when set; otherwise the message that
  // names the field (a number field with letters or out of its range), nothing changed.
  QString definir(const ChaveFiscal& c, const QVariant& valor);

  // The daily SAT log name: "SatLog" + yyyyMMdd + ".log".
  static QString NomeArqLogSAT(const QDate& dia);

  // True for the keys whose values must never be logged or shown in clear.
  static bool isSecret(const QString& section, const QString& key);

  // List texts, in position order.
  static QStringList modelosSat();            // "Nenhum", "DLL (cdecl)", "DLL (stdcall)", "Integrador (MFE)"
  static QStringList ambientes();             // "taProducao", "taHomologacao"
  static QStringList regimesTributarios();
  static QStringList regimesISSQN();
  static QStringList indicadoresRateioISSQN();
  static QStringList posPrinterModelos();
  static QStringList paginasDeCodigo();
  static QStringList xmlLibs();
  static QStringList segurancasWifi();
  static QStringList tiposInterface();        // "ETHE", "WIFI"
  static QStringList tiposLan();              // "DHCP", "PPPoE", "IPFIX"
  static QStringList proxies();               // "0= Não usa proxy", "1= ...", "2= ..."
};

// How the settings window edits a key.
enum class TipoCampo {
  Texto,       // one line
  Segredo,     // one line, masked
  Inteiro,     // a whole number within [minimo, maximo], typed
  Decimal,     // a decimal number (the data-entry version)
  Booleano,    // a tick box labelled rotulo
  Lista,       // a position in itens
  Arquivo,     // a file name with a chooser ("..." with filtro)
  Porta,       // the receipt printer's port: editable list and the serial dialog
  Escolha,     // two exclusive buttons: rotulo (yes) and rotuloNao (no)
  Impressora,  // a printer name shown beside "Definir Impressora" (empty: the default printer)
};

// One key of the fiscal settings files and the field that edits it.
struct ChaveFiscal {
  enum class Arquivo { Configuracao, Certificado };  // the settings INI or "NFCeCFG.ini"
  using Referencia = std::variant<QString& (*)(FiscalSettings&), int& (*)(FiscalSettings&),
                                  bool& (*)(FiscalSettings&), Decimal& (*)(FiscalSettings&)>;

  Arquivo arquivo = Arquivo::Configuracao;
  QString secao, chave;
  Referencia membro;
  TipoCampo tipo = TipoCampo::Texto;
  QString pagina, grupo;        // where the window shows the field
  QString rotulo, rotuloNao;
  int minimo = 0, maximo = 0, passo = 1;  // Inteiro
  QStringList itens;            // Lista
  QString filtro;               // Arquivo: "Arquivo DLL (*.dll *.so)"
  QString tituloEscolha;        // Arquivo: caption of the chooser (empty: none)
  bool escolhaNaCasa = false;   // Arquivo: the chooser starts in the home folder
  bool oculto = false;          // kept and saved, not shown
  bool somenteLeitura = false;  // shown, changed by its own dialog only

  // "Section/Key": the object name of the field.
  QString nome() const { return secao + u'/' + chave; }
};

}  // namespace ventara
