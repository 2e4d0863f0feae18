#pragma once
// The path files beside the program: "Config.dat" (sale database and terminal
// identifier) and "server.dat" (back-office database). Each is one record of
// semicolon-delimited fields without a header line:
//   CAMINHO (100) ; CAIXA (8) ; CAMINHOIMG (100)
#include <QString>
#include <optional>

namespace ventara {

struct PathRecord {
  QString caminho;     // connection string: "path" (embedded) or "host:path"
  QString caixa;       // terminal identifier
  QString caminhoImg;  // kept in the layout, not read

  static constexpr int kCaminhoWidth = 100;
  static constexpr int kCaixaWidth = 8;
  static constexpr int kCaminhoImgWidth = 100;
};

// Reads the first record of a path file; nullopt when the file cannot be read
// or holds no record. Fields are trimmed, cut to their widths, and may be
// enclosed in double quotes.
std::optional<PathRecord> readPathFile(const QString& file);
// Writes the record (fields cut to their widths). False when the file cannot be written.
bool writePathFile(const QString& file, const PathRecord& record);

}  // namespace ventara
