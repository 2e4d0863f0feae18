#pragma once
// The pending-document windows over ListaDocumentos: the pre-sale capture window
// (FrmAbrirPrevenda, "Ventara - Abrir Pré-venda"), the DAV capture window
// (FrmAbrirDAV, "Ventara - Abrir DAV") and the pending-DAV list (FrmListarDAV,
// "Ventara - Listar DAV"). The window shows the session's state and forwards
// keys and buttons; the rules are in paf/Dav.
#include "common/Clock.h"
#include "paf/Dav.h"
#include "paf/PreVenda.h"

#include <QDialog>
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ventara {

class Dialogs;
class ErrorCapture;

struct ContextoJanelasDocumentos {
  fb::Database& banco;
  Dialogs& dialogs;
  const Clock& clock;
  QString caixa;                   // the terminal (its TBOPCOES row heads the printed DAV)
  ErrorCapture* erros = nullptr;   // the program's error handler
  std::function<void()> menuFiscal;  // F5; none: the key does nothing
};

class FrmDocumentos : public QDialog {
 public:
  FrmDocumentos(JanelaDocumentos janela, const ContextoJanelasDocumentos& ctx, QWidget* parent = nullptr);
  ~FrmDocumentos() override;

  ListaDocumentos& lista() { return *lista_; }
  // The document chosen with the open button.
  std::optional<QString> escolhido() const { return escolhido_; }

  QTableWidget* cabecalhos() const { return cabecalhos_; }
  QTableWidget* itens() const { return itens_; }
  QLineEdit* numero() const { return numero_; }
  QPushButton* botaoAbrir() const { return abrir_; }
  QPushButton* botaoImprimir() const { return imprimir_; }
  QPushButton* botaoExcluir() const { return excluir_; }
  QPushButton* botaoFechar() const { return fechar_; }
  QDateEdit* data() const { return data_; }
  QLabel* status() const { return status_; }

  // Buttons and keys (public for the entry points and the tests).
  void ok();
  void abrirDocumento();
  void imprimirDocumento();
  void excluirItem();
  void aceitarData();

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void mostrar();
  void mostrarItens();
  void falha(const std::exception& e);
  bool tecla(QObject* obj, QKeyEvent* e);

  JanelaDocumentos janela_;
  ContextoJanelasDocumentos ctx_;
  std::unique_ptr<ListaDocumentos> lista_;
  std::optional<QString> escolhido_;
  QTableWidget* cabecalhos_ = nullptr;
  QTableWidget* itens_ = nullptr;
  QLineEdit* numero_ = nullptr;
  QPushButton* okBusca_ = nullptr;
  QPushButton* abrir_ = nullptr;
  QPushButton* imprimir_ = nullptr;
  QPushButton* excluir_ = nullptr;
  QPushButton* fechar_ = nullptr;
  QPushButton* listar_ = nullptr;
  QDateEdit* data_ = nullptr;
  QLabel* status_ = nullptr;
  bool mostrando_ = false;
};

// ---- entry points of the main window ----

// "Finalizar Pré-venda..." (Ctrl+P) and "Oraçamentos" (Ctrl+O): the window, then the capture.
ResultadoCaptura abrirPrevenda(QWidget* parent, CapturaDocumento& captura, const ContextoJanelasDocumentos& ctx);
ResultadoCaptura abrirDAV(QWidget* parent, CapturaDocumento& captura, const ContextoJanelasDocumentos& ctx);
// "Listar DAVs pendentes" (Ctrl+B).
void listarDAVsPendentes(QWidget* parent, const ContextoJanelasDocumentos& ctx);

}  // namespace ventara
