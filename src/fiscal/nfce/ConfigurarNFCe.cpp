/*
 * Builds the PreparoNFCe that an emission starts from. The environment, addresses, timeout and
 * certificate path come from the fiscal settings, and the optional [WebService] keys of the
 * terminal's ini then override the CA bundle and two of the addresses. A certificate that fails to
 * load is kept as text in erroCertificado instead of being thrown. ConsultarStatusNFCe sends each
 * line of the status answer to the progress window as well as returning it.
 */
#include "fiscal/nfce/ConfigurarNFCe.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/nfce/NFCeVenda.h"

namespace ventara::nfce {

PreparoNFCe ConfigurarNFCe(const Paths& paths, const FiscalSettings& s, const QDate& hoje) {
  PreparoNFCe p;
  const NFCeConfig cfg = configDe(s);
  ConfigTransporte& t = p.transporte;
  t.homologacao = cfg.homologacao;
  // The state code follows the environment: 13 in homologation and 23 in production. The addresses
  // of that same environment come from enderecosSefaz.
  t.cUF = cfg.homologacao ? 13 : 23;
  t.enderecos = enderecosSefaz(cfg.homologacao);
  t.timeoutMs = s.nfce.nTimeout;
  t.certificadoPfx = s.certificado.Caminho;
  t.senha = s.certificado.Senha;

  const IniFile ini(paths.nfceCfgIni());
  const QString sec = QStringLiteral("WebService");
  t.caBundle = ini.readString(sec, QStringLiteral("CABundle"), QString()).trimmed();
  // A relative CABundle is resolved against the terminal's home folder; an absolute path is kept
  // as written.
  if (!t.caBundle.isEmpty() && QFileInfo(t.caBundle).isRelative())
    t.caBundle = QDir(paths.home()).absoluteFilePath(t.caBundle);
  const QString aut = ini.readString(sec, QStringLiteral("URLAutorizacao"), QString()).trimmed();
  const QString st = ini.readString(sec, QStringLiteral("URLStatus"), QString()).trimmed();
  // Only non-empty keys replace the table's addresses, so an ini with just URLStatus keeps the
  // environment's authorisation address.
  if (!aut.isEmpty()) t.enderecos.autorizacao = aut;
  if (!st.isEmpty()) t.enderecos.status = st;

  p.aviso = avisoVencimento(s.certificado.Vencimento, hoje);
  // On failure certificado stays empty and only the exception's message is kept, so callers must
  // test the optional before signing.
  try {
    p.certificado = CertificadoA1::carregar(s.certificado.Caminho, s.certificado.Senha);
  } catch (const std::exception& e) {
    p.erroCertificado = QString::fromUtf8(e.what());
  }
  p.pastaXml = paths.vendasDir();
  return p;
}

QStringList ConsultarStatusNFCe(TransporteNFCe& transporte, ProgressoCFe& progresso) {
  QStringList linhas;
  try {
    const RetornoSefaz r = transporte.status();
    linhas << QStringLiteral("Status   : ") + r.cStat + QStringLiteral(" - ") + r.xMotivo
           << QStringLiteral("Ambiente : ") + r.tpAmb << QStringLiteral("Versão : ") + r.verAplic
           << QStringLiteral("UF       : ") + r.cUF << QStringLiteral("Data/hora: ") + r.dhRecbto
           << QStringLiteral("Obs      : ") + r.xObs;
  } catch (const std::exception& e) {
    // Any failure of the query, whether in sending or in reading, becomes this single line instead
    // of propagating.
    linhas << QStringLiteral("Falha: ") + QString::fromUtf8(e.what());
  }
  for (const QString& l : linhas) progresso.adicionar(l);
  return linhas;
}

}  // namespace ventara::nfce
