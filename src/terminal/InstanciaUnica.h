#pragma once
// One terminal program per machine. The first copy listens on a local socket of
// a fixed name; a later copy finds it, asks it to come to the front and ends
// without touching any file of the home folder.
#include <QObject>
#include <QString>

class QLocalServer;

namespace ventara {

inline constexpr const char* kNomeInstancia = "ventara-terminal";

class InstanciaUnica : public QObject {
  Q_OBJECT
 public:
  explicit InstanciaUnica(const QString& nome = QString::fromLatin1(kNomeInstancia), QObject* parent = nullptr);
  ~InstanciaUnica() override;

  // True when another copy answered: it has been asked to come to the front and
  // this copy must end. False: this copy is the first one and now listens.
  bool outraEmExecucao();

 signals:
  // A later copy asked this one to come to the front.
  void ativar();

 private:
  QString nome_;
  QLocalServer* servidor_ = nullptr;
};

}  // namespace ventara
