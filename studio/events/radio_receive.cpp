/*
 * Decodes radio button reports and steps the editor's receive window. tick() moves one state per
 * call, and only in its last state does it pass the text through rf_button_code and
 * radio_key_of_code; a first code seen in state 0 merely confirms.
 */
#include "studio/events/radio_receive.h"

#include "studio/events/input_events.h"

namespace kvl {

int rf_button_code(const QByteArray& text)
{
    const qsizetype at = text.indexOf("BUTTONCODE=");
    if (at < 0)
        return 0;
    int n = 0;
    // Starts behind the 11 characters of "BUTTONCODE=".
    for (qsizetype i = at + 11; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        // Checked after each digit, so a long run of digits cannot overflow n.
        if (n > 32767)
            return 0;
    }
    return n;
}

std::optional<RadioKey> radio_key_of_code(int code)
{
    if (code > kRadioKeys)
        code -= kRadioKeys;
    if (code < 1 || code > kRadioKeys)
        return std::nullopt;
    // Code 165 becomes 37 above, then remote 36 / 32 + 1 = 2 and key 37 - 32 = 5.
    const int remote = (code - 1) / kRadioKeysPerRemote + 1;
    return RadioKey{remote, code - kRadioKeysPerRemote * (remote - 1)};
}

RfCodeReceiver::Tick RfCodeReceiver::tick(const QByteArray& received)
{
    Tick t;
    switch (state_) {
    case 0:
        if (received.contains("RFCODE=ON") || received.contains("RFBUTTONCODE=")) {
            state_ = 1;
            t.step = Step::Confirmed;
        }
        break;
    case 1:
        state_ = 2;
        t.step = Step::Taking;
        break;
    default:
        if (received.contains("RFBUTTONCODE=")) {
            t.step = Step::Code;
            t.key = radio_key_of_code(rf_button_code(received));
        } else {
            t.step = Step::NoCode;
        }
        break;
    }
    return t;
}

} // namespace kvl
