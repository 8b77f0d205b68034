// TVLanguage: one value of a dictionary, the translation of one original text (TRA_DUCC).
// A plain value.
#pragma once

#include <QString>

namespace veltra::language {

class TVLanguage {
  public:
    TVLanguage() = default;
    explicit TVLanguage(QString translation) : TRA_DUCC(std::move(translation)) {}

    QString TRA_DUCC;
    // {"TRA_DUCC": "..."} through the JSON library's object serialization.
    QString ToJson() const;
};

}  // namespace veltra::language
