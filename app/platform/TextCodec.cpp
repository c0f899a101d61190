/*
 * Each call builds its own stateless converter, so nothing carries over from one text to the next.
 */
#include "app/platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace quill {
namespace {
constexpr char kCodec[] = "windows-1252";
}

QString FromWindows1252(const QByteArray& bytes) {
  QStringDecoder decoder(kCodec, QStringConverter::Flag::Stateless);
  return decoder.decode(bytes);
}

QString FromWindows1252(const std::string& bytes) {
  // The wrapper borrows the string's bytes without copying them, which is enough because decoding
  // finishes before the return.
  return FromWindows1252(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QByteArray ToWindows1252(const QString& text) {
  QStringEncoder encoder(kCodec, QStringConverter::Flag::Stateless);
  return encoder.encode(text);
}

std::string ToWindows1252String(const QString& text) { return ToWindows1252(text).toStdString(); }

}  // namespace quill
