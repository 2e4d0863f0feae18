#pragma once
// The fiscal menu's own files in the PAF-ECF requirement layouts: the product
// table (records P1, P2, P9), the stock, total or partial (E1, E2, E9), the
// movement of a fiscal printer (R01 to R07) and the DAVs issued (D1, D2, D3, D9).
// One table of record definitions per layout and a writer of fixed-width
// records, like the Sintegra one.
//
// Fields: numeric ones right-aligned with leading zeros and their decimals
// implied; text ones left-aligned with trailing blanks, cut to the width,
// accents removed; dates yyyyMMdd; times hhmmss. A number that does not fit its
// width stops the file. Lines end in CR LF; the signature line (EAD) closes
// every file.
//
// A record whose stored digest no longer matches its data (the row was changed
// outside the program) is still written, with its text identifying field filled
// with "?" to its whole width: the description of a product (P2, E2) or of a DAV
// item (D3), the printer's serial number of a stock header (E1) or of a DAV (D2).
#include "paf/SpedSintegraComum.h"
#include "paf/SpedSintegraPeriodo.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <initializer_list>
#include <span>
#include <vector>

namespace ventara {

namespace fb {
class Row;
class Transaction;
}

using TipoCampoPaf = TipoCampoFixo;
using CampoPaf = CampoFixo;

struct RegistroPaf {
  const char* tipo;               // "P2", "R01" ...
  std::vector<CampoPaf> campos;   // after the type
  int largura() const;            // type included
};

enum class LeiautePaf { Produtos, Estoque, MovimentoEcf, Dav };

const std::vector<RegistroPaf>& leiautePaf(LeiautePaf leiaute);
const RegistroPaf* registroPaf(LeiautePaf leiaute, QStringView tipo);

// The text written for an altered record's identifying field.
QString marcaAlterado(int largura);

class EscritorPaf {
 public:
  EscritorPaf(SaidaArquivoPaf& saida, LeiautePaf leiaute) : saida_(saida), leiaute_(leiaute) {}

  // One record; the values follow the fields of the table. Throws
  // std::logic_error for an unknown record or a wrong count, ErroArquivoPaf for
  // a number that does not fit.
  void registro(const char* tipo, std::initializer_list<ValorCampo> valores);
  void registro(const RegistroPaf& r, std::span<const ValorCampo> valores);
  static QString formatar(const RegistroPaf& r, std::span<const ValorCampo> valores);
  // The same line appended to `out` in WIN1252, without its line break.
  static void formatar(QByteArray& out, const RegistroPaf& r, std::span<const ValorCampo> valores);
  qint64 quantidade(const char* tipo) const { return contagem_.value(QString::fromLatin1(tipo)); }

 private:
  SaidaArquivoPaf& saida_;
  LeiautePaf leiaute_;
  QHash<QString, qint64> contagem_;
};

// ---- the files ----

enum class ArquivoPaf { TabelaProdutos, Estoque, EstoqueParcial, MovimentoEcf, DavEmitidos };

// "PAF_PRODUTOS_", "PAF_ESTOQUE_", "PAF_ESTOQUE_PARCIAL_", "PAF_MOVECF_", "PAF_DAV_".
QString prefixoArquivoPaf(ArquivoPaf arquivo);
// prefix + yyyyMMddhhmmss + ".txt".
QString nomeArquivoPaf(ArquivoPaf arquivo, const QDateTime& agora);

struct PedidoArquivoPaf {
  ArquivoPaf arquivo = ArquivoPaf::TabelaProdutos;
  QDate data;         // Estoque: the stock at the end of this day
  QDate di, df;       // MovimentoEcf, DavEmitidos: the period
  QString ecf;        // MovimentoEcf: the printer's serial number (ECF_NFAB)
};

// The records of one file, from the database read in `tx`. `agora` is the
// stock time of a header without a stored one.
void escreverArquivoPaf(fb::Transaction& tx, SaidaArquivoPaf& saida, const PedidoArquivoPaf& pedido,
                        const QDateTime& agora, const ProgressoArquivoPaf& progresso = {});

// Writes one file in `ctx.config.pasta`, as the sales-of-the-period files are:
// the key is loaded first, the records go to a temporary file with the
// signature line appended and only then the file takes its name; "Sucesso!" /
// "Arquivo gerado e assinado" / the full path only after that. Any failure shows
// what went wrong and leaves no file. Answers the full path, or "".
QString gerarArquivoPaf(ContextoVendasPeriodo& ctx, const PedidoArquivoPaf& pedido,
                        const ProgressoArquivoPaf& progresso = {});

// Folds what waits in the running stock balance (quantities a busy balance row
// could not take, lines a stock count written by the back office marked) into
// the balance, in a snapshot transaction of its own, so that the stock readers
// need not count those lines from their movements. A line another register
// holds stays marked for the next time; a failure here only costs the readers
// time, so it is not raised.
void dobrarSaldoPendente(fb::Database& db);

// The digest the first TB_SPED_ECF row should have (its identification and
// stock date).
QString digestoEcf(const fb::Row& row);

}  // namespace ventara
