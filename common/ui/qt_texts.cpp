/*
 * Switches the prompt service to German and adds Qt's German translation for an object's lifetime,
 * undoing both on destruction.
 */
#include "common/ui/qt_texts.h"

#include "common/ui/prompt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kvl {

GermanQtTexts::GermanQtTexts()
{
    set_german_dialogs(true);
    auto t = std::make_unique<QTranslator>();
    // Kept only when both steps succeed; otherwise t frees it.
    if (t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(t.get()))
        translator_ = std::move(t);
}

GermanQtTexts::~GermanQtTexts()
{
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    set_german_dialogs(false);
}

} // namespace kvl
