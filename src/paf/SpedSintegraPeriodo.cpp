#include "paf/SpedSintegraPeriodo.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "paf/ArquivoAuxiliar.h"
#include "paf/ArquivosPaf.h"
#include "paf/AssinaturaEad.h"
#include "paf/SintegraArquivo.h"
#include "store/firebird/Firebird.h"

#include <QDir>

namespace ventara {

ConfiguracaoVendasPeriodo ConfiguracaoVendasPeriodo::deConfiguracao(const Paths& paths, const IniFile& ini) {
  ConfiguracaoVendasPeriodo c;
  c.pasta = paths.home();
  c.arquivoAuxiliar = QDir(paths.home()).filePath(QString::fromLatin1(kArquivoAuxiliarPadrao));
  c.chaveAuxiliar = ini.readString(QString::fromLatin1(kSecaoPaf), QStringLiteral("ChaveArquivoAuxiliar"), QString());
  if (const auto aux = lerArquivoAuxiliar(c.arquivoAuxiliar, c.chaveAuxiliar, nullptr))
    c.numeroLaudo = aux->numeroLaudo();
  if (c.numeroLaudo.isEmpty())
    c.numeroLaudo = ini.readString(QString::fromLatin1(kSecaoPaf), QStringLiteral("NumeroLaudo"), QString());
  c.chavePrivada = ArquivosChaveEad::deConfiguracao(paths, ini).privada;
  return c;
}

QDate inicioPadraoPeriodo(const QDate& hoje) { return QDate(hoje.year(), hoje.month(), 1); }
QDate fimPadraoPeriodo(const QDate& hoje) { return hoje.addDays(-1); }

QString gerarArquivoPeriodo(ContextoVendasPeriodo& ctx, LeiautePeriodo leiaute, const QDate& di, const QDate& df,
                            const ProgressoArquivoPaf& progresso) {
  Dialogs& dlg = ctx.dialogs;
  if (!di.isValid() || !df.isValid() || di > df) {
    dlg.aviso(QStringLiteral("Período inválido"), QStringLiteral("A data inicial deve ser anterior ou igual à final"),
              QStringLiteral("Arquivo não gerado"));
    return {};
  }
  if (ctx.config.numeroLaudo.trimmed().isEmpty())
    dlg.aviso(QStringLiteral("Falta o número do láudo no arquivo de controle"), QStringLiteral("Informe ao suporte"),
              QStringLiteral("Gere o arquivo novamente!"));
  const QString nome = nomeArquivoPeriodo(ctx.config.numeroLaudo, ctx.clock.now());
  const QString caminho = QDir(ctx.config.pasta).filePath(nome);
  const QString mostrado = QDir::toNativeSeparators(caminho);

  QString erroChave;
  const auto assinatura = AssinaturaEad::carregar(ctx.config.chavePrivada, &erroChave);
  if (!assinatura) {
    dlg.aviso(QStringLiteral("Não foi possível assinar o arquivo"), erroChave, QStringLiteral("Arquivo não gerado"));
    return {};
  }
  if (leiaute == LeiautePeriodo::Sped) dobrarSaldoPendente(ctx.db);
  try {
    // One consistent, read-only view of the period for the whole file.
    fb::TxParams leitura;
    leitura.isolation = fb::TxParams::Isolation::Snapshot;
    leitura.readOnly = true;
    fb::Transaction tx(ctx.db, leitura);
    // The Sintegra writer checks every 60A/60D for its 60M from the data it
    // reads, before its first record.
    SaidaArquivoPaf saida(caminho, assinatura.get());
    if (leiaute == LeiautePeriodo::Sped) gerarSped(tx, saida, di, df, progresso);
    else gerarSintegra(tx, saida, di, df, progresso);
    saida.concluir();
    tx.commit();
  } catch (const ErroArquivoPaf& e) {
    dlg.aviso(e.linha1, e.linha2, e.linha3);
    return {};
  } catch (const fb::Error& e) {
    dlg.aviso(QStringLiteral("Erro ao ler os dados do arquivo"), e.message(), QStringLiteral("Arquivo não gerado"));
    return {};
  } catch (const std::exception& e) {
    dlg.aviso(QStringLiteral("Erro ao gerar o arquivo"), QString::fromUtf8(e.what()),
              QStringLiteral("Arquivo não gerado"));
    return {};
  }
  dlg.aviso(QStringLiteral("Sucesso!"), QStringLiteral("Arquivo gerado e assinado"), mostrado);
  return caminho;
}

}  // namespace ventara
