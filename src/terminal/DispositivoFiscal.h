#pragma once
// The terminal's fiscal device: the fiscal settings read at start-up, the SAT
// library of [SAT] NomeDLL loaded once (a library that cannot be loaded is not
// fatal: the fiscal menu says so when used) or, with [SAT] Modelo 3, the MFE
// through the state Integrador ([MFE] Input, Output, Timeout), the Integrador
// client of the card payments (every model), the session numbers of the device
// commands, the shop's tax regime (`crtEmitente`) and the shop's panel of the
// status bar.
#include "common/Clock.h"
#include "common/Ini.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/SatRetorno.h"

#include <QString>
#include <memory>

namespace ventara {

class MfeIntegrador;
class SatClient;
class SatDevice;
namespace integrador {
class Cliente;
}
class SessaoCFe;
class Terminal;

// The regime texts of `crtEmitente`.
inline constexpr const char* kCrtSimplesNacional = "crtSimplesNacional";
inline constexpr const char* kCrtRegimeNormal = "crtRegimeNormal";

class DispositivoFiscal {
 public:
  explicit DispositivoFiscal(Terminal& terminal);
  ~DispositivoFiscal();

  // Reads the fiscal settings, loads the device's library, and sets the shop's
  // regime and status-bar panel from TB_SPEDF_EMPRESA (the regime from
  // [Emit] RegTributario when the table gives none). Never throws.
  void iniciar();
  // The shop's regime and status-bar panel from TB_SPEDF_EMPRESA (failures ignored).
  void lerEmpresa();
  // Reads the settings again and reloads the library when [SAT] changed (after
  // the settings window saved).
  void reler();

  const FiscalSettings& configuracao() const { return config_; }
  // The device, or null when no library is loaded (see erro()).
  SatDevice* sat();
  // Puts another device in front of the loaded one (benchmarks that time the
  // unit's own share); null = the loaded library again.
  void setIntermediario(SatDevice* d) { intermediario_ = d; }
  // The Integrador of the settings' folders and time-out (card payments, and the
  // device with model 3). Never null after iniciar()/reler().
  integrador::Cliente* integrador();
  // The clock and wait of the Integrador's time-out (tests; the system's by default).
  void setRelogioIntegrador(const Clock* relogio, Waiter* espera);
  // Why there is no device ("" when there is one).
  QString erro() const { return erro_; }
  // The terminal option CX the session numbers start with.
  QString opcaoCX() const;
  // The session number of the next device command.
  int proximaSessao();
  // The session numbers every device command of the terminal takes.
  SessaoCFe& sessao();
  // The device answers 8000 to ConsultarSAT (always true with the NFC-e switch on).
  bool emOperacao();

  // "Ajuda" -> "ConsultarSAT": the device's answer as "code - message", or the
  // reason there is no device.
  QString ConsultarSAT();

  // The regime text for an [Emit] RegTributario position.
  static QString crtDoRegime(int regTributario);

 private:
  void carregar();

  Terminal& terminal_;
  FiscalSettings config_;
  std::unique_ptr<SatClient> sat_;
  std::unique_ptr<integrador::Cliente> integrador_;
  std::unique_ptr<MfeIntegrador> mfe_;
  const Clock* relogioIntegrador_ = nullptr;
  Waiter* esperaIntegrador_ = nullptr;
  QString erro_;
  QString bibliotecaCarregada_;
  std::unique_ptr<IniFile> ini_;
  std::unique_ptr<SessaoCFe> sessao_;
  SatDevice* intermediario_ = nullptr;
};

}  // namespace ventara
