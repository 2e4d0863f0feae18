#include "paf/ui/LeiturasEcf.h"

#include "paf/ContextoMenuFiscal.h"
#include "paf/LeiturasEcf.h"
#include "paf/ui/FrmLeituraEcf.h"
#include "paf/ui/FrmMeiosPag.h"

namespace ventara {

void leituraX(ContextoMenuFiscal& ctx, QWidget*) { executarLeituraX(ctx); }

void exibirRelMemoFiscal(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  if (ctx.vendendo()) return;
  {
    FrmRelMemoFiscal w(ctx, std::move(menuFiscal), pai);
    w.exec();
  }
  ctx.aplicarEstadoImpressora();
}

void exibirRelMemoFiscalS(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmRelMemoFiscalS w(ctx, std::move(menuFiscal), pai);
  w.exec();
}

void exibirEspelhoMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmEspelhoMDF w(ctx, std::move(menuFiscal), pai);
  w.exec();
}

void exibirRelMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmRelMDF w(ctx, std::move(menuFiscal), pai);
  w.exec();
}

void exibirMeiosPag(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmMeiosPag w(ctx, std::move(menuFiscal), pai);
  w.exec();
}

}  // namespace ventara
