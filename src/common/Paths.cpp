#include "common/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/Ini.h"

namespace ventara {
namespace {

struct PlaceInfo {
  Paths::Place place;
  const char* key;
  const char* windows;
};

// The fixed Windows paths of the program.
const PlaceInfo kPlaces[] = {
    {Paths::Place::Home, "home", "."},
    {Paths::Place::DataDir, "dataDir", ".\\data\\"},
    {Paths::Place::ConfigDat, "configDat", ".\\Config.dat"},
    {Paths::Place::ServerDat, "serverDat", ".\\server.dat"},
    {Paths::Place::ErrorLog, "errorLog", ".\\EPDV.log"},
    {Paths::Place::FiscalIni, "fiscalIni", nullptr},  // named like the program
    {Paths::Place::NfceCfgIni, "nfceCfgIni", ".\\NFCeCFG.ini"},
    {Paths::Place::EcfIni, "ecfIni", "C:\\ECF.INI"},
    {Paths::Place::AuxFile, "auxFile", ".\\ax.txt"},
    {Paths::Place::Lmf0101, "lmf0101", "C:\\LMF0101.TXT"},
    {Paths::Place::VendasDir, "vendasDir", "C:\\Dorvali\\VENDAS\\"},
    {Paths::Place::NfceEventoDir, "nfceEventoDir", "C:\\Dorvali\\VENDAS\\NFCE_EVENTO"},
    {Paths::Place::SchemasDir, "schemasDir", "C:\\Dorvali\\Fiscora\\schemas"},
    {Paths::Place::LogDir, "logDir", "C:\\Dorvali\\Log\\"},
    {Paths::Place::IntegradorInput, "integradorInput", "c:\\Integrador\\Input\\"},
    {Paths::Place::IntegradorOutput, "integradorOutput", "c:\\Integrador\\Output\\"},
    {Paths::Place::IntegradorLog, "integradorLog", "C:\\Integrador\\log\\integrador.log"},
    {Paths::Place::SatDll, "satDll", "C:\\SAT\\SAT.DLL"},
    {Paths::Place::BdAuxiliar, "bdAuxiliar", "C:\\Dorvali\\Dados\\BDAuxiliar.FDB"},
    {Paths::Place::Logo, "logo", ".\\bin\\logobranco.jpg"},
    {Paths::Place::LogoBmp, "logoBmp", ".\\bin\\logobranco.bmp"},
    {Paths::Place::Renovix, "renovix", ".\\Renovix.exe"},
};

const PlaceInfo& info(Paths::Place p) {
  for (const auto& i : kPlaces)
    if (i.place == p) return i;
  return kPlaces[0];
}

QString programName() {
  QString name = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                              : QString();
  return name.isEmpty() ? QStringLiteral("ventara") : name;
}

bool isDriveLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The entry of `dir` spelled like `name` up to case, or `name` itself.
QString spelling(const QString& dir, const QString& name) {
#ifndef Q_OS_WIN
  if (QFileInfo::exists(dir + u'/' + name)) return name;
  QDir d(dir);
  if (!d.exists()) return name;
  const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
#else
  Q_UNUSED(dir);
#endif
  return name;
}

// Joins `parts` under `root` (an absolute folder): ".." stops at root; with `fold`
// each component takes the spelling of an existing entry that matches it up to case.
QString joinUnder(const QString& root, const QStringList& parts, bool fold = true) {
  QStringList kept;
  for (const QString& part : parts) {
    if (part.isEmpty() || part == u".") continue;
    if (part == u"..") {
      if (!kept.isEmpty()) kept.removeLast();
      continue;
    }
    kept << part;
  }
  QString cur = root;
  for (const QString& part : kept) {
    QString name = fold ? spelling(cur, part) : part;
    cur += cur.endsWith(u'/') ? name : u'/' + name;
  }
  return cur;
}

}  // namespace

Paths::Paths(const QString& home, const QHash<QString, QString>& overrides) {
  home_ = QDir::cleanPath(QDir(home.isEmpty() ? QStringLiteral(".") : home).absolutePath());
  for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
    if (!it.value().trimmed().isEmpty()) overrides_.insert(it.key().toLower(), it.value().trimmed());
}

QString Paths::defaultHome() {
  QByteArray env = qgetenv("VENTARA_HOME");
  if (!env.isEmpty()) return QDir::cleanPath(QDir(QString::fromLocal8Bit(env)).absolutePath());
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

Paths Paths::fromEnvironment(const IniFile* ini) {
  QHash<QString, QString> overrides;
  if (ini) {
    for (const QString& key : ini->readSection(QStringLiteral("Paths")))
      overrides.insert(key, ini->readString(QStringLiteral("Paths"), key, QString()));
  }
  return Paths(defaultHome(), overrides);
}

QString Paths::windowsPath(Place p) {
  const PlaceInfo& i = info(p);
  if (!i.windows) return QStringLiteral(".\\") + programName() + QStringLiteral(".ini");
  return QString::fromLatin1(i.windows);
}

QString Paths::settingKey(Place p) { return QString::fromLatin1(info(p).key); }

QList<Paths::Place> Paths::allPlaces() {
  QList<Place> out;
  for (const auto& i : kPlaces) out << i.place;
  return out;
}

QString Paths::place(Place p) const {
  if (p == Place::Home) return home_;
  auto it = overrides_.constFind(settingKey(p).toLower());
  QString mapped = mapWindowsPath(it != overrides_.cend() ? *it : windowsPath(p));
  return mapped.isEmpty() ? home_ : mapped;
}

QString Paths::placeOr(Place p, QStringView setting) const {
  auto normal = [](QStringView t) {
    QString n = t.trimmed().toString();
    n.replace(u'\\', u'/');
    while (n.endsWith(u'/')) n.chop(1);
    return n;
  };
  const QString valor = normal(setting);
  if (valor.isEmpty() || valor.compare(normal(windowsPath(p)), Qt::CaseInsensitive) == 0) return place(p);
  return mapWindowsPath(setting);
}

QString Paths::mapWindowsPath(QStringView windowsPath) const {
  QString t = windowsPath.trimmed().toString();
  if (t.isEmpty()) return {};
  t.replace(u'\\', u'/');
  bool drive = t.size() >= 2 && isDriveLetter(t[0]) && t[1] == u':';
#ifdef Q_OS_WIN
  if (drive) return QDir::cleanPath(t.left(2) + u'/' + t.mid(2));
  if (t.startsWith(u"//")) return QDir::cleanPath(t);
  if (t.startsWith(u'/')) return QDir::cleanPath(t);
  return joinUnder(home_, t.split(u'/'));
#else
  if (drive) {
    QString root = home_;
    if (t[0].toUpper() != u'C') root = joinUnder(home_, {QString(t[0].toUpper())});
    return joinUnder(root, t.mid(2).split(u'/'));
  }
  if (t.startsWith(u'/')) return joinUnder(QStringLiteral("/"), t.split(u'/'), false);
  return joinUnder(home_, t.split(u'/'));
#endif
}

}  // namespace ventara
