#pragma once
#include <QByteArray>
#include <optional>

namespace kvl {

// A key of a radio remote.
struct RadioKey {
    int remote = 0; // 1..4
    int key = 0;    // 1..32
    bool operator==(const RadioKey&) const = default;
};

// The decimal number after the first "BUTTONCODE=" of a report ("RFBUTTONCODE=37"): digits up to
// the first other character; 0 when there is none or it does not fit 16 bits.
int rf_button_code(const QByteArray& text);
// The key a code selects: 1..128 directly, 129..256 as the code 128 lower; nothing otherwise.
std::optional<RadioKey> radio_key_of_code(int code);

// The receive states of the radio editor (its 400 ms timer): 0 waiting for the controller to
// confirm reporting ("RFCODE=ON") or to send a first code, 1 confirmed (one tick), 2 taking codes
// until the window closes.
class RfCodeReceiver {
public:
    enum class Step {
        Waiting,   // state 0, nothing yet
        Confirmed, // 0 -> 1: first light, focus to the selected key
        Taking,    // 1 -> 2: second light, the request button hidden
        Code,      // a report was taken: select `key` (when any), show the picture, empty the text
        NoCode     // state 2 without a report: the picture hidden
    };
    struct Tick {
        Step step = Step::Waiting;
        std::optional<RadioKey> key;
    };

    int state() const { return state_; }
    // One tick on the received text (RF_Empfangstext).
    Tick tick(const QByteArray& received);

private:
    int state_ = 0;
};

} // namespace kvl
