#pragma once
// The windows of the fiscal printer's readings in the fiscal menu, options 2 to
// 5: a tab by dates and a tab by numbers (Z counters or COOs), the buttons of
// each tab, the folder the files go to, "&Fechar" and "F5 - MENU FISCAL". They
// only show and forward: the rules are in paf/LeiturasEcf. Esc closes; F5 calls
// the fiscal menu given by the caller.
#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ventara {

class ContextoMenuFiscal;

class FrmLeituraEcf : public QDialog {
 public:
  QTabWidget* abas() const { return abas_; }
  QDateEdit* dataInicial() const { return di_; }
  QDateEdit* dataFinal() const { return df_; }
  QLineEdit* numeroInicial() const { return ni_; }
  QLineEdit* numeroFinal() const { return nf_; }
  // The buttons of the date tab and of the number tab (the second may be null).
  QPushButton* botaoData(int i) const { return i == 0 ? bd1_ : bd2_; }
  QPushButton* botaoNumero(int i) const { return i == 0 ? bn1_ : bn2_; }
  QPushButton* fechar() const { return fechar_; }
  // The full path of the last file written ("" when the last attempt failed).
  const QString& ultimoArquivo() const { return ultimo_; }

 protected:
  struct Rotulos {
    QString titulo, abaData, abaNumero, numeroInicial, numeroFinal;
    QString botaoData1, botaoData2, botaoNumero1, botaoNumero2;  // "" = no such button
  };
  FrmLeituraEcf(ContextoMenuFiscal& ctx, const Rotulos& r, std::function<void()> menuFiscal, QWidget* parent);
  void keyPressEvent(QKeyEvent* e) override;
  // Runs an action of a button and gives the focus back to that button.
  void ligar(QPushButton* b, std::function<void()> acao);
  // The Z range of the number tab for a printed reading, checked and put in order
  // in the fields; the focus goes to the initial field when it is not a number.
  bool faixaImpressa(int* inicial, int* final);

  ContextoMenuFiscal& ctx_;
  std::function<void()> menuFiscal_;
  QTabWidget* abas_ = nullptr;
  QDateEdit *di_ = nullptr, *df_ = nullptr;
  QLineEdit *ni_ = nullptr, *nf_ = nullptr;
  QPushButton *bd1_ = nullptr, *bd2_ = nullptr, *bn1_ = nullptr, *bn2_ = nullptr, *fechar_ = nullptr;
  QString ultimo_;
  bool focarInicial_ = false;
};

// Option 2: "Relatório de Memória Fiscal" (LMFC), with "Formato do ato Cotepe 17/04 ".
class FrmRelMemoFiscal : public FrmLeituraEcf {
 public:
  FrmRelMemoFiscal(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* parent = nullptr);
  QCheckBox* formatoCotepe() const { return cotepe_; }

 private:
  QCheckBox* cotepe_ = nullptr;
};

// Option 3: "Relatório de Memória Fiscal Simplificada" (LMFS).
class FrmRelMemoFiscalS : public FrmLeituraEcf {
 public:
  FrmRelMemoFiscalS(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* parent = nullptr);
};

// Option 4: "Espelho de MFD".
class FrmEspelhoMDF : public FrmLeituraEcf {
 public:
  FrmEspelhoMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* parent = nullptr);
};

// Option 5: "Arquivo de MFD" (Ato COTEPE 17/04).
class FrmRelMDF : public FrmLeituraEcf {
 public:
  FrmRelMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal = {}, QWidget* parent = nullptr);
};

}  // namespace ventara
