#include "paf/PreVenda.h"

#include "common/Dialogs.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"

namespace ventara {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

bool temNumero(const QString& n) { return !n.trimmed().isEmpty() && n.trimmed() != QLatin1String("00"); }

QString nomeDocumento(TipoDocumento tipo, const QString& numero) {
  return (tipo == TipoDocumento::PreVenda ? s("Pré-venda ") : s("DAV ")) + numero;
}

}  // namespace

CapturaDocumento::CapturaDocumento(ContextoCaptura ctx) : ctx_(ctx), tx_(ctx.banco) {}

CapturaDocumento::~CapturaDocumento() { tx_.rollbackNoThrow(); }

void CapturaDocumento::falha(const std::exception& e) {
  if (ctx_.erros) {
    ctx_.erros->handle(e);
  } else {
    ctx_.dialogs.aviso(s("Erro"), QString::fromUtf8(e.what()));
  }
}

ResultadoCaptura CapturaDocumento::AbrirPrvenda1Click(const Escolha& escolher) {
  if (temNumero(ctx_.entrada.numeroDocumento(TipoDocumento::PreVenda))) {
    ctx_.dialogs.aviso(s("Não é permitido incluir outra pré-venda neste cupom"));
    return {};
  }
  const std::optional<QString> cod = escolher ? escolher() : std::nullopt;
  if (!cod) {
    confirmarNoFechamento();
    return {};
  }
  return capturar(TipoDocumento::PreVenda, *cod);
}

ResultadoCaptura CapturaDocumento::AbrirDAV1Click(const Escolha& escolher) {
  if (temNumero(ctx_.entrada.numeroDocumento(TipoDocumento::DAV))) {
    ctx_.dialogs.aviso(s("Não é permitido incluir outro DAV neste cupom"));
    return {};
  }
  const std::optional<QString> cod = escolher ? escolher() : std::nullopt;
  if (!cod) {
    confirmarNoFechamento();
    return {};
  }
  return capturar(TipoDocumento::DAV, *cod);
}

ResultadoCaptura CapturaDocumento::capturar(TipoDocumento tipo, const QString& cod) {
  ResultadoCaptura r;
  const bool preVenda = tipo == TipoDocumento::PreVenda;
  if (temNumero(ctx_.entrada.numeroDocumento(tipo))) {
    ctx_.dialogs.aviso(preVenda ? s("Não é permitido incluir outra pré-venda neste cupom")
                                : s("Não é permitido incluir outro DAV neste cupom"));
    return r;
  }
  std::optional<CabecalhoDocumento> doc;
  try {
    doc = lerDocumento(tx_, cod);
  } catch (const std::exception& e) {
    tx_.rollbackNoThrow();
    falha(e);
    return r;
  }
  if (!doc || doc->docTipo != docTipo(tipo)) {
    ctx_.dialogs.aviso(preVenda ? s("Pré-venda não encontrada") : s("DAV não encontrado"));
    return r;
  }
  if (doc->status != QLatin1String(kDocPendente)) {
    ctx_.dialogs.aviso(nomeDocumento(tipo, doc->davNum), s("não está pendente"),
                       s("Já foi capturado em outro caixa"));
    return r;
  }
  try {
    finalizar(tipo, cod);
  } catch (const DocumentoIndisponivel& e) {
    ctx_.dialogs.aviso(nomeDocumento(tipo, doc->davNum), e.mensagem(), s("Escolha outro documento"));
    return r;
  }
  r.capturado = true;
  r.numero = doc->davNum;
  ctx_.entrada.definirNumeroDocumento(tipo, doc->davNum);

  if (doc->temCliente()) {
    try {
      ctx_.entrada.identificarCliente(doc->cliente);
    } catch (const std::exception& e) {
      // A pre-sale goes on without its customer; a DAV ends here.
      if (!preVenda) {
        falha(e);
        r.interrompida = true;
      }
    }
  }
  if (!r.interrompida) percorrerItens(tipo, cod, r);
  confirmarNoFechamento();
  relatarRecusados(r);
  return r;
}

bool CapturaDocumento::FinalizarPrevenda(const QString& cod) { return finalizar(TipoDocumento::PreVenda, cod); }
bool CapturaDocumento::FinalizarDAV(const QString& cod) { return finalizar(TipoDocumento::DAV, cod); }

bool CapturaDocumento::finalizar(TipoDocumento tipo, const QString& cod) {
  const bool preVenda = tipo == TipoDocumento::PreVenda;
  if (ctx_.erros)
    ctx_.erros->setFormAtual(placeText(QString::fromLatin1(kJanelaCaptura),
                                       QString::fromLatin1(preVenda ? kContextoFinalizarPrevenda : kContextoFinalizarDAV)));
  try {
    fb::Statement up(tx_, QStringLiteral("update TBVENDAS set DAV_STATUS = 'F' where COD = :COD and DOC_TIPO = :TIPO "
                                         "and DAV_STATUS = 'P'"));
    up.set(QStringLiteral("COD"), cod).set(QStringLiteral("TIPO"), docTipo(tipo)).execute();
    if (up.affectedRows() == 0) {
      tx_.rollbackNoThrow();
      throw DocumentoIndisponivel(s("já foi capturado em outro caixa"));
    }
    // The digest covers the finalised state.
    atualizarDigestoCabecalho(tx_, cod);
    if (!preVenda) tx_.commit();
    return true;
  } catch (const DocumentoIndisponivel&) {
    throw;
  } catch (const fb::Error& e) {
    tx_.rollbackNoThrow();
    if (e.isLockConflict()) throw DocumentoIndisponivel(s("está sendo capturado em outro caixa"));
    if (ctx_.erros) ctx_.erros->captureSilently(ctx_.erros->FormAtual(), e.message());
    mostrarErroSuporte(ctx_.dialogs, preVenda ? QStringLiteral("P023") : QStringLiteral("D023"));
    return false;
  }
}

