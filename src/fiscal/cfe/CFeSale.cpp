#include "fiscal/cfe/CFeSale.h"

#include "fiscal/FiscalSettings.h"
#include "store/Produtos.h"
#include "store/firebird/Firebird.h"
#include "store/firebird/Preparados.h"

#include <memory>
#include <optional>

namespace ventara {

CFeConfig CFeConfig::from(const FiscalSettings& s) {
  CFeConfig c;
  c.versaoDadosEnt = s.sat.versaoDadosEnt;
  c.cnpjSwH = s.swh.CNPJ;
  c.signAC = s.swh.Assinatura;
  c.CNPJ = s.emitente.CNPJ;
  c.IE = s.emitente.IE;
  c.IM = s.emitente.IM;
  c.RegTributario = s.emitente.RegTributario;
  c.RegTribISSQN = s.emitente.RegTribISSQN;
  c.IndRatISSQN = s.emitente.IndRatISSQN;
  c.formatarXML = s.sat.FormatarXML;
  c.removerAcentos = s.sat.RetirarAcentos;
  return c;
}

CFeItem CFeItem::fromItemVenda(const ItemVenda& item) {
  CFeItem i;
  i.PRODUTO = item.PRODUTO.trimmed();
  i.DESCRICAO = item.DESCRICAO.trimmed();
  i.BARRAS = item.BARRAS.trimmed();
  i.UND = item.UND.trimmed();
  i.QUANTIDADE = item.QUANTIDADE;
  i.PRECO = item.PRECO;
  i.TOTAL = item.TOTAL;
  return i;
}

namespace {

// The product's fiscal columns and the IBPT rates, each read with one statement
// from the caller's preparer. A statement that cannot be prepared, or a read that
// fails, leaves the item as a failed read (the document's checks say so).
class LeitorFiscal {
 public:
  explicit LeitorFiscal(const fb::Preparador& preparar) {
    try {
      produto_.emplace(preparar);
    } catch (const fb::Error&) {
      produto_.reset();
    }
    try {
      ibpt_ = &preparar(
          QStringLiteral("SELECT FIRST 1 MUNICIPA, ESTADUAL, FEDERAL FROM NCM WHERE NCMCOD = :NCM ORDER BY ID"));
    } catch (const fb::Error&) {
      ibpt_ = nullptr;
    }
  }

  void lerProduto(CFeItem& item) {
    if (!produto_) return produtoNaoLido(item);
    try {
      if (std::optional<FiscalProduto> f = (*produto_)(item.PRODUTO)) {
        item.NCM = f->NCM;
        item.CFOP = f->CFOP;
        item.CSON = f->CSON;
        item.CSTPIS = f->CSTPIS;
        item.PIS = f->PIS;
        item.CSTCOFINS = f->CSTCOFINS;
        item.CONFINS = f->CONFINS;
      }
    } catch (const fb::Error&) {
      produtoNaoLido(item);
    }
  }

  void lerIbpt(CFeItem& item) {
    const QString ncm = item.NCM.isEmpty() ? QStringLiteral("99") : item.NCM;
    if (!ibpt_) return ibptNaoLido(item);
    try {
      fb::Statement& st = *ibpt_;
      st.set(QStringLiteral("NCM"), ncm);
      if (auto r = st.first()) {
        item.ibpt.origem = CFeAliquotasIbpt::Origem::Tabela;
        item.ibpt.MUNICIPA = r->decimal(QStringLiteral("MUNICIPA"));
        item.ibpt.ESTADUAL = r->decimal(QStringLiteral("ESTADUAL"));
        item.ibpt.FEDERAL = r->decimal(QStringLiteral("FEDERAL"));
      } else {
        item.ibpt.origem = CFeAliquotasIbpt::Origem::SemLinha;
      }
    } catch (const fb::Error&) {
      ibptNaoLido(item);
    }
  }

 private:
  static void produtoNaoLido(CFeItem& item) {
    item.produtoLido = false;
    item.NCM = item.CFOP = item.CSON = item.CSTPIS = item.CSTCOFINS = QString();
    item.PIS = item.CONFINS = Decimal();
  }
  static void ibptNaoLido(CFeItem& item) {
    item.ibpt = {};
    item.ibpt.origem = CFeAliquotasIbpt::Origem::FalhaLeitura;
  }

  std::optional<FiscalDoProduto> produto_;
  fb::Statement* ibpt_ = nullptr;
};

std::optional<QString> coluna(const fb::Row& r, const char* nome) {
  const QString v = r.text(QLatin1String(nome)).trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}

}  // namespace

CFeSale loadCFeSale(fb::Transaction& tx, const QString& codVenda, const std::vector<ItemVenda>& items,
                    const FiscalSettings& settings, const CFeContexto& contexto) {
  fb::Preparados preparados(tx);
  return loadCFeSale(preparados.preparador(), codVenda, items, settings, contexto);
}

CFeSale loadCFeSale(const fb::Preparador& preparar, const QString& codVenda, const std::vector<ItemVenda>& items,
                    const FiscalSettings& settings, const CFeContexto& contexto) {
  CFeSale sale;
  sale.codVenda = codVenda;
  sale.config = CFeConfig::from(settings);
  sale.descontoVenda = contexto.descontoVenda;
  sale.trocoVenda = contexto.trocoVenda;
  sale.linhaOperador = contexto.linhaOperador;
  sale.codigoCredenciadora = contexto.codigoCredenciadora;

  LeitorFiscal leitor(preparar);
  for (const ItemVenda& iv : items) {
    if (iv.cancelado()) continue;
    CFeItem item = CFeItem::fromItemVenda(iv);
    leitor.lerProduto(item);
    leitor.lerIbpt(item);
    sale.itens.push_back(std::move(item));
  }

  {
    fb::Statement& st =
        preparar(QStringLiteral("SELECT FORMA, VALOR, SAT_IDPAG FROM TBVENDASPAG WHERE VENDA = :VENDA ORDER BY ID"));
    st.set(QStringLiteral("VENDA"), codVenda);
    for (const fb::Row& r : st.all())
      sale.pagamentos.push_back({r.text(QStringLiteral("FORMA")), r.decimal(QStringLiteral("VALOR")),
                                 contexto.credenciadoras.value(r.text(QStringLiteral("SAT_IDPAG")).trimmed(), 0)});
  }

  // The typed buyer first; a registered customer, when its panel is shown, wins.
  if (contexto.avulsoVisivel)
    sale.destinatario = CFeDestinatario{contexto.documentoDigitado, contexto.nomeDigitado};
  if (contexto.cadastradoVisivel) {
    sale.destinatario.reset();
    sale.entrega = CFeEntrega{};
    // Read like the items: a failure travels up and no document goes out without
    // the buyer the operator attached.
    fb::Statement& st = preparar(QStringLiteral("SELECT CPF, NOME, ENDERECO, BAIRRO, CIDADE FROM PCSALDOS(:CLIENTE)"));
    st.set(QStringLiteral("CLIENTE"), contexto.clienteCadastrado);
    if (auto r = st.first()) {
      sale.destinatario = CFeDestinatario{r->text(QStringLiteral("CPF")).trimmed(),
                                          r->text(QStringLiteral("NOME")).trimmed()};
      sale.entrega = CFeEntrega{coluna(*r, "ENDERECO"), coluna(*r, "BAIRRO"), coluna(*r, "CIDADE")};
    }
  }
  return sale;
}

}  // namespace ventara
