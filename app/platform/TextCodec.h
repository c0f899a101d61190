// Conversion between Qt's text and the 8-bit Windows-1252 text of the engine and the logs.
// Every one of the 256 byte values decodes to a character and encodes back to the same byte;
// a character that Windows-1252 cannot hold is written as the substitute byte 0x1A.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace quill {

QString FromWindows1252(const QByteArray& bytes);
QString FromWindows1252(const std::string& bytes);
QByteArray ToWindows1252(const QString& text);
std::string ToWindows1252String(const QString& text);

}  // namespace quill
