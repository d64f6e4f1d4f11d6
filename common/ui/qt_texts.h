#pragma once
#include <memory>

class QTranslator;

namespace kvl {

// Qt's own texts (standard buttons, file dialogs and their columns, Qt's error messages) in German for
// as long as this object lives: the German programs hold one from start-up. Qt's German translation
// (qtbase_de from Qt's translations folder, Debian's qt6-translations-l10n) is installed when present;
// wherever it is missing the prompt service names its dialogs' buttons and labels in German itself.
// Without one, Qt's dialogs stay English (the virtual server's window is English).
class GermanQtTexts {
public:
    GermanQtTexts();
    ~GermanQtTexts();
    GermanQtTexts(const GermanQtTexts&) = delete;
    GermanQtTexts& operator=(const GermanQtTexts&) = delete;

    // Qt's German translation was found and installed.
    bool translation_loaded() const { return translator_ != nullptr; }

private:
    std::unique_ptr<QTranslator> translator_;
};

} // namespace kvl
