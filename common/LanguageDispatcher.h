#pragma once
// The interface language of the library: 1 "Portuguese", 2 "Spanish", 3 "English".

#include <QString>
#include <QStringList>

namespace orvex {

class TsiLangDispatcher {
public:
    int NumOfLanguages() const { return static_cast<int>(langNames_.size()); }
    const QStringList& LangNames() const { return langNames_; }
    int ActiveLanguage() const { return active_; }
    // Languages outside 1..NumOfLanguages are refused and leave the active language unchanged.
    bool setActiveLanguage(int language);
    QString Language() const { return langNames_.value(active_ - 1); }

private:
    QStringList langNames_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                           QStringLiteral("English")};
    int active_ = 1;
};

}  // namespace orvex
