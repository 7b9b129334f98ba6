#pragma once

// The file-transfer page's part of the program's link, wired as the main
// window wires it, to FakeErgometer on 127.0.0.1 with a file store and the
// device's own status frames.
#include "link/networkinterface.h"
#include "link/scmfiletransfer.h"
#include "link/scmsysctl.h"
#include "link/sctransport.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakefilestore.h"
#include "tests/support/fakeindoordevice.h"

#include <QList>
#include <QObject>
#include <QSignalSpy>

class FileTransferLink
{
public:
    FileTransferLink() : store(&device), indoor(&device), transport(ScTransport::kFrameKindPlain, 0)
    {
        QObject::connect(&transport, &ScTransport::sig_writeToDevice, &network,
                         &NetworkInterface::on_writeData);
        QObject::connect(&network, &NetworkInterface::sig_dataReceived, &transport,
                         &ScTransport::on_dataReceived);
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_encodeFrame, &transport,
                         &ScTransport::on_encodeFrame);
        QObject::connect(&transport, &ScTransport::sig_frameReceived, &fileTransfer,
                         &ScmFileTransfer::on_frameReceived);
        QObject::connect(&transport, &ScTransport::sig_frameReceived, &sysCtl,
                         &ScmSysCtl::on_frameReceived);
        QObject::connect(&network, &NetworkInterface::sig_netDisconnected, &fileTransfer,
                         &ScmFileTransfer::on_netDisconnected);
        QObject::connect(&network, &NetworkInterface::sig_netConnected, &fileTransfer,
                         &ScmFileTransfer::on_netConnected);
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_encodeFrame,
                         [this](uint8_t msgId, uint8_t, QByteArray) { sentIds.append(msgId); });
    }

    // Starts the fake and connects to it; the short supervision interval
    // brings the connection up at once instead of at the program's rate.
    bool connectToDevice()
    {
        if (!device.start())
            return false;
        QSignalSpy connected(&network, &NetworkInterface::sig_netConnected);
        network.setSupervisionInterval(50);
        network.on_setNetIp("127.0.0.1");
        network.on_setNetPort(device.port());
        return connected.wait(2000);
    }

    FakeErgometer device;
    FakeFileStore store;
    FakeIndoorDevice indoor;
    NetworkInterface network;
    ScTransport transport;
    ScmFileTransfer fileTransfer;
    ScmSysCtl sysCtl;
    // Message ids of every request the page's engine sent, as it sent them.
    QList<uint8_t> sentIds;
};
