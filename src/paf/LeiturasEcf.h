#pragma once
// The fiscal printer's readings of the fiscal menu without their windows: the X
// reading, the Z/COO range checks, the files the printer writes (named with the
// date and time, signed with the program's key) and the payment-means report.
// Printer errors are handed to the program's error handler: one message, the
// window stays open.
#include "devices/ImpressoraFiscal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace ventara {

class ContextoMenuFiscal;
class Dialogs;
namespace fb {
class Database;
}

inline constexpr const char* kPrefixoLmfc = "PAF_LMFC_";
inline constexpr const char* kPrefixoLmfs = "PAF_LMFS_";
inline constexpr const char* kPrefixoEspelhoMfd = "PAF_ESPMDF_";
inline constexpr const char* kPrefixoArquivoMfd = "PAF_ARQMDF_";
// The fiscal-memory file by Z range ("C:\LMF0101.TXT"): in the program's folder.
inline constexpr const char* kArquivoLmfPorZ = "LMF0101.TXT";

// prefix + yyyyMMddHHmmss + ".txt"
QString nomeArquivoEcf(const QString& prefixo, const QDateTime& quando);
// The full path of a new file of `prefixo` in the program's folder, named now.
QString caminhoArquivoEcf(ContextoMenuFiscal& ctx, const QString& prefixo);

// Option 1. Nothing while a sale is being entered. Otherwise the printer reads X;
// on success the printer-state caption is applied. When the reading fails and a
// coupon could not be opened either: "Atenção" / "ECF está" + state name /
// "Não é possílve realizar a operção", then "Atenção" / "Não pode emitir LX, ECF
// Ocupado". When a coupon could be opened, the reading's failure is passed over.
enum class ResultadoLeituraX { Vendendo, Feita, EcfOcupado, Ignorada };
ResultadoLeituraX executarLeituraX(ContextoMenuFiscal& ctx);

// A range of Z counters (or COOs) typed by the operator, for a printed reading:
// both whole numbers ("Informe o numero da redução Z" / "!" otherwise), not
// equal ("Os numeros das reduções Z não devem ser iguais" / "!"), put in order.
struct FaixaEcf {
  int inicial = 0, final = 0;
  bool trocada = false;  // the operator typed them the other way round
};
enum class ErroFaixaEcf { NaoNumerica, Iguais };
std::optional<FaixaEcf> checarFaixaZ(const QString& inicial, const QString& final, Dialogs& dlg,
                                     ErroFaixaEcf* erro = nullptr);
// For a file command: only the conversion (the error handler reports a text that
// is not a whole number); the printer judges the range.
std::optional<FaixaEcf> converterFaixa(ContextoMenuFiscal& ctx, const QString& inicial, const QString& final);

// Runs a printer command; its error goes to the error handler. Answers whether it worked.
bool comandoEcf(ContextoMenuFiscal& ctx, const std::function<void(ImpressoraFiscal&)>& comando);

// A file written by the printer at `caminho` and signed with the program's key.
// The key is loaded first (no key: "Arquivo não assinado" and its reason, no
// file); then the printer writes; then the signature line is appended. Any
// failure leaves no file behind. Answers whether the signed file is there.
bool gerarArquivoEcfAssinado(ContextoMenuFiscal& ctx, const QString& caminho,
                             const std::function<void(ImpressoraFiscal&, const QString&)>& escrever);

// Option 9 in a period: the payment forms of TBVENDASPAG summed per day and form.
QList<EntradaMeioPagamento> meiosDePagamento(fb::Database& db, const QDate& di, const QDate& df);
// "PERIODO DE dd/MM/yyyy A dd/MM/yyyy"
QString tituloMeiosPagamento(const QDate& di, const QDate& df);
// The whole option: server connection ("Função requer conexão ao servidor" /
// "O Servidor está indisponível no momento" / "Verifique suas configurações de
// rede e tente novamente" without it), a stock load asked of the back office,
// the report printed (index 0), and then the first TB_SPED_ECF row's DT_ESTOQUE
// and its digest renewed. A printer error leaves TB_SPED_ECF untouched.
bool relatorioMeiosPagamento(ContextoMenuFiscal& ctx, const QDate& di, const QDate& df);

// The record digest of a TB_SPED_ECF row covers these columns, in this order.
const QStringList& colunasDigestoSpedEcf();

}  // namespace ventara
