#pragma once
// The auxiliary control file "ax.txt" of the program's home: prepared outside
// the terminal (ventara-db arquivo-auxiliar writes one), it carries the number
// of the program's certification report and the identification data the fiscal
// menu prints.
//
// Format. The plain text is UTF-8, lines ending in LF:
//   VENTARA-AAC 1
//   NOME=valor            (one field a line, in the order to print them)
// with the fields NUMERO_LAUDO, SH_CNPJ, SH_RAZAO_SOCIAL, SH_ENDERECO,
// SH_TELEFONE, SH_CONTATO, PAF_NOME, PAF_VERSAO, PAF_EXECUTAVEL, PAF_MD5,
// ER_VERSAO (others are kept and printed too). The file holds that text
// scrambled with the four-digit key of [PAF] ChaveArquivoAuxiliar: byte i is
// XOR the key digit at i modulo 4 (left unchanged when equal to it), written
// as upper-case hexadecimal, 64 characters a line. A wrong key gives no first
// line and the file is refused.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ventara {

inline constexpr const char* kArquivoAuxiliarPadrao = "ax.txt";

struct ArquivoAuxiliar {
  QList<std::pair<QString, QString>> campos;

  QString valor(QStringView nome) const;
  QString numeroLaudo() const { return valor(u"NUMERO_LAUDO").trimmed(); }
  // The lines of the program identification report.
  QStringList linhasIdentificacao() const;
  // The demo home's data.
  static ArquivoAuxiliar demonstracao();
};

// Four digits.
bool chaveAuxiliarValida(QStringView chave);

QByteArray cifrarArquivoAuxiliar(const ArquivoAuxiliar& a, const QString& chave);
std::optional<ArquivoAuxiliar> decifrarArquivoAuxiliar(const QByteArray& conteudo, const QString& chave,
                                                      QString* erro);
std::optional<ArquivoAuxiliar> lerArquivoAuxiliar(const QString& caminho, const QString& chave, QString* erro);
bool gravarArquivoAuxiliar(const QString& caminho, const ArquivoAuxiliar& a, const QString& chave, QString* erro);

}  // namespace ventara
