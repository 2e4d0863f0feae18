#pragma once
// The fiscal menu's options that go to the fiscal printer: 1 (X reading), 2
// (LMFC), 3 (LMFS), 4 (MFD mirror), 5 (MFD file) and 9 (payment means). Each
// window is created, shown modally and released; `menuFiscal` is what F5 does
// inside it (empty: nothing).
#include <functional>

class QWidget;

namespace ventara {

class ContextoMenuFiscal;

// Option 1: nothing while a sale is being entered.
void leituraX(ContextoMenuFiscal& ctx, QWidget* pai);
// Option 2: nothing while a sale is being entered; the printer-state caption is
// applied after the window closes.
void exibirRelMemoFiscal(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
void exibirRelMemoFiscalS(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
void exibirEspelhoMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
void exibirRelMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);
void exibirMeiosPag(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai);

}  // namespace ventara
