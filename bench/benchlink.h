#pragma once

// The program's link as the main window wires it: the socket, the frame
// transport and one protocol module, for the benchmarks against
// FakeErgometer on 127.0.0.1.
#include "link/networkinterface.h"
#include "link/sctransport.h"

#include <QObject>

template <typename Module>
class BenchLink
{
public:
    BenchLink() : transport(ScTransport::kFrameKindPlain, 0)
    {
        QObject::connect(&transport, &ScTransport::sig_writeToDevice, &network,
                         &NetworkInterface::on_writeData);
        QObject::connect(&network, &NetworkInterface::sig_dataReceived, &transport,
                         &ScTransport::on_dataReceived);
        QObject::connect(&module, &Module::sig_encodeFrame, &transport, &ScTransport::on_encodeFrame);
        QObject::connect(&transport, &ScTransport::sig_frameReceived, &module, &Module::on_frameReceived);
    }

    // Aims the socket at the fake; the short supervision interval makes the
    // connection come up at once instead of at the program's rate.
    void startConnecting(quint16 port)
    {
        network.setSupervisionInterval(50);
        network.on_setNetIp("127.0.0.1");
        network.on_setNetPort(port);
    }

    NetworkInterface network;
    ScTransport transport;
    Module module;
};
