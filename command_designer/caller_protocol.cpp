#include "command_designer/caller_protocol.h"

#include "common/text_utils.h"

namespace kvl {

std::optional<QString> preselected_kind(const QString& caller_text)
{
    const QString head = trim_blanks(caller_text.toUpper()).left(10);
    if (head.isEmpty())
        return std::nullopt;
    struct Word {
        const char* words[3];
        const char* key;
    };
    static const Word kWords[] = {
        {{"ON", "OFF", "TO"}, "PORT_OUT"},
        {{"MACRO"}, "MACRO"},
        {{"SENDEM"}, "EMAIL"},
        {{"IF"}, "IF_THEN"},
        {{"WAIT"}, "WAIT"},
        {{"VAR"}, "VARIABLE"},
        {{"TIME"}, "TIMER"},
        {{"CLOCK"}, "CLOCK"},
        {{"DATE"}, "DATE"},
        {{"SEND_COM"}, "TPANEL"},
        {{"HOUR"}, "HOURMETER"},
        {{"ADD_STR"}, "ADD_STR"},
    };
    std::optional<QString> kind;
    for (const Word& w : kWords)
        for (const char* word : w.words)
            if (word && head.contains(QLatin1String(word)))
                kind = QLatin1String(w.key);
    return kind;
}

std::optional<QString> ok_result(const QString& line, qint32 max_length)
{
    const QString l = trim_blanks(line);
    if (l.size() > max_length)
        return std::nullopt;
    return l;
}

std::optional<QString> append_result(const QString& caller_text, const QString& line, qint32 max_length)
{
    const QString l = trim_blanks(line);
    const QString c = trim_blanks(caller_text);
    if (qint64(l.size()) + c.size() > max_length)
        return std::nullopt;
    return c + l;
}

} // namespace kvl
