// The terminal's fiscal device from the settings: the SAT library named there reaches
// the loader through the path map.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Casa.h"
#include "terminal/DispositivoFiscal.h"

using namespace ventara;
using namespace ventara::test;

namespace {

// A library named by its Windows path ("C:\SAT\...") is the file at the same place
// under home; before, the Windows text went to the loader as it was and never loaded.
TEST(DispositivoFiscal, BibliotecaComCaminhoWindowsCarregadaDaCasa) {
  Casa casa;
  ASSERT_TRUE(QDir(casa.home()).mkpath(QStringLiteral("SAT")));
  ASSERT_TRUE(QFile::copy(Casa::emuladorSat(), casa.home() + QStringLiteral("/SAT/libsatemu.so")));
  casa.configurarSatEmulador();
  casa.ajuste(QStringLiteral("SAT"), QStringLiteral("NomeDLL"), QStringLiteral("C:\\SAT\\libsatemu.so"));
  Montagem m(casa);
  ASSERT_TRUE(m.dados.Criar());
  m.terminal.fiscal().reler();
  EXPECT_NE(m.terminal.fiscal().sat(), nullptr) << m.terminal.fiscal().erro().toStdString();
  EXPECT_TRUE(m.terminal.fiscal().erro().isEmpty());
}

}  // namespace
