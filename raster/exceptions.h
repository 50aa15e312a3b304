// Failures are exceptions that carry the message the error box shows.
#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

#define GRAFEDIT_EXCEPTION(Name)  \
  class Name : public Exception { \
   public:                        \
    using Exception::Exception;   \
  }

GRAFEDIT_EXCEPTION(EInvalidOperation);  // an operation the object's state does not allow
GRAFEDIT_EXCEPTION(EConvertError);      // a text or a graphic that cannot be converted
GRAFEDIT_EXCEPTION(EInvalidGraphic);    // a picture file whose content is not valid
GRAFEDIT_EXCEPTION(EReadError);         // a stream that ends too early
GRAFEDIT_EXCEPTION(EWriteError);        // a stream that cannot take all it is given
GRAFEDIT_EXCEPTION(EFOpenError);        // a file that cannot be opened
GRAFEDIT_EXCEPTION(EFCreateError);      // a file that cannot be created
GRAFEDIT_EXCEPTION(EOutOfMemory);       // a picture too large to hold

#undef GRAFEDIT_EXCEPTION

// The text of the error box: a period is added when the message's last
// character sorts after "." by character code.
inline QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}
