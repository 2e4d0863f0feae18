#include "store/Counters.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace ventara {

Counters::Counters(fb::Database& db) : tx_(db) {}

Counters::~Counters() = default;

void Counters::setReserva(const QString& name, int block) {
  blocos_[name.trimmed().toUpper()] = Bloco{std::max(block, 1)};
}

QString Counters::ProximoCodigo(const QString& name, int width) {
  const QString campo = name.trimmed().toUpper();
  int64_t value;
  auto b = blocos_.find(campo);
  if (b == blocos_.end() || b->second.tamanho <= 1) {
    value = draw(campo, 1);
  } else {
    Bloco& bloco = b->second;
    if (bloco.proximo > bloco.ultimo) {
      bloco.ultimo = draw(campo, bloco.tamanho);
      bloco.proximo = bloco.ultimo - bloco.tamanho + 1;
    }
    value = bloco.proximo++;
  }
  return QString::number(value).rightJustified(width, u'0');
}

namespace {
std::atomic<int> conflitos{0};
}

int Counters::conflitosRepetidos() { return conflitos.load(); }

// Another terminal's draw holds the row only for its own short transaction:
// wait a little and try again rather than fail the sale.
int64_t Counters::draw(const QString& campo, int quantidade) {
  QElapsedTimer espera;
  espera.start();
  for (int tentativa = 1;; ++tentativa) {
    try {
      return drawUmaVez(campo, quantidade);
    } catch (const fb::Error& e) {
      if (!e.isLockConflict() || espera.elapsed() >= kEsperaConflitoMs) throw;
      ++conflitos;
      QThread::msleep(std::min(2 * tentativa, 20));
    }
  }
}

// Adds `quantidade` to the counter and answers its new value, committed.
int64_t Counters::drawUmaVez(const QString& campo, int quantidade) {
  try {
    // The increment is one statement: the row is read and written under its
    // lock, so two terminals can never both get the same value.
    if (!update_) {
      update_ = std::make_unique<fb::Statement>(
          tx_, QStringLiteral("update TBCODIGOS2 set COD = coalesce(COD, 0) + :N where ID = "
                              "(select min(ID) from TBCODIGOS2 where TABELA = :CAMPO) returning COD"));
    }
    update_->set(QStringLiteral("CAMPO"), campo).set(QStringLiteral("N"), quantidade).execute();
    int64_t value = 0;
    const fb::Row& r = update_->row();
    if (r.size() > 0 && !r.at(0).null) {
      value = r.at(0).integer;
    } else {
      if (!insert_)
        insert_ = std::make_unique<fb::Statement>(
            tx_, QStringLiteral("insert into TBCODIGOS2 (TABELA, COD) values (:CAMPO, :N)"));
      try {
        insert_->set(QStringLiteral("CAMPO"), campo).set(QStringLiteral("N"), quantidade).execute();
        value = quantidade;
      } catch (const fb::Error& e) {
        // Another terminal created the counter at the same moment: draw from its row.
        if (!e.isUniqueViolation()) throw;
        tx_.rollback();
        update_->execute();
        if (update_->row().size() == 0 || update_->row().at(0).null) throw;
        value = update_->row().at(0).integer;
      }
    }
    tx_.commit();
    return value;
  } catch (...) {
    tx_.rollbackNoThrow();
    throw;
  }
}

QString Counters::codigoComLetra(const QString& letra, const QString& valor) {
  return letra.left(1) + valor.rightJustified(8, u'0').mid(1, 7);
}

}  // namespace ventara
