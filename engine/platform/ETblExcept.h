// The engine's exceptions. Every failure the engine reports reaches its caller as one of these;
// the engine itself never shows anything.
//
//  - EEngineError: a plain failure whose text names class and operation
//    ("TPageFileManager.ReadPage - pData is nil.").
//  - EDatabaseError: the dataset framework's error, used for key violations.
//  - ETblException: a numbered ("native") error. Its text is the component's name and ": " when a
//    component is given, then the message, then " - Native error: " and the code as five digits.
//
// Texts are 8-bit Windows-1252 like everything else the engine handles. No text ever carries a
// password or a memory address.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

class EEngineError : public std::runtime_error {
 public:
  explicit EEngineError(const std::string& message) : std::runtime_error(message) {}
};

class EDatabaseError : public EEngineError {
 public:
  explicit EDatabaseError(const std::string& message) : EEngineError(message) {}
};

class ETblException : public EEngineError {
 public:
  ETblException(int nativeError, const std::string& message, const std::string& component = {})
      : EEngineError(Compose(nativeError, message, component)),
        nativeError_(nativeError),
        message_(message),
        component_(component) {}

  int NativeError() const { return nativeError_; }
  // The formatted message without component and code.
  const std::string& Message() const { return message_; }
  const std::string& Component() const { return component_; }

  static std::string Compose(int nativeError, const std::string& message, const std::string& component) {
    char code[16];
    std::snprintf(code, sizeof code, "%05d", nativeError);
    std::string text;
    if (!component.empty()) text = component + ": ";
    text += message;
    text += " - Native error: ";
    text += code;
    return text;
  }

 private:
  int nativeError_;
  std::string message_;
  std::string component_;
};
