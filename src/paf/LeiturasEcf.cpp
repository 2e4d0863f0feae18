#include "paf/LeiturasEcf.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "paf/AssinaturaEad.h"
#include "paf/ContextoMenuFiscal.h"
#include "store/Carga.h"
#include "store/ErrorCapture.h"
#include "store/RecordDigest.h"
#include "store/firebird/Firebird.h"

#include <QDir>
#include <QFile>

namespace ventara {

namespace {
QString S(const char* t) { return QString::fromUtf8(t); }
}  // namespace

QString nomeArquivoEcf(const QString& prefixo, const QDateTime& quando) {
  return prefixo + quando.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt");
}

QString caminhoArquivoEcf(ContextoMenuFiscal& ctx, const QString& prefixo) {
  return QDir(ctx.configuracaoArquivos().pasta).filePath(nomeArquivoEcf(prefixo, ctx.clock().now()));
}

ResultadoLeituraX executarLeituraX(ContextoMenuFiscal& ctx) {
  if (ctx.vendendo()) return ResultadoLeituraX::Vendendo;
  ImpressoraFiscal& ecf = ctx.impressora();
  // A printer that did not answer within its time-out is not asked again (each
  // question would keep the operator waiting as long): its state is unknown.
  bool semResposta = false;
  try {
    ecf.LeituraX();
    ctx.aplicarEstadoImpressora();
    return ResultadoLeituraX::Feita;
  } catch (const ErroImpressoraFiscal& e) {
    semResposta = e.semResposta();
  } catch (const std::exception&) {
  }
  if (!semResposta) {
    try {
      ecf.TestaPodeAbrirCupom();
      return ResultadoLeituraX::Ignorada;
    } catch (const ErroImpressoraFiscal& e) {
      semResposta = e.semResposta();
    } catch (const std::exception&) {
    }
  }
  const EstadoEcf estado = semResposta ? EstadoEcf::Desconhecido : ecf.Estado();
  Dialogs& dlg = ctx.dialogs();
  dlg.aviso(S("Atenção"), S("ECF está") + nomeEstadoEcf(estado), S("Não é possílve realizar a operção"));
  dlg.aviso(S("Atenção"), S("Não pode emitir LX, ECF Ocupado"));
  return ResultadoLeituraX::EcfOcupado;
}

std::optional<FaixaEcf> checarFaixaZ(const QString& inicial, const QString& final, Dialogs& dlg, ErroFaixaEcf* erro) {
  bool ok1 = false, ok2 = false;
  const int a = inicial.trimmed().toInt(&ok1);
  const int b = final.trimmed().toInt(&ok2);
  if (!ok1 || !ok2) {
    dlg.aviso(S("Informe o numero da redução Z"));
    if (erro) *erro = ErroFaixaEcf::NaoNumerica;
    return std::nullopt;
  }
  if (a == b) {
    dlg.aviso(S("Os numeros das reduções Z não devem ser iguais"));
    if (erro) *erro = ErroFaixaEcf::Iguais;
    return std::nullopt;
  }
  return a > b ? FaixaEcf{b, a, true} : FaixaEcf{a, b, false};
}

std::optional<FaixaEcf> converterFaixa(ContextoMenuFiscal& ctx, const QString& inicial, const QString& final) {
  for (const QString& t : {inicial, final}) {
    bool ok = false;
    t.trimmed().toInt(&ok);
    if (!ok) {
      ctx.erros().handle(QStringLiteral("'") + t + S("' não é um número inteiro válido"));
      return std::nullopt;
    }
  }
  return FaixaEcf{inicial.trimmed().toInt(), final.trimmed().toInt(), false};
}

bool comandoEcf(ContextoMenuFiscal& ctx, const std::function<void(ImpressoraFiscal&)>& comando) {
  try {
    comando(ctx.impressora());
    return true;
  } catch (const std::exception& e) {
    ctx.erros().handle(e);
    return false;
  }
}

bool gerarArquivoEcfAssinado(ContextoMenuFiscal& ctx, const QString& caminho,
                             const std::function<void(ImpressoraFiscal&, const QString&)>& escrever) {
  QString erro;
  std::unique_ptr<AssinaturaEad> ead = AssinaturaEad::carregar(ctx.configuracaoArquivos().chavePrivada, &erro);
  if (!ead) {
    ctx.dialogs().aviso(S("Arquivo não assinado"), erro, S("Arquivo não gerado"));
    return false;
  }
  // A file of an earlier attempt with the same name is not this one.
  QFile::remove(caminho);
  if (!comandoEcf(ctx, [&](ImpressoraFiscal& ecf) { escrever(ecf, caminho); })) {
    QFile::remove(caminho);
    return false;
  }
  if (!QFile::exists(caminho)) {
    ctx.erros().handle(S("A impressora fiscal não gravou o arquivo ") + QDir::toNativeSeparators(caminho));
    return false;
  }
  if (!ead->assinarArquivo(caminho, &erro)) {
    QFile::remove(caminho);
    ctx.dialogs().aviso(S("Arquivo não assinado"), erro, S("Arquivo não gerado"));
    return false;
  }
  return true;
}

QList<EntradaMeioPagamento> meiosDePagamento(fb::Database& db, const QDate& di, const QDate& df) {
  fb::Transaction tx(db, fb::TxParams{});
  fb::Statement q(tx, S("select DATA, FORMA, sum(VALOR) as VALOR from TBVENDASPAG "
                        "where DATA between :DI and :DF group by DATA, FORMA order by DATA, FORMA"));
  q.set(S("DI"), di).set(S("DF"), df);
  QList<EntradaMeioPagamento> r;
  for (const fb::Row& row : q.all())
    r.push_back({row.text(S("FORMA")).trimmed(), row.date(S("DATA")), row.decimal(S("VALOR")), S("CUPOM FISCAL")});
  tx.commit();
  return r;
}

QString tituloMeiosPagamento(const QDate& di, const QDate& df) {
  return S("PERIODO DE ") + di.toString(S("dd/MM/yyyy")) + S(" A ") + df.toString(S("dd/MM/yyyy"));
}

const QStringList& colunasDigestoSpedEcf() {
  static const QStringList c = {S("ECF_MODELO"), S("ECF_NFAB"), S("ECF_CX"),  S("COD_MODELO"), S("CNIEE"),
                                S("SH_NOME"),    S("SH_CNPJ"),  S("SH_IE"),   S("VERSAO_PAF"), S("DT_ESTOQUE")};
  return c;
}

bool relatorioMeiosPagamento(ContextoMenuFiscal& ctx, const QDate& di, const QDate& df) {
  fb::Database* srv = ctx.servidor();
  if (!srv) {
    ctx.dialogs().aviso(S("Função requer conexão ao servidor"), S("O Servidor está indisponível no momento"),
                        S("Verifique suas configurações de rede e tente novamente"));
    return false;
  }
  solicitarcarga(*srv, kCargaEstoque);
  try {
    const QList<EntradaMeioPagamento> entradas = meiosDePagamento(*srv, di, df);
    ctx.impressora().RelatorioMeiosPagamento(entradas, tituloMeiosPagamento(di, df), 0);

    fb::Transaction tx(*srv, fb::TxParams{});
    fb::Statement sel(tx, S("select first 1 ID from TB_SPED_ECF order by ID"));
    if (std::optional<fb::Row> r = sel.first()) {
      const int64_t id = r->integer(S("ID"));
      fb::Statement up(tx, S("update TB_SPED_ECF set DT_ESTOQUE = :DT where ID = :ID"));
      up.set(S("DT"), ctx.clock().now()).set(S("ID"), id);
      up.execute();
      fb::Statement ler(tx, S("select ") + colunasDigestoSpedEcf().join(S(", ")) +
                                S(" from TB_SPED_ECF where ID = :ID"));
      ler.set(S("ID"), id);
      const std::optional<fb::Row> linha = ler.first();
      fb::Statement md5(tx, S("update TB_SPED_ECF set MD5 = :MD5 where ID = :ID"));
      md5.set(S("MD5"), md5Digest(ConcatenarCampos(*linha, colunasDigestoSpedEcf()))).set(S("ID"), id);
      md5.execute();
    }
    tx.commit();
  } catch (const std::exception& e) {
    ctx.erros().handle(e);
    return false;
  }
  return true;
}

}  // namespace ventara
