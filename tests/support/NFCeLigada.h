#pragma once
// A home that issues NFC-e: the settings a shop saves in the fiscal settings window,
// pointed at a state simulator's certificate and addresses.
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/nfce/TransporteNFCe.h"

#include <QDate>
#include <QString>
#include <gtest/gtest.h>

namespace ventara::test {

// The NFC-e on for the home `home`, series 1, in `ambiente` (a name of
// FiscalSettings::ambientes()), with the certificate and CA bundle of `t`, valid
// for one more year. `enderecos`: the web-service addresses of `t` too; `csc`:
// IDCSC 1 with the CSC the simulators know.
inline void ligarNFCe(const QString& home, const nfce::ConfigTransporte& t, const char* ambiente, bool enderecos,
                      bool csc) {
  const Paths paths(home);
  FiscalSettings f = FiscalSettings::fromFiles(paths);
  f.nfce.Habilitar = true;
  f.sat.Ambiente = int(FiscalSettings::ambientes().indexOf(QString::fromLatin1(ambiente)));
  f.nfce.Serie = QStringLiteral("1");
  if (csc) {
    f.nfce.IDCSC = QStringLiteral("1");
    f.nfce.CSC = QStringLiteral("0123456789");
  }
  f.certificado.Caminho = t.certificadoPfx;
  f.certificado.Senha = t.senha;
  f.certificado.Vencimento = QDate::currentDate().addYears(1).toString(QStringLiteral("dd/MM/yyyy"));
  ASSERT_TRUE(f.saveFiles(paths).isEmpty());
  ASSERT_TRUE(f.saveCertificado(paths).isEmpty());
  IniFile ws(paths.nfceCfgIni());
  ws.writeString(QStringLiteral("WebService"), QStringLiteral("CABundle"), t.caBundle);
  if (enderecos) {
    ws.writeString(QStringLiteral("WebService"), QStringLiteral("URLAutorizacao"), t.enderecos.autorizacao);
    ws.writeString(QStringLiteral("WebService"), QStringLiteral("URLStatus"), t.enderecos.status);
  }
  ASSERT_TRUE(ws.save());
}

}  // namespace ventara::test
