#include "fiscal/nfce/RecuperacaoNFCe.h"

#include <QFile>
#include <QSaveFile>
#include <exception>

#include "store/firebird/Firebird.h"

namespace ventara::nfce {

namespace {

QByteArray ler(const QString& arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The signed note with the protocol the state gave, as an authorised note is kept.
QByteArray comProtocolo(const QByteArray& nfe, const QByteArray& prot) {
  QByteArray n = nfe.trimmed();
  if (n.startsWith("<?xml")) n = n.mid(n.indexOf("?>") + 2).trimmed();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         n + prot + "</nfeProc>";
}

}  // namespace

bool chaveNFCe(const QString& chave) {
  if (chave.size() != 44) return false;
  for (QChar c : chave)
    if (!c.isDigit()) return false;
  return chave.mid(20, 2) == u"65";
}
int serieDaChave(const QString& chave) { return chave.mid(22, 3).toInt(); }
int numeroDaChave(const QString& chave) { return chave.mid(25, 9).toInt(); }

NotaPendenteResolvida resolverNotaPendente(const PendenciaNFCe& p, TransporteNFCe* transporte) {
  NotaPendenteResolvida r;
  r.arquivoXml = p.arquivoXml;
  const QByteArray salvo = ler(p.arquivoXml);
  if (p.autorizada) {
    r.estado = NotaPendenteResolvida::Estado::Autorizada;
    r.xml = salvo;
    return r;
  }
  if (!transporte) {
    r.motivo = QStringLiteral("SEFAZ não consultada");
    return r;
  }
  RetornoSefaz ret;
  try {
    ret = transporte->consultar(p.chave);
  } catch (const std::exception& e) {
    r.motivo = QString::fromUtf8(e.what());
    return r;
  }
  r.motivo = ret.cStat + QStringLiteral(" - ") + ret.xMotivo;
  if (ret.autorizada() && !ret.protNFe.isEmpty() && ret.protNFe.contains(p.chave.toLatin1())) {
    if (salvo.isEmpty() || salvo.contains("<protNFe")) {
      // The signed note is gone (or already whole): what the state holds is the fact.
      r.xml = salvo.isEmpty() ? QByteArray() : salvo;
    } else {
      r.xml = comProtocolo(salvo, ret.protNFe);
      QSaveFile f(p.arquivoXml);
      if (f.open(QIODevice::WriteOnly)) {
        f.write(r.xml);
        f.commit();
      }
    }
    r.estado = NotaPendenteResolvida::Estado::Autorizada;
  } else if (ret.cStat == u"217") {
    r.estado = NotaPendenteResolvida::Estado::NaoAutorizada;
  }
  return r;
}

void confirmarNumeroAutorizado(fb::Database& db, int serie, int numero) {
  fb::Transaction tx(db);
  {
    fb::Statement st(tx, QStringLiteral("select NUMERO from TBNFCE_SERIES where SERIE = :s with lock"));
    st.set(QStringLiteral("s"), serie);
    const std::optional<fb::Row> atual = st.first();
    st.close();
    if (!atual) {
      fb::Statement ins(tx, QStringLiteral("insert into TBNFCE_SERIES (SERIE, NUMERO) values (:s, :n)"));
      ins.set(QStringLiteral("s"), serie);
      ins.set(QStringLiteral("n"), numero);
      ins.execute();
    } else if (atual->integer(QStringLiteral("NUMERO"), 0) < numero) {
      fb::Statement up(tx, QStringLiteral("update TBNFCE_SERIES set NUMERO = :n where SERIE = :s"));
      up.set(QStringLiteral("n"), numero);
      up.set(QStringLiteral("s"), serie);
      up.execute();
    }
  }
  tx.commit();
}

void arquivarPendenciaNFCe(const QString& arquivo, const QString& chave) {
  if (arquivo.isEmpty() || !QFile::exists(arquivo)) return;
  const QString destino = arquivo.chopped(4) + u'-' + chave + QStringLiteral(".ini");
  QFile::remove(destino);
  QFile::rename(arquivo, destino);
}

}  // namespace ventara::nfce
