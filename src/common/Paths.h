#pragma once
// The home folder and the ONE map of the fixed Windows paths to this machine.
//
// home = the folder of the executable, or $VENTARA_HOME when set. The program's ".\X"
// is home/X. Every fixed Windows path ("C:\Dorvali\VENDAS\", "c:\Integrador\Input\",
// "C:\ECF.INI" ...) is a place with a default — that very path on Windows, the same
// layout under home elsewhere ("C:\Dorvali\VENDAS\" -> home/Dorvali/VENDAS) — which a
// setting may override. Folder results end without a separator.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ventara {

class IniFile;

class Paths {
 public:
  // The well-known places. The setting key of each is its name in kPlaceKeys.
  enum class Place {
    Home, DataDir, ConfigDat, ServerDat, ErrorLog, FiscalIni, NfceCfgIni, EcfIni, AuxFile,
    Lmf0101, VendasDir, NfceEventoDir, SchemasDir, LogDir, IntegradorInput, IntegradorOutput,
    IntegradorLog, SatDll, BdAuxiliar, Logo, LogoBmp, Renovix,
  };

  // home as given (made absolute and clean); overrides by setting key (case-insensitive),
  // each a Windows path, a ".\X" path, a path relative to home or an absolute path.
  explicit Paths(const QString& home, const QHash<QString, QString>& overrides = {});
  // home from $VENTARA_HOME, else the executable's folder (needs a QCoreApplication,
  // else the current folder).
  static QString defaultHome();
  // Paths(defaultHome()) with the overrides of section [Paths] of `ini`, if given.
  static Paths fromEnvironment(const IniFile* ini = nullptr);

  QString home() const { return home_; }
  QString dataDir() const { return place(Place::DataDir); }           // .\data
  QString configDat() const { return place(Place::ConfigDat); }       // .\Config.dat
  QString serverDat() const { return place(Place::ServerDat); }       // .\server.dat
  QString errorLog() const { return place(Place::ErrorLog); }         // .\EPDV.log
  QString fiscalIni() const { return place(Place::FiscalIni); }       // .\<program>.ini
  QString nfceCfgIni() const { return place(Place::NfceCfgIni); }     // .\NFCeCFG.ini
  QString ecfIni() const { return place(Place::EcfIni); }             // C:\ECF.INI
  QString auxFile() const { return place(Place::AuxFile); }           // .\ax.txt
  QString lmf0101() const { return place(Place::Lmf0101); }           // C:\LMF0101.TXT
  QString vendasDir() const { return place(Place::VendasDir); }       // C:\Dorvali\VENDAS (folder)
  QString nfceEventoDir() const { return place(Place::NfceEventoDir); } // ...\VENDAS\NFCE_EVENTO
  QString schemasDir() const { return place(Place::SchemasDir); }     // C:\Dorvali\Fiscora\schemas
  QString logDir() const { return place(Place::LogDir); }             // C:\Dorvali\Log (folder)
  QString integradorInput() const { return place(Place::IntegradorInput); }   // c:\Integrador\Input (folder)
  QString integradorOutput() const { return place(Place::IntegradorOutput); } // c:\Integrador\Output (folder)
  QString integradorLog() const { return place(Place::IntegradorLog); }  // C:\Integrador\log\integrador.log
  QString satDll() const { return place(Place::SatDll); }             // C:\SAT\SAT.DLL
  QString bdAuxiliar() const { return place(Place::BdAuxiliar); }     // C:\Dorvali\Dados\BDAuxiliar.FDB
  QString logo() const { return place(Place::Logo); }                 // .\bin\logobranco.jpg
  QString logoBmp() const { return place(Place::LogoBmp); }           // .\bin\logobranco.bmp
  QString renovix() const { return place(Place::Renovix); }           // .\Renovix.exe

  QString place(Place p) const;
  // The Windows path of a place ("C:\Dorvali\VENDAS\") and its setting key ("vendasDir").
  static QString windowsPath(Place p);
  static QString settingKey(Place p);
  static QList<Place> allPlaces();

  // Any Windows path to this machine:
  //  - ".\X", "X\Y", "X" (relative)  -> home/X/Y
  //  - "C:\X\Y" (any drive letter)   -> Windows: unchanged; elsewhere home/X/Y for C:
  //                                     and home/<letter>/X/Y for another drive
  //  - "/abs/path" (elsewhere)       -> unchanged (cleaned)
  // Backslashes become slashes; elsewhere each component takes the spelling of an
  // existing entry that matches it case-insensitively ("c:\dorvali\log" finds an
  // existing home/Dorvali/Log). ".." never leaves the root of the mapped path (home
  // for mapped paths): it stops there, as in a chroot. Empty text -> "".
  QString mapWindowsPath(QStringView windowsPath) const;

  // A setting whose default is the Windows path of `p` ([SAT] NomeDLL, [MFE] Input ...):
  // empty or that very default gives the place (its [Paths] override included); any
  // other value is mapped as mapWindowsPath does.
  QString placeOr(Place p, QStringView setting) const;

 private:
  QString home_;
  QHash<QString, QString> overrides_;  // lower-case key -> raw setting
};

}  // namespace ventara