void CapturaDocumento::percorrerItens(TipoDocumento tipo, const QString& cod, ResultadoCaptura& r) {
  const bool preVenda = tipo == TipoDocumento::PreVenda;
  std::vector<ItemDocumento> itens;
  try {
    itens = lerItens(tx_, cod);
  } catch (const std::exception& e) {
    falha(e);
    r.interrompida = true;
    return;
  }
  int linha = 0;
  for (const ItemDocumento& i : itens) {
    ++linha;
    // A cancelled item of the document never reaches the sale.
    if (i.cancelado()) continue;
    const auto recusar = [&](const QString& motivo) {
      r.recusados.push_back({linha, i.produto, i.descricao, motivo});
    };
    try {
      fb::Statement st(tx_, QStringLiteral("select COD, DESCRICAO, ATIVO from TBPRODUTOS where COD = :COD"));
      const std::optional<fb::Row> p = st.set(QStringLiteral("COD"), i.produto).first();
      st.close();
      if (!p) {
        recusar(s("produto não cadastrado"));
        continue;
      }
      if (p->text(QStringLiteral("ATIVO")).trimmed() == QLatin1String("N")) {
        recusar(s("produto inativo"));
        continue;
      }
      ItemCaptura item;
      item.linha = linha;
      item.produto = p->text(QStringLiteral("COD")).trimmed();
      item.descricao = p->text(QStringLiteral("DESCRICAO"));
      item.codGrade = i.codGrade;
      item.quantidade = i.quantidade;
      if (preVenda) item.preco = i.liquido;
      if (!preVenda && !ctx_.entrada.validarItemDocumento(item.produto, item.quantidade)) {
        recusar(s("recusado na verificação do produto"));
        continue;
      }
      switch (ctx_.entrada.adicionar(item)) {
        case ResultadoItem::Entrou:
          ++r.itensNaVenda;
          break;
        case ResultadoItem::EntrouSemEstoque:
          ctx_.entrada.cancelaritemDVPV(item.descricao);
          recusar(s("sem estoque disponível para essa quantidade"));
          break;
        case ResultadoItem::Recusado:
          recusar(s("recusado na entrada do item"));
          break;
      }
    } catch (const std::exception& e) {
      // The items already entered stay on the sale; the document stays finalised.
      falha(e);
      r.interrompida = true;
      return;
    }
  }
}

void CapturaDocumento::relatarRecusados(const ResultadoCaptura& r) {
  if (r.recusados.empty()) return;
  QStringList linhas;
  for (const ItemRecusado& i : r.recusados)
    linhas << s("Linha %1: %2 %3 - %4").arg(i.linha).arg(i.produto, i.descricao.trimmed(), i.motivo);
  ctx_.dialogs.aviso(s("Itens do documento que não entraram na venda"),
                     s("Documento ") + r.numero + s(": %1 item(ns)").arg(r.recusados.size()), linhas.join(u'\n'));
}

void CapturaDocumento::confirmarNoFechamento() noexcept {
  try {
    if (tx_.isActive()) tx_.commit();
  } catch (const std::exception& e) {
    if (ctx_.erros) ctx_.erros->captureSilently(QString::fromLatin1(kJanelaCaptura), QString::fromUtf8(e.what()));
  }
}

// ---------------------------------------------------------------- release

void devolverDocumento(fb::Database& db, const QString& numero, const QString& status, TipoDocumento tipo) {
  fb::Transaction tx(db);
  fb::Statement(tx, QStringLiteral("execute procedure PC_CANCELA_PV_DAV(:VENDA, :STATUS, :TIPO)"))
      .set(QStringLiteral("VENDA"), numero.trimmed().left(10))
      .set(QStringLiteral("STATUS"), status.left(1))
      .set(QStringLiteral("TIPO"), docTipo(tipo))
      .execute();
  // The rows the procedure changed get their digests in the same transaction.
  fb::Statement sel(tx, QStringLiteral("select COD from TBVENDAS where DAV_NUM = :NUM and DOC_TIPO = :TIPO"));
  std::vector<QString> cods;
  for (const fb::Row& r : sel.set(QStringLiteral("NUM"), numero.trimmed().left(10)).set(QStringLiteral("TIPO"), docTipo(tipo)).all())
    cods.push_back(r.text(QStringLiteral("COD")));
  for (const QString& c : cods) atualizarDigestoCabecalho(tx, c);
  tx.commit();
}

void liberarDocumentos(fb::Database& db, const QString& numeroPrevenda, const QString& numeroDAV,
                       ErrorCapture* erros) noexcept {
  const auto liberar = [&](const QString& numero, TipoDocumento tipo) {
    if (!temNumero(numero)) return;
    try {
      devolverDocumento(db, numero, QString::fromLatin1(kDocPendente), tipo);
    } catch (const std::exception& e) {
      if (erros) erros->captureSilently(QStringLiteral("PC_CANCELA_PV_DAV"), QString::fromUtf8(e.what()));
    }
  };
  liberar(numeroPrevenda, TipoDocumento::PreVenda);
  liberar(numeroDAV, TipoDocumento::DAV);
}

void CapturarDAV1Click(Dialogs& dialogs) { dialogs.aviso(s("Não pode ser realizado em um ponto de venda")); }

}  // namespace ventara
