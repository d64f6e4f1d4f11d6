#pragma once
// A studio stand-in for IR window tests: the state with its folders, a device link on
// TCP (timers off: tests tick it), a loopback controller, an MDI area and the host.
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <memory>

#include "studio/code_libraries/ui/ir_main.h"
#include "studio/core/korvex_state.h"
#include "studio/link/device_link.h"
#include "testing/test_support.h"

namespace kvl::test {

struct IrHost {
    IrHost()
    {
        st.App_Pfad = dir.path();
        st.Prog_Pfad.Projekt_Ordner = folder(QStringLiteral("Projekte/Haus"));
        st.Prog_Pfad.IRC = folder(QStringLiteral("Bibliothek/IRC"));
        st.Prog_Pfad.AMX_IRL = folder(QStringLiteral("Import/AMX"));
        st.Prog_Pfad.CRESTRON_IR = folder(QStringLiteral("Import/Crestron"));
        st.ir.IRC_Array_Size = 20;
        st.ir.Prog_max_IRCwindows = 5;
        st.ir.IRTrans_max_Frequenz = 56;
        st.ir.IRTrans_min_Frequenz = 30;
        st.ir.IRC_Progr_Optionen = QStringLiteral("101");
        st.ir.IR_Learn_Countdown = 20;
        st.ir.AMX_Array_Size = 200;
        st.ir.AMX_Continuous_Repeating = 3;
        st.ir.CRESTRON_Array_Size = 200;
        st.ir.CRESTRON_Continuous_Repeating = 3;
        st.link.Verbindungs_Param.Selektion = 2;
        st.link.Verbindungs_Param.IP_Addr = QStringLiteral("127.0.0.1");
        link = std::make_unique<DeviceLink>(st.link.Verbindungs_Param, dir.filePath(QStringLiteral("KVL_Studio.INI")));
        link->set_timers_running(false);
        mdi.resize(1100, 850);
        mdi.show();
        host = std::make_unique<LibraryHost>(st, link.get(), &mdi);
    }
    ~IrHost()
    {
        // Windows left open go without their questions.
        for (QMdiSubWindow* s : mdi.subWindowList()) delete s;
    }

    QString folder(const QString& name) const
    {
        const QString p = dir.filePath(name);
        QDir().mkpath(p);
        return p;
    }

    // Connects the link to the loopback controller.
    bool connect_link()
    {
        if (!controller.listen()) return false;
        st.link.Verbindungs_Param.TCP_Port = controller.port();
        link->Verbindung_herstellen();
        return wait_until([this] { return link->tcp_state() == TcpState::Connected && controller.peer(); });
    }

    QTemporaryDir dir;
    KorvexState st;
    std::unique_ptr<DeviceLink> link;
    LoopbackPeer controller;
    QMdiArea mdi;
    std::unique_ptr<LibraryHost> host;
};

} // namespace kvl::test
