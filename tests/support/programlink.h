#pragma once

// The program's link to the ergometer as the main window wires it, with the
// indoor-control and device-information modules, for page tests against
// FakeErgometer on 127.0.0.1. Header only: the support library itself does
// not link the program's code.
#include "link/networkinterface.h"
#include "link/scmdevinfo.h"
#include "link/scmindoor.h"
#include "link/sctransport.h"

#include <QObject>

class ProgramLink
{
public:
    explicit ProgramLink(int moduleTimeoutMs) : transport(ScTransport::kFrameKindPlain, 0)
    {
        indoor.setResponseTimeout(moduleTimeoutMs);
        devInfo.setResponseTimeout(moduleTimeoutMs);
        QObject::connect(&transport, &ScTransport::sig_writeToDevice, &network,
                         &NetworkInterface::on_writeData);
        QObject::connect(&network, &NetworkInterface::sig_dataReceived, &transport,
                         &ScTransport::on_dataReceived);
        QObject::connect(&indoor, &ScmIndoor::sig_encodeFrame, &transport,
                         &ScTransport::on_encodeFrame);
        QObject::connect(&transport, &ScTransport::sig_frameReceived, &indoor,
                         &ScmIndoor::on_frameReceived);
        QObject::connect(&devInfo, &ScmDevInfo::sig_encodeFrame, &transport,
                         &ScTransport::on_encodeFrame);
        QObject::connect(&transport, &ScTransport::sig_frameReceived, &devInfo,
                         &ScmDevInfo::on_frameReceived);
    }

    // Aims the socket at the fake; the short supervision interval brings the
    // connection up at once instead of at the program's rate.
    void startConnecting(quint16 port)
    {
        network.setSupervisionInterval(50);
        network.on_setNetIp("127.0.0.1");
        network.on_setNetPort(port);
    }

    bool isConnected() const { return network.socketState() == QAbstractSocket::ConnectedState; }

    NetworkInterface network;
    ScTransport transport;
    ScmIndoor indoor;
    ScmDevInfo devInfo;
};
