#pragma once
#include <memory>

#include "common/ui/plain_text.h"
#include "studio/core/korvex_state.h"
#include "studio/core/ui/mdi_frame.h"

namespace kvl {

class CallbackSender;
class DeviceLink;
class StudioDesigner;
struct LibraryHost;

// The studio as the program puts it together: state, frame, device link with its windows, the
// library windows' host, the one command-syntax designer and the openers of the main window,
// made in this order and owned here. `main` and the tests build the studio through it.
class KorvexProgram {
public:
    KorvexProgram();
    ~KorvexProgram();
    KorvexProgram(const KorvexProgram&) = delete;
    KorvexProgram& operator=(const KorvexProgram&) = delete;

    // Loads the frame, wires the parts to it and shows it maximised. False when the start was
    // refused (second instance, failed initialisation).
    bool start(const MDIForm1::LoadOptions& options);

    KorvexState& state() { return state_; }
    MDIForm1& frame() { return frame_; }
    // Made by start().
    DeviceLink* link() const { return link_.get(); }
    LibraryHost* library_host() const { return library_host_.get(); }
    StudioDesigner* designer() const { return designer_.get(); }

private:
    void set_openers();

    PlainTextLabels plain_text_; // before the first window
    KorvexState state_;
    MDIForm1 frame_{state_};
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<LibraryHost> library_host_;
    std::unique_ptr<CallbackSender> designer_sender_;
    std::unique_ptr<StudioDesigner> designer_;
};

} // namespace kvl
