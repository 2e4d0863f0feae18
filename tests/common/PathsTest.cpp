#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/Ini.h"
#include "common/Paths.h"

using namespace ventara;

#ifndef Q_OS_WIN
TEST(Paths, WellKnownPlacesUnderHome) {
  QTemporaryDir tmp;
  const QString h = tmp.path();
  Paths p(h);
  EXPECT_EQ(p.home(), h);
  const std::pair<QString, QString> cases[] = {
      {p.dataDir(), h + "/data"},
      {p.configDat(), h + "/Config.dat"},
      {p.serverDat(), h + "/server.dat"},
      {p.errorLog(), h + "/EPDV.log"},
      {p.nfceCfgIni(), h + "/NFCeCFG.ini"},
      {p.ecfIni(), h + "/ECF.INI"},
      {p.auxFile(), h + "/ax.txt"},
      {p.lmf0101(), h + "/LMF0101.TXT"},
      {p.vendasDir(), h + "/Dorvali/VENDAS"},
      {p.nfceEventoDir(), h + "/Dorvali/VENDAS/NFCE_EVENTO"},
      {p.schemasDir(), h + "/Dorvali/Fiscora/schemas"},
      {p.logDir(), h + "/Dorvali/Log"},
      {p.integradorInput(), h + "/Integrador/Input"},
      {p.integradorOutput(), h + "/Integrador/Output"},
      {p.integradorLog(), h + "/Integrador/log/integrador.log"},
      {p.satDll(), h + "/SAT/SAT.DLL"},
      {p.bdAuxiliar(), h + "/Dorvali/Dados/BDAuxiliar.FDB"},
      {p.logo(), h + "/bin/logobranco.jpg"},
      {p.logoBmp(), h + "/bin/logobranco.bmp"},
      {p.renovix(), h + "/Renovix.exe"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  EXPECT_TRUE(p.fiscalIni().startsWith(h + "/"));
  EXPECT_TRUE(p.fiscalIni().endsWith(".ini"));
  for (auto place : Paths::allPlaces()) EXPECT_TRUE(p.place(place).startsWith(h)) << Paths::settingKey(place).toStdString();
}

TEST(Paths, MapWindowsPath) {
  QTemporaryDir tmp;
  const QString h = tmp.path();
  Paths p(h);
  const std::pair<const char*, QString> cases[] = {
      {"C:\\Dorvali\\VENDAS\\", h + "/Dorvali/VENDAS"},
      {"c:\\Integrador\\Input\\", h + "/Integrador/Input"},
      {".\\bin\\logobranco.jpg", h + "/bin/logobranco.jpg"},
      {".\\Config.dat", h + "/Config.dat"},
      {"data\\Tb001.DBF", h + "/data/Tb001.DBF"},
      {"SAT.log", h + "/SAT.log"},
      {"D:\\Backup\\x.txt", h + "/D/Backup/x.txt"},
      {"d:\\Backup", h + "/D/Backup"},
      {"C:", h},
      {"C:\\", h},
      {".", h},
      {"/tmp/ecf.txt", "/tmp/ecf.txt"},  // already a path of this machine
      {"/var/x/../y", "/var/y"},
      {"C:\\..\\..\\etc\\passwd", h + "/etc/passwd"},     // ".." stops at home
      {"..\\..\\etc", h + "/etc"},
      {".\\data\\..\\..\\x", h + "/x"},
      {"C:\\Dorvali\\..\\Dorvali\\Log", h + "/Dorvali/Log"},
      {"C:\\\\Dorvali\\\\\\Log", h + "/Dorvali/Log"},     // doubled separators
      {"  C:\\ECF.INI  ", h + "/ECF.INI"},
      {"", QString()},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(p.mapWindowsPath(QString::fromLatin1(in)), want) << in;
}

TEST(Paths, CaseOfExistingFoldersIsFollowed) {
  QTemporaryDir tmp;
  const QString h = tmp.path();
  ASSERT_TRUE(QDir(h).mkpath("Dorvali/Log"));
  Paths p(h);
  // "c:\Dorvali\log" and "C:\Dorvali\Log\" are one folder on Windows.
  EXPECT_EQ(p.mapWindowsPath(u"c:\\dorvali\\log"), h + "/Dorvali/Log");
  EXPECT_EQ(p.mapWindowsPath(u"C:\\DORVALI\\LOG\\SatLog20240305.log"), h + "/Dorvali/Log/SatLog20240305.log");
  // both spellings present: the exact one wins
  ASSERT_TRUE(QDir(h).mkpath("Dorvali/log"));
  EXPECT_EQ(p.mapWindowsPath(u"c:\\Dorvali\\log"), h + "/Dorvali/log");
}

TEST(Paths, SettingsOverridePlaces) {
  QTemporaryDir tmp;
  const QString h = tmp.path();
  Paths p(h, {{"VENDASDIR", "D:\\Vendas"},
              {"logDir", "/var/log/ventara"},
              {"ecfIni", "..\\..\\..\\etc\\ECF.INI"},
              {"errorLog", "   "},  // blank: default kept
              {"unknownKey", "x"}});
  EXPECT_EQ(p.vendasDir(), h + "/D/Vendas");
  EXPECT_EQ(p.logDir(), "/var/log/ventara");
  EXPECT_EQ(p.ecfIni(), h + "/etc/ECF.INI");  // cannot escape home
  EXPECT_EQ(p.errorLog(), h + "/EPDV.log");

  QFile f(h + "/paths.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Paths]\r\nschemasDir=.\\schemas\r\nintegradorInput=C:\\MFE\\In\\\r\n");
  f.close();
  IniFile ini(h + "/paths.ini");
  qputenv("VENTARA_HOME", h.toLocal8Bit());
  Paths q = Paths::fromEnvironment(&ini);
  qunsetenv("VENTARA_HOME");
  EXPECT_EQ(q.home(), h);
  EXPECT_EQ(q.schemasDir(), h + "/schemas");
  EXPECT_EQ(q.integradorInput(), h + "/MFE/In");
  EXPECT_EQ(q.integradorOutput(), h + "/Integrador/Output");
}

TEST(Paths, DefaultHome) {
  qunsetenv("VENTARA_HOME");
  EXPECT_EQ(Paths::defaultHome(), QCoreApplication::applicationDirPath());
  qputenv("VENTARA_HOME", "/tmp/ventara-home/../ventara-home2");
  EXPECT_EQ(Paths::defaultHome(), "/tmp/ventara-home2");
  qunsetenv("VENTARA_HOME");
  EXPECT_EQ(Paths::windowsPath(Paths::Place::VendasDir), "C:\\Dorvali\\VENDAS\\");
  EXPECT_EQ(Paths::settingKey(Paths::Place::VendasDir), "vendasDir");
}
#endif
