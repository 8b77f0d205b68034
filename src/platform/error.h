// The one exception class of the system: a message in the system's language.
// Conversion failures, missing fields and failed operations all raise it; remote calls never do
// (they answer a result code and an error text instead). A plain value: copied and thrown on any
// thread.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace veltra {

class Error : public std::exception {
  public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    QString message_;
    std::string utf8_;
};

// The two kinds of error the suite's error library tells apart from the rest: what a dataset, a
// field or a parameter refuses, and a text that does not convert to the value asked for.
class EDatabaseError : public Error {
  public:
    using Error::Error;
};

class EConvertError : public Error {
  public:
    using Error::Error;
};

}  // namespace veltra
