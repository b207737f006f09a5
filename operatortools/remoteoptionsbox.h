#pragma once

#include "servedaddressbox.h"

namespace Ui {
class RemoteOptionsBox;
}

// The options dialog's choice of serving the instrument to lab scripts over SCPI, in a group of its
// own: off, or the address to serve on, whether VXI-11 is served beside it (on the same host,
// found through the portmapper), and which clients alone are served (addresses and ranges).
class RemoteOptionsBox : public ServedAddressBox
{
    Q_OBJECT

public:
    explicit RemoteOptionsBox(QWidget *parent = nullptr);
    ~RemoteOptionsBox() override;

    // VXI-11 beside the raw socket, while remote control is on.
    void setVxi11(bool on);
    bool vxi11() const;

    // The allowed clients as typed (PeerAllowList's text); empty: any.
    void setAllowedClients(const QString &text);
    QString allowedClients() const;

    // Off, or an address that can be served on and allowed clients that are addresses or ranges.
    bool isAcceptable() const;

private:
    void updateAllowed();

    Ui::RemoteOptionsBox *ui = nullptr;
};
