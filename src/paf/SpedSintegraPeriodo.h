#pragma once
// The sales-of-the-period files as the fiscal menu asks for them: the file name
// from the program's report number, the checks made before anything is written,
// the file written and signed as one step, and the operator's messages. A file
// that fails is never left behind and never reported as done.
#include "paf/SpedFiscal.h"

#include <QDate>
#include <QString>

namespace ventara {

class Clock;
class Dialogs;
class IniFile;
class Paths;
namespace fb {
class Database;
}

enum class LeiautePeriodo { Sped, Sintegra };

// What the files need from the program's settings.
//  - pasta: where the files are written (the program's folder, home);
//  - numeroLaudo: the number of the program's certification report, read from the
//    auxiliary file (ax.txt in the home, key [PAF] ChaveArquivoAuxiliar); from
//    [PAF] NumeroLaudo of the settings INI when there is no readable file;
//  - chavePrivada: the PEM file of the signing key ([PAF] ChavePrivada);
//  - arquivoAuxiliar, chaveAuxiliar: that auxiliary file and its key.
struct ConfiguracaoVendasPeriodo {
  QString pasta, numeroLaudo, chavePrivada;
  QString arquivoAuxiliar = {}, chaveAuxiliar = {};
  static ConfiguracaoVendasPeriodo deConfiguracao(const Paths& paths, const IniFile& ini);
};

struct ContextoVendasPeriodo {
  fb::Database& db;
  Dialogs& dialogs;
  const Clock& clock;
  ConfiguracaoVendasPeriodo config;
};

// The default period of the window: the first day of the current month to yesterday.
QDate inicioPadraoPeriodo(const QDate& hoje);
QDate fimPadraoPeriodo(const QDate& hoje);

// Generates one file of the period `di`..`df` in `ctx.config.pasta`:
//  1. a blank report number shows "Falta o número do láudo no arquivo de controle" /
//     "Informe ao suporte" / "Gere o arquivo novamente!" and names the file "XXX000...";
//  2. the signing key is loaded and (Sintegra) every 60A/60D is checked to have its
//     60M, before any byte is written;
//  3. the records are written to a temporary file, the signature line appended, and
//     only then the file takes its name;
//  4. "Sucesso!" / "Arquivo gerado e assinado" / the full path, only after that.
// Any failure shows what went wrong and leaves no file. Answers the full path of
// the file, or an empty text.
QString gerarArquivoPeriodo(ContextoVendasPeriodo& ctx, LeiautePeriodo leiaute, const QDate& di, const QDate& df,
                            const ProgressoArquivoPaf& progresso = {});

}  // namespace ventara
