#pragma once
#include <QObject>

namespace kvl {

// Every label of the program shows its text as the characters it holds. Qt renders a label whose
// text looks like markup (a path, a name, a reason or a peer's answer can) as rich text, and
// rendering loads what an <img> names; its message boxes, input dialogs and tool tips show their
// text in labels of their own. While it lives, each label left at Qt::AutoText is turned to plain
// text when it is polished, before its text is first laid out; a label set to rich text on
// purpose keeps it. A program's assembly owns one, made before its first window.
class PlainTextLabels : public QObject {
public:
    PlainTextLabels(); // filters until it is destroyed

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace kvl
