/*
 * Lists stored sales for reprinting and prints a stored CF-e extract, NFC-e DANFE or cancellation
 * extract through the printers the settings name. It also holds the session reset and the
 * XML-sender lookup of the after-sale menus. ReimpressaoVendas only picks the printer callback by
 * model. The free functions ReimprimirCFe and ReimprimirNFCe are what those callbacks wrap; each
 * reads the file through ler and logs the print's timing to the device log.
 */
#include "fiscal/posvenda/Reimpressao.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "common/Clock.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/nfce/DanfeNFCe.h"
#include "fiscal/nfce/DanfeNFCePagina.h"
#include "reports/PrinterPort.h"
#include "store/firebird/Firebird.h"

namespace ventara {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// With no log nothing is written. The difference is in seconds with two decimals: 1530 ms between
// the two instants gives "1.53 segundos".
void linhasTempo(LogSat* log, const QDateTime& inicio, const QDateTime& fim) {
  if (!log) return;
  const QString f = QStringLiteral("dd/MM/yyyy HH:mm:ss");
  log->registrar(QStringList{s("Inciado em: ") + inicio.toString(f), s("Finalizado em: ") + fim.toString(f),
                             s("Diferença: ") + QString::number(inicio.msecsTo(fim) / 1000.0, 'f', 2) +
                                 s(" segundos")});
}

// A file that cannot be opened gives an empty array. At most kTamanhoMaximoCFe + 1 bytes are read,
// so a longer file is not passed on as one exactly at the limit.
QByteArray ler(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(kTamanhoMaximoCFe + 1);
}

}  // namespace

ReimpressaoVendas::ReimpressaoVendas(fb::Database& db, ImprimirDocumento reimprimirCFe,
                                     ImprimirDocumento reimprimirNFCe)
    : db_(db), cfe_(std::move(reimprimirCFe)), nfce_(std::move(reimprimirNFCe)) {}

std::vector<VendaListada> ReimpressaoVendas::listar(const QDate& desde) const {
  // The list is read in one transaction, committed only after every row has been copied out.
  fb::Transaction tx(db_);
  // MODELO is trimmed in the query too, so a padded value still matches; any other model is left
  // out.
  fb::Statement q(tx, selectVendasListadas() +
                          QStringLiteral("where V.DATA >= :DESDE and V.CANCELADA = 'N' and "
                                         "trim(V.MODELO) in ('59', '60') order by V.DATA desc, V.HORA desc"));
  q.set(QStringLiteral("DESDE"), desde);
  std::vector<VendaListada> r;
  for (const fb::Row& row : q.all()) r.push_back(lerVendaListada(row));
  tx.commit();
  return r;
}

// When the callback is unset, answers false or throws, the operator gets the same "Não existe
// venda" text; the callback's *erro text stays here.
QString ReimpressaoVendas::reimprimir(const VendaListada* v) const {
  const QString nenhuma = s("Não existe venda a ser impressa");
  if (!v) return nenhuma;
  const QString modelo = v->modelo.trimmed();
  if (modelo != u"59" && modelo != u"60") return nenhuma;
  // The file is checked before any callback runs, so a missing XML gets its own message.
  if (v->xmlPath.isEmpty() || !QFileInfo(v->xmlPath).isFile()) return s("Não foi possível encontrar o XML do cupom");
  try {
    QString erro;
    // Model "59" prints through the CF-e callback, and "60", the only other model let through,
    // through the NFC-e one.
    const ImprimirDocumento& imprimir = modelo == u"59" ? cfe_ : nfce_;
    if (!imprimir || !imprimir(v->xmlPath, &erro)) return nenhuma;
  } catch (const std::exception&) {
    return nenhuma;
  }
  return {};
}

bool ReimprimirCFe(const QString& arquivo, const FiscalSettings& cfg, const Paths& paths, const Clock& clock,
                   LogSat* log, QWidget* parent, QString* erro) {
  // The start is taken before the file is read. When the file does not parse, this returns false
  // and logs no timing lines.
  const QDateTime inicio = clock.now();
  const std::optional<DocumentoCFe> cfe = lerDocumentoCFe(ler(arquivo), erro);
  if (!cfe) return false;
  ExtratoCFe extrato(ExtratoConfig::from(cfg, &paths), &paths);
  const ResultadoExtrato r = extrato.ImprimirExtrato(*cfe, parent);
  linhasTempo(log, inicio, clock.now());
  // On success *erro is left untouched.
  if (!r && erro) *erro = r.erro;
  return r.ok;
}

bool ReimprimirNFCe(const QString& arquivo, const FiscalSettings& cfg, const Paths& paths, const Clock& clock,
                    LogSat* log, QString* erro) {
  const QDateTime inicio = clock.now();
  // Only the note of this file: nothing of another sale is held between prints.
  const bool ok = nfce::imprimirDanfe(ler(arquivo), ExtratoConfig::from(cfg, &paths), paths, nullptr, erro);
  linhasTempo(log, inicio, clock.now());
  return ok;
}

bool imprimirExtratoCancelamento(const QByteArray& cancelamento, const QByteArray& venda, const FiscalSettings& cfg,
                                 const Paths& paths, QWidget* parent, QString* erro) {
  // The cancellation document must parse. The cancelled sale is optional: when it is unreadable,
  // the extract still prints with a null original and no error.
  const std::optional<DocumentoCFe> canc = lerDocumentoCFe(cancelamento, erro);
  if (!canc) return false;
  const std::optional<DocumentoCFe> original = lerDocumentoCFe(venda);
  ExtratoCFe extrato(ExtratoConfig::from(cfg, &paths), &paths);
  const ResultadoExtrato r = extrato.ImprimirExtratoCancelamento(*canc, original ? &*original : nullptr, parent);
  if (!r && erro) *erro = r.erro;
  return r.ok;
}

// The session number is set to 0 first, then saved; only the save can fail.
QString AjustarSessaoVenda(SessaoCFe& sessao) {
  sessao.setSessaoVenda(0);
  if (!sessao.SalvarSessaoVenda()) return s("Não foi possível gravar a sessão de venda");
  return s("Concluído");
}

// The configured path is trimmed before both the empty check and the mapping, so a value of only
// spaces counts as unset. Exactly one of programa and mensagem is filled.
EnvioXmls localizarEnvioXmls(const QString& configurado, const Paths& paths) {
  if (configurado.trimmed().isEmpty()) return {{}, s("O Envio de XMLS não está configurado")};
  const QString arquivo = paths.mapWindowsPath(configurado.trimmed());
  if (!QFileInfo(arquivo).isFile()) return {{}, s("Envio de XMLS não encontrado")};
  return {arquivo, {}};
}

}  // namespace ventara
