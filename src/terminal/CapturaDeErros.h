#pragma once
// The application-wide catch: an error that no routine handled ends in the
// error capture (entry in the error file, message shown) and the program goes on.
#include "store/ErrorCapture.h"

#include <functional>

namespace ventara {

// Runs one delivery of an event; an exception escaping it is handed to `erros`
// (or written to stderr when there is none) and the delivery answers false.
bool entregarComCaptura(ErrorCapture* erros, const std::function<bool()>& entregar) noexcept;

}  // namespace ventara
