#pragma once
// The serial protocols of the shop-scale models, as frames of bytes: no port
// here, so every answer a scale can give (and every garbage) is tested alone.
//
// All three models are asked for a weight with ENQ (05h) and answer one frame
// between STX (02h) and ETX (03h), at 2400 baud, 8 data bits, no parity, 1 stop:
//   "TOLEDO"   (the Prix scales' protocol "Prt5", as Toledo's Prix 3 manual
//              publishes it): 5 characters: the weight in grams ("01250" is
//              1,250 kg); "IIIII" unstable, "NNNNN" negative, "SSSSS" overweight.
//              At 0,000 the scale sends nothing, so an empty pan reads as a
//              scale that did not answer: no weight either way.
//   "FILIZOLA": the same layout (5 or 6 digits of grams; the same letters).
//   "URANO":    the weight as text with a decimal comma, right-aligned in 7
//              characters ("  1,250"); a leading "-" is a negative weight; "I"
//              unstable, "S" overweight in place of the number.
// A frame that follows none of these is garbage: no weight is ever taken from it.
#include <QByteArray>
#include <QString>
#include <optional>

#include "common/Decimal.h"

namespace ventara {

enum class ModeloBalanca { balToledo, balUrano, balFilizola };

// The option text of the terminal ("TOLEDO", "URANO", "FILIZOLA", surrounding
// spaces ignored) to its model; any other text: none.
std::optional<ModeloBalanca> modeloBalanca(const QString& opcao);
QString nomeModeloBalanca(ModeloBalanca m);

inline constexpr char kENQ = 0x05;
inline constexpr char kSTX = 0x02;
inline constexpr char kETX = 0x03;

struct QuadroBalanca {
  enum class Tipo { Incompleto, Peso, Instavel, Negativo, Sobrepeso, Invalido };
  Tipo tipo = Tipo::Incompleto;
  Decimal peso;           // kg, when tipo == Peso (0 when the pan is empty)
  qsizetype consumidos = 0;  // bytes of the buffer used up by this frame
};

// The bytes that ask the scale for one weight.
QByteArray pedidoDePeso(ModeloBalanca m);
// Looks for the first answer frame in `buffer` (noise before STX is skipped).
// Incompleto while the frame has not ended; Invalido for a frame that cannot
// be read, or when too many bytes came without a frame.
QuadroBalanca lerQuadroBalanca(ModeloBalanca m, const QByteArray& buffer);

}  // namespace ventara
